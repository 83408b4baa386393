#include "FileInfo/QuickTime/QTAtomTypes.h"

namespace FileInf {

bool isValidAtomType(std::uint32_t type) {
  if (type == 0xA9666D74) return true;  // 0xA9 "fmt"
  bool blankSeen = false;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const auto c = static_cast<std::uint8_t>(type >> shift);
    if (blankSeen) {
      if (c != ' ') return false;
    } else if (c == ' ') {
      blankSeen = true;
    } else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) {
      return false;
    }
  }
  return true;
}

}  // namespace FileInf
