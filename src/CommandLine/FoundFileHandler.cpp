#include "CommandLine/FoundFileHandler.h"

#include "CommandLine/FoundFileNaming.h"
#include "Engine/FileTypeFunctions.h"
#include "Engine/Korvex.h"
#include "Engine/RecoveredFileInfo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iterator>

namespace CommandLine {

namespace {

// Takes a found file's bytes and only counts them.
class CountingFileWriter : public VX::FileWriter {
 public:
  bool write(const void*, std::uint32_t) override { return true; }
  void abort() override {}
  void finish() override {}
};

}  // namespace

FoundFileHandler::FoundFileHandler(std::string folder, FoundFileNaming& naming, const std::atomic<int>& stopSignal)
    : FFolder(std::move(folder)), FNaming(naming), FStopSignal(stopSignal) {}

FoundFileHandler::~FoundFileHandler() {
  if (FFolderFd >= 0) ::close(FFolderFd);
}

std::uint64_t FoundFileHandler::filesInState(VX::ERecoveredState state) const {
  const auto index = static_cast<std::size_t>(state);
  return index < std::size(FByState) ? FByState[index] : 0;
}

// Answering Cancel ends the scan: a signal that arrived before the scan
// began (or between the engine's own cancel and the next event) stops it too.
VX::EScanAnswer FoundFileHandler::handleProgressEvent(std::uint64_t position, std::uint64_t end,
                                                      std::uint64_t bytesPerSecondNow,
                                                      std::uint64_t bytesPerSecondTotal) {
  if (FProgress) FProgress({position, end, bytesPerSecondNow, bytesPerSecondTotal, FFiles});
  return FStopSignal == 0 ? VX::EScanAnswer::Continue : VX::EScanAnswer::Cancel;
}

VX::EScanAnswer FoundFileHandler::handleDefectEvent(std::uint64_t firstBlock, std::uint32_t blockCount) {
  if (FTellDefects)
    std::fprintf(stderr, "unreadable: blocks %llu..%llu\n", static_cast<unsigned long long>(firstBlock),
                 static_cast<unsigned long long>(firstBlock + blockCount - 1));
  FUnreadableBlocks += blockCount;
  return VX::EScanAnswer::Continue;
}

FoundFileRecord FoundFileHandler::recordOf(const VX::RecoveredFileInfo& info) const {
  FoundFileRecord record;
  if (info.isFileSystemRecognized()) {
    record.FOriginalPath = std::string(info.getPath()) + info.getFileNameSuggestion();
    record.FVolumeLabel = info.getVolumeLabel();
    record.FVolumeIndex = info.getVolumeIndex();
    record.FFileSystem = info.getFileSystem() != nullptr ? info.getFileSystem() : "";
    record.FVolumeOffset = info.getVolumeOffset();
    record.FModifiedUS = info.getModificationTime().getUnixTimeUS();
    record.FCreatedUS = info.getCreationTime().getUnixTimeUS();
    record.FAccessedUS = info.getAccessTime().getUnixTimeUS();
    record.FEntryNumber = info.getEntryNumber();
    record.FEncrypted = info.isEncrypted();
  }
  record.FState = info.getState();
  if (info.getFileType() != 0) record.FTypeName = VX::fileTypeName(info.getFileType());
  record.FSize = info.getSize();
  record.FByteRuns = info.getByteRuns();
  record.FRelation = info.getRelation();
  record.FRelatedPath = info.getRelatedName();
  record.FUnconfirmed = info.isUnconfirmed();
  // A written file's bytes have all been read by now; a name listed only is
  // judged by the map and the reads failed so far.
  record.FUnreadable =
      info.isContentDamaged() || (FEngine != nullptr && FEngine->touchesUnreadable(record.FByteRuns));
  return record;
}

// The report and the listing take each record whole as it comes; only a
// tally stays: a million kept records took 1.2 GB at the peak.
void FoundFileHandler::keep(FoundFileRecord record) {
  if (FRecordListener) FRecordListener(record);
  FTally.add(record);
}

VX::EScanAnswer FoundFileHandler::handleFileRecoverableEvent(VX::RecoveredFileInfo* info, VX::FileWriter*& writer) {
  if (!FWritingStopped.empty() || FStopSignal != 0) return VX::EScanAnswer::Cancel;
  // A deleted entry whose clusters hold another file now is no good file; a
  // second name of one file's data is written once, under the other name.
  if (info->isListedOnly()) {
    if (info->getState() == VX::rsOverwritten) ++FOverwritten;
    if (FRecordOverwritten) keep(recordOf(*info));
    return VX::EScanAnswer::Continue;
  }
  if (!FFolder.empty() && !FRoom.mayFit(info->getSize())) {
    FoundFileRecord record = recordOf(*info);
    record.FUnsaved = "no room: a file of " + std::to_string(FRoom.roomBelow()) + " bytes found none";
    OutputFileWriter::Target target;
    FNaming.place(*info, target);
    for (const std::string& sub : target.subfolders) record.FIntendedPath += sub + "/";
    record.FIntendedPath += target.name;
    keep(std::move(record));
    FWriteFailed = true;
    return VX::EScanAnswer::Continue;
  }
  if (!FFolder.empty() && FFolderFd < 0) {
    FFolderFd = ::open(FFolder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct stat folder {};
    if (FFolderFd >= 0 && ::fstat(FFolderFd, &folder) == 0) {
      FFolderDevice = folder.st_dev;
      FFolderInode = folder.st_ino;
    }
  }
  FWaiting += info->getSize();
  if (FWaiting > FPeakWaiting) FPeakWaiting = FWaiting;
  if (FFolder.empty()) {
    writer = new CountingFileWriter;
    return VX::EScanAnswer::Continue;
  }
  OutputFileWriter::Target target;
  target.folder = FFolder;
  target.hashes = FHashes;
  FNaming.place(*info, target);
  writer = new OutputFileWriter(std::move(target), FWriteFailed);
  return VX::EScanAnswer::Continue;
}

void FoundFileHandler::handleFileRecoveryCompletedEvent(VX::RecoveredFileInfo* info, VX::FileWriter* writer) {
  FWaiting -= info->getSize();
  const auto* output = dynamic_cast<const OutputFileWriter*>(writer);
  if (output == nullptr || output->saved()) {
    ++FFiles;
    if (const auto state = static_cast<std::size_t>(info->getState()); state < std::size(FByState)) ++FByState[state];
    FBytes += info->getSize();
    FoundFileRecord record = recordOf(*info);
    if (output != nullptr) {
      record.FOutputPath = output->relativePath();
      record.FSha256 = output->sha256();
      record.FMd5 = output->md5();
      record.FSha1 = output->sha1();
      record.FFileTypeBox = output->startsWithFileType();
    }
    keep(std::move(record));
  } else {
    FoundFileRecord record = recordOf(*info);
    record.FUnsaved = output->failure().empty() ? "not written" : output->failure();
    record.FIntendedPath = output->relativePath();
    keep(std::move(record));
    FWriteFailed = true;
    judgeFailure(*output, info->getSize());
  }
  delete writer;
}

// Whether anything more can be written after a failure.
void FoundFileHandler::judgeFailure(const OutputFileWriter& writer, std::uint64_t size) {
  if (!FWritingStopped.empty()) return;
  FRoom.noteFailure(writer.failureError(), size, writer.failedAtCreate());
  if (!FRoom.full().empty())
    FWritingStopped = FFolder + ": " + FRoom.full();
  else if (outputFolderGone())
    FWritingStopped = FFolder + " is gone";
}

bool FoundFileHandler::outputFolderGone() {
  struct stat held {};
  struct stat named {};
  if (FFolderFd < 0) return ::stat(FFolder.c_str(), &named) != 0;
  return ::fstat(FFolderFd, &held) != 0 || held.st_nlink == 0 || ::stat(FFolder.c_str(), &named) != 0 ||
         named.st_dev != FFolderDevice || named.st_ino != FFolderInode;
}

VX::EScanAnswer FoundFileHandler::handleFileWriteFailedEvent(VX::RecoveredFileInfo*, ErrorCodes::EResult) {
  FWriteFailed = true;
  return VX::EScanAnswer::Continue;
}

// A file whose write failed comes here too (after the failed event), as does
// one that could not be read, or that a stop caught.
void FoundFileHandler::handleFileRecoveryCanceledEvent(VX::RecoveredFileInfo* info, VX::FileWriter* writer) {
  ++FCanceled;
  FWaiting -= info->getSize();
  if (const auto* output = dynamic_cast<const OutputFileWriter*>(writer)) {
    std::string reason;
    if (output->failureError() != 0)
      reason = output->failure();
    else if (!FWritingStopped.empty())
      reason = "not written: " + FWritingStopped;
    else if (FStopSignal == 0)
      reason = "cannot read it from the source";
    if (!reason.empty()) {
      FoundFileRecord record = recordOf(*info);
      record.FUnsaved = std::move(reason);
      record.FIntendedPath = output->relativePath();
      keep(std::move(record));
      if (output->failureError() != 0 || !FWritingStopped.empty()) FWriteFailed = true;
      judgeFailure(*output, info->getSize());
    }
  }
  delete writer;
}

}  // namespace CommandLine
