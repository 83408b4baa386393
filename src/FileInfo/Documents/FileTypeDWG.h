#pragma once

#include "FileInfo/FileTypeHandler.h"

namespace FileInf {

// AutoCAD drawings, through DWGParser: the drawing's length as the estimated
// size and its version text ("AC1015") as Misc1. Answers false for a version
// the parser does not handle.
class FileTypeDWG : public FileTypeHandler {
 public:
  using FileTypeHandler::FileTypeHandler;
  ~FileTypeDWG() override;

  static FileTypeHandler* create(Utils::DataView& view, unsigned long long size, FileInformation& info);

  [[nodiscard]] bool analyze() override;
};

}  // namespace FileInf
