#include "FileInfo/Tiff/TiffIFD.h"

namespace FileInf {

TiffIFD::TiffIFD(EByteOrder order, TiffNode* parent, std::uint32_t offsetInFile)
    : TiffNode(ntIFD, order, parent), FOffsetInFile(offsetInFile) {}

TiffIFD::~TiffIFD() = default;

}  // namespace FileInf
