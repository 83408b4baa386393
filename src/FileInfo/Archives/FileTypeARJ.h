#pragma once

#include "FileInfo/FileTypeHandler.h"

namespace FileInf {

// ARJ archives, through ARJParser: compressed and uncompressed totals, file
// and directory counts, encryption and the archive's length as the estimated
// size.
class FileTypeARJ : public FileTypeHandler {
 public:
  using FileTypeHandler::FileTypeHandler;
  ~FileTypeARJ() override;

  static FileTypeHandler* create(Utils::DataView& view, unsigned long long size, FileInformation& info);

  [[nodiscard]] bool analyze() override;
};

}  // namespace FileInf
