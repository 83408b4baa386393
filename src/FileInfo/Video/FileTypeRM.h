#pragma once

#include "FileInfo/FileTypeHandler.h"

namespace FileInf {

// RealMedia files through RMParser: video or audio, the end of the chunk walk
// as the estimated file size, the stream properties and the texts.
class FileTypeRM : public FileTypeHandler {
 public:
  using FileTypeHandler::FileTypeHandler;
  ~FileTypeRM() override;

  static FileTypeHandler* create(Utils::DataView& view, unsigned long long size, FileInformation& info);

  [[nodiscard]] bool analyze() override;
};

}  // namespace FileInf
