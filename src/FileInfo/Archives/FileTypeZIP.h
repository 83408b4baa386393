#pragma once

#include "FileInfo/FileTypeHandler.h"

namespace FileInf {

// ZIP archives and the documents that are ZIP archives (Open XML, StarOffice
// spreadsheets, Java archives), through ZIPParser: type, member counts and
// size totals, encryption and the archive's length as the estimated size.
class FileTypeZIP : public FileTypeHandler {
 public:
  using FileTypeHandler::FileTypeHandler;
  ~FileTypeZIP() override;

  static FileTypeHandler* create(Utils::DataView& view, unsigned long long size, FileInformation& info);

  [[nodiscard]] bool analyze() override;
};

}  // namespace FileInf
