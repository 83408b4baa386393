#pragma once

#include "FileInfo/FileTypeHandler.h"

namespace FileInf {

// Windows bitmaps ("BM", and "BR" for the raw variant): picture size, depth and
// resolution from the file header and a 12- or 40-byte information header.
// Larger information headers are refused. Sets no file size.
class FileTypeBitmap : public FileTypeHandler {
 public:
  using FileTypeHandler::FileTypeHandler;
  ~FileTypeBitmap() override;

  static FileTypeHandler* create(Utils::DataView& view, unsigned long long size, FileInformation& info);

  [[nodiscard]] bool analyze() override;
};

}  // namespace FileInf
