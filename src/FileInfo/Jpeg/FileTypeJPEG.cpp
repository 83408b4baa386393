#include "FileInfo/Jpeg/FileTypeJPEG.h"

#include "FileInfo/FileInformation.h"
#include "FileInfo/Jpeg/JPEGParser.h"
#include "FileInfo/Tiff/ExifReader.h"
#include "FileInfo/Tiff/TiffParser.h"
#include "FileInfo/Tiff/TiffTag.h"

namespace FileInf {

namespace {

// Where the TIFF header lies after an APP1 "Exif\0\0" and an APP2 "MPF\0"
// marker: past the marker, its length and the identifier.
constexpr std::uint64_t kExifTiffHeader = 10;
constexpr std::uint64_t kMpfTiffHeader = 8;
constexpr std::uint16_t kNumberOfImages = 0xB001;

}  // namespace

FileTypeHandler* FileTypeJPEG::create(Utils::DataView& view, unsigned long long size, FileInformation& info) {
  return new FileTypeJPEG(view, size, info);
}

FileTypeJPEG::FileTypeJPEG(Utils::DataView& view, std::uint64_t size, FileInformation& info)
    : FileTypeHandler(view, size, info) {}

FileTypeJPEG::~FileTypeJPEG() = default;

bool FileTypeJPEG::analyze() {
  // The whole view, in 64 bits: a work file of 4 GiB or more is walked to its end.
  JPEGParser jpeg(*this, 0, byteSize());
  if (failed(jpeg.parse(Parser::flagMetaInfo | Parser::flagFileType | Parser::flagFileSize)))
    return false;

  FInfo.setEstimatedFileSize(jpeg.fileSize());
  FInfo.setByteOrder(boMSB);
  if (jpeg.width() != 0) FInfo.setWidth(jpeg.width());
  if (jpeg.height() != 0) FInfo.setHeight(jpeg.height());
  if (jpeg.bpp() != 0) FInfo.setBitsPerPixel(jpeg.bpp());

  bool decided = false;
  if (jpeg.exifOffset() != 0) {
    TiffParser exif(*this, jpeg.exifOffset() + kExifTiffHeader);
    if (succeeded(exif.parse())) {
      FInfo.setFileType(ftExifJPEG);
      decided = true;
      readExifInformation(exif, FInfo);
    }
  }
  if (jpeg.mpOffset() != 0) {
    TiffParser mpf(*this, jpeg.mpOffset() + kMpfTiffHeader);
    if (succeeded(mpf.parse())) {
      const TiffTag* images = mpf.tiff()->findTag(kNumberOfImages, true);
      if (images && !images->indirect() && images->value() > 1) {
        FInfo.setFileType(ftMPO);
        decided = true;
      }
    }
  }
  if (jpeg.jfifOffset() != 0 && !decided) {
    FInfo.setFileType(ftJFIFJPEG);
    decided = true;
  }
  if (!decided) FInfo.setFileType(ftGenericJPEG);
  return true;
}

}  // namespace FileInf
