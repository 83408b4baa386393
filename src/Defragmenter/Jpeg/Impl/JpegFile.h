#pragma once

#include "Defragmenter/FileLayout.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Log {
class ObjectLogger;
}

namespace ContentRecognition::Jpeg {

class JpegContainer;

// One rebuilt JPEG file: its images in file order (the main image, then any
// that followed it directly), from which its layout is built, one section a
// segment. Made and filled by the assembler; scan thread only.
class JpegFile {
 public:
  void appendContainer(const std::shared_ptr<JpegContainer>& container);
  bool empty() const { return FContainers.empty(); }
  // 0 without images, else the last image's logical end.
  std::uint64_t parentEnd() const;
  bool isFragmented() const;
  // Built anew on each call.
  FileLayout layout() const;
  const std::vector<std::shared_ptr<JpegContainer>>& containers() const { return FContainers; }

  // "FContainers" and "Layout".
  void log(Log::ObjectLogger& logger) const;

 private:
  std::vector<std::shared_ptr<JpegContainer>> FContainers;
};

}  // namespace ContentRecognition::Jpeg
