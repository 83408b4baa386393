#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Foundation/ErrorCodes.h"
#include "Image/ImageCacheEventHandler.h"
#include "Image/Picture.h"
#include "Recovery/DeviceIdentity.h"
#include "VXApp/CompactPointerSet.h"
#include "VXApp/ScanResultItemOwner.h"

namespace Image {
class ImageCache;
}
namespace Files {
class File;
}

namespace Log {
class ObjectLogger;
}

namespace VXApp {

class ItemSpillFile;
class ScanResultItem;
class ScanThreadEvent;

// The listener of the scan result: the current page's controller.
class ScanResultEventHandler {
 public:
  virtual ~ScanResultEventHandler() = default;
  virtual void itemAdded(ScanResultItem* item) = 0;
  virtual void itemRecoveryStateChanged(ScanResultItem* item) = 0;
  virtual void itemThumbnailStateChanged(ScanResultItem* item) = 0;
  virtual void itemPreviewStateChanged(ScanResultItem* item) = 0;
  // From the item's destructor, while the item still exists.
  virtual void itemRemoved(ScanResultItem* item) = 0;
  // The target file name changed.
  virtual void itemRenamed(ScanResultItem* item) = 0;
  // For a listener that redraws everything at once; the scan result itself
  // never calls it.
  virtual void resultChanged() {}
};

// The files found by the current scan, in the order found. Turns the scan
// events into items and owns them, keeps their target names unique (ignoring
// letter case), holds the placeholder pictures per data-type category and
// owns the two image caches that decode thumbnails and previews. GUI thread
// only: the scan thread reaches it through the event queue its owner drains,
// the caches' workers through the caches' tick. No lock.
class ScanResult : public Image::ImageCacheEventHandler, public ScanResultItemOwner {
 public:
  static constexpr std::uint32_t categoryCount = 7;

  // The caches' capacities: the configured MiB, or room for 40 thumbnails
  // (8 previews) when the configured MiB holds fewer than 30 (5). Computed in
  // 64 bits and limited to what a 32-bit MiB count can say.
  static std::uint32_t thumbnailCacheCapacity(std::uint32_t megabytes, std::uint32_t width, std::uint32_t height);
  static std::uint32_t previewCacheCapacity(std::uint32_t megabytes, std::uint32_t width, std::uint32_t height);

  // converterPath: the external raw-picture converter.
  ScanResult(std::uint32_t thumbnailCacheMB, std::uint32_t thumbnailWidth, std::uint32_t thumbnailHeight,
             std::uint32_t previewCacheMB, std::uint32_t previewMaxWidth, std::uint32_t previewMaxHeight,
             const std::string& converterPath);
  ~ScanResult() override;
  ScanResult(const ScanResult&) = delete;
  ScanResult& operator=(const ScanResult&) = delete;

  void setEventHandler(ScanResultEventHandler* handler) { FEventHandler = handler; }

  // Placeholders by category (0 to 6; others are ignored, and give the null
  // picture). Each is stored fitted to the thumbnail size.
  void setThumbnailGeneratingBitmap(std::uint32_t category, const Image::Picture& picture);
  void setThumbnailFailedBitmap(std::uint32_t category, const Image::Picture& picture);
  void setThumbnailUnsupportedBitmap(std::uint32_t category, const Image::Picture& picture);
  void setPreviewGeneratingBitmap(std::uint32_t category, const Image::Picture& picture);
  void setPreviewFailedBitmap(std::uint32_t category, const Image::Picture& picture);
  void setPreviewUnsupportedBitmap(std::uint32_t category, const Image::Picture& picture);
  const Image::Picture& getThumbnailGeneratingBitmap(std::uint32_t category) const override;
  const Image::Picture& getThumbnailFailedBitmap(std::uint32_t category) const override;
  const Image::Picture& getThumbnailUnsupportedBitmap(std::uint32_t category) const override;
  const Image::Picture& getPreviewGeneratingBitmap(std::uint32_t category) const override;
  const Image::Picture& getPreviewFailedBitmap(std::uint32_t category) const override;
  const Image::Picture& getPreviewUnsupportedBitmap(std::uint32_t category) const override;
  // The picture itself when it has the thumbnail size, else centred on a
  // zero-filled picture of that size.
  Image::Picture fitToThumbnailSize(const Image::Picture& picture) const;

