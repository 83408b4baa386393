#include "Defragmenter/Jpeg/Impl/JpegFile.h"

#include "Defragmenter/Jpeg/Impl/JpegContainer.h"
#include "Defragmenter/Jpeg/Impl/Segment.h"
#include "Foundation/Log.h"

namespace ContentRecognition::Jpeg {

void JpegFile::appendContainer(const std::shared_ptr<JpegContainer>& container) {
  if (container) FContainers.push_back(container);
}

std::uint64_t JpegFile::parentEnd() const { return FContainers.empty() ? 0 : FContainers.back()->parentEnd(); }

bool JpegFile::isFragmented() const {
  for (const auto& container : FContainers)
    if (container->isFragmented()) return true;
  return false;
}

FileLayout JpegFile::layout() const {
  FileLayout out;
  for (const auto& container : FContainers)
    for (const auto& segment : *container) out.appendSection(segment->section());
  return out;
}

void JpegFile::log(Log::ObjectLogger& logger) const {
  Log::logField(logger, "FContainers", FContainers);
  Log::logField(logger, "Layout", layout());
}

}  // namespace ContentRecognition::Jpeg
