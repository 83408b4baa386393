#pragma once

#include "FileInfo/FileTypeHandler.h"

namespace FileInf {

// Redcode R3D raw video through R3DParser: the file type and the size of the
// atom chain. Its one-byte signature (00) compares no byte, so it sees every
// file that the records before it refused, QuickTime's among them.
class FileTypeRedcode : public FileTypeHandler {
 public:
  using FileTypeHandler::FileTypeHandler;
  ~FileTypeRedcode() override;

  static FileTypeHandler* create(Utils::DataView& view, unsigned long long size, FileInformation& info);

  [[nodiscard]] bool analyze() override;
};

}  // namespace FileInf
