#pragma once

#include "FileInfo/FileTypeHandler.h"

namespace FileInf {

// QuickTime movies and ISO base media files (MOV, MP4, M4A, M4V, 3GP, 3G2,
// SKM, MSNV, CR3) whose atoms form one run from the first byte, through
// QTParserNew: file type, creation time, duration, picture size, audio
// channels and sample rate. Media data lying apart from the head is left to
// the recognizers.
class FileTypeQuickTime : public FileTypeHandler {
 public:
  using FileTypeHandler::FileTypeHandler;
  ~FileTypeQuickTime() override;

  static FileTypeHandler* create(Utils::DataView& view, unsigned long long size, FileInformation& info);

  [[nodiscard]] bool analyze() override;
};

}  // namespace FileInf
