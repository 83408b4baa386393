#pragma once

#include "FileInfo/FileTypeHandler.h"

namespace FileInf {

// MPEG transport streams (188-byte packets, 192-byte M2TS packets with a
// 4-byte prefix, 204-byte packets with parity), known by 200 sync bytes 0x47
// at a regular spacing. Sets only the file type. Its signature matches every
// file, so it reads single bytes only and gives up after two reads on most.
class FileTypeMTS : public FileTypeHandler {
 public:
  using FileTypeHandler::FileTypeHandler;
  ~FileTypeMTS() override;

  static FileTypeHandler* create(Utils::DataView& view, unsigned long long size, FileInformation& info);

  [[nodiscard]] bool analyze() override;
};

}  // namespace FileInf
