#include "Image/ImageCache.h"

#include "FileInfo/FileTypes.h"
#include "Foundation/Log.h"
#include "Image/ImageCacheEventHandler.h"
#include "Image/ImageProducerRequest.h"
#include "Image/ImageProducerResponse.h"
#include "Foundation/SaturatingMath.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace Image {

ImageCache::ImageCache(std::string converterPath, std::uint32_t width, std::uint32_t height, bool preferThumbnail)
    : FWidth(width), FHeight(height), FPreferThumbnail(preferThumbnail), FProducer(std::move(converterPath)) {}

ImageCache::~ImageCache() {
  // The entries go without cancelling their requests one by one (a third of
  // a second for the tens of thousands a large scan queues): the producer,
  // destroyed after them, drops every request still queued and stops and
  // joins its workers, and no worker touches an entry.
}

void ImageCache::setCapacity(std::uint32_t megabytes) { FMaxSize = std::max<std::uint32_t>(megabytes, 4); }

void ImageCache::setMaxImages(std::uint32_t count) {
  const std::uint64_t megabytes = (std::uint64_t{count} * imageSize() + 0xFFFFF) >> 20;
  setCapacity(Utils::saturate<std::uint32_t>(megabytes));
}

std::uint32_t ImageCache::maxImages() const {
  if (imageSize() == 0) return 0;
  return static_cast<std::uint32_t>((std::uint64_t{FMaxSize} << 20) / imageSize());
}

void ImageCache::addImage(const std::string& name, const std::string& fileName, FileInf::EFileType fileType) {
  if (ItemsByName.count(name)) return;
  LOG_DEBUG << "addImage " << name << " File " << fileName << " Type " << fileType;
  auto item = std::make_unique<ImageCacheItem>();
  item->name = name;
  if (fileName != name) item->fileName = fileName;
  item->fileType = fileType;
  item->usagePosition = UsageList.end();
  const std::string_view key = item->name;
  ItemsByName.emplace(key, std::move(item));
}

void ImageCache::addImage(const std::string& name, std::shared_ptr<const PictureSource> source,
                          FileInf::EFileType fileType) {
  if (ItemsByName.count(name) || !source) return;
  addImage(name, name, fileType);
  ItemsByName.find(name)->second->source = std::move(source);
}

void ImageCache::removeImage(const std::string& name) {
  auto found = ItemsByName.find(name);
  if (found == ItemsByName.end()) return;
  ImageCacheItem& item = *found->second;
  if (item.requestHandle) {
    FProducer.cancelRequest(item.requestHandle);
    ItemsByHandle.erase(item.requestHandle);
    item.requestHandle = nullptr;
  }
  if (item.picture) {
    FCurrentSize -= item.picture->bytes();
    UsageList.erase(item.usagePosition);
  }
  ReadyNames.erase(name);
  ItemsByName.erase(found);
  LOG_DEBUG << "removed " << name;
}

void ImageCache::changeFileName(const std::string& name, const std::string& fileName) {
  auto found = ItemsByName.find(name);
  if (found != ItemsByName.end()) {
    found->second->fileName = fileName != name ? fileName : std::string();
    return;
  }
  LOG_ERROR << "Could not find " << name << " in ItemsByName";
  LOG_ERROR << "ItemsByName:";
  for (const auto& [known, item] : ItemsByName) LOG_INFO << known;
}

void ImageCache::moveToFront(ImageCacheItem& item) {
  UsageList.erase(item.usagePosition);
  UsageList.push_front(&item);
  item.usagePosition = UsageList.begin();
}

void ImageCache::touch(const std::string& name) {
  auto found = ItemsByName.find(name);
  if (found == ItemsByName.end() || !found->second->picture) return;
  moveToFront(*found->second);
}

void ImageCache::requestImageData(const std::string& name, int priority) {
  auto found = ItemsByName.find(name);
  if (found == ItemsByName.end()) return;
  ImageCacheItem& item = *found->second;
  LOG_DEBUG << "requestImageData " << name;
  if (item.picture) moveToFront(item);
  // One decode per entry: a second request only asks for a report.
  if (item.hasResult || item.requestHandle) {
    ReadyNames.insert(name);
    return;
  }
  requestDecode(item, priority);
}

void ImageCache::requestDecode(ImageCacheItem& item, int priority) {
  ImageProducerRequest request = item.source ? ImageProducerRequest(item.source, item.fileType)
                                             : ImageProducerRequest(item.file(), item.fileType);
  if (FPreferThumbnail)
    request.setThumbnailSize(static_cast<int>(FWidth), static_cast<int>(FHeight));
  else
    request.setImageSize(static_cast<int>(FWidth), static_cast<int>(FHeight));
  request.setPriority(priority);
  item.requestHandle = FProducer.addRequest(request);
  ItemsByHandle[item.requestHandle] = &item;
}

