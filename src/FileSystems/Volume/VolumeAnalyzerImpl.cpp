#include "FileSystems/Volume/VolumeAnalyzerImpl.h"

#include "FileSystems/FileSystemDetection.h"
#include "FileSystems/LayoutAnalyzer.h"
#include "FileSystems/Volume/VolumeImpl.h"
#include "Foundation/SaturatingMath.h"

#include <algorithm>
#include <limits>

namespace FileSystems {

using ErrorCodes::EResult;

namespace {

using Utils::satAdd;
std::uint64_t sectorToByte(std::uint64_t sector) { return Utils::satMul(sector, 512); }

}  // namespace

VolumeAnalyzerImpl::VolumeAnalyzerImpl(Utils::DataView& deviceView) : Utils::DataViewDelegate(deviceView) { reset(); }

VolumeAnalyzerImpl::~VolumeAnalyzerImpl() { reset(); }

EResult VolumeAnalyzerImpl::setOption(unsigned index, std::uint64_t value) {
  if (index < FOptions.size()) FOptions[index] = value;
  return ErrorCodes::resOK;
}

std::uint64_t VolumeAnalyzerImpl::getOption(unsigned index) const {
  return index < FOptions.size() ? FOptions[index] : 0;
}

EResult VolumeAnalyzerImpl::addFileSystem(const FileSystemInfo& info) {
  if (FState != 0) return ErrorCodes::resBusy;
  FFileSystems.push_back(FileSystemData{info, nullptr, nullptr});
  return ErrorCodes::resOK;
}

EResult VolumeAnalyzerImpl::removeFileSystem(unsigned index) {
  if (FState != 0) return ErrorCodes::resBusy;
  if (index >= FFileSystems.size()) return ErrorCodes::resOutOfBounds;
  FFileSystems.erase(FFileSystems.begin() + index);
  return ErrorCodes::resOK;
}

EResult VolumeAnalyzerImpl::addFileSystemsFromLayoutAnalyzer(const LayoutAnalyzer& layoutAnalyzer) {
  if (FState != 0) return ErrorCodes::resBusy;
  if (!FFileSystems.empty()) return ErrorCodes::resNotEmpty;
  // Idle, as checked above: addFileSystem cannot refuse.
  for (unsigned i = 0; i < layoutAnalyzer.fileSystemCount(); ++i)
    (void)addFileSystem(layoutAnalyzer.fileSystemInfo(i));
  return ErrorCodes::resOK;
}

std::unique_ptr<FSScanner> VolumeAnalyzerImpl::createScanner(const VolumeAnalyzerOptions& options, Utils::DataView& view,
                                                             const FileSystemInfo& info) {
  const FileSystemFormat* format = fileSystemFormat(info.FileSystem);
  if (format == nullptr || format->NewScanner == nullptr) return nullptr;
  return format->NewScanner(options, view, info);
}

void VolumeAnalyzerImpl::setUp(FileSystemData& record) {
  const std::uint64_t deviceBytes = byteSize();
  const std::uint64_t end = std::min(sectorToByte(record.Info.EndSector), deviceBytes);
  const std::uint64_t begin = std::min(sectorToByte(record.Info.FirstSector), end);
  record.View = std::make_unique<Utils::SubsetDataView>(*this, begin, end);
  const FileSystemFormat* format = fileSystemFormat(record.Info.FileSystem);
  std::unique_ptr<FSScanner> scanner = createScanner(FOptions, *record.View, record.Info);
  if (scanner != nullptr) scanner->setLostFolderLimits(FLostFolderLimits);
  if (format != nullptr) record.Reader = format->NewReader(FOptions, *record.View, record.Info, std::move(scanner));
  if (record.Reader == nullptr || record.Reader->open() != ErrorCodes::resOK) {
    record.Reader.reset();
    record.View.reset();
  }
}

EResult VolumeAnalyzerImpl::prepare() {
  if (FState != 0) return ErrorCodes::resBusy;
  if (FFileSystems.empty()) return ErrorCodes::resInvalidConfiguration;
  for (std::uint32_t i = 0; i < FFileSystems.size(); ++i) {
    setUp(FFileSystems[i]);
    if (FFileSystems[i].Reader != nullptr) FSchedule.emplace(FFileSystems[i].Info.FirstSector, i);
  }
  FCurrentProgress = 0;
  FEndProgress = byteSize() / 512;
  FState = 1;
  rangeHint(FEndProgress * 512);
  return ErrorCodes::resOK;
}

EResult VolumeAnalyzerImpl::step() {
  if (FState != 1) return ErrorCodes::resInactive;
  const std::uint64_t limit = 2 * std::uint64_t{FFileSystems.size()};
  std::uint64_t calls = 0;
  // Nothing is handed out at or past the device's end.
  while (!FSchedule.empty() && FSchedule.begin()->first <= FCurrentProgress && FCurrentProgress < FEndProgress) {
    std::uint64_t sector = FSchedule.begin()->first;
    const std::uint32_t index = FSchedule.begin()->second;
    FSchedule.erase(FSchedule.begin());
    FileSystemData& record = FFileSystems[index];
    const std::uint64_t first = record.Info.FirstSector;
    while (sector <= FCurrentProgress) {
      (void)record.Reader->process(sector - first);  // skips what it cannot read; always resOK
      std::uint64_t next = satAdd(first, record.Reader->nextSector());
      if (next <= sector) next = sector + 1;
      sector = next;
      if (++calls > limit || sector >= FEndProgress) break;
    }
    if (sector < record.Info.EndSector) FSchedule.emplace(sector, index);
  }
  if (FSchedule.empty()) {
    FCurrentProgress = FEndProgress;
  } else {
    FCurrentProgress = satAdd(FCurrentProgress, 1);
    if (FCurrentProgress < FSchedule.begin()->first) FCurrentProgress = FSchedule.begin()->first;
  }
  if (FCurrentProgress >= FEndProgress) {
    FFoundDirectoryCount = 0;
    FFoundFileCount = 0;
    for (FileSystemData& record : FFileSystems) {
      if (record.Reader == nullptr) continue;
      (void)record.Reader->finish();  // keeps what a damaged volume gave; always resOK
      FFoundDirectoryCount += record.Reader->volume()->directoryCount();
      FFoundFileCount += record.Reader->volume()->fileCount();
    }
    FState = 2;
  }
  return ErrorCodes::resOK;
}

void VolumeAnalyzerImpl::reset() {
  FState = 0;
  for (FileSystemData& record : FFileSystems) {
    record.Reader.reset();
    record.View.reset();
  }
  FFileSystems.clear();
  FSchedule.clear();
  FCurrentProgress = 0;
  FEndProgress = 0;
  FFoundDirectoryCount = 0;
  FFoundFileCount = 0;
  FOptions = {1, 0, 0, 0};
  FLostFolderLimits = LostFolderLimits{};
}

Volume* VolumeAnalyzerImpl::volume(unsigned index) const {
  const FileSystemData& record = FFileSystems.at(index);
  return record.Reader != nullptr ? record.Reader->volume() : nullptr;
}

}  // namespace FileSystems
