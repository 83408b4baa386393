#pragma once

#include "FileInfo/FileTypeHandler.h"

namespace FileInf {

// PCX pictures: picture window, depth and planes from the 128-byte header.
// Refuses bit counts other than 1, 2, 4, 8 per plane and plane counts other
// than 1, 3, 4. Sets no file size.
class FileTypePCX : public FileTypeHandler {
 public:
  using FileTypeHandler::FileTypeHandler;
  ~FileTypePCX() override;

  static FileTypeHandler* create(Utils::DataView& view, unsigned long long size, FileInformation& info);

  [[nodiscard]] bool analyze() override;
};

}  // namespace FileInf
