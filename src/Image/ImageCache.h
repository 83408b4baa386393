#pragma once

#include "FileInfo/FileTypeEnum.h"
#include "Image/ImageData.h"
#include "Image/ImageParseResult.h"
#include "Image/ImageProducer.h"
#include "Image/PictureSource.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

namespace Log {
class ObjectLogger;
}

namespace Image {

class ImageCacheEventHandler;
class ImageProducerResponse;

struct ImageCacheItem {
  std::string name;
  // Empty while the file is the one the entry is named after.
  std::string fileName;
  const std::string& file() const { return fileName.empty() ? name : fileName; }
  // Set for a found file read through a stream; then it is decoded instead
  // of the file by name.
  std::shared_ptr<const PictureSource> source;
  FileInf::EFileType fileType;
  bool hasResult = false;
  std::unique_ptr<ImageData> picture;
  const void* requestHandle = nullptr;
  EImageParseResult result = iprCanceled;
  std::list<ImageCacheItem*>::iterator usagePosition;
};

// Decoded thumbnails or previews of found files by name, within a budget in
// MiB, least recently used evicted first. Decoding runs on the producer's
// workers; results are applied and reported only inside tick. Every operation
// belongs to the GUI thread; unknown names are ignored (changeFileName logs).
class ImageCache {
public:
  ImageCache(std::string converterPath, std::uint32_t width, std::uint32_t height, bool preferThumbnail);
  ~ImageCache();
  ImageCache(const ImageCache&) = delete;
  ImageCache& operator=(const ImageCache&) = delete;

  void setEventHandler(ImageCacheEventHandler* handler) { FEventHandler = handler; }
  void setThreadCount(std::uint32_t count) { FProducer.setThreadCount(count); }
  // At least 4 MiB; eviction waits for the next tick.
  void setCapacity(std::uint32_t megabytes);
  void setMaxImages(std::uint32_t count);
  std::uint32_t currentSizeMB() const { return static_cast<std::uint32_t>(FCurrentSize >> 20); }
  std::uint32_t imageWidth() const { return FWidth; }
  std::uint32_t imageHeight() const { return FHeight; }
  // The bytes of one 32-bit picture at the limits.
  std::uint64_t imageSize() const { return std::uint64_t{FWidth} * FHeight * 4; }
  // 0 when a limit is 0.
  std::uint32_t maxImages() const;

  void addImage(const std::string& name, const std::string& fileName, FileInf::EFileType fileType);
  // A found file whose bytes come from `source` (its runs on the device).
  void addImage(const std::string& name, std::shared_ptr<const PictureSource> source, FileInf::EFileType fileType);
  bool hasImage(const std::string& name) const { return ItemsByName.count(name) != 0; }
  void removeImage(const std::string& name);
  // A request already made still decodes the old file; when that fails, the
  // new one is decoded instead of reporting the failure.
  void changeFileName(const std::string& name, const std::string& fileName);
  void touch(const std::string& name);
  void requestImageData(const std::string& name, int priority);
  void cancelImageData(const std::string& name);
  // Removes the entry when nothing was decoded for it, nothing is asked and
  // its source keeps no thumbnail, so that a caller which adds an entry with
  // each request (a strip scrolled through a large scan) keeps none for the
  // files it passed. True when it went.
  bool forgetUndecoded(const std::string& name);
  void tick();

  void log(Log::ObjectLogger& logger) const;

private:
  void requestDecode(ImageCacheItem& item, int priority);
  // A failed decode of a file name the entry no longer has (changeFileName
  // came while the request waited or ran).
  bool decodedFileWasMoved(const ImageCacheItem& item, const ImageProducerResponse& response) const;
  void handleItemImageDataResponse(ImageCacheItem& item, ImageProducerResponse& response);
  void moveToFront(ImageCacheItem& item);

  std::uint32_t FWidth;
  std::uint32_t FHeight;
  bool FPreferThumbnail;
  std::uint32_t FMaxSize = 128;
  std::uint64_t FCurrentSize = 0;
  ImageProducer FProducer;
  ImageCacheEventHandler* FEventHandler = nullptr;
  // Views of the entries' own names: no second copy of every path.
  std::map<std::string_view, std::unique_ptr<ImageCacheItem>> ItemsByName;
  std::map<const void*, ImageCacheItem*> ItemsByHandle;
  std::list<ImageCacheItem*> UsageList;
  std::set<std::string> ReadyNames;
};

}  // namespace Image
