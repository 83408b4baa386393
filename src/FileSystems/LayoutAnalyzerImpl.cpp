#include "FileSystems/LayoutAnalyzerImpl.h"

#include "FileSystems/Analyzers/Analyzer.h"
#include "FileSystems/Analyzers/AnalyzerBootSectors.h"
#include "FileSystems/Analyzers/AnalyzerFATDirectory.h"
#include "FileSystems/Analyzers/AnalyzerMBRPartitionScheme.h"
#include "FileSystems/Analyzers/AnalyzerTables.h"
#include "FileSystems/Analyzers/Component.h"
#include "FileSystems/FileSystemDetection.h"
#include "Foundation/Log.h"
#include "Foundation/SaturatingMath.h"
#include "VolumeSystems/VolumeSystemDetection.h"

#include <cstring>
#include <limits>

namespace FileSystems {

using ErrorCodes::EResult;

namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

using Utils::satAdd;

Utils::Extent sectorsFrom(std::uint64_t begin, std::uint64_t count) { return Utils::Extent(begin, satAdd(begin, count)); }

}  // namespace

LayoutAnalyzerImpl::LayoutAnalyzerImpl(Utils::DataView& deviceView) : Utils::DataViewDelegate(deviceView) { reset(); }

LayoutAnalyzerImpl::~LayoutAnalyzerImpl() = default;

void LayoutAnalyzerImpl::reset() {
  FState = lasIdle;
  FFileSystemInfo.clear();
  FSearchExtents.clear();
  FCurrentBlock = 0;
  FEndBlock = 0;
  FOwnedExtents.clear();
  FOwnedClearFrom = 0;
  FOwnedClearUntil = 0;
  FLooseNtfsRecords.clear();
  FNtfsRecords = NtfsRecordCollector();
  FMBRExtents.clear();
  FScheme2Extents.clear();
  FBootSectorExtents.clear();
  FRoles = {};
  FAnalyzers.clear();
  FAnalyzerNextBlock.clear();
  FComponents.clear();
  FSawPlacingComponent = false;
  FOptions.fill(~std::uint64_t{0});
  FOptions[laoMode] = 0;
  for (unsigned i = laoMBR; i <= laoFATDirectory; ++i) FOptions[i] = 1;
  FOptions[laoInitialSectors] = 512;
  FOptions[laoSectorsAfterFileSystem] = 512;
  FOptions[laoNTFSBootSector] = 0;
}

void LayoutAnalyzerImpl::setOption(unsigned index, std::uint64_t value) {
  if (index < FOptions.size()) FOptions[index] = value;
}

std::uint64_t LayoutAnalyzerImpl::getOption(unsigned index) const {
  return index < FOptions.size() ? FOptions[index] : 0;
}

EResult LayoutAnalyzerImpl::prepare() {
  if (FState != lasIdle) return ErrorCodes::resBusy;
  FCurrentBlock = 0;
  FEndBlock = byteSize() / 512;
  if (FOptions[laoMode] > 2) return ErrorCodes::resInvalidConfiguration;
  FMode = static_cast<std::uint32_t>(FOptions[laoMode]);

  if (FMode == 2) {
    if (FOptions[laoMBR] != 0) FAnalyzers.push_back(std::make_unique<AnalyzerMBRPartitionScheme>());
    if (FOptions[laoFAT12BootSector] != 0 || FOptions[laoFAT16BootSector] != 0)
      FAnalyzers.push_back(std::make_unique<AnalyzerFAT1XBootSector>());
    if (FOptions[laoFAT32BootSector] != 0) FAnalyzers.push_back(std::make_unique<AnalyzerFAT32BootSector>());
    if (FOptions[laoExFATBootSector] != 0) FAnalyzers.push_back(std::make_unique<AnalyzerExFATBootSector>());
    if (FOptions[laoFAT12Table] != 0) FAnalyzers.push_back(std::make_unique<AnalyzerFAT12Table>());
    if (FOptions[laoFAT16Table] != 0) FAnalyzers.push_back(std::make_unique<AnalyzerFAT16Table>());
    if (FOptions[laoFAT32Table] != 0) FAnalyzers.push_back(std::make_unique<AnalyzerFAT32Table>());
    if (FOptions[laoExFATTable] != 0) FAnalyzers.push_back(std::make_unique<AnalyzerExFATTable>());
    if (FOptions[laoFATDirectory] != 0) FAnalyzers.push_back(std::make_unique<AnalyzerFATDirectory>());
  } else {
    FRoles = {};
    const Utils::Extent initial(0, FOptions[laoInitialSectors]);
    FSearchExtents.insert(initial);
    if (FOptions[laoMBR] != 0) FMBRExtents.insert(initial);
    if (FOptions[laoScheme2] != 0) FScheme2Extents.insert(initial);
    queueBootSectorSearch(initial);
  }
  FState = lasRunning;
  return ErrorCodes::resOK;
}

