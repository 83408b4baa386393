#pragma once

#include "Image/ImageParseResult.h"

#include <string>

namespace Image {

class ImageCache;
class ImageData;

// Told by a cache, inside its tick on the GUI thread, of finished and evicted
// pictures. The picture stays the cache's and is valid until that entry is
// evicted or removed: copy what is needed at once.
class ImageCacheEventHandler {
public:
  virtual ~ImageCacheEventHandler() = default;
  virtual void imageDataReady(ImageCache* cache, const std::string& name, EImageParseResult result,
                              const ImageData* picture) = 0;
  virtual void imageDataExpired(ImageCache* cache, const std::string& name) = 0;
};

}  // namespace Image