bool ImageCache::decodedFileWasMoved(const ImageCacheItem& item, const ImageProducerResponse& response) const {
  const EImageParseResult result = FPreferThumbnail ? response.thumbnailResult() : response.imageResult();
  return result == iprFailed && !item.source && response.request().fileName() != item.file();
}

void ImageCache::cancelImageData(const std::string& name) {
  auto found = ItemsByName.find(name);
  if (found == ItemsByName.end()) return;
  ImageCacheItem& item = *found->second;
  LOG_DEBUG << "cancelImageData " << name;
  if (item.requestHandle) {
    FProducer.cancelRequest(item.requestHandle);
    ItemsByHandle.erase(item.requestHandle);
    item.requestHandle = nullptr;
  }
  ReadyNames.erase(name);
}

bool ImageCache::forgetUndecoded(const std::string& name) {
  auto found = ItemsByName.find(name);
  if (found == ItemsByName.end()) return false;
  const ImageCacheItem& item = *found->second;
  // A kept thumbnail was taken from its owner for this entry: it would not
  // come back with the next one.
  const bool keepsThumbnail = item.source && !item.source->thumbnail().empty();
  if (item.picture || item.hasResult || item.requestHandle || keepsThumbnail) return false;
  ReadyNames.erase(name);
  ItemsByName.erase(found);
  return true;
}

void ImageCache::tick() {
  while (ImageProducerResponse* raw = FProducer.popResponse()) {
    std::unique_ptr<ImageProducerResponse> response(raw);
    auto found = ItemsByHandle.find(response->requestHandle());
    if (found == ItemsByHandle.end()) {
      LOG_DEBUG << "No pending request for " << response->request().fileName();
      continue;
    }
    ImageCacheItem& item = *found->second;
    ItemsByHandle.erase(found);
    if (item.requestHandle != response->requestHandle()) continue;
    if (decodedFileWasMoved(item, *response)) {
      // The save moved the file while its request waited: the old name
      // failed, the file itself is fine. Decoded again where it is now.
      LOG_DEBUG << "Decoding " << item.name << " again as " << item.file();
      item.requestHandle = nullptr;
      requestDecode(item, response->request().priority());
      continue;
    }
    handleItemImageDataResponse(item, *response);
  }

  std::set<std::string> ready;
  ready.swap(ReadyNames);
  for (const std::string& name : ready) {
    auto found = ItemsByName.find(name);
    if (found == ItemsByName.end()) continue;
    ImageCacheItem& item = *found->second;
    if (item.picture) moveToFront(item);
    LOG_DEBUG << "handleImageData " << name;
    if (FEventHandler) FEventHandler->imageDataReady(this, item.name, item.result, item.picture.get());
  }

  while (FCurrentSize > (std::uint64_t{FMaxSize} << 20) && !UsageList.empty()) {
    ImageCacheItem& item = *UsageList.back();
    LOG_DEBUG << "Expiring " << item.name << " image data - " << (UsageList.size() - 1) << " items left";
    UsageList.pop_back();
    item.usagePosition = UsageList.end();
    FCurrentSize -= item.picture->bytes();
    item.picture.reset();
    item.hasResult = false;
    item.result = iprCanceled;
    if (FEventHandler) FEventHandler->imageDataExpired(this, item.name);
  }
}

void ImageCache::handleItemImageDataResponse(ImageCacheItem& item, ImageProducerResponse& response) {
  if (FPreferThumbnail) {
    item.result = response.thumbnailResult();
    item.picture = response.takeThumbnailData();
  } else {
    item.result = response.imageResult();
    item.picture = response.takeImageData();
  }
  // A picture is held only with Success.
  if (item.result != iprSuccess) item.picture.reset();
  // The thumbnail the scan kept has served: its bytes may go (a decode after
  // an eviction reads the file).
  if (item.result == iprSuccess && item.source && !item.source->thumbnail().empty())
    item.source = item.source->withoutThumbnail();
  LOG_DEBUG << "handleItemImageDataResponse " << item.name << " Result " << item.result;
  item.hasResult = true;
  item.requestHandle = nullptr;
  if (item.picture) {
    LOG_DEBUG << "Inserting " << item.name << " in front";
    UsageList.push_front(&item);
    item.usagePosition = UsageList.begin();
    FCurrentSize += item.picture->bytes();
  }
  if (item.result != iprCanceled) ReadyNames.insert(item.name);
}

void ImageCache::log(Log::ObjectLogger& logger) const {
  Log::logField(logger, "FWidth", FWidth);
  Log::logField(logger, "FHeight", FHeight);
  Log::logField(logger, "FPreferThumbnail", FPreferThumbnail);
  Log::logField(logger, "FMaxSize", FMaxSize);
  Log::logField(logger, "FCurrentSize", FCurrentSize);
}

}  // namespace Image
