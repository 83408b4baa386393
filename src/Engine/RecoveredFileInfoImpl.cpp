#include "Engine/RecoveredFileInfoImpl.h"

#include "Engine/NamedFileContent.h"

namespace VX {

namespace {

RecoveredFileInfoImpl::Named shortNamed(const char* fileSystem, const char* name, const char* path, bool deleted,
                                        const Utils::SystemTime& modificationTime) {
  RecoveredFileInfoImpl::Named named;
  named.FileSystem = fileSystem;
  named.Name = name ? name : "";
  named.Path = path ? path : "";
  named.State = deleted ? rsDeleted : rsLive;
  named.Modified = modificationTime;
  return named;
}

}  // namespace

RecoveredFileInfoImpl::RecoveredFileInfoImpl(EFileType fileType, std::uint64_t size, const char* nameSuggestion,
                                             ByteRuns runs)
    : FContentRecognized(true),
      FFileSystemRecognized(false),
      FNameSuggestion(nameSuggestion ? nameSuggestion : ""),
      FFileSystem(nullptr),
      FState(runs.size() > 1 ? rsRebuilt : rsCarved),
      FSize(size),
      FFileType(fileType),
      FByteRuns(std::move(runs)) {}

RecoveredFileInfoImpl::RecoveredFileInfoImpl(Named named, std::uint64_t size, ByteRuns runs)
    : FContentRecognized(named.ContentType != FileInf::ftUnknown),
      FFileSystemRecognized(true),
      FNameSuggestion(std::move(named.Name)),
      FFileSystem(named.FileSystem),
      FPath(std::move(named.Path)),
      FVolumeLabel(std::move(named.VolumeLabel)),
      FVolumeIndex(named.VolumeIndex),
      FState(named.State),
      FSize(named.Content != nullptr ? named.Content->Size : size),
      FFileType(named.ContentType),
      FModificationTime(named.Modified),
      FCreationTime(named.Created),
      FAccessTime(named.Accessed),
      FVolumeOffset(named.VolumeOffset),
      FByteRuns(std::move(runs)),
      FRelation(named.Relation),
      FRelatedName(std::move(named.RelatedName)),
      FEntryNumber(named.EntryNumber),
      FEncrypted(named.Encrypted),
      FContent(std::move(named.Content)) {}

RecoveredFileInfoImpl::RecoveredFileInfoImpl(const char* fileSystem, std::uint64_t size, const char* name,
                                             const char* path, bool deleted,
                                             const Utils::SystemTime& modificationTime)
    : RecoveredFileInfoImpl(shortNamed(fileSystem, name, path, deleted, modificationTime), size, {}) {}

}  // namespace VX
