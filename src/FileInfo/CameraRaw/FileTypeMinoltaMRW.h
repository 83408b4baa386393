#pragma once

#include "FileInfo/FileTypeHandler.h"

namespace FileInf {

// Minolta MRW raws: the Exif metadata of the big-endian TIFF block found in
// the first 512 bytes. Refuses a file without one that parses. Sets no file
// size.
class FileTypeMinoltaMRW : public FileTypeHandler {
 public:
  using FileTypeHandler::FileTypeHandler;
  ~FileTypeMinoltaMRW() override;

  static FileTypeHandler* create(Utils::DataView& view, unsigned long long size, FileInformation& info);

  [[nodiscard]] bool analyze() override;
};

}  // namespace FileInf