void LayoutAnalyzerImpl::queueBootSectorSearch(const Utils::Extent& sectors) {
  FRoles = {};
  if (FOptions[laoFAT12BootSector] != 0) FBootSectorExtents[fsFAT12].insert(sectors);
  if (FOptions[laoFAT16BootSector] != 0) FBootSectorExtents[fsFAT16].insert(sectors);
  if (FOptions[laoFAT32BootSector] != 0) FBootSectorExtents[fsFAT32].insert(sectors);
  if (FOptions[laoExFATBootSector] != 0) FBootSectorExtents[fsExFAT].insert(sectors);
  if (FOptions[laoNTFSBootSector] != 0) FBootSectorExtents[fsNTFS].insert(sectors);
}

EResult LayoutAnalyzerImpl::step() {
  if (FState != lasRunning) return ErrorCodes::resInactive;
  if (FMode == 2) {
    const std::uint64_t offset = FCurrentBlock * 512;
    // Sectors the view knows to read as zeros without reading them (a hole
    // of an image file) start nothing an analyzer looks for (analyzeBlock):
    // passed in one step.
    const std::uint64_t zerosEnd = knownZerosEnd(offset, FEndBlock * 512);
    if (zerosEnd / 512 > FCurrentBlock) {
      if (FOptions[laoNTFSBootSector] != 0) FNtfsRecords.passed(offset, zerosEnd / 512 * 512);
      FCurrentBlock = zerosEnd / 512;
    } else {
      // One segment of the view; off a segment start, one sector at a time
      // until the scan is back on one.
      std::uint64_t stepEnd = satAdd(FCurrentBlock, 1);
      const std::int64_t segmentStart = segmentBegin(offset);
      const std::uint64_t segmentSectors = segmentLength() / 512;
      if (segmentStart >= 0 && static_cast<std::uint64_t>(segmentStart) == offset && segmentSectors > 1)
        stepEnd = satAdd(FCurrentBlock, segmentSectors);
      if (stepEnd > FEndBlock) stepEnd = FEndBlock;
      analyzeSegment(stepEnd);
    }
    if (FCurrentBlock >= FEndBlock) analyzeComponents();
  } else if (const SectorRoles roles = rolesAt(FCurrentBlock); roles.search) {
    bool found = false;
    if (!FBootSectorExtents.empty()) found = checkBlockForBootSector(roles.bootMask, FCurrentBlock);
    if (!found && roles.scheme2) found = checkBlockForScheme2(FCurrentBlock);
    if (!found && roles.mbr) found = checkBlockForMBR(FCurrentBlock);
    ++FCurrentBlock;
  } else {
    const auto next = FSearchExtents.next_or_containing(FCurrentBlock);
    FCurrentBlock = next == FSearchExtents.end() ? FEndBlock : next->begin();
  }

  if (FCurrentBlock >= FEndBlock) {
    FState = lasFinished;
    LOG_DEBUG << "LayoutAnalyzer result:";
    for (const FileSystemInfo& info : FFileSystemInfo) LOG_DEBUG << info;
  }
  return ErrorCodes::resOK;
}

const LayoutAnalyzerImpl::SectorRoles& LayoutAnalyzerImpl::rolesAt(std::uint64_t sector) {
  if (sector >= FRoles.from && sector < FRoles.until) return FRoles;
  FRoles = {};
  if (sector == kMax) return FRoles;
  FRoles.from = sector;
  FRoles.until = kMax;
  // Whether the set holds the sector; the answer's end narrowed to where the
  // member holding it ends or the next one begins.
  const auto holds = [&](const Utils::ExtentSet& set) {
    const auto member = set.next_or_containing(sector);
    if (member == set.end()) return false;
    if (member->begin() > sector) {
      FRoles.until = std::min(FRoles.until, member->begin());
      return false;
    }
    FRoles.until = std::min(FRoles.until, member->end());
    return true;
  };
  FRoles.search = holds(FSearchExtents);
  for (const auto& [kind, sectors] : FBootSectorExtents)
    if (holds(sectors)) FRoles.bootMask |= 1u << kind;
  FRoles.scheme2 = holds(FScheme2Extents);
  FRoles.mbr = holds(FMBRExtents);
  return FRoles;
}

