#include "FileInfo/CameraRaw/UTF16String.h"

#include "BlockIO/DataView.h"
#include "Foundation/ByteOrder.h"
#include "Foundation/UnicodeConversion.h"

namespace FileInf {

bool readUTF16String(Utils::DataView& view, std::uint32_t offset, std::string& out, std::uint32_t maxLength) {
  std::wstring text;
  for (std::uint32_t n = 0;; ++n) {
    if (n == maxLength) return false;
    const std::uint8_t* unit = view.atpnothrow<std::uint8_t>(offset, 2);
    if (unit == nullptr) return false;
    const std::uint16_t c = Utils::loadLE16(unit);
    if (c == 0) break;
    text.push_back(static_cast<wchar_t>(c));
    offset += 2;
  }
  out = Utils::wideToUtf8(text);
  return true;
}

}  // namespace FileInf
