#pragma once

#include "FileInfo/FileTypeHandler.h"

namespace FileInf {

// Identifies Exif, JFIF, multi-picture and generic JPEG files: measures the
// file with the marker walk, fills the picture size and reads the Exif block.
// An Exif block counts only when its TIFF structure parses, an MPF block only
// with more than one picture.
class FileTypeJPEG : public FileTypeHandler {
 public:
  static FileTypeHandler* create(Utils::DataView& view, unsigned long long size, FileInformation& info);

  FileTypeJPEG(Utils::DataView& view, std::uint64_t size, FileInformation& info);
  ~FileTypeJPEG() override;

  [[nodiscard]] bool analyze() override;
};

}  // namespace FileInf
