#pragma once

#include "Engine/EngineTypes.h"
#include "Foundation/SystemTime.h"

#include <cstdint>
#include <string>

namespace VX {

// The data behind a RecoveredFileInfo. Immutable after construction.
class RecoveredFileInfoImpl {
 public:
  // Found by the content scan: no file system, empty path, deleted, no
  // modification time (0). A null name gives an empty suggestion.
  RecoveredFileInfoImpl(EFileType fileType, std::uint64_t size, const char* nameSuggestion);
  // Found in a file system: file type 0 (Unknown). The file-system name must
  // live as long as the program; it is not copied. A null name or path gives
  // an empty text. The modification time is the entry's (0 when it has none).
  RecoveredFileInfoImpl(const char* fileSystem, std::uint64_t size, const char* name, const char* path,
                        bool deleted, const Utils::SystemTime& modificationTime = Utils::SystemTime());

  bool isContentRecognized() const { return FContentRecognized; }
  const char* getFileNameSuggestion() const { return FNameSuggestion.c_str(); }
  std::uint64_t getSize() const { return FSize; }
  EFileType getFileType() const { return FFileType; }
  const char* getFileSystem() const { return FFileSystem; }
  const char* getPath() const { return FPath.c_str(); }
  bool isDeleted() const { return FDeleted; }
  const Utils::SystemTime& getModificationTime() const { return FModificationTime; }

 private:
  bool FContentRecognized;
  std::string FNameSuggestion;
  const char* FFileSystem;
  std::string FPath;
  bool FDeleted;
  std::uint64_t FSize;
  EFileType FFileType;
  Utils::SystemTime FModificationTime;
};

}  // namespace VX
