#include "FileSystems/FileSystemDetection.h"

#include "FileSystems/ExfatReader.h"
#include "FileSystems/FatReader.h"
#include "FileSystems/FileSystemReader.h"
#include "FileSystems/Ntfs/NtfsReader.h"

#include <array>
#include <cstring>
#include <ostream>

namespace FileSystems {

namespace {

// FAT12/16 and FAT32 are rows of their own, each with its own boot-sector
// test, so that a sector both tests take is refused rather than read as
// whichever came first.
constexpr FileSystemFormat kFileSystemFormats[] = {
    {"FAT12/16", kindBit(fsFAT12) | kindBit(fsFAT16), FatReader::probeFAT1X, FatReader::record,
     FatReader::newScanner,
     FatReader::newReader},
    {"FAT32", kindBit(fsFAT32), FatReader::probeFAT32, FatReader::record, FatReader::newScanner,
     FatReader::newReader},
    {"exFAT", kindBit(fsExFAT), ExfatReader::probe, ExfatReader::record, ExfatReader::newScanner,
     ExfatReader::newReader},
    {"NTFS", kindBit(fsNTFS), NtfsReader::probe, NtfsReader::record, nullptr, NtfsReader::newReader},
};

}  // namespace

std::span<const FileSystemFormat> fileSystemFormats() { return kFileSystemFormats; }

const FileSystemFormat* fileSystemFormat(EFileSystem kind, std::span<const FileSystemFormat> formats) {
  if (kind >= 32) return nullptr;
  for (const FileSystemFormat& format : formats)
    if ((format.Kinds & kindBit(kind)) != 0) return &format;
  return nullptr;
}

FileSystemDetection detectFileSystem(const std::uint8_t* bytes, std::uint64_t sector, Utils::DataView* view,
                                     FileSystemKinds wanted, std::span<const FileSystemFormat> formats) {
  FileSystemDetection detection;
  // Each probe may read on through the view, which may reuse the memory the
  // sector's bytes lie in: every probe gets the same copy.
  std::array<std::uint8_t, 512> copy;
  if (bytes != nullptr) std::memcpy(copy.data(), bytes, copy.size());
  const std::uint8_t* sectorBytes = bytes != nullptr ? copy.data() : nullptr;
  for (const FileSystemFormat& format : formats) {
    if ((format.Kinds & wanted) == 0) continue;
    std::optional<FileSystemInfo> info = format.Probe(sectorBytes, sector, view, wanted);
    if (!info) continue;
    detection.Claimants.push_back(format.Name);
    if (detection.Claimants.size() == 1) detection.Info = std::move(info);
  }
  if (detection.Claimants.size() == 1) {
    detection.Match = fmOne;
  } else if (detection.Claimants.size() > 1) {
    detection.Match = fmSeveral;
    detection.Info.reset();
  }
  return detection;
}

std::optional<FileSystemInfo> bootSectorRecord(const Component& bootSector, std::span<const FileSystemFormat> formats) {
  for (const FileSystemFormat& format : formats)
    if (std::optional<FileSystemInfo> info = format.Record(bootSector)) return info;
  return std::nullopt;
}

std::ostream& operator<<(std::ostream& stream, const FileSystemDetection& detection) {
  if (detection.Claimants.empty()) return stream << "no file system";
  for (std::size_t i = 0; i < detection.Claimants.size(); ++i) {
    if (i != 0) stream << (i + 1 == detection.Claimants.size() ? " and " : ", ");
    stream << detection.Claimants[i];
  }
  if (detection.Claimants.size() > 1) stream << (detection.Claimants.size() == 2 ? " both match" : " all match");
  return stream;
}

}  // namespace FileSystems
