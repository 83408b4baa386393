#pragma once

#include "Engine/EngineTypes.h"
#include "Foundation/SystemTime.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace VX {

struct NamedFileContent;

// The data behind a RecoveredFileInfo. Immutable after construction, but for
// the writer thread's damage mark (set before the record goes back).
class RecoveredFileInfoImpl {
 public:
  // Device byte offset and length of each run of the file, in file order.
  using ByteRuns = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

  // What a file system tells of a named file.
  struct Named {
    // Lives as long as the program; not copied. Null reads as "".
    const char* FileSystem = nullptr;
    std::string Name;
    // Each folder followed by "/"; empty in a root directory.
    std::string Path;
    std::string VolumeLabel;
    // 1-based, in the order the volumes were found.
    std::uint32_t VolumeIndex = 0;
    // rsLive, rsDeleted or rsOverwritten.
    ERecoveredState State = rsLive;
    // The entry's (0 when it has none).
    Utils::SystemTime Modified;
    Utils::SystemTime Created;
    Utils::SystemTime Accessed;
    // The byte offset of the file system on the device.
    std::uint64_t VolumeOffset = 0;
    // The type the content scan recognized in its data; Unknown when it did not.
    EFileType ContentType = FileInf::ftUnknown;
    // Its data against another named file's, and that file's path and name.
    ERelation Relation = relNone;
    std::string RelatedName;
    // The file system's number of the entry (NTFS: the MFT record);
    // FileSystems::noEntryNumber where it has none.
    std::uint64_t EntryNumber = ~std::uint64_t{0};
    // Encrypted by its file system: its bytes on the device are not the
    // file's. Listed, never written.
    bool Encrypted = false;
    // How the writer makes the bytes when they are not just the runs
    // (resident, sparse, compressed); null otherwise. The record's size is
    // then the plan's, the file's logical size.
    std::shared_ptr<const NamedFileContent> Content;
  };

  // Found by the content scan: no file system, empty path, deleted, no
  // modification time (0), carved or (more than one run) rebuilt. A null
  // name gives an empty suggestion.
  RecoveredFileInfoImpl(EFileType fileType, std::uint64_t size, const char* nameSuggestion, ByteRuns runs = {});
  // Found in a file system.
  RecoveredFileInfoImpl(Named named, std::uint64_t size, ByteRuns runs);
  // Found in a file system, live or deleted, without runs or volume: file
  // type 0 (Unknown). A null name or path gives an empty text.
  RecoveredFileInfoImpl(const char* fileSystem, std::uint64_t size, const char* name, const char* path,
                        bool deleted, const Utils::SystemTime& modificationTime = Utils::SystemTime());

  bool isContentRecognized() const { return FContentRecognized; }
  bool isFileSystemRecognized() const { return FFileSystemRecognized; }
  const char* getFileNameSuggestion() const { return FNameSuggestion.c_str(); }
  std::uint64_t getSize() const { return FSize; }
  EFileType getFileType() const { return FFileType; }
  const char* getFileSystem() const { return FFileSystem; }
  const char* getPath() const { return FPath.c_str(); }
  bool isDeleted() const { return FState != rsLive; }
  ERecoveredState getState() const { return FState; }
  const char* getVolumeLabel() const { return FVolumeLabel.c_str(); }
  std::uint32_t getVolumeIndex() const { return FVolumeIndex; }
  const ByteRuns& getByteRuns() const { return FByteRuns; }
  const Utils::SystemTime& getModificationTime() const { return FModificationTime; }
  ERelation getRelation() const { return FRelation; }
  const char* getRelatedName() const { return FRelatedName.c_str(); }
  bool isListedOnly() const { return FState == rsOverwritten || FRelation == relSameData || FEncrypted; }
  bool isEncrypted() const { return FEncrypted; }
  std::uint64_t getEntryNumber() const { return FEntryNumber; }
  const std::shared_ptr<const NamedFileContent>& content() const { return FContent; }
  // Set by the writer thread before it hands the record back; read after.
  bool isContentDamaged() const { return FContentDamaged; }
  void markContentDamaged() { FContentDamaged = true; }
  // The embedded thumbnail the content pass kept (null when none); set once,
  // by the scan, before the record is offered.
  const std::shared_ptr<const std::vector<std::uint8_t>>& getThumbnailBytes() const { return FThumbnail; }
  void keepThumbnailBytes(std::shared_ptr<const std::vector<std::uint8_t>> bytes) { FThumbnail = std::move(bytes); }
  // Rebuilt by a guess of the reassembly; set before the record is offered.
  bool isUnconfirmed() const { return FUnconfirmed; }
  void markUnconfirmed() { FUnconfirmed = true; }
  const Utils::SystemTime& getCreationTime() const { return FCreationTime; }
  const Utils::SystemTime& getAccessTime() const { return FAccessTime; }
  std::uint64_t getVolumeOffset() const { return FVolumeOffset; }

 private:
  bool FContentRecognized;
  bool FFileSystemRecognized;
  std::string FNameSuggestion;
  const char* FFileSystem;
  std::string FPath;
  std::string FVolumeLabel;
  std::uint32_t FVolumeIndex = 0;
  ERecoveredState FState;
  std::uint64_t FSize;
  EFileType FFileType;
  Utils::SystemTime FModificationTime;
  Utils::SystemTime FCreationTime;
  Utils::SystemTime FAccessTime;
  std::uint64_t FVolumeOffset = 0;
  ByteRuns FByteRuns;
  ERelation FRelation = relNone;
  std::string FRelatedName;
  std::uint64_t FEntryNumber = ~std::uint64_t{0};
  bool FEncrypted = false;
  bool FContentDamaged = false;
  bool FUnconfirmed = false;
  std::shared_ptr<const NamedFileContent> FContent;
  std::shared_ptr<const std::vector<std::uint8_t>> FThumbnail;
};

}  // namespace VX
