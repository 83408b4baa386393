#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Engine/EngineTypes.h"
#include "Foundation/File.h"
#include "FileInfo/FileInformation.h"

namespace VX {
class RecoveredFileInfo;
}

namespace Utils {
class RandomAccessStream;
}

namespace VXApp {

class HeldBytesBudget;

class FoundFileDevice;

// What a scan event reports; the number is the event's type().
enum EScanThreadEventType : std::uint32_t {
  stetFileRecoverableContent = 0,
  stetFileRecoverableFileSystem = 1,
  stetFileRecoveryCanceled = 2,
  stetFileRecoveryCompleted = 3,
};

// One report of the scan thread for the GUI thread. Made with new on the scan
// thread, deleted by whoever pops it from the scan thread's queue.
class ScanThreadEvent {
 public:
  explicit ScanThreadEvent(std::uint32_t type) : FType(type) {}
  virtual ~ScanThreadEvent() = default;
  ScanThreadEvent(const ScanThreadEvent&) = delete;
  ScanThreadEvent& operator=(const ScanThreadEvent&) = delete;

  std::uint32_t type() const { return FType; }

 private:
  std::uint32_t FType;
};

// A found file whose bytes are now being written into its work file, or a
// name listed only (no work file: see listedOnly). Copies what it needs of
// the engine's record, which does not outlive the callback.
class ScanThreadEventFileRecoverable : public ScanThreadEvent {
 public:
  // The work file's path; for a name listed only or a file read from its
  // runs, a key of the scan thread's that is no path ("listed:1", "runs:1").
  const std::string& workFileName() const { return FWorkFileName; }
  // The device a file without a work file is read from (its runs); null
  // for a file copied into a work file and for a name listed only.
  const std::shared_ptr<FoundFileDevice>& device() const { return FDevice; }
  void setDevice(std::shared_ptr<FoundFileDevice> device) { FDevice = std::move(device); }
  // No data is written for it (VX::RecoveredFileInfo::isListedOnly): an
  // overwritten entry or a second name of one file's data.
  bool listedOnly() const { return FListedOnly; }
  // Encrypted by its file system (NTFS EFS): listed only, and said why.
  bool encrypted() const { return FEncrypted; }
  // Rebuilt by the reassembly's guess: not verified.
  bool unconfirmed() const { return FUnconfirmed; }
  // Cross-linked names: how its data stands to another named file's, and
  // that file's folders and name ("" with relNone).
  VX::ERelation relation() const { return FRelation; }
  const std::string& relatedName() const { return FRelatedName; }
  std::uint64_t size() const { return FSize; }
  // Empty when the engine proposes no name.
  const std::string& fileNameSuggestion() const { return FFileNameSuggestion; }
  // Live, deleted or overwritten for a file a file system names; carved or
  // rebuilt for one found by its content only.
  VX::ERecoveredState state() const { return FState; }
  // The volume of a named file: its label ("" when none) and its number
  // (1-based, in the order the scan found the volumes; 0 when not named).
  const std::string& volumeLabel() const { return FVolumeLabel; }
  std::uint32_t volumeIndex() const { return FVolumeIndex; }
  // Device byte offset and length of each run of the file's data, in file order.
  const std::vector<std::pair<std::uint64_t, std::uint64_t>>& byteRuns() const { return FByteRuns; }
  // The embedded thumbnail the scan kept of a picture (shared with the
  // engine's record; null when none): its thumbnail needs no device read.
  const std::shared_ptr<const std::vector<std::uint8_t>>& keptThumbnail() const { return FKeptThumbnail; }

 protected:
  ScanThreadEventFileRecoverable(std::uint32_t type, const VX::RecoveredFileInfo& info, std::string workFileName);

 private:
  std::string FFileNameSuggestion;
  std::uint64_t FSize = 0;
  std::string FWorkFileName;
  VX::ERecoveredState FState = VX::rsCarved;
  std::string FVolumeLabel;
  std::uint32_t FVolumeIndex = 0;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> FByteRuns;
  bool FListedOnly = false;
  bool FEncrypted = false;
  bool FUnconfirmed = false;
  VX::ERelation FRelation = VX::relNone;
  std::string FRelatedName;
  std::shared_ptr<FoundFileDevice> FDevice;
  std::shared_ptr<const std::vector<std::uint8_t>> FKeptThumbnail;
};

// Found by its content.
class ScanThreadEventFileRecoverableContent : public ScanThreadEventFileRecoverable {
 public:
  ScanThreadEventFileRecoverableContent(const VX::RecoveredFileInfo& info, std::string workFileName);
  // The engine's file type number.
  std::uint32_t fileType() const { return FFileType; }