const std::uint8_t* LayoutAnalyzerImpl::readSector(std::uint64_t sector, std::array<std::uint8_t, 512>& buffer) {
  const auto offset = Utils::checkedMul(sector, std::uint64_t{512});
  if (!offset) return nullptr;
  const std::uint8_t* bytes = atpnothrow<std::uint8_t>(*offset, 512);
  if (bytes == nullptr) return nullptr;
  // The analyzers read on through this view, which may reuse the memory.
  std::memcpy(buffer.data(), bytes, buffer.size());
  return buffer.data();
}

bool LayoutAnalyzerImpl::checkBlockForBootSector(unsigned mask, std::uint64_t sector) {
  std::array<std::uint8_t, 512> buffer;
  const std::uint8_t* bytes = readSector(sector, buffer);
  const FileSystemDetection found = detectFileSystem(bytes, sector, this, mask);
  if (found.Match == fmSeveral) {
    LOG_WARNING << "Sector " << sector << ": " << found << "; no file system taken";
    return false;
  }
  if (found.Match != fmOne) return false;

  std::uint64_t end = 0;
  addFileSystemInfo(*found.Info, end);
  const std::uint64_t window = FOptions[laoSectorsAfterFileSystem];
  if (end != 0 && window != 0) {
    const Utils::Extent after = sectorsFrom(end, window);
    FSearchExtents.insert(after);
    queueBootSectorSearch(after);
  }
  return true;
}

bool LayoutAnalyzerImpl::checkBlockForScheme2(std::uint64_t) { return false; }

bool LayoutAnalyzerImpl::checkBlockForMBR(std::uint64_t sector) {
  const VolumeSystems::VolumeSystemDetection found = VolumeSystems::detectVolumeSystem(*this, sector);
  if (found.Match == VolumeSystems::vmSeveral) {
    LOG_WARNING << "Sector " << sector << ": " << found << "; no partition table taken";
    return false;
  }
  if (found.Match != VolumeSystems::vmOne) return false;
  for (const VolumeSystems::VolumeInfo& volume : found.System->volumes()) {
    const Utils::Extent one = sectorsFrom(volume.Sectors.begin(), 1);
    queueBootSectorSearch(one);
    FSearchExtents.insert(one);
    // NTFS keeps a copy of its boot sector in the volume's last sector (of
    // up to 4 KiB): found there when the first one is lost.
    if (FOptions[laoNTFSBootSector] != 0 && volume.Sectors.size() > 16) {
      const Utils::Extent last = sectorsFrom(volume.Sectors.end() - 8, 8);
      FBootSectorExtents[fsNTFS].insert(last);
      FSearchExtents.insert(last);
    }
  }
  FRoles = {};
  return true;
}

void LayoutAnalyzerImpl::addFileSystemInfo(FileSystemInfo info, std::uint64_t& end) {
  end = info.EndSector;
  // A boot sector met again (its backup, placed at the main's sector) is the
  // same file system: one record, so that no file is offered twice.
  for (const FileSystemInfo& held : FFileSystemInfo)
    if (held.FileSystem == info.FileSystem && held.FirstSector == info.FirstSector &&
        held.RelativeDataSector == info.RelativeDataSector && held.BlockSize == info.BlockSize)
      return;
  FFileSystemInfo.push_back(std::move(info));
}

void LayoutAnalyzerImpl::log(Log::ObjectLogger& logger) const {
  Log::logField(logger, "FCurrentBlock", FCurrentBlock);
  Log::logField(logger, "FEndBlock", FEndBlock);
  Log::logField(logger, "FState", static_cast<std::uint32_t>(FState));
  Log::logField(logger, "FOptions", FOptions);
  Log::logField(logger, "FBootSectorExtents", FBootSectorExtents);
  Log::logField(logger, "FFileSystemInfo", FFileSystemInfo);
}

}  // namespace FileSystems
