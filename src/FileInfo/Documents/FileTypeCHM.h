#pragma once

#include "FileInfo/FileTypeHandler.h"

namespace FileInf {

// Compiled HTML help ("ITSF"): the estimated size is the file length stored
// in the first header section, which the u64 at offset 56 locates. A section
// offset whose length field would lie past 2^64 answers false; a field the
// view cannot supply throws Utils::DataAccessError.
class FileTypeCHM : public FileTypeHandler {
 public:
  using FileTypeHandler::FileTypeHandler;
  ~FileTypeCHM() override;

  static FileTypeHandler* create(Utils::DataView& view, unsigned long long size, FileInformation& info);

  [[nodiscard]] bool analyze() override;
};

}  // namespace FileInf
