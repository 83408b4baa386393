// The search for MFT records by their signature over the input as a device:
// every record answered must lie inside it, once per number, in order; then
// the geometry guessed from them, and the NTFS reader over the input behind
// a lost $MFT (record 0 unreadable in both copies), which must walk the
// found records into a tree without loops. The same records collected
// sector by sector (as the full layout search feeds them) must be the
// search's own, number for number.

#include "FileSystems/Ntfs/NtfsReader.h"
#include "FileSystems/Ntfs/NtfsRecordScan.h"
#include "FileSystems/Volume/VolumeImpl.h"
#include "Fuzz/FuzzKit.h"
#include "Fuzz/FuzzVolumes.h"
#include "BlockIO/MemoryDataView.h"

#include <vector>

using namespace FileSystems;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzKit::silenceLog();
  Utils::MemoryDataView raw(std::vector<std::uint8_t>(data, data + size));
  const NtfsRecordScan scan = scanNtfsRecords(raw, 0, size, true);
  for (std::size_t i = 0; i < scan.Records.size(); ++i) {
    const NtfsFoundRecord& r = scan.Records[i];
    if (r.Offset % 512 != 0 || r.Size > size || r.Offset > size - r.Size) __builtin_trap();
    if (i != 0 && scan.Records[i - 1].Number >= r.Number) __builtin_trap();
  }
  for (const NtfsFoundIndexBlock& block : scan.IndexBlocks)
    if (block.Offset >= size) __builtin_trap();
  NtfsRecordCollector collector;
  for (std::uint64_t at = 0; at + 512 <= size; at += 512) collector.look(raw, at, data + at);
  if (const std::optional<NtfsRecordScan> collected = collector.take(0, size)) {
    if (collected->Records.size() != scan.Records.size() || collected->IndexBlocks.size() != scan.IndexBlocks.size() ||
        collected->MirrorRecordCopies != scan.MirrorRecordCopies)
      __builtin_trap();
    for (std::size_t i = 0; i < scan.Records.size(); ++i)
      if (collected->Records[i].Offset != scan.Records[i].Offset || collected->Records[i].Lsn != scan.Records[i].Lsn)
        __builtin_trap();
  }
  if (const std::optional<NtfsGeometryGuess> guess = guessNtfsGeometry(raw, scan))
    if (guess->Start >= size || guess->ClusterSize < 512) __builtin_trap();
  if (const std::optional<FileSystemInfo> found = NtfsReader::probeFoundRecords(0, size, raw))
    if (found->EndSector > size / 512 || found->FirstSector >= found->EndSector) __builtin_trap();

  // A volume of 4 KiB clusters whose first cluster (where $MFT and its
  // mirror would start) is zeros, the input after it.
  constexpr std::size_t kCluster = 4096;
  std::vector<std::uint8_t> image(kCluster, 0);
  image.insert(image.end(), data, data + size);
  image.resize((image.size() + kCluster - 1) / kCluster * kCluster, 0);
  Utils::MemoryDataView view(image);
  FileSystemInfo info;
  info.FileSystem = fsNTFS;
  info.EndSector = image.size() / 512;
  info.BlockSize = kCluster;
  info.BlockCount = image.size() / kCluster;
  info.RelativeDataSector = 16;
  info.NTFS = {0, 0, 1024, 512};
  NtfsReader reader(info, view);
  if (reader.open() == ErrorCodes::resOK) {
    if (!reader.foundRecordsBySignature()) __builtin_trap();
    (void)reader.process(0);
    (void)reader.finish();
    FuzzKit::walkVolumeTree(reader.volume()->rootDirectory());
  }
  return 0;
}
