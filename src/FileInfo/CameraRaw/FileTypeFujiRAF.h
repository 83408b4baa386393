#pragma once

#include "FileInfo/FileTypeHandler.h"

namespace FileInf {

// Fujifilm RAF raws: the picture size from the raw-data header, then the
// embedded JPEG stream, which must parse, and its Exif metadata. Refuses more
// than 512 raw-data records. Sets no file size.
class FileTypeFujiRAF : public FileTypeHandler {
 public:
  using FileTypeHandler::FileTypeHandler;
  ~FileTypeFujiRAF() override;

  static FileTypeHandler* create(Utils::DataView& view, unsigned long long size, FileInformation& info);

  [[nodiscard]] bool analyze() override;
};

}  // namespace FileInf
