#pragma once

#include "FileInfo/FileTypeHandler.h"

namespace FileInf {

// RealAudio files (".ra" 0xFD), through RAParser: estimated size, the texts,
// and for version 4 channels and sampling frequency.
class FileTypeRA : public FileTypeHandler {
 public:
  using FileTypeHandler::FileTypeHandler;
  ~FileTypeRA() override;

  static FileTypeHandler* create(Utils::DataView& view, unsigned long long size, FileInformation& info);

  [[nodiscard]] bool analyze() override;
};

}  // namespace FileInf
