#pragma once

#include "FileInfo/FileTypeHandler.h"

namespace FileInf {

// Kodak CommonInfo raws: the picture size at two fixed offsets. Accepts
// every file with the signature whose view supplies those four bytes.
class FileTypeKodakCommonInfoRAW : public FileTypeHandler {
 public:
  using FileTypeHandler::FileTypeHandler;
  ~FileTypeKodakCommonInfoRAW() override;

  static FileTypeHandler* create(Utils::DataView& view, unsigned long long size, FileInformation& info);

  [[nodiscard]] bool analyze() override;
};

}  // namespace FileInf