  // The device the last scan read, for the files it kept as runs, and what
  // it was as the scan began; null and empty when every file was copied.
  void setSource(std::shared_ptr<FoundFileDevice> device, DeviceIdentity identity) {
    FSourceDevice = std::move(device);
    FSourceIdentity = std::move(identity);
  }
  const std::shared_ptr<FoundFileDevice>& sourceDevice() const { return FSourceDevice; }
  const DeviceIdentity& sourceIdentity() const { return FSourceIdentity; }
  void setErrorCode(ErrorCodes::EResult code) { FErrorCode = code; }
  ErrorCodes::EResult errorCode() const { return FErrorCode; }

  // Past `count` items ("Settings/SpillItemCount"; 0 never), each further
  // item's packed information goes to a spill file that `makeFile` creates
  // in the work folder when first needed (null: none could be made), and
  // comes back from there when asked for. The file goes with clear() and
  // with the result. A file that cannot be made or written is logged once
  // and spillFailed() says so; the items keep their information in memory.
  using SpillFileMaker = std::function<std::unique_ptr<Files::File>()>;
  static constexpr std::uint64_t defaultSpillCount = 200000;
  void setSpill(std::uint64_t count, SpillFileMaker makeFile);
  std::uint64_t spillCount() const { return FSpillCount; }
  bool spillFailed() const { return FSpillFailed; }
  // The spill file's path while there is one ("" none), and the items whose
  // information is in it.
  std::string spillFilePath() const;
  std::uint64_t spilledItems() const { return FSpilledItems; }

  std::size_t count() const { return FItems.size(); }
  // Null when the index is out of range.
  ScanResultItem* item(std::size_t index) const;
  ScanResultItem* findItem(const std::string& key) const;
  std::size_t keptCount() const;

  std::uint32_t thumbnailWidth() const;
  std::uint32_t thumbnailHeight() const;
  std::uint32_t thumbnailCacheMaxImages() const;

  // A scan event popped by the GUI thread; the caller still deletes it, so
  // a completion nobody claims takes its work file with it.
  void handleEvent(ScanThreadEvent& event);
  // Applies and reports the caches' results: thumbnails first.
  void tick();
  // Deletes every item (their held work files with them) and restarts the
  // File001 numbering.
  void clear();
  // Deletes each item whose recovery was canceled since the last call, once,
  // each reported as removed. Called by the viewer later, never from the
  // cancel's own notification: the item still sets its picture states then.
  void deleteCanceledItems();

  // Services of the items (see ScanResultItemOwner).
  void addItem(ScanResultItem* item) override;
  void removeItem(ScanResultItem* item) override;
  // Without a scope: the content scan's.
  bool isTargetNameUsed(const std::string& name) const { return isTargetNameUsed(std::string(), name); }
  bool isTargetNameUsed(const std::string& scope, const std::string& name) const override;
  void registerTargetName(const std::string& scope, const std::string& name, ScanResultItem* item) override;
  void unregisterTargetName(const std::string& scope, const std::string& name) override;
  int getNextFileIndex(const std::string& base, const std::string& extension) override;
  const std::string& sharedText(std::string_view text) override;
  std::optional<std::uint64_t> spillBlock(std::span<const std::uint8_t> block) override;
  std::vector<std::uint8_t> spilledBlock(std::uint64_t offset) const override;
  const Place& sharedPlace(std::string_view fileSystem, std::string_view originalPath, std::string_view volumeLabel,
                           std::uint32_t volumeIndex) override;

  void notifyThumbnailStateChanged(ScanResultItem* item) override;
  void notifyPreviewStateChanged(ScanResultItem* item) override;
  void notifyRecoveryStateChanged(ScanResultItem* item) override;
  void notifyItemRenamed(ScanResultItem* item) override;
  void notifyItemWorkFileNameChanged(ScanResultItem* item, const std::string& oldName) override;

  void requestThumbnail(const ScanResultItem& item) override;
  void cancelThumbnail(const ScanResultItem& item) override;
  void touchThumbnail(const ScanResultItem& item) override;
  void requestPreview(const ScanResultItem& item) override;
  void cancelPreview(const ScanResultItem& item) override;
  void touchPreview(const ScanResultItem& item) override;

