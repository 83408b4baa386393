#pragma once

#include "FileInfo/FileTypeHandler.h"

#include <cstdint>
#include <string>

namespace FileInf {

// Foveon X3F raws: the picture size from the header, then the section
// directory ("SECd", searched in the view's last two blocks): image sections
// give the Exif metadata of an embedded Exif JPEG, and the first property
// list gives camera, aperture, exposure, ISO and capture time (its values
// replace what image sections before it set; sections behind it are not
// read). Refuses a file without a directory there or with more than 100
// entries. Sets no file size.
//
// On damaged data the property walk stays linear: at most maxProperties
// properties are read, and names and values longer than
// maxUTF16StringLength characters are passed over.
class FileTypeFoveonX3F : public FileTypeHandler {
 public:
  using FileTypeHandler::FileTypeHandler;
  ~FileTypeFoveonX3F() override;

  static FileTypeHandler* create(Utils::DataView& view, unsigned long long size, FileInformation& info);

  [[nodiscard]] bool analyze() override;

  static constexpr std::uint32_t maxProperties = 1024;

 private:
  void readImageSection(std::uint32_t offset, std::uint32_t length);
  void readProperties(std::uint32_t offset);
  void applyProperty(const std::string& name, const std::string& value);
};

}  // namespace FileInf
