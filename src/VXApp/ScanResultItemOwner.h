#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Image/Picture.h"

namespace VXApp {

class ScanResultItem;

// The services an item asks of the scan result that owns it (ScanResult is
// the one owner): its place in the result, unique target names, shared
// texts, change notices, and its pictures' placeholders and cache entries.
// GUI thread only.
class ScanResultItemOwner {
 public:
  virtual void addItem(ScanResultItem* item) = 0;
  virtual void removeItem(ScanResultItem* item) = 0;
  // Target names are unique within a scope (ScanResultItem::nameScope): the
  // files found by content share one, each folder of a named file's volume
  // has its own.
  virtual bool isTargetNameUsed(const std::string& scope, const std::string& name) const = 0;
  virtual void registerTargetName(const std::string& scope, const std::string& name, ScanResultItem* item) = 0;
  virtual void unregisterTargetName(const std::string& scope, const std::string& name) = 0;
  // 1 for the first call with a base and extension, then one more each time.
  virtual int getNextFileIndex(const std::string& base, const std::string& extension) = 0;
  // The key under which names are compared: Unicode lower case; a text that is
  // not well-formed UTF-8 is lowered byte by byte in ASCII only, so that no
  // two different names share a key by losing their tails.
  static std::string nameKey(const std::string& name);
  // The one copy of a text many items share (a file system, volume label,
  // folder path, name scope or extension), kept as long as the owner.
  virtual const std::string& sharedText(std::string_view text) = 0;
  // Where a named file was, shared by every file of one folder: its file
  // system, folders, volume label and number, and the scope its target name
  // must be unique in. An item keeps one pointer to it where it kept five.
  struct Place {
    const std::string* fileSystem;
    const std::string* originalPath;
    const std::string* volumeLabel;
    const std::string* nameScope;
    std::uint32_t volumeIndex = 0;
  };
  // The one copy of a place, kept as long as the owner; the texts through
  // sharedText, the scope from the volume and the folders as saved.
  virtual const Place& sharedPlace(std::string_view fileSystem, std::string_view originalPath,
                                   std::string_view volumeLabel, std::uint32_t volumeIndex) = 0;

  // Moves an item's packed information out of memory once the owner holds
  // more items than it keeps whole: the offset where it was written, or
  // none when it stays in memory (under the count, or the spill failed).
  virtual std::optional<std::uint64_t> spillBlock(std::span<const std::uint8_t> block) = 0;
  // A spilled block read back; empty when it cannot be read.
  virtual std::vector<std::uint8_t> spilledBlock(std::uint64_t offset) const = 0;

  virtual void notifyThumbnailStateChanged(ScanResultItem* item) = 0;
  virtual void notifyPreviewStateChanged(ScanResultItem* item) = 0;
  virtual void notifyRecoveryStateChanged(ScanResultItem* item) = 0;
  virtual void notifyItemRenamed(ScanResultItem* item) = 0;
  virtual void notifyItemWorkFileNameChanged(ScanResultItem* item, const std::string& oldName) = 0;

  virtual const Image::Picture& getThumbnailGeneratingBitmap(std::uint32_t category) const = 0;
  virtual const Image::Picture& getThumbnailFailedBitmap(std::uint32_t category) const = 0;
  virtual const Image::Picture& getThumbnailUnsupportedBitmap(std::uint32_t category) const = 0;
  virtual const Image::Picture& getPreviewGeneratingBitmap(std::uint32_t category) const = 0;
  virtual const Image::Picture& getPreviewFailedBitmap(std::uint32_t category) const = 0;
  virtual const Image::Picture& getPreviewUnsupportedBitmap(std::uint32_t category) const = 0;

  virtual void requestThumbnail(const ScanResultItem& item) = 0;
  virtual void cancelThumbnail(const ScanResultItem& item) = 0;
  virtual void touchThumbnail(const ScanResultItem& item) = 0;
  virtual void requestPreview(const ScanResultItem& item) = 0;
  virtual void cancelPreview(const ScanResultItem& item) = 0;
  virtual void touchPreview(const ScanResultItem& item) = 0;

 protected:
  ~ScanResultItemOwner() = default;
};

}  // namespace VXApp
