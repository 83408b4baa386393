#include "Defragmenter/Jpeg/Impl/SegmentSOF.h"

#include "Defragmenter/Jpeg/Impl/JpegByteStream.h"
#include "Defragmenter/Jpeg/Impl/JpegRecords.h"
#include "Foundation/Log.h"

namespace ContentRecognition::Jpeg {

namespace {
using Label = Log::ObjectLogLineLabel;
using Log::kSpace;
}  // namespace

bool SegmentSOF::parseSegment(JpegByteStream& stream, JpegContainer&) {
  stream.setPosition(section().sourceBegin() + 4);
  JpegSOFHeader header;
  if (!stream.consumeRawValue(header)) {
    LOG_INFO << std::hex << "Failing: Could not read from stream. " << Label("Stream") << stream;
    return false;
  }
  FNumberOfLines = header.numberOfLines();
  FSamplesPerLine = header.samplesPerLine();
  for (std::uint32_t i = 0; i < header.componentCount(); ++i) {
    JpegSOFComponent entry;
    if (!stream.consumeRawValue(entry)) {
      LOG_INFO << std::hex << "Failing: Could not read from stream. " << Label("Stream") << stream;
      return false;
    }
    if (hasComponent(entry.identifier())) {
      LOG_INFO << std::hex << "Failing: Already have component. " << Label("ComponentId")
               << std::uint32_t{entry.identifier()} << kSpace << Label("Stream") << stream;
      return false;
    }
    FComponents[entry.identifier()] = {entry.horizontalSamplingFactor(), entry.verticalSamplingFactor()};
  }
  return true;
}

}  // namespace ContentRecognition::Jpeg
