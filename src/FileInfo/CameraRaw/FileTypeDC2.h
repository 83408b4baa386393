#pragma once

#include "FileInfo/FileTypeHandler.h"

namespace FileInf {

// Kodak DC2 files: the file length in the header names three known cameras
// and is the estimated file size. Refuses a header without FF FF at offset 28.
class FileTypeDC2 : public FileTypeHandler {
 public:
  using FileTypeHandler::FileTypeHandler;
  ~FileTypeDC2() override;

  static FileTypeHandler* create(Utils::DataView& view, unsigned long long size, FileInformation& info);

  [[nodiscard]] bool analyze() override;
};

}  // namespace FileInf
