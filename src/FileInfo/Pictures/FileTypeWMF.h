#pragma once

#include "FileInfo/FileTypeHandler.h"

namespace FileInf {

// Enhanced and placeable Windows metafiles, through WMFParser: type,
// estimated size and picture size (set even when 0).
class FileTypeWMF : public FileTypeHandler {
 public:
  using FileTypeHandler::FileTypeHandler;
  ~FileTypeWMF() override;

  static FileTypeHandler* create(Utils::DataView& view, unsigned long long size, FileInformation& info);

  [[nodiscard]] bool analyze() override;
};

}  // namespace FileInf
