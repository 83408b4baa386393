#pragma once

#include "FileInfo/FileTypeHandler.h"

namespace FileInf {

// PaintShop Pro files, through PSPParser: estimated size, picture size,
// depth, creator texts and the creation (else modification) time.
class FileTypePSP : public FileTypeHandler {
 public:
  using FileTypeHandler::FileTypeHandler;
  ~FileTypePSP() override;

  static FileTypeHandler* create(Utils::DataView& view, unsigned long long size, FileInformation& info);

  [[nodiscard]] bool analyze() override;
};

}  // namespace FileInf
