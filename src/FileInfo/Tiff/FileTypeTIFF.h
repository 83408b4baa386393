#pragma once

#include "FileInfo/FileTypeHandler.h"

namespace FileInf {

// Identifies TIFF files and TIFF-based raws (types TIFF to LeicaPanasonicRAW):
// parses the structure, lets the analyzer decide the type and the file's end
// (EstimatedFileSize) and reads the Exif metadata.
class FileTypeTIFF : public FileTypeHandler {
 public:
  static FileTypeHandler* create(Utils::DataView& view, unsigned long long size, FileInformation& info);

  FileTypeTIFF(Utils::DataView& view, std::uint64_t size, FileInformation& info);
  ~FileTypeTIFF() override;

  [[nodiscard]] bool analyze() override;
};

}  // namespace FileInf
