#pragma once

// An engine event handler for tests: gives every offered file an in-memory
// writer, keeps what was recovered, counts every event and checks the
// engine's hand-over rules (each accepted file comes back exactly once, with
// the info and writer it went out with). A record listed only gets no writer
// and is kept among the completed at once, without bytes. Hooks let a test act inside a
// callback. Thread-safe: read and defect events come from two threads.

#include "Engine/EventHandler.h"
#include "Engine/RecoveredFileInfo.h"
#include "RecordingWriter.h"

#include <cstdint>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace EngineTest {

struct RecoveredFile {
  VX::EFileType FType;
  std::uint64_t FSize;
  std::string FName;
  std::vector<std::uint8_t> FBytes;
  // What a file-system scan tells of the file ("" and 0 for content scans).
  std::string FPath;
  std::string FFileSystem;
  bool FDeleted = true;
  std::uint64_t FModifiedUS = 0;
  VX::ERecoveredState FState = VX::rsCarved;
  std::string FVolumeLabel;
  std::uint32_t FVolumeIndex = 0;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> FRuns;
  bool FNamed = false;    // isFileSystemRecognized
  bool FContent = false;  // isContentRecognized
  // Cross-linked names (getRelation, getRelatedName).
  VX::ERelation FRelation = VX::relNone;
  std::string FRelatedName;
  // Offered to be listed only: no writer, no bytes (isListedOnly).
  bool FListedOnly = false;
};

struct ProgressEvent {
  std::uint64_t FPosition;
  std::uint64_t FEnd;
};

class RecordingHandler : public VX::EventHandler {
 public:
  ~RecordingHandler() override;

  VX::EScanAnswer handleProgressEvent(std::uint64_t position, std::uint64_t end, std::uint64_t, std::uint64_t) override;
  VX::EScanAnswer handleDefectEvent(std::uint64_t firstBlock, std::uint32_t blockCount) override;
  VX::EScanAnswer handleReadCompletedEvent(std::uint64_t firstBlock, std::uint32_t blockCount) override;
  VX::EScanAnswer handleFileRecoverableEvent(VX::RecoveredFileInfo* info, VX::FileWriter*& writer) override;
  void handleFileRecoveryCompletedEvent(VX::RecoveredFileInfo* info, VX::FileWriter* writer) override;
  void handleFileRecoveryCanceledEvent(VX::RecoveredFileInfo* info, VX::FileWriter* writer) override;
  // Records the failure; answers FGoOnAfterWriteFailure.
  VX::EScanAnswer handleFileWriteFailedEvent(VX::RecoveredFileInfo* info, ErrorCodes::EResult result) override;

  // Hooks, called inside the callback before the handler's own work; their
  // answer is the callback's answer. Set before the scan.
  std::function<bool(const VX::RecoveredFileInfo&)> FOnRecoverable;
  std::function<bool(std::uint64_t firstBlock, std::uint32_t count)> FOnReadCompleted;
  std::function<bool(const ProgressEvent&)> FOnProgress;
  bool FGiveWriters = true;
  // The writers given read their files in place (FileWriter::readsInPlace).
  bool FReadInPlace = false;
  // When set, every writer shares this many bytes of room.
  std::shared_ptr<std::atomic<std::uint64_t>> FDestinationRoom;
  bool FGoOnAfterWriteFailure = false;
  // Names of the files whose writes failed, with the reason.
  std::vector<std::pair<std::string, ErrorCodes::EResult>> writeFailures() const;

  std::vector<RecoveredFile> completed() const;
  std::vector<ProgressEvent> progress() const;
  std::vector<std::pair<std::uint64_t, std::uint32_t>> defects() const;
  int offered() const;
  int canceled() const;
  int readsCompleted() const;
  // Accepted files not yet handed back; 0 after every scan.
  std::size_t outstanding() const;
  // Rule violations seen (wrong info or writer, a file handed back twice).
  std::vector<std::string> violations() const;

 private:
  struct Outgoing {
    RecordingWriter* FWriter;
    VX::EFileType FType;
    std::uint64_t FSize;
    std::string FName;
    std::string FPath;
    std::string FFileSystem;
    bool FDeleted;
    std::uint64_t FModifiedUS;
    VX::ERecoveredState FState;
    std::string FVolumeLabel;
    std::uint32_t FVolumeIndex;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> FRuns;
    bool FNamed;
    bool FContent;
    VX::ERelation FRelation;
    std::string FRelatedName;
  };
  bool takeBack(VX::RecoveredFileInfo* info, VX::FileWriter* writer, Outgoing& out);

  mutable std::mutex FMutex;
  std::map<VX::RecoveredFileInfo*, Outgoing> FOutgoing;
  std::vector<RecoveredFile> FCompleted;
  std::vector<ProgressEvent> FProgress;
  std::vector<std::pair<std::uint64_t, std::uint32_t>> FDefects;
  std::vector<std::string> FViolations;
  std::vector<std::pair<std::string, ErrorCodes::EResult>> FWriteFailures;
  int FOffered = 0;
  int FCanceled = 0;
  int FReadsCompleted = 0;
};

}  // namespace EngineTest
