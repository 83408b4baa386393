#include "Defragmenter/QuickTime/Impl/AtomTypes.h"

#include "Foundation/ByteOrder.h"

#include <algorithm>

namespace ContentRecognition::QuickTime {

namespace {

template <std::size_t N>
bool contains(const std::array<std::uint32_t, N>& set, std::uint32_t type) {
  return std::find(set.begin(), set.end(), type) != set.end();
}

bool isTypeCharacter(std::uint8_t c) {
  return c == 0xA9 || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

std::uint32_t readFourCC(const std::uint8_t* bytes) { return Utils::loadBE32(bytes); }

std::uint32_t atomType(const Atom32& header) { return readFourCC(header.typeBytes()); }

bool hasExtendedSize(const Atom32& header) { return header.size32() == 1; }

std::uint64_t atomSize(const Atom64& header) {
  return hasExtendedSize(header) ? header.extendedSize() : header.size32();
}

std::uint32_t atomHeaderLength(const Atom32& header) { return hasExtendedSize(header) ? 16 : 8; }

bool isValidFourCC(const char* characters) {
  if (characters == nullptr) return false;
  bool blankSeen = false;
  for (int i = 0; i < 4; ++i) {
    const auto c = static_cast<std::uint8_t>(characters[i]);
    if (c == ' ') {
      blankSeen = true;
    } else if (blankSeen || !isTypeCharacter(c)) {
      return false;
    }
  }
  return true;
}

bool isTopLevelAtomType(std::uint32_t type) { return contains(topLevelAtomTypes, type); }
bool isUniqueTopLevelType(std::uint32_t type) { return contains(uniqueTopLevelTypes, type); }
bool isContainerAtomType(std::uint32_t type) { return contains(containerAtomTypes, type); }

bool isValidTopLevelAtom(const Atom64& header, std::uint64_t position, std::uint64_t limit) {
  if (!isTopLevelAtomType(atomType(header))) return false;
  // Below its own header an atom has no length to step over.
  const std::uint64_t size = atomSize(header);
  return size >= atomHeaderLength(header) && position <= limit && size <= limit - position;
}

std::string lengthPrefixedString(const std::uint8_t* field, std::size_t length) {
  if (field == nullptr || length == 0) return {};
  const std::size_t count = std::min<std::size_t>(field[0], length - 1);
  return std::string(reinterpret_cast<const char*>(field + 1), count);
}

}  // namespace ContentRecognition::QuickTime
