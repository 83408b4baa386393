#include "Engine/RecoveredFileInfo.h"

#include "Engine/RecoveredFileInfoImpl.h"

namespace VX {

RecoveredFileInfo::RecoveredFileInfo(RecoveredFileInfoImpl* impl) : FImpl(impl) {}

RecoveredFileInfo::~RecoveredFileInfo() { delete FImpl; }

bool RecoveredFileInfo::isContentRecognized() const { return FImpl->isContentRecognized(); }
bool RecoveredFileInfo::isFileSystemRecognized() const { return !FImpl->isContentRecognized(); }
const char* RecoveredFileInfo::getFileNameSuggestion() const { return FImpl->getFileNameSuggestion(); }
std::uint64_t RecoveredFileInfo::getSize() const { return FImpl->getSize(); }
EFileType RecoveredFileInfo::getFileType() const { return FImpl->getFileType(); }
const char* RecoveredFileInfo::getFileSystem() const { return FImpl->getFileSystem(); }
const char* RecoveredFileInfo::getPath() const { return FImpl->getPath(); }
bool RecoveredFileInfo::isDeleted() const { return FImpl->isDeleted(); }
const Utils::SystemTime& RecoveredFileInfo::getModificationTime() const { return FImpl->getModificationTime(); }

}  // namespace VX
