#pragma once

#include "FileInfo/FileTypeHandler.h"

namespace FileInf {

// OLE2 compound files, through OLEStreamParser: the generic compound file or
// the Word, Word template, PowerPoint, Excel, Publisher or Ichitaro document,
// and the length its structures give as the estimated file size.
class FileTypeOLEStream : public FileTypeHandler {
 public:
  using FileTypeHandler::FileTypeHandler;
  ~FileTypeOLEStream() override;

  static FileTypeHandler* create(Utils::DataView& view, unsigned long long size, FileInformation& info);

  [[nodiscard]] bool analyze() override;
};

}  // namespace FileInf
