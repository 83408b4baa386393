// One run's state and what it answers from its own settings alone: the
// cache and the threads it takes, its files' extents on the device, its
// reassembly unit.
#include "Engine/Scan.h"

#include "BlockIO/BadSectorMap.h"
#include "BlockIO/BlockReaderCacheNew.h"
#include "Engine/LayoutSearchAlongside.h"
#include "Engine/MergedScan.h"
#include "Engine/NamedFileContent.h"
#include "FileSystems/FileSystemInfo.h"
#include "FileSystems/Volume/VolumeAnalyzer.h"
#include "FileSystems/Volume/VolumeImpl.h"
#include "FileSystems/Volume/VolumeObject.h"
#include "Foundation/Log.h"
#include "Foundation/SaturatingMath.h"

#include <sched.h>

#include <algorithm>
#include <bit>
#include <thread>

namespace VX {

namespace {

// The most cache a file-system scan takes, whatever the limit. It reads its
// tables and folders and then its files in device order, each chunk about
// once: more cache only keeps chunks it will not read again (on a dense
// volume the limit's worth, on top of the volume's model of every file).
constexpr std::uint32_t fileSystemScanCacheLimit = 0x2000000;
constexpr std::uint32_t fileSystemScanCacheChunks = 8;
constexpr std::uint64_t volumeSectorSize = 512;

}  // namespace

Scan::Scan(const ScanSettings& settings, ScanHost& host)
    : FHost(host), FContentAnalyzer(host.contentAnalyzer()), FUnreadable(host.unreadableReport()), FSettings(settings) {}

Scan::~Scan() = default;

std::uint32_t Scan::fileSystemCacheLimit(const DeviceUtils::BlockReaderCacheNew& cache) const {
  const std::uint64_t chunks = std::uint64_t{cache.chunkSize()} * fileSystemScanCacheChunks;
  const std::uint64_t cap = std::max<std::uint64_t>(fileSystemScanCacheLimit, chunks);
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(FSettings.FCacheMemoryLimit, cap));
}

std::uint32_t Scan::threadCount() const {
  // A setting beyond any machine's cores would only cost memory and threads.
  constexpr std::uint32_t kMostThreads = 64;
  std::uint32_t count = FSettings.FScanThreads;
  if (count == 0) {
    // The processors this process may run on (taskset, a container's share),
    // not all the machine has.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof(allowed), &allowed) == 0) count = static_cast<std::uint32_t>(CPU_COUNT(&allowed));
    if (count == 0) count = std::max(1u, std::thread::hardware_concurrency());
  }
  return std::min(count, kMostThreads);
}

std::shared_ptr<const NamedFileContent> Scan::namedContent(const FileSystems::FileSystemInfo& fileSystem,
                                                          const FileSystems::VolumeObject& file) const {
  // Where recoverableExtents places the volume's bytes on the device.
  const std::uint64_t sectors = FViewSize / volumeSectorSize + 1;
  const std::uint64_t start = std::min(fileSystem.FirstSector, sectors) * volumeSectorSize;
  const std::uint64_t end = std::min(FViewSize, std::min(fileSystem.EndSector, sectors) * volumeSectorSize);
  return namedFileContent(file, start + FBaseOffset, end > start ? end - start : 0);
}

std::uint64_t Scan::recoverableExtents(const FileSystems::FileSystemInfo& fileSystem,
                                             const FileSystems::VolumeObject& file,
                                             std::vector<std::pair<std::uint64_t, std::uint64_t>>& extents) const {
  extents.clear();
  // The file's data stays inside its file system and on the device: an entry
  // may name clusters past either end, and those bytes are not the file's.
  const std::uint64_t sectors = FViewSize / volumeSectorSize + 1;
  if (fileSystem.FirstSector >= sectors) return 0;
  const std::uint64_t start = fileSystem.FirstSector * volumeSectorSize;
  const std::uint64_t end = std::min(FViewSize, std::min(fileSystem.EndSector, sectors) * volumeSectorSize);
  const std::uint64_t limit = end > start ? end - start : 0;
  const std::uint64_t size = file.size();
  std::uint64_t taken = 0;
  for (const Utils::Extent& extent : file.extentList()) {
    if (taken >= size) break;
    const std::uint64_t begin = extent.begin();
    const std::uint64_t stop = std::min(extent.end(), limit);
    if (begin >= stop) continue;
    // The last cluster is longer than the file: the file ends at its size.
    const std::uint64_t length = std::min(stop - begin, size - taken);
    extents.emplace_back(start + begin + FBaseOffset, length);
    taken += length;
  }
  return taken;
}

void Scan::takeClusterUnit(FileSystems::VolumeAnalyzer& volumes) {
  if (std::has_single_bit(FSettings.FReassemblyUnit)) return;
  for (unsigned v = 0; v < volumes.volumeCount(); ++v) {
    const FileSystems::Volume* volume = volumes.volume(v);
    if (volume == nullptr) continue;
    const FileSystems::FileSystemInfo& info = volume->fileSystemInfo();
    const auto begin = Utils::checkedMul(info.FirstSector, std::uint64_t{volumeSectorSize});
    const auto end = Utils::checkedMul(info.EndSector, std::uint64_t{volumeSectorSize});
    if (!begin || !end || *begin >= *end) continue;
    FVolumeClusters.push_back(FileSystems::VolumeCluster{*begin, *end, info.BlockSize});
  }
}

void Scan::log(Log::ObjectLogger& logger) const {
  Log::logField(logger, "FCacheMemoryLimit", FSettings.FCacheMemoryLimit);
  Log::logField(logger, "FIOLimit", FHost.getIOLimit());
  Log::logField(logger, "FCurrentProgress", FCurrentProgress.load());
  Log::logField(logger, "FCurrentProgressEnd", FCurrentProgressEnd.load());
}

}  // namespace VX
