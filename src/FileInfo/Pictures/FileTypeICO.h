#pragma once

#include "FileInfo/FileTypeHandler.h"

namespace FileInf {

// Icons and cursors, through ICOParser: type, largest picture size and the
// end of the furthest image as the estimated file size.
class FileTypeICO : public FileTypeHandler {
 public:
  using FileTypeHandler::FileTypeHandler;
  ~FileTypeICO() override;

  static FileTypeHandler* create(Utils::DataView& view, unsigned long long size, FileInformation& info);

  [[nodiscard]] bool analyze() override;
};

}  // namespace FileInf
