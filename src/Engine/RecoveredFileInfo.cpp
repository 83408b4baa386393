#include "Engine/RecoveredFileInfo.h"

#include "Engine/RecoveredFileInfoImpl.h"

namespace VX {

RecoveredFileInfo::RecoveredFileInfo(RecoveredFileInfoImpl* impl) : FImpl(impl) {}

RecoveredFileInfo::~RecoveredFileInfo() { delete FImpl; }

bool RecoveredFileInfo::isContentRecognized() const { return FImpl->isContentRecognized(); }
bool RecoveredFileInfo::isFileSystemRecognized() const { return FImpl->isFileSystemRecognized(); }
const char* RecoveredFileInfo::getFileNameSuggestion() const { return FImpl->getFileNameSuggestion(); }
std::uint64_t RecoveredFileInfo::getSize() const { return FImpl->getSize(); }
EFileType RecoveredFileInfo::getFileType() const { return FImpl->getFileType(); }
const char* RecoveredFileInfo::getFileSystem() const { return FImpl->getFileSystem(); }
const char* RecoveredFileInfo::getPath() const { return FImpl->getPath(); }
bool RecoveredFileInfo::isDeleted() const { return FImpl->isDeleted(); }
ERecoveredState RecoveredFileInfo::getState() const { return FImpl->getState(); }
const char* RecoveredFileInfo::getVolumeLabel() const { return FImpl->getVolumeLabel(); }
std::uint32_t RecoveredFileInfo::getVolumeIndex() const { return FImpl->getVolumeIndex(); }
const std::vector<std::pair<std::uint64_t, std::uint64_t>>& RecoveredFileInfo::getByteRuns() const {
  return FImpl->getByteRuns();
}
const Utils::SystemTime& RecoveredFileInfo::getModificationTime() const { return FImpl->getModificationTime(); }
bool RecoveredFileInfo::isListedOnly() const { return FImpl->isListedOnly(); }
ERelation RecoveredFileInfo::getRelation() const { return FImpl->getRelation(); }
const char* RecoveredFileInfo::getRelatedName() const { return FImpl->getRelatedName(); }
const Utils::SystemTime& RecoveredFileInfo::getCreationTime() const { return FImpl->getCreationTime(); }
const Utils::SystemTime& RecoveredFileInfo::getAccessTime() const { return FImpl->getAccessTime(); }
std::uint64_t RecoveredFileInfo::getVolumeOffset() const { return FImpl->getVolumeOffset(); }
std::uint64_t RecoveredFileInfo::getEntryNumber() const { return FImpl->getEntryNumber(); }
bool RecoveredFileInfo::isEncrypted() const { return FImpl->isEncrypted(); }
bool RecoveredFileInfo::isContentDamaged() const { return FImpl->isContentDamaged(); }
const std::shared_ptr<const std::vector<std::uint8_t>>& RecoveredFileInfo::getThumbnailBytes() const {
  return FImpl->getThumbnailBytes();
}
bool RecoveredFileInfo::isUnconfirmed() const { return FImpl->isUnconfirmed(); }

bool RecoveredFileInfo::hasPlainRuns() const {
  if (FImpl->content() != nullptr) return false;
  std::uint64_t total = 0;
  for (const auto& run : FImpl->getByteRuns()) {
    if (run.second > FImpl->getSize() - total) return false;
    total += run.second;
  }
  return total == FImpl->getSize();
}

}  // namespace VX
