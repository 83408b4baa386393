#pragma once

#include "FileInfo/FileTypeHandler.h"

namespace FileInf {

// MPEG audio files, through MP3Parser over the whole file: estimated size,
// channels, bit rate, sampling rate, and the texts, track, duration and time
// of the last tag. Identification offers it every file that the records
// before it refused (its one-byte pattern compares nothing).
class FileTypeMP3 : public FileTypeHandler {
 public:
  using FileTypeHandler::FileTypeHandler;
  ~FileTypeMP3() override;

  static FileTypeHandler* create(Utils::DataView& view, unsigned long long size, FileInformation& info);

  [[nodiscard]] bool analyze() override;
};

}  // namespace FileInf
