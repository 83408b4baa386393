#include "Defragmenter/Jpeg/Impl/SegmentDHT.h"

#include "Defragmenter/Jpeg/Impl/JpegByteStream.h"
#include "Defragmenter/Jpeg/Impl/JpegRecords.h"
#include "Foundation/Log.h"

namespace ContentRecognition::Jpeg {

namespace {
using Label = Log::ObjectLogLineLabel;
using Log::kSpace;
constexpr std::uint32_t kLongestCode = 16;
}  // namespace

bool SegmentDHT::parseSegment(JpegByteStream& stream, JpegContainer&) {
  stream.setPosition(section().sourceBegin() + 4);
  const std::uint64_t segmentEnd = section().sourceEnd();
  // Each table takes at least its 17-byte head, so the loop advances.
  while (stream.position() < segmentEnd) {
    if (!readTable(stream, segmentEnd)) {
      LOG_INFO << std::hex << "Failing: Could not read table. " << Label("Stream") << stream;
      return false;
    }
  }
  // A last table that runs past the end fails the segment.
  return stream.position() == segmentEnd;
}

bool SegmentDHT::readTable(JpegByteStream& stream, std::uint64_t segmentEnd) {
  JpegDHTTable head;
  if (!stream.consumeRawValue(head)) {
    LOG_INFO << std::hex << "Failing: Could not read from stream. " << Label("Stream") << stream;
    return false;
  }
  const std::uint32_t tableClass = head.tableClass();
  const std::uint32_t destination = head.destination();
  if (tableClass >= 2) {
    LOG_INFO << std::dec << "Failing: Unexpected table class. " << Label("TableClass") << tableClass << kSpace
             << std::hex << Label("Stream") << stream;
    return false;
  }
  if (destination >= 4) {
    LOG_INFO << std::dec << "Failing: Unexpected table destination. " << Label("TableDestination") << destination
             << kSpace << std::hex << Label("Stream") << stream;
    return false;
  }
  HuffmanTable& table = tableClass == 0 ? FDcTables[destination] : FAcTables[destination];
  if (!table.empty()) {
    LOG_INFO << std::dec << "Failing: Duplicate table class/destination. " << Label("TableClass") << tableClass
             << kSpace << Label("TableDestination") << destination << kSpace << std::hex << Label("Stream")
             << stream;
    return false;
  }

  // Canonical codes (ITU T.81 Annex C): each length's codes follow on the
  // previous length's, doubled.
  std::uint32_t code = 0;
  for (std::uint32_t length = 1; length <= kLongestCode; ++length) {
    for (std::uint32_t i = 0; i < head.codeCount(length); ++i) {
      if (stream.position() >= segmentEnd) {
        LOG_INFO << std::hex << "Failing: Not enough data remaining. " << Label("Stream") << stream;
        return false;
      }
      std::uint8_t symbol = 0;
      if (!stream.consumeRawByte(symbol)) {
        LOG_INFO << std::hex << "Failing: Could not read from stream. " << Label("Stream") << stream;
        return false;
      }
      if (code >= (1u << length)) {
        LOG_WARNING << std::dec << "Value too large " << Label("BitString") << code << kSpace << Label("BitCount")
                    << length << kSpace << std::hex << Label("Stream") << stream;
        return false;
      }
      if (!table.define(static_cast<std::uint16_t>(length), static_cast<std::uint16_t>(code), symbol)) {
        LOG_INFO << std::hex << "Failing: Could not define code. " << Label("BitCount") << length << kSpace
                 << Label("BitString") << code << kSpace << std::dec << Label("Code") << std::uint32_t{symbol}
                 << kSpace << std::hex << Label("Stream") << stream;
        return false;
      }
      ++code;
    }
    code <<= 1;
  }
  return true;
}

void SegmentDHT::setVerboseDebug(bool verbose) {
  Segment::setVerboseDebug(verbose);
  for (HuffmanTable& table : FAcTables) table.setVerboseDebug(verbose);
  for (HuffmanTable& table : FDcTables) table.setVerboseDebug(verbose);
}

}  // namespace ContentRecognition::Jpeg
