#include "RecordingHandler.h"

namespace EngineTest {

RecordingHandler::~RecordingHandler() {
  for (auto& [info, out] : FOutgoing) delete out.FWriter;
}

VX::EScanAnswer RecordingHandler::handleProgressEvent(std::uint64_t position, std::uint64_t end, std::uint64_t,
                                                      std::uint64_t) {
  const ProgressEvent event{position, end};
  {
    std::lock_guard<std::mutex> lock(FMutex);
    FProgress.push_back(event);
  }
  return !FOnProgress || FOnProgress(event) ? VX::EScanAnswer::Continue : VX::EScanAnswer::Cancel;
}

VX::EScanAnswer RecordingHandler::handleDefectEvent(std::uint64_t firstBlock, std::uint32_t blockCount) {
  std::lock_guard<std::mutex> lock(FMutex);
  FDefects.emplace_back(firstBlock, blockCount);
  return VX::EScanAnswer::Continue;
}

VX::EScanAnswer RecordingHandler::handleReadCompletedEvent(std::uint64_t firstBlock, std::uint32_t blockCount) {
  {
    std::lock_guard<std::mutex> lock(FMutex);
    ++FReadsCompleted;
  }
  return !FOnReadCompleted || FOnReadCompleted(firstBlock, blockCount) ? VX::EScanAnswer::Continue
                                                                       : VX::EScanAnswer::Cancel;
}

VX::EScanAnswer RecordingHandler::handleFileRecoverableEvent(VX::RecoveredFileInfo* info, VX::FileWriter*& writer) {
  {
    std::lock_guard<std::mutex> lock(FMutex);
    ++FOffered;
    if (writer != nullptr) FViolations.push_back("writer slot not null on entry");
  }
  {
    // The runs are exactly what the writer will copy.
    std::uint64_t runBytes = 0;
    for (const auto& run : info->getByteRuns()) runBytes += run.second;
    std::lock_guard<std::mutex> lock(FMutex);
    if (runBytes != info->getSize()) FViolations.push_back("byte runs that do not add up to the size");
    if (info->isFileSystemRecognized() == (info->getState() == VX::rsCarved || info->getState() == VX::rsRebuilt))
      FViolations.push_back("a state that does not fit how the file was found");
  }
  if (FOnRecoverable && !FOnRecoverable(*info)) return VX::EScanAnswer::Cancel;
  if (info->isListedOnly()) {
    std::lock_guard<std::mutex> lock(FMutex);
    if (!info->isFileSystemRecognized()) FViolations.push_back("a file found by content listed only");
    RecoveredFile listed{info->getFileType(), info->getSize(), info->getFileNameSuggestion(), {}, info->getPath(),
                         info->getFileSystem() != nullptr ? info->getFileSystem() : "", info->isDeleted(),
                         info->getModificationTime().getUnixTimeUS(), info->getState(), info->getVolumeLabel(),
                         info->getVolumeIndex(), info->getByteRuns(), info->isFileSystemRecognized(),
                         info->isContentRecognized(), info->getRelation(), info->getRelatedName(), true};
    FCompleted.push_back(std::move(listed));
    return VX::EScanAnswer::Continue;
  }
  if (!FGiveWriters) return VX::EScanAnswer::Continue;
  auto* recording = new RecordingWriter();
  if (FDestinationRoom != nullptr) recording->setRoom(FDestinationRoom);
  recording->setReadsInPlace(FReadInPlace);
  std::lock_guard<std::mutex> lock(FMutex);
  if (FOutgoing.count(info)) FViolations.push_back("info offered twice");
  FOutgoing[info] = Outgoing{recording,
                             info->getFileType(),
                             info->getSize(),
                             info->getFileNameSuggestion(),
                             info->getPath(),
                             info->getFileSystem() != nullptr ? info->getFileSystem() : "",
                             info->isDeleted(),
                             info->getModificationTime().getUnixTimeUS(),
                             info->getState(),
                             info->getVolumeLabel(),
                             info->getVolumeIndex(),
                             info->getByteRuns(),
                             info->isFileSystemRecognized(),
                             info->isContentRecognized(),
                             info->getRelation(),
                             info->getRelatedName()};
  writer = recording;
  return VX::EScanAnswer::Continue;
}

bool RecordingHandler::takeBack(VX::RecoveredFileInfo* info, VX::FileWriter* writer, Outgoing& out) {
  const auto it = FOutgoing.find(info);
  if (it == FOutgoing.end()) {
    FViolations.push_back("a file came back that was not offered, or came back twice");
    return false;
  }
  out = it->second;
  FOutgoing.erase(it);
  if (out.FWriter != writer) FViolations.push_back("a file came back with another writer");
  if (info->getFileType() != out.FType || info->getSize() != out.FSize)
    FViolations.push_back("a file came back with changed information");
  return true;
}

void RecordingHandler::handleFileRecoveryCompletedEvent(VX::RecoveredFileInfo* info, VX::FileWriter* writer) {
  std::lock_guard<std::mutex> lock(FMutex);
  Outgoing out{};
  if (!takeBack(info, writer, out)) return;
  std::unique_ptr<RecordingWriter> owned(out.FWriter);
  if (owned->finishes() != 1 || owned->aborts() != 0) FViolations.push_back("completed without exactly one finish");
  if (owned->bytes().size() != out.FSize) FViolations.push_back("completed with a size other than announced");
  FCompleted.push_back(RecoveredFile{out.FType, out.FSize, out.FName, owned->bytes(), out.FPath, out.FFileSystem,
                                     out.FDeleted, out.FModifiedUS, out.FState, out.FVolumeLabel, out.FVolumeIndex,
                                     out.FRuns, out.FNamed, out.FContent, out.FRelation, out.FRelatedName});
}

void RecordingHandler::handleFileRecoveryCanceledEvent(VX::RecoveredFileInfo* info, VX::FileWriter* writer) {
  std::lock_guard<std::mutex> lock(FMutex);
  Outgoing out{};
  if (!takeBack(info, writer, out)) return;
  std::unique_ptr<RecordingWriter> owned(out.FWriter);
  if (owned->finishes() != 0) FViolations.push_back("canceled after finish");
  ++FCanceled;
}

std::vector<RecoveredFile> RecordingHandler::completed() const {
  std::lock_guard<std::mutex> lock(FMutex);
  return FCompleted;
}
std::vector<ProgressEvent> RecordingHandler::progress() const {
  std::lock_guard<std::mutex> lock(FMutex);
  return FProgress;
}
std::vector<std::pair<std::uint64_t, std::uint32_t>> RecordingHandler::defects() const {
  std::lock_guard<std::mutex> lock(FMutex);
  return FDefects;
}
int RecordingHandler::offered() const {
  std::lock_guard<std::mutex> lock(FMutex);
  return FOffered;
}
int RecordingHandler::canceled() const {
  std::lock_guard<std::mutex> lock(FMutex);
  return FCanceled;
}
int RecordingHandler::readsCompleted() const {
  std::lock_guard<std::mutex> lock(FMutex);
  return FReadsCompleted;
}
std::size_t RecordingHandler::outstanding() const {
  std::lock_guard<std::mutex> lock(FMutex);
  return FOutgoing.size();
}
std::vector<std::string> RecordingHandler::violations() const {
  std::lock_guard<std::mutex> lock(FMutex);
  return FViolations;
}

VX::EScanAnswer RecordingHandler::handleFileWriteFailedEvent(VX::RecoveredFileInfo* info, ErrorCodes::EResult result) {
  std::lock_guard<std::mutex> lock(FMutex);
  FWriteFailures.emplace_back(std::string(info->getPath()) + info->getFileNameSuggestion(), result);
  return FGoOnAfterWriteFailure ? VX::EScanAnswer::Continue : VX::EScanAnswer::Cancel;
}

std::vector<std::pair<std::string, ErrorCodes::EResult>> RecordingHandler::writeFailures() const {
  std::lock_guard<std::mutex> lock(FMutex);
  return FWriteFailures;
}

}  // namespace EngineTest
