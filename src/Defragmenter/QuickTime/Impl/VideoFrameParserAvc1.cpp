#include "Defragmenter/QuickTime/Impl/VideoFrameParserAvc1.h"

#include "BlockIO/DataView.h"
#include "Foundation/ByteOrder.h"
#include "Foundation/Log.h"

#include <cstring>

namespace ContentRecognition::QuickTime {

namespace {

using Label = Log::ObjectLogLineLabel;
using Log::kSpace;

constexpr std::uint8_t kDelimiterLed[5] = {0x00, 0x00, 0x00, 0x02, 0x09};
constexpr std::uint8_t kCameraRecord[4] = {0x47, 0x50, 0x00, 0x01};

bool isSlice(std::uint8_t type) { return type == 1 || type == 5; }
// SEI, sequence and picture parameter sets, access unit delimiter.
bool isLeadingUnit(std::uint8_t type) { return type >= 6 && type <= 9; }

}  // namespace

bool VideoFrameParserAvc1::examineFrame(const FrameInfo& frame, std::uint32_t* confirmedBytes) const {
  const std::uint64_t offset = frame.OffsetInSource;
  const std::uint32_t size = frame.Size;
  if (size < 5) return false;
  const std::uint8_t* head = FView.data(offset, 5);
  if (head == nullptr) return false;

  if (std::memcmp(head, kDelimiterLed, sizeof kDelimiterLed) == 0) {
    if (confirmedBytes != nullptr) *confirmedBytes = 5;
    // Unsigned: a sample at the view's start asks for bytes the view lacks.
    const std::uint8_t* record = FView.atpnothrow<std::uint8_t>(offset - 16, 16);
    if (record == nullptr || std::memcmp(record, kCameraRecord, sizeof kCameraRecord) != 0) return true;
    const std::uint32_t embedded = Utils::loadBE32(record + 4);
    if (embedded != size) {
      LOG_TRACE << std::hex << "GoPro frame data doesn't match " << Label("Frame") << frame << kSpace
                << Label("EmbeddedSize") << embedded;
      return false;
    }
    if (confirmedBytes != nullptr) *confirmedBytes += 6;
    return true;
  }

  if (confirmedBytes != nullptr) *confirmedBytes = 0;
  const std::uint64_t end = offset + size;
  bool sliceSeen = false;
  // A sample whose end would pass 2^64 lies nowhere in a view.
  if (end < offset) return false;
  // p grows by at least 4 a step and never passes the end, so the walk ends.
  for (std::uint64_t p = offset; p < end;) {
    const std::uint8_t* unit = FView.data(p, 5);
    if (unit == nullptr) return false;
    const std::uint8_t type = unit[4] & 0x1F;
    if (isSlice(type)) {
      sliceSeen = true;
    } else if (sliceSeen || !isLeadingUnit(type)) {
      return false;
    }
    // A length that overruns the sample (FF FF FF FC included) rejects it.
    const std::uint64_t step = 4 + std::uint64_t{Utils::loadBE32(unit)};
    if (step > end - p) return false;
    p += step;
    if (confirmedBytes != nullptr) *confirmedBytes += 4;
  }
  return sliceSeen;
}

bool avcUnitsWellFormed(const std::uint8_t* bytes, std::size_t size) {
  std::size_t p = 0;
  while (p < size) {
    if (size - p < 4) return false;
    const std::size_t length = std::size_t{bytes[p]} << 24 | std::size_t{bytes[p + 1]} << 16 |
                               std::size_t{bytes[p + 2]} << 8 | bytes[p + 3];
    p += 4;
    if (length > size - p) return false;
    if (!emulationPreventionObeyed(bytes + p, length)) return false;
    p += length;
  }
  return true;
}

bool emulationPreventionObeyed(const std::uint8_t* unit, std::size_t length) {
  for (std::size_t i = 0; i + 2 < length; ++i) {
    if (unit[i] != 0 || unit[i + 1] != 0) continue;
    if (unit[i + 2] < 3) return false;
    if (unit[i + 2] == 3 && i + 3 < length && unit[i + 3] > 3) return false;
  }
  return true;
}

bool VideoFrameParserAvc1::rebuiltFrameWellFormed(const std::uint8_t* bytes, std::size_t size) const {
  return avcUnitsWellFormed(bytes, size);
}

}  // namespace ContentRecognition::QuickTime
