#pragma once

#include "FileInfo/FileTypeHandler.h"

namespace FileInf {

// ASF, WMA and WMV files, through ASFParser: type, estimated size, picture
// size and depth, stream counts, bit rates, duration, creation time and the
// four content-description texts, each only when known.
class FileTypeASF : public FileTypeHandler {
 public:
  using FileTypeHandler::FileTypeHandler;
  ~FileTypeASF() override;

  static FileTypeHandler* create(Utils::DataView& view, unsigned long long size, FileInformation& info);

  [[nodiscard]] bool analyze() override;
};

}  // namespace FileInf
