#include "ContentRecognizers/ContentRecognizerZSoftPCX.h"

#include "ContentAnalysis/ContentTypeTable.h"
#include "Foundation/ByteOrder.h"

#include <algorithm>

namespace ContentRecognition {

namespace {

constexpr std::uint32_t kPcxHeaderSize = 128;

// The fixed header, as stored (16-bit fields little-endian).
struct PCXHeader {
  std::uint8_t bytes[kPcxHeaderSize];

  std::uint8_t version() const { return bytes[1]; }
  std::uint8_t encoding() const { return bytes[2]; }
  std::uint8_t bitsPerPixel() const { return bytes[3]; }
  std::uint16_t yMin() const { return Utils::loadLE16(bytes + 6); }
  std::uint16_t yMax() const { return Utils::loadLE16(bytes + 10); }
  std::uint8_t planes() const { return bytes[65]; }
  std::uint16_t bytesPerLine() const { return Utils::loadLE16(bytes + 66); }

  bool plausible() const {
    const std::uint8_t v = version();
    const std::uint8_t b = bitsPerPixel();
    const std::uint8_t p = planes();
    return (v == 0 || (v >= 2 && v <= 5)) && encoding() == 1 && (b == 1 || b == 2 || b == 4 || b == 8) &&
           (p == 1 || p == 3 || p == 4);
  }
  bool hasPaletteStep() const { return planes() == 1 && bitsPerPixel() == 8; }
};

// Encoded data is fetched in windows of this many bytes.
constexpr std::uint32_t kPcxWindow = 128;
constexpr std::uint8_t kPaletteMarker = 0x0C;
constexpr std::uint64_t kPaletteBytes = 769;  // the marker and 256 RGB entries

}  // namespace

ContentRecognizerZSoftPCX::ContentRecognizerZSoftPCX(Utils::DataView* view)
    : ContentRecognizer(view, &contentTypeTable[ctrZSoftPCX]) {}

ContentRecognizer* ContentRecognizerZSoftPCX::create(Utils::DataView* view) { return new ContentRecognizerZSoftPCX(view); }

ErrorCodes::EResult ContentRecognizerZSoftPCX::doAnalyze() {
  // A single byte 0A matches one sector in 256: the header fields refuse
  // nearly all of them before any data is walked.
  const PCXHeader header = at<PCXHeader>(0);
  if (!header.plausible()) return ErrorCodes::resOK;
  // Lines in 64 bits: a last line before the first is no picture (in 32 bits
  // it would wrap to a total no data could reach).
  const std::int64_t lines = std::int64_t{header.yMax()} - header.yMin() + 1;
  if (lines < 0) return ErrorCodes::resOK;
  const std::uint64_t total = std::uint64_t{header.planes()} * header.bytesPerLine() * static_cast<std::uint64_t>(lines);

  // Windows end at the view's end, and the next one is fetched only when a
  // byte of it is needed: a picture ending in the view's last 128 bytes is
  // measured. Past the view a window is one byte, which fails as the view
  // says.
  const std::uint64_t viewSize = view()->byteSize();
  const std::uint8_t* window = nullptr;
  std::uint64_t windowBegin = 0;
  std::uint64_t windowEnd = kPcxHeaderSize;
  std::uint64_t offset = kPcxHeaderSize;
  const auto take = [&]() -> std::uint8_t {
    if (offset == windowEnd) {
      const std::uint64_t left = offset < viewSize ? viewSize - offset : 0;
      const auto length = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(left, 1, kPcxWindow));
      window = udatathrow(offset, length);
      windowBegin = offset;
      windowEnd = offset + length;
    }
    return window[offset++ - windowBegin];
  };

  // Runs and literals are counted against the total only: a run may cross
  // lines and planes, the last one may pass the total. Every step consumes a
  // byte; once the offset reaches the type's largest size the picture could
  // only be refused, so the walk ends there with no file.
  const std::uint64_t limit = definition()->MaxAllowedSize;
  std::uint64_t count = 0;
  while (count < total) {
    if (offset >= limit) return ErrorCodes::resOK;
    const std::uint8_t control = take();
    if ((control & 0xC0) == 0xC0) {
      take();  // the run's value
      count += control & 0x3F;
    } else {
      ++count;
    }
  }

  // The palette marker is looked for only where the view still has a byte:
  // a picture ending with the view ends there.
  if (header.hasPaletteStep() && offset < viewSize && at<std::uint8_t>(offset) == kPaletteMarker)
    offset += kPaletteBytes;
  addRecognizedFile(definition()->FileTypes[0], offset, "");
  return ErrorCodes::resOK;
}

}  // namespace ContentRecognition
