#include "VXApp/ScanResultItem.h"

#include <cstdio>
#include <utility>

#include "Engine/FileTypeFunctions.h"
#include "FileInfo/FileInformation.h"
#include "FileInfo/FileTypes.h"
#include "Foundation/File.h"
#include "Foundation/FileSystem.h"
#include "Foundation/Log.h"
#include "Foundation/PathNames.h"
#include "Image/ImageData.h"
#include "Image/ImageLoader.h"
#include "Recovery/FoundFileStream.h"
#include "Recovery/SavePaths.h"
#include "VXApp/ScanResultItemOwner.h"
#include "Recovery/ScanThreadEvent.h"
#include "Foundation/PendingRemovals.h"

namespace VXApp {

namespace {

// The writer has flushed a work file before its item is told it is
// recovered: from then on it is only read, so a failed close loses nothing.
void closeAfterReading(Files::File* file) {
  if (file != nullptr && file->isOpen() && !file->close()) LOGG_DEBUG << "Closing " << file->name() << " failed";
}


const Image::Picture noPicture;

// The item keeps types and states in single bytes.
static_assert(FileInf::fileTypeCount <= 0xFFFF);
static_assert(VX::rsRebuilt <= 0xFF && VX::relOverlaps <= 0xFF);

bool isControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

// A name from a device must stay one path component wherever it is saved: a
// backslash turns into a separator once paths are normalised, a control
// character is no part of a name a user could type.
std::string defuse(std::string name) {
  for (char& c : name)
    if (c == '\\' || isControl(c)) c = '_';
  return name;
}

// At most `limit` bytes, cut before a UTF-8 continuation byte. Text that is no
// UTF-8 there (only continuation bytes) is cut at the limit.
std::string cutAtCharacter(const std::string& text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  if (end == 0) end = limit;
  return text.substr(0, end);
}

// base + suffix + "." + extension within the byte limit (no point without an
// extension unless asked for): the extension keeps what leaves the base at
// least 4 bytes (one character), then the base gives way. The suffix is never
// cut, so names with different suffixes differ.
std::string composeName(const std::string& base, const std::string& suffix, const std::string& extension,
                        bool dotWithoutExtension) {
  const std::size_t limit = ScanResultItem::maxTargetNameBytes;
  const std::size_t baseMinimum = 4;
  std::string ext = extension;
  if (suffix.size() + 1 + ext.size() + baseMinimum > limit) ext = cutAtCharacter(ext, limit - baseMinimum - 1 - suffix.size());
  if (ext.empty() && !dotWithoutExtension) return cutAtCharacter(base, limit - suffix.size()) + suffix;
  return cutAtCharacter(base, limit - suffix.size() - 1 - ext.size()) + suffix + "." + ext;
}

// The device's suggestion as a target name, or "" when it cannot be one.
std::string acceptSuggestion(const std::string& suggestion) {
  std::string name = defuse(suggestion);
  if (name.empty() || Files::isValidFileName(name)) return name;
  if (name[0] != '?') return std::string();
  name[0] = '_';
  if (!Files::isValidFileName(name)) return std::string();
  // A deleted entry lost its first letter; the camera prefixes tell it.
  if (name.rfind("_MG", 0) == 0)
    name[0] = 'I';
  else if (name.rfind("_SC", 0) == 0)
    name[0] = 'D';
  else if (name.rfind("_VI", 0) == 0 && Files::extension(name) == "AVI")
    name[0] = 'A';
  return name;
}

const char* imageStateText(EItemImageState state) {
  switch (state) {
    case iisIdle: return "Idle";
    case iisGenerating: return "Generating";
    case iisUnsupported: return "Unsupported";
    case iisFailed: return "Failed";
    case iisLoaded: return "Loaded";
  }
  return nullptr;
}

const char* recoveryStateText(EItemRecoveryState state) {
  switch (state) {
    case irsRecovering: return "Recovering";
    case irsRecovered: return "Recovered";
    case irsCanceled: return "Canceled";
    case irsListed: return "Listed";
  }
  return nullptr;
}

template <typename T>
std::string stateText(T state, const char* (*text)(T)) {
  const char* known = text(state);
  return known != nullptr ? std::string(known) : std::to_string(static_cast<int>(state));
}

}  // namespace

std::ostream& operator<<(std::ostream& out, EItemImageState state) {
  return out << stateText(state, imageStateText);
}

std::ostream& operator<<(std::ostream& out, EItemRecoveryState state) {
  return out << stateText(state, recoveryStateText);
}

const std::string& ScanResultItem::emptyText() {
  static const std::string empty;
  return empty;
}

const std::string& ScanResultItem::typeExtension(FileInf::EFileType type) {
  static const std::vector<std::string> extensions = [] {
    std::vector<std::string> texts;
    texts.reserve(FileInf::fileTypeCount);
    for (std::uint32_t t = 0; t < FileInf::fileTypeCount; ++t)
      texts.emplace_back(VX::fileTypeExtension(static_cast<FileInf::EFileType>(t)));
    return texts;
  }();
  // The type table's own answer for a number past it.
  return extensions[type < FileInf::fileTypeCount ? type : FileInf::ftUnknown];
}

const ScanResultItemOwner::Place& ScanResultItem::noPlace() {
  static const ScanResultItemOwner::Place none{&emptyText(), &emptyText(), &emptyText(), &emptyText(), 0};
  return none;
}

ScanResultItem::Extras& ScanResultItem::extras() {
  if (!FExtras) FExtras = std::make_unique<Extras>();
  return *FExtras;
}

ScanResultItem::ScanResultItem(ScanResultItemOwner& owner, const ScanThreadEventFileRecoverable& event)
    : FKey(event.workFileName()),
      FFileNameSuggestion(event.fileNameSuggestion()),
      FByteRuns(event.byteRuns()),
      FFileSize(event.size()),
      FDevice(event.listedOnly() ? nullptr : event.device()),
      FOwner(owner),
      FRecoveredState(static_cast<std::uint8_t>(event.state())),
      // A deleted entry whose clusters hold other data now is no good file:
      // the user ticks it only on purpose.
      FKeep(event.state() != VX::rsOverwritten) {
  if (event.keptThumbnail() != nullptr) extras().keptThumbnail = event.keptThumbnail();
  if (const auto* content = dynamic_cast<const ScanThreadEventFileRecoverableContent*>(&event)) {
    FFileType = static_cast<FileInf::EFileType>(content->fileType());
    FContentRecovered = true;
    FOriginalDeleted = true;
    FUnconfirmed = content->unconfirmed();
  } else if (const auto* found = dynamic_cast<const ScanThreadEventFileRecoverableFileSystem*>(&event)) {
    FPlace = &FOwner.sharedPlace(found->fileSystem(), found->originalPath(), found->volumeLabel(),
                                 found->volumeIndex());
    FOriginalDeleted = found->isDeleted();
    FRelation = found->relation();
    FEncrypted = found->encrypted();
    if (!found->relatedName().empty()) extras().relatedName = &FOwner.sharedText(found->relatedName());
    // The content's type where the content scan recognized the data (merged
    // scan), else the name's. An overwritten entry's clusters hold another
    // file now: the entry is what the user knows, so its name tells the type.
    if (found->contentFileType() != 0 && FRecoveredState != VX::rsOverwritten) {
      FFileType = static_cast<FileInf::EFileType>(found->contentFileType());
      FContentRecovered = true;
    } else {
      FFileType = FileInf::fileTypeFromExtension(Files::extension(FFileNameSuggestion));
    }
  }
  if (event.listedOnly()) {
    // Nothing to show or save: no bytes of its own were copied. It is
    // described by its entry: its name's type and the entry's size.
    FKeep = false;
    FRecoveryState = irsListed;
    FileInf::FileInformation info;
    info.setFileType(fileType());
    info.setFileSize(FFileSize);
    FFileInfo.pack(info);
    FThumbnailState = iisUnsupported;
    FPreviewState = iisUnsupported;
  }
  assignTargetFileName(chooseTargetFileName());
  FOwner.registerTargetName(nameScope(), targetFileName(), this);
  FOwner.addItem(this);
}

ScanResultItem::~ScanResultItem() {
  FOwner.removeItem(this);
  deleteWorkFile();
}

std::string ScanResultItem::chooseTargetFileName() const {
  // A file its file system names is saved under that name: "README" stays
  // without the point, which a destination would take as a trailing dot.
  const bool dot = !isNamed();
  const std::string suggestion = acceptSuggestion(FFileNameSuggestion);
  if (suggestion.empty()) {
    int index = FOwner.getNextFileIndex("File", extension());
    for (;;) {
      char number[16];
      std::snprintf(number, sizeof number, "%03i", index);
      const std::string name = composeName(std::string("File") + number, "", extension(), dot);
      if (!FOwner.isTargetNameUsed(nameScope(), name)) return name;
      ++index;
    }
  }
  const std::string base = Files::baseNameOf(suggestion);
  const std::string extension = Files::extension(suggestion);
  std::string name = composeName(base, "", extension, dot);
  for (int n = 1; FOwner.isTargetNameUsed(nameScope(), name); ++n)
    name = composeName(base, " (" + std::to_string(n) + ")", extension, dot);
  return name;
}

bool ScanResultItem::setKeep(bool keep) {
  if (keep && FRecoveryState == irsListed) return false;
  FKeep = keep;
  return true;
}

bool ScanResultItem::isSafeTargetName(const std::string& name) {
  if (name.size() > maxTargetNameBytes || !Files::isValidFileName(name)) return false;
  for (char c : name)
    if (c == '\\' || isControl(c)) return false;
  return true;
}

void ScanResultItem::assignTargetFileName(std::string name) {
  FTargetIsSuggestion = !name.empty() && name == FFileNameSuggestion;
  if (FTargetIsSuggestion) name.clear();
  FTargetFileName = std::move(name);
  FTargetFileName.shrink_to_fit();
}

bool ScanResultItem::isTargetFileNameAvailable(const std::string& name) const {
  if (ScanResultItemOwner::nameKey(name) == ScanResultItemOwner::nameKey(targetFileName())) return true;
  return !FOwner.isTargetNameUsed(nameScope(), name);
}

FileInf::FileInformation ScanResultItem::fileInfo() const {
  if (!FFileInfo.spilled()) return FFileInfo.unpack();
  return PackedFileInfo::unpackBlock(FOwner.spilledBlock(FFileInfo.spillOffset()));
}

FileInf::EFileType ScanResultItem::fileInfoType() const {
  if (!FFileInfo.spilled()) return FFileInfo.fileType();
  return PackedFileInfo::fileTypeOfBlock(FOwner.spilledBlock(FFileInfo.spillOffset()));
}

FoundFileOrigin ScanResultItem::origin() const {
  FoundFileOrigin origin;
  origin.state = recoveredState();
  if (!isNamedState(recoveredState())) return origin;
  origin.name = originalName();
  origin.path = originalPath();
  origin.volumeLabel = volumeLabel();
  origin.volumeIndex = volumeIndex();
  return origin;
}

bool ScanResultItem::setTargetFileName(const std::string& name) {
  if (name == targetFileName()) return true;
  if (!name.empty() && !isSafeTargetName(name)) return false;
  if (!isTargetFileNameAvailable(name)) return false;
  if (!targetFileName().empty()) FOwner.unregisterTargetName(nameScope(), targetFileName());
  assignTargetFileName(name);
  if (!targetFileName().empty()) FOwner.registerTargetName(nameScope(), targetFileName(), this);
  FOwner.notifyItemRenamed(this);
  return true;
}

void ScanResultItem::handleRecoveryCompletedEvent(ScanThreadEventFileRecoveryCompleted& event) {
  LOG_DEBUG << "handleRecoveryCompletedEvent " << event.workFileName();
  if (FRecoveryState != irsRecovering) {
    LOG_WARNING << "Completion for " << FKey << " while " << FRecoveryState << ": dropped";
    return;
  }
  // Found by its name, the work file's: the item keeps the name only, since
  // an object per closed file cost 150 bytes a file on a disk of 159,000.
  std::unique_ptr<Files::File> workFile(event.detachWorkFile());
  FHoldsWorkFile = workFile != nullptr;
  std::unique_ptr<FileInf::FileInformation> info(event.detachFileInfo());
  if (info == nullptr) info = std::make_unique<FileInf::FileInformation>();
  if (FRecoveredState == VX::rsOverwritten) {
    // What identification read describes the bytes now in the entry's place
    // (another file's): the entry is described by its name and its size.
    info->clear();
    info->setFileType(fileType());
    info->setFileSize(FFileSize);
  }
  // A named picture's Exif thumbnail, found where its type was read.
  if (FRecoveredState != VX::rsOverwritten && !hasKeptThumbnail() && event.keptThumbnail() != nullptr)
    extras().keptThumbnail = event.keptThumbnail();
  if (info->fileType() == FileInf::ftUnknown && !FContentRecovered) info->setFileType(fileType());
  FFileInfo.pack(*info);
  if (const std::optional<std::uint64_t> offset = FOwner.spillBlock(FFileInfo.block())) FFileInfo.setSpilled(*offset);
  if (!Image::ImageLoader::hasPictures(info->category())) {
    setThumbnailState(iisUnsupported);
    setPreviewState(iisUnsupported);
  }
  FUnreadable = event.unreadable();
  FFingerprint = event.fingerprint();
  setRecoveryState(irsRecovered);
  closeAfterReading(workFile.get());
}

void ScanResultItem::handleRecoveryCanceledEvent(const ScanThreadEventFileRecoveryCanceled& event) {
  LOG_DEBUG << "handleRecoveryCanceledEvent " << event.workFileName();
  if (FRecoveryState != irsRecovering) return;
  setRecoveryState(irsCanceled);
  setThumbnailState(iisFailed);
  setPreviewState(iisFailed);
}

void ScanResultItem::deleteWorkFile() {
  if (!FHoldsWorkFile) return;
  Files::removeOrRetryAtExit(FKey);
  FHoldsWorkFile = false;
}

void ScanResultItem::closeWorkFile() { FHoldsWorkFile = false; }

std::unique_ptr<Utils::RandomAccessStream> ScanResultItem::openBytes() const {
  const auto open = bytesOpener();
  return open ? open() : nullptr;
}

std::function<std::unique_ptr<Utils::RandomAccessStream>()> ScanResultItem::bytesOpener() const {
  if (FRecoveryState != irsRecovered) return nullptr;
  if (isRuns())
    return [device = FDevice, runs = FByteRuns.toVector()]() -> std::unique_ptr<Utils::RandomAccessStream> {
      return std::make_unique<FoundFileStream>(device, runs);
    };
  return [path = workFileName()]() -> std::unique_ptr<Utils::RandomAccessStream> {
    auto file = std::make_unique<Files::File>(path);
    if (!file->open(false)) return nullptr;
    return file;
  };
}

void ScanResultItem::setTargetPath(const std::string& path) {
  extras().targetPath = path;
}

void ScanResultItem::setWorkFileName(const std::string& path) {
  deleteWorkFile();
  const std::string oldName = workFileName();
  if (path != FKey) {
    extras().workFileName = path;
  } else if (FExtras) {
    FExtras->workFileName.clear();
  }
  FOwner.notifyItemWorkFileNameChanged(this, oldName);
}

std::uint32_t ScanResultItem::category() const { return static_cast<std::uint32_t>(VX::fileTypeCategory(fileType())); }

const Image::Picture& ScanResultItem::thumbnailBitmap() {
  switch (FThumbnailState) {
    case iisIdle:
    case iisGenerating: return FOwner.getThumbnailGeneratingBitmap(category());
    case iisUnsupported: return FOwner.getThumbnailUnsupportedBitmap(category());
    case iisFailed: return FOwner.getThumbnailFailedBitmap(category());
    case iisLoaded: FOwner.touchThumbnail(*this); return pictures().thumbnail;
  }
  return noPicture;
}

const Image::Picture& ScanResultItem::previewBitmap() {
  if (FRecoveryState != irsRecovered && FRecoveryState != irsListed)
    return FOwner.getPreviewGeneratingBitmap(category());
  switch (FPreviewState) {
    case iisIdle: requestPreview(); return FOwner.getPreviewGeneratingBitmap(category());
    case iisGenerating: return FOwner.getPreviewGeneratingBitmap(category());
    case iisUnsupported: return FOwner.getPreviewUnsupportedBitmap(category());
    case iisFailed: return FOwner.getPreviewFailedBitmap(category());
    case iisLoaded: FOwner.touchPreview(*this); return pictures().preview;
  }
  return noPicture;
}

// The caches know an item only once it is Recovered; a request made earlier
// would be dropped there and leave the item Generating for good.
void ScanResultItem::requestThumbnail() {
  if (FThumbnailState != iisIdle || FRecoveryState != irsRecovered) return;
  FOwner.requestThumbnail(*this);
  FThumbnailState = iisGenerating;
}

void ScanResultItem::cancelThumbnail() {
  if (FThumbnailState != iisGenerating) return;
  FOwner.cancelThumbnail(*this);
  FThumbnailState = iisIdle;
}

void ScanResultItem::requestPreview() {
  if (FPreviewState != iisIdle || FRecoveryState != irsRecovered) return;
  FOwner.requestPreview(*this);
  FPreviewState = iisGenerating;
}

void ScanResultItem::cancelPreview() {
  if (FPreviewState != iisGenerating) return;
  FOwner.cancelPreview(*this);
  FPreviewState = iisIdle;
}

void ScanResultItem::dataReady(Image::EImageParseResult result, const Image::ImageData* data, Image::Picture& picture,
                               void (ScanResultItem::*setState)(EItemImageState)) {
  switch (result) {
    case Image::iprSuccess:
      picture = data != nullptr ? Image::Picture::fromImageData(*data) : Image::Picture();
      // A success without a usable picture is shown as a failure, not as an
      // empty thumbnail.
      (this->*setState)(picture.isNull() ? iisFailed : iisLoaded);
      return;
    case Image::iprUnsupported: (this->*setState)(iisUnsupported); return;
    case Image::iprFailed: (this->*setState)(iisFailed); return;
    case Image::iprCanceled: (this->*setState)(iisIdle); return;
  }
}

// Only a picture that came makes the item hold its pictures.
void ScanResultItem::thumbnailDataReady(Image::EImageParseResult result, const Image::ImageData* data) {
  Image::Picture none;
  dataReady(result, data, result == Image::iprSuccess ? pictures().thumbnail : none,
            &ScanResultItem::setThumbnailState);
}

void ScanResultItem::previewDataReady(Image::EImageParseResult result, const Image::ImageData* data) {
  Image::Picture none;
  dataReady(result, data, result == Image::iprSuccess ? pictures().preview : none, &ScanResultItem::setPreviewState);
}

ScanResultItem::Pictures& ScanResultItem::pictures() {
  if (!FPictures) FPictures = std::make_unique<Pictures>();
  return *FPictures;
}

// The last picture gone, the item lets go of their holder too.
void ScanResultItem::thumbnailExpired() {
  if (FPictures) {
    FPictures->thumbnail = Image::Picture();
    if (FPictures->preview.isNull()) FPictures.reset();
  }
  setThumbnailState(iisIdle);
}

void ScanResultItem::previewExpired() {
  if (FPictures) {
    FPictures->preview = Image::Picture();
    if (FPictures->thumbnail.isNull()) FPictures.reset();
  }
  setPreviewState(iisIdle);
}

void ScanResultItem::setThumbnailState(EItemImageState state) {
  if (state == FThumbnailState) return;
  FThumbnailState = state;
  FOwner.notifyThumbnailStateChanged(this);
}

void ScanResultItem::setPreviewState(EItemImageState state) {
  if (state == FPreviewState) return;
  FPreviewState = state;
  FOwner.notifyPreviewStateChanged(this);
}

void ScanResultItem::setRecoveryState(EItemRecoveryState state) {
  if (state == FRecoveryState) return;
  FRecoveryState = state;
  FOwner.notifyRecoveryStateChanged(this);
}

void ScanResultItem::log(Log::ObjectLogger& logger) const {
  Log::logField(logger, "FKey", FKey);
  Log::logField(logger, "FWorkFileName", workFileName());
  Log::logField(logger, "FFileNameSuggestion", FFileNameSuggestion);
  Log::logField(logger, "FExtension", extension());
  Log::logField(logger, "FFileSystem", fileSystem());
  Log::logField(logger, "FOriginalPath", originalPath());
  Log::logField(logger, "FFileSize", FFileSize);
  Log::logField(logger, "FContentRecovered", FContentRecovered);
  Log::logField(logger, "FOriginalDeleted", FOriginalDeleted);
  Log::logField(logger, "FRecoveredState", recoveredStateName(recoveredState()));
  Log::logField(logger, "FVolumeLabel", volumeLabel());
  Log::logField(logger, "FVolumeIndex", volumeIndex());
  Log::logField(logger, "FKeep", FKeep);
  Log::logField(logger, "FFileType", static_cast<std::uint32_t>(fileType()));
  Log::logField(logger, "FThumbnailState", stateText(FThumbnailState, imageStateText));
  Log::logField(logger, "FPreviewState", stateText(FPreviewState, imageStateText));
  Log::logField(logger, "FRecoveryState", stateText(FRecoveryState, recoveryStateText));
  Log::logField(logger, "FTargetPath", targetPath());
  Log::logField(logger, "FTargetFileName", targetFileName());
}

}  // namespace VXApp
