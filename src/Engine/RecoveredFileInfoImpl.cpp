#include "Engine/RecoveredFileInfoImpl.h"

namespace VX {

RecoveredFileInfoImpl::RecoveredFileInfoImpl(EFileType fileType, std::uint64_t size, const char* nameSuggestion)
    : FContentRecognized(true),
      FNameSuggestion(nameSuggestion ? nameSuggestion : ""),
      FFileSystem(nullptr),
      FDeleted(true),
      FSize(size),
      FFileType(fileType) {}

RecoveredFileInfoImpl::RecoveredFileInfoImpl(const char* fileSystem, std::uint64_t size, const char* name,
                                             const char* path, bool deleted,
                                             const Utils::SystemTime& modificationTime)
    : FContentRecognized(false),
      FNameSuggestion(name ? name : ""),
      FFileSystem(fileSystem),
      FPath(path ? path : ""),
      FDeleted(deleted),
      FSize(size),
      FFileType(FileInf::ftUnknown),
      FModificationTime(modificationTime) {}

}  // namespace VX
