#pragma once

#include "FileSystems/FileSystemReader.h"
#include "Foundation/SaturatingMath.h"

#include <memory>

namespace FileSystems {

class FSScanner;

// The reader of a FAT-family volume: it drives one of the family's scanners
// (FSScannerFAT, FSScannerExFAT), which walk the volume in the device pass
// and build its entries; the format's reader (FatReader, ExfatReader) adds
// what differs. Owns the scanner.
class ScannerReader : public FileSystemReader {
 public:
  ScannerReader(const FileSystemInfo& info, std::unique_ptr<FSScanner> scanner);
  ~ScannerReader() override;

  ErrorCodes::EResult open() override;
  ErrorCodes::EResult process(std::uint64_t sector) override;
  std::uint64_t nextSector() const override;
  ErrorCodes::EResult finish() override;
  // What the scanner recorded: ccGuessed where it found no chain (or, on
  // exFAT, no run of the entry's own) for the data and took one run from the
  // first cluster.
  EChainCheck checkChain(const VolumeObject& entry) const override;

 protected:
  // The record fields every boot-sector component of the family gives
  // alike: a record of Score 1.0 from the boot sector's own sector.
  template <typename BootSector>
  static FileSystemInfo bootSectorRecord(const BootSector& b, EFileSystem kind) {
    FileSystemInfo info;
    const std::uint64_t bps = b.bytesPerSector();
    info.FileSystem = kind;
    info.FirstSector = b.sectorRange().begin();
    const std::uint64_t length = Utils::satMul(b.sectorCount(), bps) / 512;
    info.EndSector = Utils::satAdd(info.FirstSector, length);
    info.Score = 1.0f;
    info.RelativeDataSector = std::uint64_t{b.dataBeginSector()} * bps / 512;
    info.BlockSize = b.clusterSize();
    info.BlockCount = b.clusterCount();
    return info;
  }

 private:
  std::unique_ptr<FSScanner> FScanner;
};

}  // namespace FileSystems
