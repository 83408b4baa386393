#pragma once

#include "Engine/EngineTypes.h"
#include "Foundation/SystemTime.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace VX {

class RecoveredFileInfoImpl;

// How the engine describes one recoverable file to the event handler. Owned by
// the engine; valid from handleFileRecoverableEvent until the completed or
// canceled callback of the same file has returned. The texts stay valid while
// the record lives. Used by one thread at a time; no locks.
class RecoveredFileInfo {
 public:
  // Takes ownership of the implementation.
  explicit RecoveredFileInfo(RecoveredFileInfoImpl* impl);
  ~RecoveredFileInfo();
  RecoveredFileInfo(const RecoveredFileInfo&) = delete;
  RecoveredFileInfo& operator=(const RecoveredFileInfo&) = delete;

  // Whether the content scan recognized the file's data: every file found
  // by content, and named files whose data it also found (merged scan).
  bool isContentRecognized() const;
  // Whether a file system names the file.
  bool isFileSystemRecognized() const;
  // Never null; empty when the engine has no name to propose.
  const char* getFileNameSuggestion() const;
  std::uint64_t getSize() const;
  // The type the content scan recognized; 0 (Unknown) for named files whose
  // data it did not recognize.
  EFileType getFileType() const;
  // Null for files found by content.
  const char* getFileSystem() const;
  // Directory path inside the file system, each name followed by "/"; never
  // null, empty for files found by content and for files in a root directory.
  const char* getPath() const;
  // Every state but live.
  bool isDeleted() const;
  ERecoveredState getState() const;
  // The label of the file's volume; never null, "" when it has none and for
  // files found by content.
  const char* getVolumeLabel() const;
  // 1-based, in the order the scan found the volumes; 0 for files found by
  // content.
  std::uint32_t getVolumeIndex() const;
  // Device byte offset and length of each run of the file's data, in file
  // order: exactly what the writer copies, or for a file whose data is not
  // plain runs (NTFS sparse or compressed) the pieces of it on the device.
  // Empty for data kept in the file system's metadata (NTFS resident) and
  // for records the engine did not make.
  const std::vector<std::pair<std::uint64_t, std::uint64_t>>& getByteRuns() const;
  // The entry's last modification, as the file system stored it (FAT keeps
  // local time without a zone: read as the machine's local time); 0 for
  // files found by content and entries without a time.
  const Utils::SystemTime& getModificationTime() const;
  // No data of this record is written: an overwritten entry (its clusters
  // hold another file now), a name of the same data as another record
  // (relSameData), which writes it, or an encrypted file. The engine offers it to be listed; the
  // handler leaves `writer` null (a writer given anyway comes straight back
  // through the canceled callback).
  bool isListedOnly() const;
  // Cross-linked names: how the file's data stands to another named file's,
  // and that file's folders and name as getPath and getFileNameSuggestion
  // give them ("DCIM/IMG_0001.JPG"); relNone and "" (never null) when its
  // data is its own, and for files found by content.
  ERelation getRelation() const;
  const char* getRelatedName() const;
  // The entry's creation and last access, stored and read as the
  // modification time is; 0 where the entry or its file system has none.
  const Utils::SystemTime& getCreationTime() const;
  const Utils::SystemTime& getAccessTime() const;
  // The byte offset on the device of the file system naming the file; 0 for
  // files found by content (and for a file system at the device's start).
  std::uint64_t getVolumeOffset() const;
  // The file system's own number of the file's entry (the MFT record number
  // on NTFS); ~0 where it has none (FAT, exFAT, files found by content).
  std::uint64_t getEntryNumber() const;
  // Encrypted by its file system (NTFS EFS): the bytes on the device are
  // not the file's, so it is listed only (isListedOnly).
  bool isEncrypted() const;
  // The file's bytes are exactly its byte runs read in order (no resident,
  // sparse or compressed data, no bytes past the runs): a reader may read
  // them from the device itself instead of through a writer.
  bool hasPlainRuns() const;
  // Some of the file's data could not be made (a compressed unit that did
  // not decode, a piece outside the device): zeros there. Known once the
  // completed event comes.
  bool isContentDamaged() const;
  // The picture's embedded Exif thumbnail (a JPEG stream of at most 64 KiB)
  // as the content pass kept it while the file's first bytes were in memory,
  // so that its thumbnail needs no read of the device; null when none was
  // kept (no picture, no thumbnail, not in memory then, or the scan's budget
  // for kept thumbnails spent). Shared: a holder keeps it past the record,
  // and lets go once the thumbnail is made.
  const std::shared_ptr<const std::vector<std::uint8_t>>& getThumbnailBytes() const;
  // Rebuilt from pieces whose order no check confirmed (the reassembly's
  // guess, as a movie whose gap inside a frame may be two): not verified.
  bool isUnconfirmed() const;

 private:
  friend class WriterThread;  // marks the content damaged
  RecoveredFileInfoImpl* FImpl;
};

}  // namespace VX
