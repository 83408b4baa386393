#pragma once

#include "FileInfo/FileTypeHandler.h"

namespace FileInf {

// Microsoft cabinets: reads the header, passes over the reserve fields and
// the set names, and walks every folder's data blocks to sum compressed and
// uncompressed bytes. Sets file and folder counts and the header's cabinet
// size as the estimated size. Answers false without "MSCF" at offset 0 or for
// a set name without its NUL before offset 1024; a header, folder entry or
// block header outside the file throws Utils::DataAccessError.
class FileTypeCAB : public FileTypeHandler {
 public:
  using FileTypeHandler::FileTypeHandler;
  ~FileTypeCAB() override;

  static FileTypeHandler* create(Utils::DataView& view, unsigned long long size, FileInformation& info);

  [[nodiscard]] bool analyze() override;
};

}  // namespace FileInf
