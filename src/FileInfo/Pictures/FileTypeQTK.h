#pragma once

#include "FileInfo/FileTypeHandler.h"

namespace FileInf {

// Apple QuickTake pictures, through QTKParser: camera and picture size.
// The size the parser measures is not used.
class FileTypeQTK : public FileTypeHandler {
 public:
  using FileTypeHandler::FileTypeHandler;
  ~FileTypeQTK() override;

  static FileTypeHandler* create(Utils::DataView& view, unsigned long long size, FileInformation& info);

  [[nodiscard]] bool analyze() override;
};

}  // namespace FileInf
