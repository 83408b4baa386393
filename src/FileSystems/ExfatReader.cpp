#include "FileSystems/ExfatReader.h"

#include "FileSystems/Analyzers/AnalyzerBootSectors.h"
#include "FileSystems/Analyzers/ComponentExFATBootSector.h"
#include "FileSystems/Volume/FSScannerExFAT.h"
#include "FileSystems/Volume/VolumeLabel.h"
#include "Foundation/Log.h"

namespace FileSystems {

bool ExfatReader::isDotEntry(const VolumeObject&) const { return false; }

std::string ExfatReader::label(Utils::DataView& device) const { return volumeLabel(device, fileSystemInfo()); }

std::optional<FileSystemInfo> ExfatReader::record(const Component& bootSector) {
  if (bootSector.type() != ctExFATBootSector) return std::nullopt;
  const auto& b = static_cast<const ComponentExFATBootSector&>(bootSector);
  FileSystemInfo info = bootSectorRecord(b, fsExFAT);
  const std::uint64_t bps = b.bytesPerSector();
  info.FAT32 = {b.fatCount(), b.fatSectorCount() * bps, b.fatBeginSector(0) * bps, b.rootDirBeginClusterIndex()};
  return info;
}

std::optional<FileSystemInfo> ExfatReader::probe(const std::uint8_t* bytes, std::uint64_t sector,
                                                 Utils::DataView* view, unsigned wanted) {
  if ((wanted & kindBit(fsExFAT)) == 0) return std::nullopt;
  const std::unique_ptr<Component> found = AnalyzerExFATBootSector().analyze(bytes, sector, view);
  if (found == nullptr) return std::nullopt;
  if (found->type() != ctExFATBootSector) {
    LOGG_ERROR << "Unhandled component type " << Log::ObjectLogLineLabel("Comp") << found.get();
    return std::nullopt;
  }
  return record(*found);
}

std::unique_ptr<FSScanner> ExfatReader::newScanner(const VolumeAnalyzerOptions& options, Utils::DataView& view,
                                                   const FileSystemInfo& info) {
  return std::make_unique<FSScannerExFAT>(options, view, info);
}

std::unique_ptr<FileSystemReader> ExfatReader::newReader(const VolumeAnalyzerOptions&, Utils::DataView&,
                                                          const FileSystemInfo& info,
                                                          std::unique_ptr<FSScanner> scanner) {
  if (scanner == nullptr) return nullptr;
  return std::make_unique<ExfatReader>(info, std::move(scanner));
}

}  // namespace FileSystems
