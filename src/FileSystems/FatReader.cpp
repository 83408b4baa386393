#include "FileSystems/FatReader.h"

#include "FileSystems/Analyzers/AnalyzerBootSectors.h"
#include "FileSystems/Analyzers/ComponentFAT1XBootSector.h"
#include "FileSystems/Analyzers/ComponentFAT32BootSector.h"
#include "FileSystems/Volume/FSScannerFAT.h"
#include "FileSystems/Volume/VolumeLabel.h"
#include "FileSystems/Volume/VolumeObject.h"
#include "Foundation/Log.h"

#include <cstring>

namespace FileSystems {

bool FatReader::isDotEntry(const VolumeObject& entry) const {
  const char* name = entry.name();
  return entry.isDirectory() && name != nullptr && (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0);
}

std::string FatReader::label(Utils::DataView& device) const { return volumeLabel(device, fileSystemInfo()); }

std::optional<FileSystemInfo> FatReader::record(const Component& bootSector) {
  switch (bootSector.type()) {
    case ctFAT12BootSector:
    case ctFAT16BootSector: {
      const auto& b = static_cast<const ComponentFAT1XBootSector&>(bootSector);
      FileSystemInfo info = bootSectorRecord(b, bootSector.type() == ctFAT12BootSector ? fsFAT12 : fsFAT16);
      const std::uint32_t bps = b.bytesPerSector();
      info.FAT1X = {b.fatCount(), b.fatSectorCount() * bps, b.fatBeginSector(0) * bps, b.rootDirBeginSector() * bps,
                    b.rootDirSectorCount() * bps};
      return info;
    }
    case ctFAT32BootSector: {
      const auto& b = static_cast<const ComponentFAT32BootSector&>(bootSector);
      FileSystemInfo info = bootSectorRecord(b, fsFAT32);
      const std::uint64_t bps = b.bytesPerSector();
      info.FAT32 = {b.fatCount(), b.fatSectorCount() * bps, b.fatBeginSector(0) * bps, b.rootDirBeginClusterIndex()};
      return info;
    }
    default:
      return std::nullopt;
  }
}

std::optional<FileSystemInfo> FatReader::probeFAT1X(const std::uint8_t* bytes, std::uint64_t sector,
                                                    Utils::DataView* view, unsigned wanted) {
  const std::unique_ptr<Component> found = AnalyzerFAT1XBootSector().analyze(bytes, sector, view);
  if (found == nullptr) return std::nullopt;
  const EFileSystem kind = found->type() == ctFAT12BootSector ? fsFAT12 : fsFAT16;
  if ((wanted & kindBit(kind)) == 0) return std::nullopt;
  return record(*found);
}

std::optional<FileSystemInfo> FatReader::probeFAT32(const std::uint8_t* bytes, std::uint64_t sector,
                                                    Utils::DataView* view, unsigned wanted) {
  if ((wanted & kindBit(fsFAT32)) == 0) return std::nullopt;
  const std::unique_ptr<Component> found = AnalyzerFAT32BootSector().analyze(bytes, sector, view);
  if (found == nullptr) return std::nullopt;
  if (found->type() != ctFAT32BootSector) {
    LOGG_ERROR << "Unhandled component type " << Log::ObjectLogLineLabel("Comp") << found.get();
    return std::nullopt;
  }
  return record(*found);
}

std::unique_ptr<FSScanner> FatReader::newScanner(const VolumeAnalyzerOptions& options, Utils::DataView& view,
                                                 const FileSystemInfo& info) {
  return std::make_unique<FSScannerFAT>(options, view, info);
}

std::unique_ptr<FileSystemReader> FatReader::newReader(const VolumeAnalyzerOptions&, Utils::DataView&,
                                                        const FileSystemInfo& info,
                                                        std::unique_ptr<FSScanner> scanner) {
  if (scanner == nullptr) return nullptr;
  return std::make_unique<FatReader>(info, std::move(scanner));
}

}  // namespace FileSystems
