#include "VolumeSystems/GptVolumeSystem.h"

#include "BlockIO/DataView.h"
#include "Foundation/ByteOrder.h"
#include "Foundation/Log.h"
#include "Foundation/SaturatingMath.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

namespace VolumeSystems {

namespace {

constexpr std::uint64_t kSectorBytes = 512;
constexpr std::uint8_t kGptSignature[8] = {'E', 'F', 'I', ' ', 'P', 'A', 'R', 'T'};
constexpr std::uint32_t kBlockSizes[] = {512, 4096};

// Where a table would lie: its first sector in `View` (the protective MBR),
// the logical block size tried, and how many such blocks the view holds
// from there.
struct GptPlace {
  Utils::DataView& View;
  std::uint64_t Base = 0;
  std::uint32_t BlockSize = 512;
  std::uint64_t Blocks = 0;

  std::optional<std::uint64_t> byteOf(std::uint64_t lba) const {
    const auto base = Utils::checkedMul(Base, kSectorBytes);
    const auto relative = Utils::checkedMul(lba, std::uint64_t{BlockSize});
    if (!base || !relative) return std::nullopt;
    const auto offset = Utils::checkedAdd(*base, *relative);
    if (!offset) return std::nullopt;
    return *offset;
  }
};

std::uint32_t gptCrc(const std::uint8_t* bytes, std::size_t length) {
  uLong crc = crc32(0L, Z_NULL, 0);
  // zlib takes lengths as uInt: feed in pieces that fit.
  while (length > 0) {
    const auto piece = static_cast<uInt>(std::min<std::size_t>(length, 1u << 30));
    crc = crc32(crc, bytes, piece);
    bytes += piece;
    length -= piece;
  }
  return static_cast<std::uint32_t>(crc);
}

std::uint64_t loadLE64At(const std::uint8_t* bytes) {
  return std::uint64_t{Utils::loadLE32(bytes)} | std::uint64_t{Utils::loadLE32(bytes + 4)} << 32;
}

// The header on block `lba`, checked; nullopt when there is none (no
// signature: quietly) or it is damaged (logged).
std::optional<GptVolumeSystem::Header> readGptHeader(const GptPlace& place, std::uint64_t lba, const char* which) {
  if (lba >= place.Blocks) return std::nullopt;
  const auto offset = place.byteOf(lba);
  if (!offset) return std::nullopt;
  const std::uint8_t* bytes = place.View.atpnothrow<std::uint8_t>(*offset, place.BlockSize);
  if (bytes == nullptr || std::memcmp(bytes, kGptSignature, sizeof(kGptSignature)) != 0) return std::nullopt;
  std::vector<std::uint8_t> block(bytes, bytes + place.BlockSize);

  GptVolumeSystem::Header h;
  h.Revision = Utils::loadLE32(&block[8]);
  h.HeaderSize = Utils::loadLE32(&block[12]);
  const std::uint32_t storedCrc = Utils::loadLE32(&block[16]);
  const auto damaged = [&](const char* what) {
    LOGG_WARNING << "GPT " << which << " header at sector " << place.Base << " + LBA " << lba << " ("
                 << place.BlockSize << "-byte blocks): " << what;
    return std::nullopt;
  };
  if (h.HeaderSize < GptVolumeSystem::kMinHeaderSize || h.HeaderSize > place.BlockSize)
    return damaged("header size out of range");
  std::memset(&block[16], 0, 4);
  if (gptCrc(block.data(), h.HeaderSize) != storedCrc) return damaged("header CRC32 does not match");
  h.MyLba = loadLE64At(&block[24]);
  h.AlternateLba = loadLE64At(&block[32]);
  h.FirstUsableLba = loadLE64At(&block[40]);
  h.LastUsableLba = loadLE64At(&block[48]);
  std::memcpy(h.DiskGuid.data(), &block[56], 16);
  h.EntryLba = loadLE64At(&block[72]);
  h.EntryCount = Utils::loadLE32(&block[80]);
  h.EntrySize = Utils::loadLE32(&block[84]);
  h.EntryArrayCrc = Utils::loadLE32(&block[88]);
  if (h.MyLba != lba) return damaged("its own LBA is not where it lies");
  if (h.EntrySize < GptVolumeSystem::kMinEntrySize || h.EntrySize > GptVolumeSystem::kMaxEntrySize ||
      h.EntrySize % GptVolumeSystem::kMinEntrySize != 0)
    return damaged("entry size out of range");
  const std::uint64_t arrayBytes = std::uint64_t{h.EntryCount} * h.EntrySize;
  if (arrayBytes > GptVolumeSystem::kMaxEntryArrayBytes) return damaged("entry array larger than the cap");
  const std::uint64_t arrayBlocks = (arrayBytes + place.BlockSize - 1) / place.BlockSize;
  if (h.EntryLba >= place.Blocks || arrayBlocks > place.Blocks - h.EntryLba)
    return damaged("entry array past the device");
  return h;
}

// The header's entry array, CRC-checked, its used entries decoded.
std::optional<std::vector<GptVolumeSystem::Entry>> readGptEntries(const GptPlace& place,
                                                                  const GptVolumeSystem::Header& h,
                                                                  const char* which) {
  const auto arrayBytes = static_cast<std::uint32_t>(std::uint64_t{h.EntryCount} * h.EntrySize);
  std::vector<std::uint8_t> array;
  array.reserve(arrayBytes);
  for (std::uint32_t done = 0; done < arrayBytes;) {
    const std::uint32_t piece = std::min(arrayBytes - done, place.BlockSize);
    const auto start = place.byteOf(h.EntryLba);
    const std::uint8_t* bytes = start ? place.View.atpnothrow<std::uint8_t>(*start + done, piece) : nullptr;
    if (bytes == nullptr) {
      LOGG_WARNING << "GPT " << which << " entry array at sector " << place.Base << " + LBA " << h.EntryLba
                   << ": unreadable at byte " << done;
      return std::nullopt;
    }
    array.insert(array.end(), bytes, bytes + piece);
    done += piece;
  }
  if (gptCrc(array.data(), array.size()) != h.EntryArrayCrc) {
    LOGG_WARNING << "GPT " << which << " entry array at sector " << place.Base << " + LBA " << h.EntryLba
                 << ": CRC32 does not match";
    return std::nullopt;
  }
  std::vector<GptVolumeSystem::Entry> entries;
  for (std::uint32_t i = 0; i < h.EntryCount; ++i) {
    const std::uint8_t* e = array.data() + std::size_t{i} * h.EntrySize;
    GptVolumeSystem::Entry entry;
    std::memcpy(entry.TypeGuid.data(), e, 16);
    if (std::all_of(entry.TypeGuid.begin(), entry.TypeGuid.end(), [](std::uint8_t b) { return b == 0; })) continue;
    entry.Index = i;
    std::memcpy(entry.UniqueGuid.data(), e + 16, 16);
    entry.FirstLba = loadLE64At(e + 32);
    entry.LastLba = loadLE64At(e + 40);
    entry.Attributes = loadLE64At(e + 48);
    for (std::size_t c = 56; c + 1 < GptVolumeSystem::kMinEntrySize; c += 2) {
      const std::uint16_t unit = Utils::loadLE16(e + c);
      if (unit == 0) break;
      entry.Name.push_back(static_cast<char16_t>(unit));
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

// Whether the device's first sector ends in the 55 AA of an MBR or a boot
// sector.
bool hasBootSignature(Utils::DataView& view) {
  const std::uint8_t* first = view.atpnothrow<std::uint8_t>(0, kSectorBytes);
  return first != nullptr && first[510] == 0x55 && first[511] == 0xAA;
}

}  // namespace

bool GptVolumeSystem::isProtectiveMbr(const std::uint8_t* sector) {
  if (sector == nullptr || sector[510] != 0x55 || sector[511] != 0xAA) return false;
  for (std::size_t i = 0; i < 4; ++i)
    if (sector[446 + i * 16 + 4] == 0xEE) return true;
  return false;
}

std::unique_ptr<GptVolumeSystem> GptVolumeSystem::open(Utils::DataView& view, std::uint64_t sector) {
  const auto baseByte = Utils::checkedMul(sector, kSectorBytes);
  const std::uint64_t size = view.byteSize();
  if (!baseByte || *baseByte >= size) return nullptr;

  bool protective = false;
  bool hybrid = false;
  if (const std::uint8_t* mbr = view.atpnothrow<std::uint8_t>(*baseByte, kSectorBytes); isProtectiveMbr(mbr)) {
    protective = true;
    for (std::size_t i = 0; i < 4; ++i) {
      const std::uint8_t type = mbr[446 + i * 16 + 4];
      if (type != 0 && type != 0xEE) hybrid = true;
    }
  }

  for (const std::uint32_t blockSize : kBlockSizes) {
    const GptPlace place{view, sector, blockSize, (size - *baseByte) / blockSize};
    if (place.Blocks < 3) continue;  // the MBR, a header and one block of entries at the least
    const char* from = "primary";
    std::optional<Header> header = readGptHeader(place, 1, "primary");
    const bool primarySeen = header.has_value() || [&] {
      const std::uint8_t* bytes = view.atpnothrow<std::uint8_t>(place.byteOf(1).value_or(0), sizeof(kGptSignature));
      return bytes != nullptr && std::memcmp(bytes, kGptSignature, sizeof(kGptSignature)) == 0;
    }();
    std::optional<std::vector<Entry>> entries;
    if (header) entries = readGptEntries(place, *header, "primary");
    // With the MBR and the primary both gone (a first sector that holds no
    // MBR signature at all, at the device's start), only the backup on the
    // last block is left to say a GPT was there: one read at the end per
    // device, not per probed sector. Taken only when it points back at the
    // primary's place, as a backup does.
    const bool lostAtStart = !primarySeen && !protective && sector == 0 && !hasBootSignature(view);
    if (!entries && (primarySeen || protective || lostAtStart)) {
      // The backup: where the primary says, else on the last block. Looked
      // for only where a GPT is known to be, so that probing every sector
      // of a search does not read the device's end each time.
      std::vector<std::uint64_t> candidates;
      if (header && header->AlternateLba != 1) candidates.push_back(header->AlternateLba);
      if (candidates.empty() || candidates.front() != place.Blocks - 1) candidates.push_back(place.Blocks - 1);
      for (const std::uint64_t lba : candidates) {
        header = readGptHeader(place, lba, "backup");
        if (header && lostAtStart && !primarySeen && header->AlternateLba != 1) header.reset();
        if (header) entries = readGptEntries(place, *header, "backup");
        if (entries) {
          from = "backup";
          break;
        }
      }
    }
    if (!entries) continue;

    std::unique_ptr<GptVolumeSystem> gpt(new GptVolumeSystem(sector, blockSize));
    gpt->FHeader = *header;
    gpt->FEntries = std::move(*entries);
    gpt->FFromBackup = std::string_view(from) == "backup";
    gpt->FHybridMbr = hybrid;
    if (gpt->FFromBackup)
      LOGG_WARNING << "GPT at sector " << sector << ": primary header or entries damaged; the backup at LBA "
                   << header->MyLba << " is taken";
    if (hybrid)
      LOGG_INFO << "GPT at sector " << sector << ": hybrid MBR; the GPT's partitions are taken, the MBR's ignored";
    const std::uint64_t perBlock = blockSize / kSectorBytes;
    const std::uint64_t viewSectors = size / kSectorBytes;
    gpt->FTableSectors.emplace_back(sector, Utils::satAdd(sector, 1));
    const auto blockSectors = [&](std::uint64_t lba, std::uint64_t count) {
      const std::uint64_t begin = Utils::satAdd(sector, Utils::satMul(lba, perBlock));
      return Utils::Extent(begin, Utils::satAdd(begin, Utils::satMul(count, perBlock)));
    };
    gpt->FTableSectors.push_back(blockSectors(header->MyLba, 1));
    const std::uint64_t arrayBytes = std::uint64_t{header->EntryCount} * header->EntrySize;
    if (arrayBytes > 0) gpt->FTableSectors.push_back(blockSectors(header->EntryLba, (arrayBytes + blockSize - 1) / blockSize));
    for (const Entry& entry : gpt->FEntries) {
      const auto first = Utils::checkedMul(entry.FirstLba, perBlock);
      const auto last = Utils::checkedMul(entry.LastLba, perBlock);
      const auto begin = first ? Utils::checkedAdd(sector, *first) : std::nullopt;
      const auto end = last ? Utils::checkedAdd(sector, *last) : std::nullopt;
      if (entry.LastLba < entry.FirstLba || !begin || !end || *begin >= viewSectors) {
        LOGG_WARNING << "GPT at sector " << sector << ": entry " << entry.Index << " (LBA " << entry.FirstLba
                     << " to " << entry.LastLba << ") is not on the device";
        continue;
      }
      // The last block is the entry's own; an end past the device is clipped.
      const std::uint64_t stop = std::min(Utils::satAdd(*end, perBlock), viewSectors);
      if (stop < Utils::satAdd(*end, perBlock))
        LOGG_WARNING << "GPT at sector " << sector << ": entry " << entry.Index << " runs past the device; clipped";
      gpt->FVolumes.push_back(VolumeInfo{Utils::Extent(*begin, stop), 0, false, gpt->FTableSectors[1].begin()});
    }
    return gpt;
  }
  return nullptr;
}

}  // namespace VolumeSystems
