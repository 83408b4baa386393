#pragma once

#include "VolumeSystems/VolumeSystem.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Utils {
class DataView;
}

namespace VolumeSystems {

// The GUID partition table. Its protective MBR lies at the system's first
// sector; the primary header one logical block later, the backup header on
// the device's last logical block. Logical blocks are 512 or 4096 bytes: the
// reader takes the size at whose second block it finds a header signature
// ("EFI PART"), 512 first. A header is taken only when its own CRC32 and its
// entry array's CRC32 both match; the backup is read when the primary fails
// either check (it is looked for where the primary's header says, then on
// the device's last block). A table at the device's start whose MBR and
// primary are both gone (no 55 AA in the first sector, no primary
// signature) is found by its backup alone, if that names LBA 1 as its
// primary's place. Sizes from the header are bounded before
// anything is allocated: entries of 128 bytes to kMaxEntrySize in steps of
// 128, an array of at most kMaxEntryArrayBytes that lies on the device.
class GptVolumeSystem : public VolumeSystem {
 public:
  static constexpr std::uint32_t kMinEntrySize = 128;
  static constexpr std::uint32_t kMaxEntrySize = 4096;
  static constexpr std::uint32_t kMaxEntryArrayBytes = 4u << 20;
  static constexpr std::uint32_t kMaxEntries = kMaxEntryArrayBytes / kMinEntrySize;
  static constexpr std::uint32_t kMinHeaderSize = 92;

  using Guid = std::array<std::uint8_t, 16>;

  // One used entry (type GUID not zero), LBAs in the table's own blocks.
  struct Entry {
    std::uint32_t Index = 0;  // its place in the array
    Guid TypeGuid{};
    Guid UniqueGuid{};
    std::uint64_t FirstLba = 0;
    std::uint64_t LastLba = 0;  // inclusive
    std::uint64_t Attributes = 0;
    std::u16string Name;  // up to its first NUL
  };

  // The fields of the header that was taken.
  struct Header {
    std::uint32_t Revision = 0;
    std::uint32_t HeaderSize = 0;
    std::uint64_t MyLba = 0;
    std::uint64_t AlternateLba = 0;
    std::uint64_t FirstUsableLba = 0;
    std::uint64_t LastUsableLba = 0;
    Guid DiskGuid{};
    std::uint64_t EntryLba = 0;
    std::uint32_t EntryCount = 0;
    std::uint32_t EntrySize = 0;
    std::uint32_t EntryArrayCrc = 0;
  };

  // The table whose protective MBR would be at `sector` (512-byte sectors of
  // `view`); null when neither header is whole. Never throws for bad bytes.
  static std::unique_ptr<GptVolumeSystem> open(Utils::DataView& view, std::uint64_t sector);

  EVolumeSystem format() const override { return vsGPT; }
  std::uint32_t blockSize() const { return FBlockSize; }
  const Header& header() const { return FHeader; }
  // The used entries in array order; a volume for each that lies on the device.
  const std::vector<Entry>& entries() const { return FEntries; }
  // True when the primary header or its array failed and the backup was read.
  bool fromBackup() const { return FFromBackup; }
  // True when the MBR beside it lists partitions of its own besides the
  // protective one (a hybrid MBR); the GPT's volumes are the ones taken.
  bool hybridMbr() const { return FHybridMbr; }

  // True when the 512 bytes hold an MBR signature and an entry of type 0xEE.
  static bool isProtectiveMbr(const std::uint8_t* sector);

 private:
  GptVolumeSystem(std::uint64_t sector, std::uint32_t blockSize) : VolumeSystem(sector), FBlockSize(blockSize) {}

  std::uint32_t FBlockSize;
  Header FHeader;
  std::vector<Entry> FEntries;
  bool FFromBackup = false;
  bool FHybridMbr = false;
};

}  // namespace VolumeSystems
