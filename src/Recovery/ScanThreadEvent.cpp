#include "Recovery/ScanThreadEvent.h"

#include <utility>

#include "Engine/RecoveredFileInfo.h"
#include "FileInfo/FileIdentification.h"
#include "Foundation/PendingRemovals.h"

namespace VXApp {

namespace {

std::string textOrEmpty(const char* text) { return text != nullptr ? std::string(text) : std::string(); }

}  // namespace

ScanThreadEventFileRecoverable::ScanThreadEventFileRecoverable(std::uint32_t type, const VX::RecoveredFileInfo& info,
                                                               std::string workFileName)
    : ScanThreadEvent(type),
      FFileNameSuggestion(textOrEmpty(info.getFileNameSuggestion())),
      FSize(info.getSize()),
      FWorkFileName(std::move(workFileName)),
      FState(info.getState()),
      FVolumeLabel(textOrEmpty(info.getVolumeLabel())),
      FVolumeIndex(info.getVolumeIndex()),
      FByteRuns(info.getByteRuns()) {}

ScanThreadEventFileRecoverableContent::ScanThreadEventFileRecoverableContent(const VX::RecoveredFileInfo& info,
                                                                             std::string workFileName)
    : ScanThreadEventFileRecoverable(stetFileRecoverableContent, info, std::move(workFileName)),
      FFileType(static_cast<std::uint32_t>(info.getFileType())) {}

ScanThreadEventFileRecoverableFileSystem::ScanThreadEventFileRecoverableFileSystem(const VX::RecoveredFileInfo& info,
                                                                                   std::string workFileName)
    : ScanThreadEventFileRecoverable(stetFileRecoverableFileSystem, info, std::move(workFileName)),
      FFileSystem(textOrEmpty(info.getFileSystem())),
      FOriginalPath(textOrEmpty(info.getPath())),
      FDeleted(info.isDeleted()),
      FContentFileType(info.isContentRecognized() ? static_cast<std::uint32_t>(info.getFileType()) : 0) {}

ScanThreadEventFileRecoveryCompleted::ScanThreadEventFileRecoveryCompleted(Files::File* workFile,
                                                                           FileInf::FileInformation* fileInfo)
    : ScanThreadEvent(stetFileRecoveryCompleted),
      FWorkFile(workFile),
      FFileInfo(fileInfo),
      FWorkFileName(workFile != nullptr ? workFile->name() : std::string()) {}

void ScanThreadEventFileRecoveryCompleted::readFileInfo() {
  if (FWorkFile != nullptr) FFileInfo = FileInf::getFileInformation(*FWorkFile);
}

ScanThreadEventFileRecoveryCompleted::~ScanThreadEventFileRecoveryCompleted() {
  if (FWorkFile == nullptr) return;
  Files::removeOrRetryAtExit(*FWorkFile);
}

}  // namespace VXApp
