// A small NTFS volume around the input: a boot sector of fixed geometry
// (4 KiB clusters, 1 KiB records, $MFT at cluster 4, its mirror at cluster
// 1), then the input from cluster 4 on as $MFT, so a real volume's first
// records (the seed) read as they would on it. The reader walks it; its
// tree must have no loops. The input's first sector is also offered to the
// detection table as it is.

#include "FileSystems/FileSystemDetection.h"
#include "FileSystems/Ntfs/NtfsReader.h"
#include "FileSystems/Volume/VolumeImpl.h"
#include "FileSystems/Volume/VolumeObject.h"
#include "Fuzz/FuzzKit.h"
#include "BlockIO/MemoryDataView.h"

#include <cstring>
#include <set>
#include <vector>

using namespace FileSystems;

namespace {

void walkNtfsTree(const VolumeObject* top) {
  std::vector<const VolumeObject*> pending{top};
  std::set<const VolumeObject*> seen;
  while (!pending.empty()) {
    const VolumeObject* dir = pending.back();
    pending.pop_back();
    if (dir == nullptr || !seen.insert(dir).second) __builtin_trap();
    for (unsigned i = 0; i < dir->childCount(); ++i) {
      const VolumeObject* child = dir->child(i);
      if (child->parent() != dir) __builtin_trap();
      if (child->isResident() && child->residentData().size() > child->size()) __builtin_trap();
      if (child->isDirectory()) pending.push_back(child);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzKit::silenceLog();
  constexpr std::size_t kCluster = 4096;
  std::vector<std::uint8_t> image(4 * kCluster, 0);
  image.insert(image.end(), data, data + size);
  image.resize((image.size() + kCluster - 1) / kCluster * kCluster + kCluster, 0);
  std::uint8_t* b = image.data();
  std::memcpy(b + 3, "NTFS    ", 8);
  b[0x0B] = 0x00;
  b[0x0C] = 0x02;  // 512 bytes a sector
  b[0x0D] = 8;     // 8 sectors a cluster
  const std::uint64_t sectors = image.size() / 512 - 1;
  std::memcpy(b + 0x28, &sectors, 8);
  const std::uint64_t mft = 4, mirror = 1;
  std::memcpy(b + 0x30, &mft, 8);
  std::memcpy(b + 0x38, &mirror, 8);
  b[0x40] = 0xF6;  // 2^10-byte records
  b[0x1FE] = 0x55;
  b[0x1FF] = 0xAA;
  // The mirror: the input's first four records.
  std::memcpy(b + kCluster, image.data() + 4 * kCluster, kCluster);

  Utils::MemoryDataView view(image);
  const std::optional<FileSystemInfo> info = NtfsReader::probe(image.data(), 0, &view, ~0u);
  // Refused when neither $MFT nor its mirror starts with a record.
  NtfsReader reader(info.value_or(FileSystemInfo{}), view);
  if (info && reader.open() == ErrorCodes::resOK) {
    (void)reader.process(0);
    (void)reader.finish();
    walkNtfsTree(reader.volume()->rootDirectory());
  }
  if (size >= 512) {
    Utils::MemoryDataView raw(std::vector<std::uint8_t>(data, data + size));
    (void)detectFileSystem(data, 0, &raw, ~0u);
  }
  return 0;
}
