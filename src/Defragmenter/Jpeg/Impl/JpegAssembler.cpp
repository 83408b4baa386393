#include "Defragmenter/Jpeg/Impl/JpegAssembler.h"

#include "BlockIO/DataView.h"
#include "Foundation/SaturatingMath.h"
#include "Defragmenter/Jpeg/Impl/JpegByteStream.h"
#include "Defragmenter/Jpeg/Impl/JpegContainer.h"
#include "Defragmenter/Jpeg/Impl/JpegFile.h"
#include "Defragmenter/Jpeg/Impl/JpegMarkers.h"
#include "Defragmenter/Jpeg/Impl/Segment.h"
#include "Defragmenter/Jpeg/Impl/SegmentDHT.h"
#include "Defragmenter/Jpeg/Impl/SegmentSOF.h"
#include "Defragmenter/Jpeg/Impl/SegmentSOS.h"
#include "Foundation/Log.h"
#include "Foundation/StringConversion.h"

#include <array>

namespace ContentRecognition::Jpeg {

namespace {

using Label = Log::ObjectLogLineLabel;
using Log::kSpace;

// Only an image that starts a 4096-byte unit is a file of its own.
constexpr std::uint32_t kFileAlignment = 4096;

std::string markerDescription(std::uint8_t code) {
  return markerName(code) + "(0x" + Utils::toHexStringOfMinLength(code, 2) + ")";
}

}  // namespace

void JpegAssembler::setMaxGapLength(std::uint64_t bytes) { FMaxGapLength = Utils::roundDown(bytes, FUnit.bytes()); }

std::shared_ptr<JpegFile> JpegAssembler::assembleFile(std::uint64_t start) {
  const std::uint64_t absolute = FView.absoluteOffset(start);
  LOG_INFO << std::hex << "Assembly begin: " << Label("AbsolutePos") << absolute;
  JpegByteStream stream(FView, start, JpegByteStream::kToEnd);
  stream.setVerboseDebug(FVerboseDebug);
  auto file = std::make_shared<JpegFile>();
  while (true) {
    const std::shared_ptr<JpegContainer> image = createContainer(stream, file->parentEnd());
    if (!image) break;
    file->appendContainer(image);
    const std::uint64_t position = stream.position();
    if (position % kFileAlignment == 0 || !stream.isMarker()) break;
    if (stream.getMarkerOrData() != 0xFFD8) break;
  }
  if (file->empty()) {
    LOG_INFO << std::hex << "Assembly end, failure: " << Label("AbsolutePos") << absolute << kSpace << Label("File")
             << *file;
    return nullptr;
  }
  LOG_INFO << std::hex
           << (file->isFragmented() ? "Assembly end, fragmented success: " : "Assembly end, unfragmented success: ")
           << Label("AbsolutePos") << absolute << kSpace << Label("File") << *file;
  return file;
}

std::shared_ptr<JpegContainer> JpegAssembler::createContainer(JpegByteStream& stream, std::uint64_t parentBegin) {
  auto container = std::make_shared<JpegContainer>(parentBegin);
  container->setVerboseDebug(FVerboseDebug);
  while (true) {
    if (!stream.isMarker()) {
      LOG_INFO << "Failing: Expected EOI marker at end of file";
      return nullptr;
    }
    // Each segment moves the stream forward by at least its marker, so the
    // loop ends at the end of the data at the latest.
    if (!tryCreateSegment(stream, *container)) return nullptr;
    if (container->endsWithEOI()) return container;
  }
}

bool JpegAssembler::tryCreateSegment(JpegByteStream& stream, JpegContainer& container) {
  const std::uint64_t position = stream.position();
  if (createSegmentInContainer(stream, container)) return true;
  stream.setPosition(position);
  return false;
}

bool JpegAssembler::createSegmentInContainer(JpegByteStream& stream, JpegContainer& container) {
  const std::uint64_t begin = stream.position();
  const std::uint16_t token = stream.skipMarkerOrData();
  if (token <= 0xFF) {
    LOG_INFO << std::hex << "Failing: Expected marker. " << Label("Stream") << stream;
    return false;
  }
  const auto code = static_cast<std::uint8_t>(token);
  const std::uint64_t parentBegin = container.parentEnd();

  std::shared_ptr<Segment> segment;
  if (code == 0xD8) {
    segment = std::make_shared<SegmentSOI>(parentBegin, begin);
  } else if (code == 0xD9) {
    segment = std::make_shared<SegmentEOI>(parentBegin, begin);
  } else if (hasSegmentLength(code)) {
    std::array<std::uint8_t, 2> field{};
    if (!stream.consumeRawValue(field)) {
      LOG_INFO << std::hex << "Failing: Could not read segment length. " << Label("Stream") << stream;
      return false;
    }
    const auto length = static_cast<std::uint16_t>(field[0] << 8 | field[1]);
    if (isSofMarker(code)) {
      segment = std::make_shared<SegmentSOF>(code, parentBegin, begin, length);
    } else if (code == 0xC4) {
      segment = std::make_shared<SegmentDHT>(parentBegin, begin, length);
    } else if (code == 0xDB) {
      segment = std::make_shared<SegmentDQT>(parentBegin, begin, length);
    } else if (code >= 0xE0 && code <= 0xEF) {
      segment = std::make_shared<SegmentAPP>(code, parentBegin, begin, length);
    } else {
      if (FVerboseDebug) LOG_TRACE << "Generic marker " << markerDescription(code);
      segment = std::make_shared<SegmentGeneric>(code, parentBegin, begin, length);
    }
  } else if (isSosMarker(code)) {
    auto scan = std::make_shared<SegmentSOS>(parentBegin, begin, FUnit);
    scan->setMaxGapLength(FMaxGapLength);
    segment = scan;
  } else {
    LOG_ERROR << "Invalid marker " << markerDescription(code);
    return false;
  }

  segment->setVerboseDebug(FVerboseDebug);
  stream.setPosition(begin);
  if (!segment->parseSegment(stream, container)) {
    LOG_INFO << std::hex << "Failing: Could not parse segment. " << Label("Stream") << stream << kSpace
             << Label("Result") << *segment;
    return false;
  }
  if (!container.appendSegment(segment)) {
    LOG_INFO << std::hex << "Failing: Could not append segment. " << Label("Stream") << stream << kSpace
             << Label("Result") << *segment;
    return false;
  }
  // A section that runs past the data ends the image at the next read.
  const std::uint64_t end = segment->section().sourceEnd();
  stream.setPosition(end < stream.length() ? end : stream.length());
  return true;
}

}  // namespace ContentRecognition::Jpeg
