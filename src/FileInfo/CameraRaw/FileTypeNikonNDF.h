#pragma once

#include "FileInfo/FileTypeHandler.h"

namespace FileInf {

// Nikon NDF files: the Exif block at offset 12 and the JPEG marker stream
// behind it, which starts without SOI; the picture size and depth of the
// stream replace the Exif values when they are not 0. Sets no byte order and
// no file size.
class FileTypeNikonNDF : public FileTypeHandler {
 public:
  using FileTypeHandler::FileTypeHandler;
  ~FileTypeNikonNDF() override;

  static FileTypeHandler* create(Utils::DataView& view, unsigned long long size, FileInformation& info);

  [[nodiscard]] bool analyze() override;
};

}  // namespace FileInf
