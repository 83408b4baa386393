#include "FileInfo/Tiff/TiffFile.h"

namespace FileInf {

TiffFile::TiffFile(ETiffSignature signature, EByteOrder order, TiffNode* parent)
    : TiffNode(ntFile, order, parent), FSignature(signature) {}

TiffFile::~TiffFile() = default;

}  // namespace FileInf
