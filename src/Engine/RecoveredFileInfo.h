#pragma once

#include "Engine/EngineTypes.h"
#include "Foundation/SystemTime.h"

#include <cstdint>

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

  bool isContentRecognized() const;
  bool isFileSystemRecognized() const;
  // Never null; empty when the engine has no name to propose.
  const char* getFileNameSuggestion() const;
  std::uint64_t getSize() const;
  // 0 (Unknown) for files found in a file system.
  EFileType getFileType() const;
  // Null for files found by content.
  const char* getFileSystem() const;
  // Directory path inside the file system, each name followed by "/"; never
  // null, empty for files found by content and for files in a root directory.
  const char* getPath() const;
  bool isDeleted() const;
  // The entry's last modification, as the file system stored it (FAT keeps
  // local time without a zone: read as the machine's local time); 0 for
  // files found by content and entries without a time.
  const Utils::SystemTime& getModificationTime() const;

 private:
  RecoveredFileInfoImpl* FImpl;
};

}  // namespace VX
