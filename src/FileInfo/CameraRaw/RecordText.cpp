#include "FileInfo/CameraRaw/RecordText.h"

#include <algorithm>

namespace FileInf {

std::string readRecordText(Utils::DataView& view, std::uint64_t position, std::uint32_t length) {
  if (length == 0) return {};
  const std::uint64_t size = view.byteSize();
  if (position >= size) throw Utils::DataAccessError(position, length);
  const auto capped = static_cast<std::uint32_t>(
      std::min<std::uint64_t>({length, size - position, maxRecordTextLength}));
  const char* bytes = view.atp<char>(position, capped);
  return std::string(bytes, capped);
}

}  // namespace FileInf
