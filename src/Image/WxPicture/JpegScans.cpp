#include "Image/WxPicture/JpegScans.h"

#include "BlockIO/DataAccessError.h"
#include "BlockIO/DataView.h"

#include <algorithm>

namespace Image::WxPicture {

namespace {

// Byte access in windows of 64 KiB: the walk touches every byte of the scans'
// data, one view call per byte would cost more than the decode.
class ByteWindow {
public:
  ByteWindow(Utils::DataView& view, std::uint64_t size) : FView(view), FSize(size) {}

  std::uint8_t operator[](std::uint64_t pos) {
    if (!FBytes || pos < FStart || pos - FStart >= FLength) {
      FStart = pos;
      FLength = static_cast<std::uint32_t>(std::min<std::uint64_t>(FSize - pos, window));
      FBytes = FView.atp<std::uint8_t>(FStart, FLength);
    }
    return FBytes[pos - FStart];
  }

private:
  static constexpr std::uint64_t window = 0x10000;
  Utils::DataView& FView;
  std::uint64_t FSize;
  const std::uint8_t* FBytes = nullptr;
  std::uint64_t FStart = 0;
  std::uint32_t FLength = 0;
};

// The markers libjpeg passes over by their length word: SOFn, DHT, DAC, SOS,
// DQT, DNL, DRI, APPn, COM, and those it refuses anyway (JPGn, DHP, EXP).
bool hasLength(std::uint8_t marker) {
  return marker >= 0xC0 && (marker < 0xD0 || marker > 0xD9) && marker != 0xFF;
}

// SOF0 to SOF15 but DHT, JPG and DAC.
bool isFrameHeader(std::uint8_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

}  // namespace

std::uint32_t jpegScanLimit(std::uint64_t pixels) {
  if (pixels == 0) return maxJpegScans;
  return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(maxJpegScanPixels / pixels, 1, maxJpegScans));
}

JpegScanCount countJpegScans(Utils::DataView& view, std::uint64_t size) {
  JpegScanCount count;
  try {
    if (size < 4) return count;
    ByteWindow bytes(view, size);
    if (bytes[0] != 0xFF || bytes[1] != 0xD8) return count;
    std::uint64_t pos = 2;
    for (;;) {
      // The next marker: an 0xFF, any fill bytes 0xFF, then a code other than 0
      // (0xFF 0x00 is a stuffed data byte).
      int marker = -1;
      while (pos < size && marker < 0) {
        if (bytes[pos++] != 0xFF) continue;
        while (pos < size && bytes[pos] == 0xFF) ++pos;
        if (pos >= size) break;
        const std::uint8_t code = bytes[pos++];
        if (code != 0) marker = code;
      }
      if (marker < 0 || marker == 0xD9) return count;  // end of the data or EOI
      if (!hasLength(static_cast<std::uint8_t>(marker))) continue;
      if (size - pos < 2) return count;
      const std::uint64_t length = (std::uint64_t{bytes[pos]} << 8) | bytes[pos + 1];
      if (isFrameHeader(static_cast<std::uint8_t>(marker)) && count.pixels == 0 && length >= 7 &&
          size - pos >= 7) {
        // libjpeg takes the first frame header and refuses a second one.
        const std::uint64_t height = (std::uint64_t{bytes[pos + 3]} << 8) | bytes[pos + 4];
        const std::uint64_t width = (std::uint64_t{bytes[pos + 5]} << 8) | bytes[pos + 6];
        count.pixels = width * height;
      }
      if (marker == 0xDA && ++count.scans > jpegScanLimit(count.pixels)) {
        count.withinLimit = false;
        return count;
      }
      // libjpeg takes a length word below 2 as the two bytes of the word alone.
      const std::uint64_t skip = std::max<std::uint64_t>(length, 2);
      if (skip >= size - pos) return count;
      pos += skip;
    }
  } catch (const Utils::DataAccessError&) {
    return count;  // the view holds fewer bytes than `size` claims
  }
}

}  // namespace Image::WxPicture
