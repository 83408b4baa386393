#pragma once

#include "FileInfo/FileTypeHandler.h"

namespace FileInf {

// Flash Video through FLVParser: the metadata of the onMetaData script tag
// and the audio tags, whether any tag is encrypted, and the end of the tag
// chain as the estimated file size.
class FileTypeFLV : public FileTypeHandler {
 public:
  using FileTypeHandler::FileTypeHandler;
  ~FileTypeFLV() override;

  static FileTypeHandler* create(Utils::DataView& view, unsigned long long size, FileInformation& info);

  [[nodiscard]] bool analyze() override;
};

}  // namespace FileInf
