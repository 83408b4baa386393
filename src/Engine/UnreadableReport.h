#pragma once

#include "BlockIO/BadSectorFile.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Utils {
class BadSectorMap;
}

namespace VX {

// A recovered file that an unreadable range touches.
struct UnreadableFile {
  // The device byte offset of the file's first byte: how a caller finds it
  // among the files it was offered.
  std::uint64_t firstByte = 0;
  // Its folder path and name in its file system ("DCIM/100CANON/IMG_0001.JPG");
  // empty for a file found by its content.
  std::string name;
};

// What a scan made of the bad-sector map beside the image it read (see
// BlockIO/BadSectorFile.h).
struct BadSectorMapReport {
  // The map's path; "" when the device is no image file.
  std::string path;
  Utils::EBadSectorMapUse use = Utils::EBadSectorMapUse::absent;
  // Why it was not used; "" when used or absent.
  std::string detail;
  // A map was there and was not used: the image is read as it is.
  bool refused() const { return use != Utils::EBadSectorMapUse::absent && use != Utils::EBadSectorMapUse::used; }
};

// Sectors a scan could not read; every file that holds them was written with
// zeros there, exactly there.
struct UnreadableRange {
  // In the device's own blocks.
  std::uint64_t firstSector = 0;
  std::uint64_t sectorCount = 0;
  // The files queued for writing whose data it touches, in the order queued.
  std::vector<UnreadableFile> files;
};

// The unreadable ranges of one scan, each once, with the files they touch.
// The scan notes every file it queues; the list is made when asked, from the
// scan's bad-sector map as it is then (complete once the scan has returned).
// Thread-safe.
class UnreadableReport {
 public:
  // Forgets the last scan; the map is shared with the scan's reader.
  void begin(std::shared_ptr<const Utils::BadSectorMap> map, std::uint32_t sectorSize);
  // A file queued for writing: its data as device byte ranges (offset,
  // length), in file order.
  void noteFile(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& extents, std::string_view name);
  // Ascending.
  std::vector<UnreadableRange> ranges() const;
  // Whether any of the device byte ranges (offset, length) holds a sector
  // the map has now: the file written from them has zeros there.
  bool touches(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& extents) const;

 private:
  struct Extent {
    std::uint64_t begin;
    std::uint64_t end;
    std::uint32_t file;
  };

  // A noted file; its name ends at nameEnd in FNames, where the one before
  // it ends. Every file is noted and few are ever asked for: a string of its
  // own cost each 50 bytes more.
  struct Noted {
    std::uint64_t firstByte;
    std::uint64_t nameEnd;
  };
  UnreadableFile file(std::uint32_t index) const;

  mutable std::mutex FMutex;
  std::shared_ptr<const Utils::BadSectorMap> FMap;
  std::uint32_t FSectorSize = 512;
  std::vector<Extent> FExtents;
  std::vector<Noted> FFiles;
  std::string FNames;
};

}  // namespace VX