  void imageDataReady(Image::ImageCache* cache, const std::string& key, Image::EImageParseResult result,
                      const Image::ImageData* data) override;
  void imageDataExpired(Image::ImageCache* cache, const std::string& key) override;

  void log(Log::ObjectLogger& logger) const;

 private:
  // A recovered item's entry in a picture cache, made when its picture is
  // first asked for: most items of a large scan are never shown, and two
  // entries each cost a few hundred bytes.
  void addToCache(Image::ImageCache& cache, const ScanResultItem& item);

  enum EPlaceholder : std::size_t {
    phPreviewGenerating = 0,
    phPreviewFailed,
    phPreviewUnsupported,
    phThumbnailGenerating,
    phThumbnailFailed,
    phThumbnailUnsupported,
    phCount,
  };
  void setPlaceholder(EPlaceholder which, std::uint32_t category, const Image::Picture& picture);
  const Image::Picture& placeholder(EPlaceholder which, std::uint32_t category) const;

  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };

  // Declared ahead of the items, which point into it.
  std::unordered_set<std::string, TextHash, std::equal_to<>> FSharedTexts;
  // By their texts' shared copies (compared by address) and volume.
  struct PlaceKey {
    const std::string* fileSystem;
    const std::string* originalPath;
    const std::string* volumeLabel;
    std::uint32_t volumeIndex;
    auto operator<=>(const PlaceKey&) const = default;
  };
  std::map<PlaceKey, Place> FPlaces;
  // Owned: deleting an item takes it out of this list.
  std::deque<ScanResultItem*> FItems;
  // The items by their own keys, which never change, and by their target
  // names within their scopes: both sets hold only the item, and find it by
  // what it says of itself (a name's key is folded again only where two
  // hashes meet), so no index keeps a copy of every found file's key or name.
  // Each hash is kept beside its entry, so a growth never folds a name again.
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
    std::size_t operator()(const ScanResultItem* item) const;
  };
  struct KeyEqual {
    using is_transparent = void;
    bool operator()(const ScanResultItem* a, const ScanResultItem* b) const;
    bool operator()(std::string_view key, const ScanResultItem* item) const;
    bool operator()(const ScanResultItem* item, std::string_view key) const { return (*this)(key, item); }
  };
  CompactPointerSet<ScanResultItem, KeyHash, KeyEqual> FItemsByKey;
  // A name looked for: its scope and its name's key (nameKey).
  struct TargetName {
    std::string_view scope;
    std::string key;
  };
  struct TargetNameHash {
    using is_transparent = void;
    std::size_t operator()(const TargetName& name) const;
    std::size_t operator()(const ScanResultItem* item) const;
  };
  struct TargetNameEqual {
    using is_transparent = void;
    bool operator()(const ScanResultItem* a, const ScanResultItem* b) const;
    bool operator()(const TargetName& name, const ScanResultItem* item) const;
    bool operator()(const ScanResultItem* item, const TargetName& name) const { return (*this)(name, item); }
  };
  static TargetName targetName(std::string_view scope, const std::string& name) { return {scope, nameKey(name)}; }
  CompactPointerSet<ScanResultItem, TargetNameHash, TargetNameEqual> FTargetNames;
  std::unordered_map<std::string, int> FNextIndexes;
  // Keys of the items canceled since deleteCanceledItems last ran.
  std::vector<std::string> FCanceledKeys;
  bool FForceThumbSize = false;
  ScanResultEventHandler* FEventHandler = nullptr;
  std::unique_ptr<Image::ImageCache> FThumbnailCache;
  std::unique_ptr<Image::ImageCache> FPreviewCache;
  ErrorCodes::EResult FErrorCode = ErrorCodes::resOK;
  std::shared_ptr<FoundFileDevice> FSourceDevice;
  DeviceIdentity FSourceIdentity;
  std::array<std::array<Image::Picture, categoryCount>, phCount> FPlaceholders;
  std::uint64_t FSpillCount = 0;
  SpillFileMaker FMakeSpillFile;
  // Read back through a const service: reading moves its position.
  mutable std::unique_ptr<ItemSpillFile> FSpill;
  std::uint64_t FSpilledItems = 0;
  bool FSpillFailed = false;
  // Remembered so that the sizes stay known after the caches are gone.
  std::uint32_t FThumbnailWidth;
  std::uint32_t FThumbnailHeight;
};

}  // namespace VXApp
