#pragma once

#include "FileInfo/FileTypeHandler.h"

namespace FileInf {

// PDF, Illustrator and EPS files, through PDFParser: the type and the end of
// the file's last end marker as the estimated file size.
class FileTypePDF : public FileTypeHandler {
 public:
  using FileTypeHandler::FileTypeHandler;
  ~FileTypePDF() override;

  static FileTypeHandler* create(Utils::DataView& view, unsigned long long size, FileInformation& info);

  [[nodiscard]] bool analyze() override;
};

}  // namespace FileInf
