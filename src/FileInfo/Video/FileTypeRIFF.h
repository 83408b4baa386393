#pragma once

#include "FileInfo/FileTypeHandler.h"

namespace FileInf {

// RIFF files through RIFFParser: the form's type, the header's size as the
// estimated file size, and the picture, frame-rate and audio properties.
class FileTypeRIFF : public FileTypeHandler {
 public:
  using FileTypeHandler::FileTypeHandler;
  ~FileTypeRIFF() override;

  static FileTypeHandler* create(Utils::DataView& view, unsigned long long size, FileInformation& info);

  [[nodiscard]] bool analyze() override;
};

}  // namespace FileInf
