#pragma once

#include "FileInfo/FileTypeHandler.h"

namespace FileInf {

// Rich Text Format documents: the estimated size is the length up to and
// including the brace that closes the outermost group (escaped braces
// ignored). Without it, the walk ends at the first byte of 0x80 or above
// (not RTF text) or at the data's end. Always accepts the file.
class FileTypeRTF : public FileTypeHandler {
 public:
  using FileTypeHandler::FileTypeHandler;
  ~FileTypeRTF() override;

  static FileTypeHandler* create(Utils::DataView& view, unsigned long long size, FileInformation& info);

  [[nodiscard]] bool analyze() override;
};

}  // namespace FileInf
