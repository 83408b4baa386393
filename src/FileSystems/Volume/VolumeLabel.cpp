#include "FileSystems/Volume/VolumeLabel.h"

#include "BlockIO/DataView.h"
#include "FileSystems/FATDirectoryEntry.h"
#include "FileSystems/Volume/FSScannerFAT.h"
#include "Foundation/SaturatingMath.h"
#include "Foundation/UnicodeConversion.h"

#include <algorithm>
#include <cstdint>

namespace FileSystems {

namespace {

using Utils::satAdd;
using Utils::satMul;

constexpr std::uint64_t kLabelSector = 512;
constexpr std::uint64_t kMaxRootBytes = 64 * 1024;
constexpr std::uint8_t kLabelBit = 0x08;
constexpr std::uint8_t kLabelDirectoryBit = 0x10;
constexpr std::uint8_t kExFATLabelEntry = 0x83;

std::string withoutPadding(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
  return text;
}

// Hands each 32-byte entry of the byte range to `entry` until it answers
// false or a sector cannot be read.
template <typename Entry>
void forEachEntry(Utils::DataView& view, std::uint64_t begin, std::uint64_t length, Entry entry) {
  length = std::min(length, kMaxRootBytes);
  for (std::uint64_t at = 0; at + kLabelSector <= length; at += kLabelSector) {
    const std::uint8_t* sector = view.data(satAdd(begin, at), kLabelSector);
    if (sector == nullptr) return;
    for (std::uint64_t e = 0; e < kLabelSector; e += 32)
      if (!entry(sector + e)) return;
  }
}

std::string fatRootLabel(Utils::DataView& view, std::uint64_t begin, std::uint64_t length) {
  std::string label;
  forEachEntry(view, begin, length, [&](const std::uint8_t* e) {
    if (e[0] == 0x00) return false;  // the directory ends here
    if (e[0] == FATDirectoryEntry::kDeletedMark) return true;
    const std::uint8_t attributes = e[11];
    if (attributes == FATDirectoryEntry::kLongNameAttributes) return true;
    if ((attributes & (kLabelBit | kLabelDirectoryBit)) != kLabelBit) return true;
    label = withoutPadding(fatShortName(FATDirectoryEntry::fromBytes(e)));
    return false;
  });
  return label;
}

std::string fatBootLabel(Utils::DataView& view, std::uint64_t begin, bool fat32) {
  const std::uint8_t* boot = view.data(begin, kLabelSector);
  if (boot == nullptr || boot[510] != 0x55 || boot[511] != 0xAA) return {};
  const std::size_t signature = fat32 ? 66 : 38;
  if (boot[signature] != 0x29) return {};
  FATDirectoryEntry field;
  std::copy(boot + signature + 5, boot + signature + 16, field.FBytes.begin());
  field.FBytes[11] = kLabelBit;
  const std::string label = withoutPadding(fatShortName(field));
  return label == "NO NAME" ? std::string() : label;
}

std::string exFATRootLabel(Utils::DataView& view, std::uint64_t begin, std::uint64_t length) {
  std::string label;
  forEachEntry(view, begin, length, [&](const std::uint8_t* e) {
    if (e[0] == 0x00) return false;
    if (e[0] != kExFATLabelEntry) return true;
    const unsigned count = std::min<unsigned>(e[1], 11);
    std::u16string name;
    for (unsigned i = 0; i < count; ++i) {
      const char16_t c = static_cast<char16_t>(e[2 + 2 * i] | e[3 + 2 * i] << 8);
      // Half a surrogate pair has no UTF-8: read as U+FFFD.
      name.push_back(c >= 0xD800 && c <= 0xDFFF ? u'\uFFFD' : c);
    }
    label = withoutPadding(Utils::utf16ToUtf8(name));
    return false;
  });
  return label;
}

}  // namespace

std::string volumeLabel(Utils::DataView& view, const FileSystemInfo& info) {
  const std::uint64_t start = satMul(info.FirstSector, kLabelSector);
  // The root directory's first cluster (FAT32, exFAT); 0 when it names none.
  const auto rootInHeap = [&]() -> std::uint64_t {
    const std::uint64_t cluster = info.FAT32.RootDirectoryCluster;
    if (cluster < 2) return 0;
    return satAdd(start, satAdd(satMul(info.RelativeDataSector, kLabelSector), satMul(cluster - 2, info.BlockSize)));
  };
  switch (info.FileSystem) {
    case fsFAT12:
    case fsFAT16: {
      std::string label =
          fatRootLabel(view, satAdd(start, info.FAT1X.OffsetOfRootDirectory), info.FAT1X.LengthOfRootDirectory);
      return label.empty() ? fatBootLabel(view, start, false) : label;
    }
    case fsFAT32: {
      const std::uint64_t root = rootInHeap();
      std::string label = root != 0 ? fatRootLabel(view, root, info.BlockSize) : std::string();
      return label.empty() ? fatBootLabel(view, start, true) : label;
    }
    case fsExFAT: {
      const std::uint64_t root = rootInHeap();
      return root != 0 ? exFATRootLabel(view, root, info.BlockSize) : std::string();
    }
    default:
      return {};
  }
}

}  // namespace FileSystems
