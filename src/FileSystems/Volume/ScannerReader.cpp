#include "FileSystems/Volume/ScannerReader.h"

#include "FileSystems/Volume/FSScanner.h"
#include "FileSystems/Volume/VolumeObject.h"

namespace FileSystems {

ScannerReader::ScannerReader(const FileSystemInfo& info, std::unique_ptr<FSScanner> scanner)
    : FileSystemReader(info), FScanner(std::move(scanner)) {}

ScannerReader::~ScannerReader() = default;

ErrorCodes::EResult ScannerReader::open() {
  const ErrorCodes::EResult prepared = FScanner->prepare();
  if (prepared == ErrorCodes::resOK) FScanner->setVolume(&volumeImpl());
  return prepared;
}

ErrorCodes::EResult ScannerReader::process(std::uint64_t sector) { return FScanner->process(sector); }

std::uint64_t ScannerReader::nextSector() const { return FScanner->endOfScannedArea(); }

ErrorCodes::EResult ScannerReader::finish() { return FScanner->finish(); }

EChainCheck ScannerReader::checkChain(const VolumeObject& entry) const {
  if (entry.extentList().empty()) return ccNoData;
  return entry.isDataGuessed() ? ccGuessed : ccChain;
}

}  // namespace FileSystems
