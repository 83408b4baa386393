#pragma once

#include "FileInfo/FileTypeHandler.h"

namespace FileInf {

// AMR speech files ("#!AMR\n"), through AMRParser: estimated size, and bit
// rate and duration for recordings of two seconds or more.
class FileTypeAMR : public FileTypeHandler {
 public:
  using FileTypeHandler::FileTypeHandler;
  ~FileTypeAMR() override;

  static FileTypeHandler* create(Utils::DataView& view, unsigned long long size, FileInformation& info);

  [[nodiscard]] bool analyze() override;
};

}  // namespace FileInf
