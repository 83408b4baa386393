#pragma once

#include "FileInfo/FileTypeHandler.h"

namespace FileInf {

// DSS and DS2 dictation recordings, through DSSParser: type, estimated size,
// duration, bit rate and the recording time as the recorder's clock showed it.
class FileTypeDSS : public FileTypeHandler {
 public:
  using FileTypeHandler::FileTypeHandler;
  ~FileTypeDSS() override;

  static FileTypeHandler* create(Utils::DataView& view, unsigned long long size, FileInformation& info);

  [[nodiscard]] bool analyze() override;
};

}  // namespace FileInf
