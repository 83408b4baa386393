#pragma once

#include "FileInfo/FileTypeHandler.h"

namespace FileInf {

// Phase One camera-back raws ("IIII" little-endian, "MMMM" big-endian):
// picture size and camera model from the directory of 16-byte entries; a
// back without a model text is named by its raw height when it is known.
// Refuses a header without "waR"/"Raw" and directories of more than 512
// entries. BitsPerPixel is always 24. Sets no file size.
class FileTypePhaseOneRawTIF : public FileTypeHandler {
 public:
  using FileTypeHandler::FileTypeHandler;
  ~FileTypePhaseOneRawTIF() override;

  static FileTypeHandler* create(Utils::DataView& view, unsigned long long size, FileInformation& info);

  [[nodiscard]] bool analyze() override;
};

}  // namespace FileInf
