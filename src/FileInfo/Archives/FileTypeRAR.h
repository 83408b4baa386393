#pragma once

#include "FileInfo/FileTypeHandler.h"

namespace FileInf {

// RAR archives before RAR 5, through RARParser: packed and unpacked totals,
// file and directory counts, encryption and the archive's length as the
// estimated size.
class FileTypeRAR : public FileTypeHandler {
 public:
  using FileTypeHandler::FileTypeHandler;
  ~FileTypeRAR() override;

  static FileTypeHandler* create(Utils::DataView& view, unsigned long long size, FileInformation& info);

  [[nodiscard]] bool analyze() override;
};

}  // namespace FileInf