 private:
  std::uint32_t FFileType = 0;
};

// Named by a file system (its name is the suggestion).
class ScanThreadEventFileRecoverableFileSystem : public ScanThreadEventFileRecoverable {
 public:
  ScanThreadEventFileRecoverableFileSystem(const VX::RecoveredFileInfo& info, std::string workFileName);
  const std::string& fileSystem() const { return FFileSystem; }
  const std::string& originalPath() const { return FOriginalPath; }
  bool isDeleted() const { return FDeleted; }
  // The type the content scan recognized in the file's data (merged scan);
  // 0 when it recognized none.
  std::uint32_t contentFileType() const { return FContentFileType; }

 private:
  std::string FFileSystem;
  std::string FOriginalPath;
  bool FDeleted = false;
  std::uint32_t FContentFileType = 0;
};

// Every byte of the file is in its work file, or the file is its runs on the
// device. The event owns the work file (closed once its information is read)
// and the file's information until someone detaches them; what it still owns
// when deleted goes with it, the work file from the disk too, so an event
// nobody claims leaves no work file behind.
class ScanThreadEventFileRecoveryCompleted : public ScanThreadEvent {
 public:
  // Takes ownership of both; the file must not be null.
  ScanThreadEventFileRecoveryCompleted(Files::File* workFile, FileInf::FileInformation* fileInfo);
  // A file read from its runs: `key` is its recoverable event's, `bytes`
  // the stream its information is read from (then dropped).
  ScanThreadEventFileRecoveryCompleted(std::string key, std::unique_ptr<Utils::RandomAccessStream> bytes);
  // A file kept as its runs whose information and fingerprint were read
  // where the scan read its bytes (FoundFileReader): nothing is left to read.
  ScanThreadEventFileRecoveryCompleted(std::string key, std::unique_ptr<FileInf::FileInformation> fileInfo,
                                       std::uint64_t fingerprint);
  ~ScanThreadEventFileRecoveryCompleted() override;

  // Stays valid after detachWorkFile.
  const std::string& workFileName() const { return FWorkFileName; }
  // The owned pointer; the event keeps null.
  Files::File* detachWorkFile() { return FWorkFile.release(); }
  FileInf::FileInformation* detachFileInfo() { return FFileInfo.release(); }
  // The file's data holds sectors that could not be read: zeros there.
  bool unreadable() const { return FUnreadable; }
  void setUnreadable(bool unreadable) { FUnreadable = unreadable; }
  // Reads the type information of the complete work file, which must still
  // be held, then closes it; what the event held before is replaced. A file
  // read from its runs also gets its fingerprint then. An event made with
  // its information read already keeps it.
  void readFileInfo();
  // firstBytesFingerprint of a file read from its runs, taken with its
  // information; 0 for a work file.
  std::uint64_t fingerprint() const { return FFingerprint; }
  // A picture kept as its runs: its Exif thumbnail, found where its
  // information was read (null when none). `budget` (null: none looked
  // for) is what readFileInfo keeps it within.
  const std::shared_ptr<const std::vector<std::uint8_t>>& keptThumbnail() const { return FKeptThumbnail; }
  void setKeptThumbnail(std::shared_ptr<const std::vector<std::uint8_t>> thumbnail) {
    FKeptThumbnail = std::move(thumbnail);
  }
  void setThumbnailBudget(std::shared_ptr<HeldBytesBudget> budget) { FThumbnailBudget = std::move(budget); }

 private:
  std::shared_ptr<const std::vector<std::uint8_t>> FKeptThumbnail;
  std::shared_ptr<HeldBytesBudget> FThumbnailBudget;
  std::unique_ptr<Files::File> FWorkFile;
  std::unique_ptr<Utils::RandomAccessStream> FBytes;
  std::uint64_t FFingerprint = 0;
  std::unique_ptr<FileInf::FileInformation> FFileInfo;
  std::string FWorkFileName;
  bool FUnreadable = false;
};

// The file could not be written completely; its work file is already gone.
class ScanThreadEventFileRecoveryCanceled : public ScanThreadEvent {
 public:
  explicit ScanThreadEventFileRecoveryCanceled(std::string workFileName)
      : ScanThreadEvent(stetFileRecoveryCanceled), FWorkFileName(std::move(workFileName)) {}
  const std::string& workFileName() const { return FWorkFileName; }

 private:
  std::string FWorkFileName;
};

}  // namespace VXApp
