#include "VXApp/ScanResult.h"
#include "Foundation/SaturatingMath.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "FileInfo/FileInformation.h"
#include "Foundation/CaseMapping.h"
#include "Foundation/File.h"
#include "Foundation/Log.h"
#include "Foundation/RandomAccessStream.h"
#include "Foundation/PendingRemovals.h"
#include "Foundation/UnicodeConversion.h"
#include "Image/ImageCache.h"
#include "Image/PictureSource.h"
#include "VXApp/ItemSpillFile.h"
#include "VXApp/ScanResultItem.h"
#include "Recovery/SavePaths.h"
#include "Recovery/ScanThreadEvent.h"

namespace VXApp {

namespace {

constexpr std::uint64_t MiB = 1048576;
const Image::Picture nullPicture;

std::uint32_t clampToMiB(std::uint64_t bytes) {
  return Utils::saturate<std::uint32_t>(bytes / MiB);
}

// In 64 bits: width x height x 4 x 30 wraps in 32 bits for large sizes.
std::uint64_t pictureBytes(std::uint32_t width, std::uint32_t height) {
  return std::uint64_t{width} * height * 4;
}

}  // namespace

std::uint32_t ScanResult::thumbnailCacheCapacity(std::uint32_t megabytes, std::uint32_t width, std::uint32_t height) {
  const std::uint64_t one = pictureBytes(width, height);
  if (std::uint64_t{megabytes} * MiB < one * 30) return clampToMiB(one * 40);
  return megabytes;
}

std::uint32_t ScanResult::previewCacheCapacity(std::uint32_t megabytes, std::uint32_t width, std::uint32_t height) {
  const std::uint64_t one = pictureBytes(width, height);
  if (std::uint64_t{megabytes} * MiB < one * 5) return clampToMiB(one * 8);
  return megabytes;
}

ScanResult::ScanResult(std::uint32_t thumbnailCacheMB, std::uint32_t thumbnailWidth, std::uint32_t thumbnailHeight,
                       std::uint32_t previewCacheMB, std::uint32_t previewMaxWidth, std::uint32_t previewMaxHeight,
                       const std::string& converterPath)
    : FThumbnailWidth(thumbnailWidth), FThumbnailHeight(thumbnailHeight) {
  FThumbnailCache = std::make_unique<Image::ImageCache>(converterPath, thumbnailWidth, thumbnailHeight, true);
  FThumbnailCache->setCapacity(thumbnailCacheCapacity(thumbnailCacheMB, thumbnailWidth, thumbnailHeight));
  FThumbnailCache->setEventHandler(this);
  FPreviewCache = std::make_unique<Image::ImageCache>(converterPath, previewMaxWidth, previewMaxHeight, false);
  FPreviewCache->setCapacity(previewCacheCapacity(previewCacheMB, previewMaxWidth, previewMaxHeight));
  FPreviewCache->setEventHandler(this);
  FThumbnailCache->setThreadCount(1);
  FPreviewCache->setThreadCount(1);
}

ScanResult::~ScanResult() {
  // The caches go first (each stops its workers), so clearing the items finds
  // no entries left to remove.
  FThumbnailCache->setEventHandler(nullptr);
  FThumbnailCache.reset();
  FPreviewCache->setEventHandler(nullptr);
  FPreviewCache.reset();
  clear();
}

void ScanResult::setPlaceholder(EPlaceholder which, std::uint32_t category, const Image::Picture& picture) {
  if (category >= categoryCount) return;
  FPlaceholders[which][category] = fitToThumbnailSize(picture);
}

const Image::Picture& ScanResult::placeholder(EPlaceholder which, std::uint32_t category) const {
  if (category >= categoryCount) return nullPicture;
  return FPlaceholders[which][category];
}

void ScanResult::setThumbnailGeneratingBitmap(std::uint32_t category, const Image::Picture& picture) {
  setPlaceholder(phThumbnailGenerating, category, picture);
}
void ScanResult::setThumbnailFailedBitmap(std::uint32_t category, const Image::Picture& picture) {
  setPlaceholder(phThumbnailFailed, category, picture);
}
void ScanResult::setThumbnailUnsupportedBitmap(std::uint32_t category, const Image::Picture& picture) {
  setPlaceholder(phThumbnailUnsupported, category, picture);
}
void ScanResult::setPreviewGeneratingBitmap(std::uint32_t category, const Image::Picture& picture) {
  setPlaceholder(phPreviewGenerating, category, picture);
}
void ScanResult::setPreviewFailedBitmap(std::uint32_t category, const Image::Picture& picture) {
  setPlaceholder(phPreviewFailed, category, picture);
}
void ScanResult::setPreviewUnsupportedBitmap(std::uint32_t category, const Image::Picture& picture) {
  setPlaceholder(phPreviewUnsupported, category, picture);
}
const Image::Picture& ScanResult::getThumbnailGeneratingBitmap(std::uint32_t category) const {
  return placeholder(phThumbnailGenerating, category);
}
const Image::Picture& ScanResult::getThumbnailFailedBitmap(std::uint32_t category) const {
  return placeholder(phThumbnailFailed, category);
}
const Image::Picture& ScanResult::getThumbnailUnsupportedBitmap(std::uint32_t category) const {
  return placeholder(phThumbnailUnsupported, category);
}
const Image::Picture& ScanResult::getPreviewGeneratingBitmap(std::uint32_t category) const {
  return placeholder(phPreviewGenerating, category);
}
const Image::Picture& ScanResult::getPreviewFailedBitmap(std::uint32_t category) const {
  return placeholder(phPreviewFailed, category);
}
const Image::Picture& ScanResult::getPreviewUnsupportedBitmap(std::uint32_t category) const {
  return placeholder(phPreviewUnsupported, category);
}

Image::Picture ScanResult::fitToThumbnailSize(const Image::Picture& picture) const {
  if (picture.width() == FThumbnailWidth && picture.height() == FThumbnailHeight) return picture;
  return picture.centredOn(FThumbnailWidth, FThumbnailHeight);
}

ScanResultItem* ScanResult::item(std::size_t index) const { return index < FItems.size() ? FItems[index] : nullptr; }

std::size_t ScanResult::KeyHash::operator()(const ScanResultItem* item) const { return (*this)(item->key()); }

bool ScanResult::KeyEqual::operator()(const ScanResultItem* a, const ScanResultItem* b) const {
  return a == b || a->key() == b->key();
}

bool ScanResult::KeyEqual::operator()(std::string_view key, const ScanResultItem* item) const {
  return key == item->key();
}

namespace {

std::size_t scopedNameHash(std::string_view scope, const std::string& key) {
  return std::hash<std::string_view>{}(scope) * 31 + std::hash<std::string>{}(key);
}

}  // namespace

std::size_t ScanResult::TargetNameHash::operator()(const TargetName& name) const {
  return scopedNameHash(name.scope, name.key);
}

std::size_t ScanResult::TargetNameHash::operator()(const ScanResultItem* item) const {
  return scopedNameHash(item->nameScope(), nameKey(item->targetFileName()));
}

bool ScanResult::TargetNameEqual::operator()(const ScanResultItem* a, const ScanResultItem* b) const {
  return a == b ||
         (a->nameScope() == b->nameScope() && nameKey(a->targetFileName()) == nameKey(b->targetFileName()));
}

bool ScanResult::TargetNameEqual::operator()(const TargetName& name, const ScanResultItem* item) const {
  return name.scope == item->nameScope() && name.key == nameKey(item->targetFileName());
}

ScanResultItem* ScanResult::findItem(const std::string& key) const {
  return FItemsByKey.find(std::string_view(key));
}

std::size_t ScanResult::keptCount() const {
  return static_cast<std::size_t>(
      std::count_if(FItems.begin(), FItems.end(), [](const ScanResultItem* item) { return item->keep(); }));
}

std::uint32_t ScanResult::thumbnailWidth() const { return FThumbnailWidth; }
std::uint32_t ScanResult::thumbnailHeight() const { return FThumbnailHeight; }
std::uint32_t ScanResult::thumbnailCacheMaxImages() const {
  return FThumbnailCache != nullptr ? FThumbnailCache->maxImages() : 0;
}

void ScanResult::handleEvent(ScanThreadEvent& event) {
  switch (event.type()) {
    case stetFileRecoverableContent:
    case stetFileRecoverableFileSystem:
      if (const auto* found = dynamic_cast<const ScanThreadEventFileRecoverable*>(&event))
        new ScanResultItem(*this, *found);  // owned by this result from here on
      return;
    case stetFileRecoveryCanceled:
      if (const auto* canceled = dynamic_cast<const ScanThreadEventFileRecoveryCanceled*>(&event))
        if (ScanResultItem* item = findItem(canceled->workFileName())) item->handleRecoveryCanceledEvent(*canceled);
      return;
    case stetFileRecoveryCompleted:
      if (auto* completed = dynamic_cast<ScanThreadEventFileRecoveryCompleted*>(&event))
        if (ScanResultItem* item = findItem(completed->workFileName())) item->handleRecoveryCompletedEvent(*completed);
      return;
    default:
      return;
  }
}

void ScanResult::tick() {
  if (FThumbnailCache != nullptr) FThumbnailCache->tick();
  if (FPreviewCache != nullptr) FPreviewCache->tick();
}

void ScanResult::clear() {
  // The work files go first, all at once: one by one, as each item went, they
  // were seconds of the program's end on a disk of many small files.
  std::vector<std::string> workFiles;
  for (ScanResultItem* item : FItems) {
    if (!item->holdsWorkFile()) continue;
    workFiles.push_back(item->key());
    item->closeWorkFile();
  }
  (void)Files::removeAllOrRetryAtExit(workFiles);
  // The indexes go in one piece, so that each deletion below has only the
  // list to leave; it takes the item out of that.
  FItemsByKey.clear();
  FTargetNames.clear();
  while (!FItems.empty()) delete FItems.front();
  FNextIndexes.clear();
  FCanceledKeys.clear();
  // The items took their names with them: no key views a shared text now.
  if (FTargetNames.empty()) {
    FPlaces.clear();
    FSharedTexts.clear();
  }
  // Nothing points into the spill file any more.
  FSpill.reset();
  FSpilledItems = 0;
  FSpillFailed = false;
}

void ScanResult::setSpill(std::uint64_t count, SpillFileMaker makeFile) {
  FSpillCount = count;
  FMakeSpillFile = std::move(makeFile);
}

std::string ScanResult::spillFilePath() const { return FSpill != nullptr ? FSpill->path() : std::string(); }

std::optional<std::uint64_t> ScanResult::spillBlock(std::span<const std::uint8_t> block) {
  if (FSpillCount == 0 || FItems.size() <= FSpillCount || FSpillFailed || !FMakeSpillFile || block.empty())
    return std::nullopt;
  if (FSpill == nullptr) {
    std::unique_ptr<Files::File> file = FMakeSpillFile();
    if (file == nullptr || !file->isOpen()) {
      LOG_ERROR << "No spill file for the found items could be made in the work folder: they stay in memory";
      FSpillFailed = true;
      return std::nullopt;
    }
    LOG_INFO << "Past " << FSpillCount << " found items, their information goes to " << file->name();
    FSpill = std::make_unique<ItemSpillFile>(std::move(file));
  }
  const std::optional<std::uint64_t> offset = FSpill->append(block);
  if (!offset) {
    // Those already spilled stay readable; the rest stay in memory.
    LOG_ERROR << "Writing " << FSpill->path() << " failed (" << FSpill->lastError()
              << "): the found items from here on stay in memory";
    FSpillFailed = true;
    return std::nullopt;
  }
  ++FSpilledItems;
  return offset;
}

std::vector<std::uint8_t> ScanResult::spilledBlock(std::uint64_t offset) const {
  if (FSpill == nullptr) return {};
  std::vector<std::uint8_t> block = FSpill->readBlock(offset);
  if (block.empty()) LOG_ERROR << "Reading " << FSpill->path() << " at " << offset << " failed";
  return block;
}

void ScanResult::deleteCanceledItems() {
  for (const std::string& key : std::exchange(FCanceledKeys, {})) {
    ScanResultItem* item = findItem(key);
    // Deleting reports itemRemoved and takes the item out of this result.
    if (item && item->recoveryState() == irsCanceled) delete item;
  }
}

void ScanResult::addItem(ScanResultItem* item) {
  FItems.push_back(item);
  FItemsByKey.insert(item);
  if (FEventHandler != nullptr) FEventHandler->itemAdded(item);
}

void ScanResult::removeItem(ScanResultItem* item) {
  // A second item with a known key was never indexed: the first keeps its entry.
  // Only its own entry: a second item with a known key was never indexed.
  FItemsByKey.erase(item);
  // Emptied all at once by clear(): no name to fold for a lookup then.
  if (!FTargetNames.empty()) FTargetNames.erase(item);
  const auto position = std::find(FItems.begin(), FItems.end(), item);
  if (position != FItems.end()) FItems.erase(position);
  if (FThumbnailCache != nullptr && FPreviewCache != nullptr && item->recoveryState() == irsRecovered) {
    FThumbnailCache->removeImage(item->key());
    FPreviewCache->removeImage(item->key());
  }
  if (FEventHandler != nullptr) FEventHandler->itemRemoved(item);
}

const std::string& ScanResult::sharedText(std::string_view text) {
  const auto known = FSharedTexts.find(text);
  if (known != FSharedTexts.end()) return *known;
  return *FSharedTexts.emplace(text).first;
}

const ScanResultItemOwner::Place& ScanResult::sharedPlace(std::string_view fileSystem, std::string_view originalPath,
                                                          std::string_view volumeLabel, std::uint32_t volumeIndex) {
  const PlaceKey key{&sharedText(fileSystem), &sharedText(originalPath), &sharedText(volumeLabel), volumeIndex};
  const auto known = FPlaces.find(key);
  if (known != FPlaces.end()) return known->second;
  Place place{key.fileSystem, key.originalPath, key.volumeLabel, &sharedText(std::string_view()), volumeIndex};
  if (volumeIndex != 0)
    place.nameScope = &sharedText(
        nameKey("v" + std::to_string(volumeIndex) + "/" + joinFolders(destinationFolders(*key.originalPath))));
  return FPlaces.emplace(key, place).first->second;
}

bool ScanResult::isTargetNameUsed(const std::string& scope, const std::string& name) const {
  return FTargetNames.find(targetName(scope, name)) != nullptr;
}

// The set finds an item by what the item says: the item registers its own
// scope and current target name, and unregisters them before it changes.
void ScanResult::registerTargetName(const std::string& scope, const std::string& name, ScanResultItem* item) {
  if (item == nullptr || item->nameScope() != scope || item->targetFileName() != name) {
    LOG_WARNING << "Target name " << name << " registered for another name";
    return;
  }
  FTargetNames.insert(item);
}

void ScanResult::unregisterTargetName(const std::string& scope, const std::string& name) {
  FTargetNames.eraseKey(targetName(scope, name));
}

int ScanResult::getNextFileIndex(const std::string& base, const std::string& extension) {
  return ++FNextIndexes[base + ";" + extension];
}

void ScanResult::notifyThumbnailStateChanged(ScanResultItem* item) {
  if (FEventHandler != nullptr) FEventHandler->itemThumbnailStateChanged(item);
}

void ScanResult::notifyPreviewStateChanged(ScanResultItem* item) {
  if (FEventHandler != nullptr) FEventHandler->itemPreviewStateChanged(item);
}

void ScanResult::notifyRecoveryStateChanged(ScanResultItem* item) {
  if (FEventHandler != nullptr) FEventHandler->itemRecoveryStateChanged(item);
  if (item->recoveryState() == irsCanceled) FCanceledKeys.push_back(item->key());
}

void ScanResult::notifyItemRenamed(ScanResultItem* item) {
  if (FEventHandler != nullptr) FEventHandler->itemRenamed(item);
}

void ScanResult::notifyItemWorkFileNameChanged(ScanResultItem* item, const std::string& oldName) {
  LOG_DEBUG << "Work File Name changed for " << item->key() << ": " << oldName << " -> " << item->workFileName();
  // Only entries made so far; the others are made under the new name.
  for (Image::ImageCache* cache : {FPreviewCache.get(), FThumbnailCache.get()}) {
    if (cache != nullptr && cache->hasImage(item->key())) cache->changeFileName(item->key(), item->workFileName());
  }
}

void ScanResult::addToCache(Image::ImageCache& cache, const ScanResultItem& item) {
  // An entry already made stays as it is (addImage leaves a known name alone).
  if (item.recoveryState() != irsRecovered) return;
  if (!item.isRuns()) {
    cache.addImage(item.key(), item.workFileName(), item.fileInfoType());
    return;
  }
  // Read from the device through its runs; the loader hands the bytes to
  // its decoders without a file on disk.
  // A thumbnail comes from the embedded one the scan kept, when it kept one:
  // no read of the device at all.
  cache.addImage(item.key(),
                 std::make_shared<Image::PictureSource>(
                     item.key(), item.bytesOpener(), &cache == FThumbnailCache.get() ? item.takeKeptThumbnail() : nullptr),
                 item.fileInfoType());
}

void ScanResult::requestThumbnail(const ScanResultItem& item) {
  if (FThumbnailCache == nullptr) return;
  addToCache(*FThumbnailCache, item);
  FThumbnailCache->requestImageData(item.key(), 1);
}
void ScanResult::cancelThumbnail(const ScanResultItem& item) {
  if (FThumbnailCache == nullptr) return;
  FThumbnailCache->cancelImageData(item.key());
  // requestThumbnail makes the entry again: a strip scrolled through a
  // large scan keeps no entry (and picture source) for each file it passed.
  FThumbnailCache->forgetUndecoded(item.key());
}
void ScanResult::touchThumbnail(const ScanResultItem& item) {
  if (FThumbnailCache != nullptr) FThumbnailCache->touch(item.key());
}
void ScanResult::requestPreview(const ScanResultItem& item) {
  if (FPreviewCache == nullptr) return;
  addToCache(*FPreviewCache, item);
  FPreviewCache->requestImageData(item.key(), 1);
}
void ScanResult::cancelPreview(const ScanResultItem& item) {
  if (FPreviewCache != nullptr) FPreviewCache->cancelImageData(item.key());
}
void ScanResult::touchPreview(const ScanResultItem& item) {
  if (FPreviewCache != nullptr) FPreviewCache->touch(item.key());
}

void ScanResult::imageDataReady(Image::ImageCache* cache, const std::string& key, Image::EImageParseResult result,
                                const Image::ImageData* data) {
  ScanResultItem* item = findItem(key);
  if (item == nullptr) return;
  if (cache == FThumbnailCache.get())
    item->thumbnailDataReady(result, data);
  else if (cache == FPreviewCache.get())
    item->previewDataReady(result, data);
}

void ScanResult::imageDataExpired(Image::ImageCache* cache, const std::string& key) {
  ScanResultItem* item = findItem(key);
  if (item == nullptr) return;
  if (cache == FThumbnailCache.get())
    item->thumbnailExpired();
  else if (cache == FPreviewCache.get())
    item->previewExpired();
}

void ScanResult::log(Log::ObjectLogger& logger) const {
  Log::logField(logger, "FForceThumbSize", FForceThumbSize);
  Log::logField(logger, "FErrorCode", static_cast<int>(FErrorCode));
}

}  // namespace VXApp
