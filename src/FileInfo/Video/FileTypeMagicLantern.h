#pragma once

#include "FileInfo/FileTypeHandler.h"

namespace FileInf {

// Magic Lantern raw video (MLV) through MLVParser: file type, the size of the
// block chain, frame rate, duration and the camera's name.
class FileTypeMagicLantern : public FileTypeHandler {
 public:
  using FileTypeHandler::FileTypeHandler;
  ~FileTypeMagicLantern() override;

  static FileTypeHandler* create(Utils::DataView& view, unsigned long long size, FileInformation& info);

  [[nodiscard]] bool analyze() override;
};

}  // namespace FileInf
