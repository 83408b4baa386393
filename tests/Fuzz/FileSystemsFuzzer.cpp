// The file-system sector analyzers (MBR and EBR chains, FAT12/16, FAT32 and
// exFAT boot sectors) and the volume-system and file-system detection tables
// at each of the input's first sectors, the GPT reader over the input and
// over a copy whose header CRCs the harness seals (so that hostile counts,
// sizes and LBAs get past the checksums), the first
// volume's cluster size, and the allocation-table parsers over the input as
// a table.

#include "FileSystems/Analyzers/AnalyzerBootSectors.h"
#include "FileSystems/Analyzers/AnalyzerMBRPartitionScheme.h"
#include "FileSystems/Analyzers/Component.h"
#include "FileSystems/Analyzers/FirstVolumeCluster.h"
#include "FileSystems/FAT12TableParser.h"
#include "FileSystems/FAT16TableParser.h"
#include "FileSystems/FAT32TableParser.h"
#include "FileSystems/FileSystemDetection.h"
#include "Fuzz/FuzzKit.h"
#include "Foundation/ByteOrder.h"
#include "VolumeSystems/GptVolumeSystem.h"
#include "VolumeSystems/MbrVolumeSystem.h"
#include "VolumeSystems/VolumeSystemDetection.h"

#include <zlib.h>

#include <algorithm>
#include <sstream>

using namespace FileSystems;

namespace {

// Every volume on the device, no more than the cap allows.
void checkGpt(Utils::DataView& view) {
  const auto gpt = VolumeSystems::GptVolumeSystem::open(view, 0);
  if (gpt == nullptr) return;
  if (gpt->volumes().size() > VolumeSystems::GptVolumeSystem::kMaxEntries) __builtin_trap();
  for (const VolumeSystems::VolumeInfo& v : gpt->volumes())
    if (v.Sectors.empty() || v.Sectors.end() > view.byteSize() / 512) __builtin_trap();
}

// The header on sector 1 sealed: its array's CRC where the array lies in
// the input, then its own over the size it states (clipped to the sector).
void sealGptHeader(std::vector<std::uint8_t>& bytes) {
  if (bytes.size() < 1024) return;
  std::uint8_t* header = bytes.data() + 512;
  const std::uint64_t entryLba = Utils::loadLE32(header + 72) | std::uint64_t{Utils::loadLE32(header + 76)} << 32;
  const std::uint64_t arrayBytes = std::uint64_t{Utils::loadLE32(header + 80)} * Utils::loadLE32(header + 84);
  const auto store = [](std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
  };
  if (entryLba < bytes.size() / 512 && arrayBytes <= bytes.size() - entryLba * 512)
    store(header + 88, static_cast<std::uint32_t>(crc32(0, bytes.data() + entryLba * 512, static_cast<uInt>(arrayBytes))));
  const std::uint32_t headerSize = std::min<std::uint32_t>(Utils::loadLE32(header + 12), 512);
  store(header + 16, 0);
  store(header + 16, static_cast<std::uint32_t>(crc32(0, header, headerSize)));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzKit::silenceLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Utils::MemoryDataView view(FuzzKit::bytes(data, size), 512);
  const std::uint64_t sectors = std::min<std::uint64_t>(view.blockCount(), 8);
  AnalyzerMBRPartitionScheme mbr;
  AnalyzerFAT1XBootSector fat1x;
  AnalyzerFAT32BootSector fat32;
  AnalyzerExFATBootSector exfat;
  for (std::uint64_t s = 0; s < sectors; ++s) {
    const std::uint8_t* sector = view.data(s * 512, 512);
    for (Analyzer* analyzer : std::initializer_list<Analyzer*>{&mbr, &fat1x, &fat32, &exfat}) {
      const std::unique_ptr<Component> component = analyzer->analyze(sector, s, &view);
      if (component) {
        std::ostringstream shown;
        component->print(shown);
      }
    }
    const VolumeSystems::VolumeSystemDetection table = VolumeSystems::detectVolumeSystem(view, s);
    // No more volumes than the MBR's four and one per EBR the walk may read,
    // or a GPT's entry cap.
    if (table.System && table.System->volumes().size() > std::max<std::size_t>(
                                                             4 + VolumeSystems::MbrVolumeSystem::kMaxExtendedBootRecords,
                                                             VolumeSystems::GptVolumeSystem::kMaxEntries))
      __builtin_trap();
    (void)detectFileSystem(view.data(s * 512, 512), s, &view, ~0u);
  }
  checkGpt(view);
  std::vector<std::uint8_t> sealed(data, data + size);
  sealGptHeader(sealed);
  Utils::MemoryDataView sealedView(sealed, 512);
  checkGpt(sealedView);
  // The reassembly unit's look at a device: sector 0, then what an MBR points at.
  (void)firstVolumeClusterSize(view);
  const auto count = static_cast<std::uint32_t>(view.blockCount());
  std::vector<std::uint16_t> entries;
  std::uint32_t valid = 0;
  std::uint32_t invalid = 0;
  if (FAT12TableParser().readEntries(view, 0, count, entries)) FAT12TableParser().evaluateChains(entries, valid, invalid);
  entries.clear();
  if (FAT16TableParser().readEntries(view, 0, count, entries)) FAT16TableParser().evaluateChains(entries, valid, invalid);
  FAT32TableParser().evaluateChains(view, 0, count, valid, invalid);
  ExFATTableParser().evaluateEntries(view, 0, count, valid, invalid);
  return 0;
}
