#pragma once

#include "FileInfo/FileTypeHandler.h"

namespace FileInf {

// IFF files ("FORM"), through AIFFParser: the exact form type, estimated size,
// and for sound forms channels, frequency, duration and bit rate, with the
// author and copyright texts.
class FileTypeAIFF : public FileTypeHandler {
 public:
  using FileTypeHandler::FileTypeHandler;
  ~FileTypeAIFF() override;

  static FileTypeHandler* create(Utils::DataView& view, unsigned long long size, FileInformation& info);

  [[nodiscard]] bool analyze() override;
};

}  // namespace FileInf
