#pragma once

#include "FileInfo/FileTypeHandler.h"

#include <cstdint>

namespace FileInf {

// Photoshop documents ("8BPS"): picture size and depth from the header. The
// end of the image data, measured through the three length-prefixed sections
// and the raw or run-length image data, tells Sinar CS1 images (three known
// end positions) from Photoshop documents. Sets no file size; validates no
// value. A section, code or count past the data throws Utils::DataAccessError.
class FileTypePhotoshop : public FileTypeHandler {
 public:
  using FileTypeHandler::FileTypeHandler;
  ~FileTypePhotoshop() override;

  static FileTypeHandler* create(Utils::DataView& view, unsigned long long size, FileInformation& info);

  [[nodiscard]] bool analyze() override;

  // Where the image data ends: behind the header, the three sections, the
  // compression code and the raw or run-length data; right behind the code for
  // other compressions. Throws Utils::DataAccessError like analyze.
  std::uint64_t imageDataEnd();
};

}  // namespace FileInf
