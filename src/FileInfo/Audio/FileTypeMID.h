#pragma once

#include "FileInfo/FileTypeHandler.h"

namespace FileInf {

// Standard MIDI files ("MThd"): the track count (shown as AudioChannels) and
// an estimated size from the chain of "MTrk" chunks. A walk that needs bytes
// the file does not have throws Utils::DataAccessError out of analyze, which
// identification takes as "not MIDI".
class FileTypeMID : public FileTypeHandler {
 public:
  using FileTypeHandler::FileTypeHandler;
  ~FileTypeMID() override;

  static FileTypeHandler* create(Utils::DataView& view, unsigned long long size, FileInformation& info);

  [[nodiscard]] bool analyze() override;
};

}  // namespace FileInf
