#pragma once

#include "FileInfo/FileTypeHandler.h"

namespace FileInf {

// MPEG-1 and MPEG-2 program streams (MPG, VOB, Canon MOD) through
// MPEGPSParser: file type, picture size, frame rate, mux, video and audio bit
// rates, audio rate and the number of audio and video streams. A stream whose
// walk fails part-way is still MPEG, with the values read before the failure.
class FileTypeMPEG : public FileTypeHandler {
 public:
  using FileTypeHandler::FileTypeHandler;
  ~FileTypeMPEG() override;

  static FileTypeHandler* create(Utils::DataView& view, unsigned long long size, FileInformation& info);

  [[nodiscard]] bool analyze() override;
};

}  // namespace FileInf
