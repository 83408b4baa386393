#pragma once

#include "FileInfo/FileTypeHandler.h"

namespace FileInf {

// GIF pictures (87a and 89a): the logical screen size. Accepts every file
// that supplies the screen descriptor; sets no file size.
class FileTypeGIF : public FileTypeHandler {
 public:
  using FileTypeHandler::FileTypeHandler;
  ~FileTypeGIF() override;

  static FileTypeHandler* create(Utils::DataView& view, unsigned long long size, FileInformation& info);

  [[nodiscard]] bool analyze() override;
};

}  // namespace FileInf
