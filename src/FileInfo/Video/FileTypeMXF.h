#pragma once

#include "FileInfo/FileTypeHandler.h"

namespace FileInf {

// MXF files (the header partition pack's key at offset 0) through MXFParser:
// the file type and the size the packet chain gives, as the estimated size.
class FileTypeMXF : public FileTypeHandler {
 public:
  using FileTypeHandler::FileTypeHandler;
  ~FileTypeMXF() override;

  static FileTypeHandler* create(Utils::DataView& view, unsigned long long size, FileInformation& info);

  [[nodiscard]] bool analyze() override;
};

}  // namespace FileInf
