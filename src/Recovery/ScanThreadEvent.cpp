#include "Recovery/ScanThreadEvent.h"

#include <utility>

#include "Engine/RecoveredFileInfo.h"
#include "FileInfo/FileIdentification.h"
#include "Foundation/Log.h"
#include "Foundation/PendingRemovals.h"
#include "Foundation/RandomAccessStream.h"
#include "Recovery/FoundFileReader.h"
#include "Recovery/FoundFileStream.h"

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
      FByteRuns(info.getByteRuns()),
      FListedOnly(info.isListedOnly()),
      FEncrypted(info.isEncrypted()),
      FUnconfirmed(info.isUnconfirmed()),
      FRelation(info.getRelation()),
      FRelatedName(textOrEmpty(info.getRelatedName())),
      FKeptThumbnail(info.getThumbnailBytes()) {}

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

ScanThreadEventFileRecoveryCompleted::ScanThreadEventFileRecoveryCompleted(
    std::string key, std::unique_ptr<Utils::RandomAccessStream> bytes)
    : ScanThreadEvent(stetFileRecoveryCompleted), FBytes(std::move(bytes)), FWorkFileName(std::move(key)) {}

ScanThreadEventFileRecoveryCompleted::ScanThreadEventFileRecoveryCompleted(
    std::string key, std::unique_ptr<FileInf::FileInformation> fileInfo, std::uint64_t fingerprint)
    : ScanThreadEvent(stetFileRecoveryCompleted),
      FFingerprint(fingerprint),
      FFileInfo(std::move(fileInfo)),
      FWorkFileName(std::move(key)) {}

void ScanThreadEventFileRecoveryCompleted::readFileInfo() {
  if (FBytes != nullptr) {
    FFileInfo = FileInf::getFileInformation(*FBytes);
    FFingerprint = firstBytesFingerprint(*FBytes);
    if (FThumbnailBudget != nullptr) FKeptThumbnail = keptThumbnailOf(*FBytes, *FFileInfo, *FThumbnailBudget);
    FBytes.reset();
    return;
  }
  if (FWorkFile == nullptr) return;
  FFileInfo = FileInf::getFileInformation(*FWorkFile);
  // Nothing reads the file through this handle again: closed here, off the
  // window's thread, where the closes of a disk of 159,000 files took 0.9 s.
  // The writer flushed it, so a failed close loses nothing.
  if (FWorkFile->isOpen() && !FWorkFile->close())
    LOGG_DEBUG << "Closing " << FWorkFile->name() << " failed: " << FWorkFile->lastError();
}

ScanThreadEventFileRecoveryCompleted::~ScanThreadEventFileRecoveryCompleted() {
  if (FWorkFile == nullptr) return;
  Files::removeOrRetryAtExit(*FWorkFile);
}

}  // namespace VXApp
