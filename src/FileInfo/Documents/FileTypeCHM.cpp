#include "FileInfo/Documents/FileTypeCHM.h"

#include "FileInfo/FileInformation.h"
#include "Foundation/ByteOrder.h"
#include "Foundation/SaturatingMath.h"

#include <limits>

namespace FileInf {

FileTypeCHM::~FileTypeCHM() = default;

FileTypeHandler* FileTypeCHM::create(Utils::DataView& view, unsigned long long size, FileInformation& info) {
  return new FileTypeCHM(view, size, info);
}

bool FileTypeCHM::analyze() {
  const std::uint64_t section = Utils::lsbtoh(at<std::uint64_t>(56));
  // A wrapped sum would read the length from the start of the file instead.
  const auto lengthAt = Utils::checkedAdd(section, std::uint64_t{8});
  if (!lengthAt) return false;
  FInfo.setEstimatedFileSize(Utils::lsbtoh(at<std::uint64_t>(*lengthAt)));
  FInfo.setFileType(ftCHM);
  return true;
}

}  // namespace FileInf
