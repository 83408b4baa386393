#pragma once

#include "FileInfo/FileTypeHandler.h"

namespace FileInf {

// Shockwave Flash files, through SWFParser: estimated size, frame size in
// pixels and whether the body is compressed ("Compressed" / "Uncompressed" as
// Misc1).
class FileTypeSWF : public FileTypeHandler {
 public:
  using FileTypeHandler::FileTypeHandler;
  ~FileTypeSWF() override;

  static FileTypeHandler* create(Utils::DataView& view, unsigned long long size, FileInformation& info);

  [[nodiscard]] bool analyze() override;
};

}  // namespace FileInf
