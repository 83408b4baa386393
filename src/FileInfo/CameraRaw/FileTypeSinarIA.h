#pragma once

#include "FileInfo/FileTypeHandler.h"

namespace FileInf {

// Sinar IA raws ("PWAD"): camera and picture size from the "META" entry of
// the directory at offset 12. Refuses directories of more than 64 entries.
// Sets no file size.
class FileTypeSinarIA : public FileTypeHandler {
 public:
  using FileTypeHandler::FileTypeHandler;
  ~FileTypeSinarIA() override;

  static FileTypeHandler* create(Utils::DataView& view, unsigned long long size, FileInformation& info);

  [[nodiscard]] bool analyze() override;
};

}  // namespace FileInf
