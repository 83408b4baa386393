#pragma once

#include "FileInfo/FileTypeHandler.h"

namespace FileInf {

// PNG pictures: size and bit depth from the IHDR chunk, which must come first.
// Sets no file size.
class FileTypePNG : public FileTypeHandler {
 public:
  using FileTypeHandler::FileTypeHandler;
  ~FileTypePNG() override;

  static FileTypeHandler* create(Utils::DataView& view, unsigned long long size, FileInformation& info);

  [[nodiscard]] bool analyze() override;
};

}  // namespace FileInf
