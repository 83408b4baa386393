#include "FatDirectoryKit.h"

#include "TestKit/ByteWriters.h"
#include "TestKit/FatImage.h"
#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace FileSystems::TestKitFat {

namespace {

using TestKit::storeLE16;

constexpr unsigned kUnitOffsets[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};

MtoolsVolume buildVolume() {
  TestKit::FatFormat format;
  format.FatBits = 12;
  format.Kibibytes = 1440;
  TestKit::FatImage image(format);
  const std::vector<std::uint8_t> hi{'h', 'i', '\n'};
  image.setLabel("VX5TEST");
  image.makeDirectory("Photos");
  image.add("readme.txt", hi);
  image.add("ÉTÉ.TXT", hi);
  image.add("Holiday Pictures 2031.jpeg", hi);
  image.add("Ünïcödé名前.txt", hi);
  image.addDated("Y2031.TXT", hi, "2031-06-01 12:00:00");
  image.addDated("Y2107.TXT", hi, "2107-12-31 23:59:58");
  image.add("Photos/long name in folder.txt", hi);
  image.makeDirectory("Photos/Sub");
  image.rename("readme.txt", "renamed.txt");
  image.add("deleted long name.txt", hi);
  image.remove("deleted long name.txt");
  MtoolsVolume volume;
  volume.FGeometry = TestKit::fsckFatGeometry(image.path());
  volume.FBytes = image.bytes();
  return volume;
}

}  // namespace

FATDirectoryEntry ShortEntry::bytes() const {
  FATDirectoryEntry e;
  std::copy_n(FName11.begin(), std::min<std::size_t>(11, FName11.size()), e.FBytes.begin());
  e.FBytes[11] = FAttributes;
  e.FBytes[12] = FCaseFlags;
  e.FBytes[13] = FTenths;
  storeLE16(&e.FBytes[14], FCreationTime);
  storeLE16(&e.FBytes[16], FCreationDate);
  storeLE16(&e.FBytes[18], FAccessDate);
  storeLE16(&e.FBytes[20], static_cast<std::uint16_t>(FCluster >> 16));
  storeLE16(&e.FBytes[22], FWriteTime);
  storeLE16(&e.FBytes[24], FWriteDate);
  storeLE16(&e.FBytes[26], static_cast<std::uint16_t>(FCluster));
  storeLE16(&e.FBytes[28], static_cast<std::uint16_t>(FSize));
  storeLE16(&e.FBytes[30], static_cast<std::uint16_t>(FSize >> 16));
  return e;
}

std::uint16_t dosDate(unsigned year, unsigned month, unsigned day) {
  return static_cast<std::uint16_t>((year - 1980) << 9 | month << 5 | day);
}

std::uint16_t dosTime(unsigned hours, unsigned minutes, unsigned seconds) {
  return static_cast<std::uint16_t>(hours << 11 | minutes << 5 | seconds / 2);
}

FATDirectoryEntry longNameEntry(std::uint8_t ordinal, std::uint8_t checksum, const std::u16string& units, bool raw) {
  FATDirectoryEntry e;
  e.FBytes[0] = ordinal;
  e.FBytes[11] = 0x0F;
  e.FBytes[13] = checksum;
  for (unsigned i = 0; i < 13; ++i) {
    std::uint16_t unit = 0xFFFF;
    if (i < units.size()) unit = units[i];
    else if (raw) unit = 0;
    else if (i == units.size()) unit = 0;  // the end mark, then padding
    storeLE16(&e.FBytes[kUnitOffsets[i]], unit);
  }
  return e;
}

std::vector<std::uint8_t> sectorOf(const std::vector<FATDirectoryEntry>& entries) {
  std::vector<std::uint8_t> sector(512, 0);
  for (std::size_t i = 0; i < entries.size() && i < 16; ++i)
    std::copy(entries[i].FBytes.begin(), entries[i].FBytes.end(), sector.begin() + static_cast<std::ptrdiff_t>(32 * i));
  return sector;
}

std::vector<FATDirectoryEntry> MtoolsVolume::entriesAt(std::uint64_t offset, std::uint64_t length) const {
  std::vector<FATDirectoryEntry> entries;
  for (std::uint64_t at = offset; at + 32 <= offset + length && at + 32 <= FBytes.size(); at += 32) {
    if (FBytes[at] == 0) break;
    entries.push_back(FATDirectoryEntry::fromBytes(FBytes.data() + at));
  }
  return entries;
}

const MtoolsVolume& mtoolsVolume() {
  static const MtoolsVolume volume = buildVolume();
  return volume;
}

}  // namespace FileSystems::TestKitFat
