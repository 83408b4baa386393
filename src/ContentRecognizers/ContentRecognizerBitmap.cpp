#include "ContentRecognizers/ContentRecognizerBitmap.h"

#include "ContentAnalysis/ContentTypeTable.h"
#include "Foundation/ByteOrder.h"

namespace ContentRecognition {

namespace {

// The 14-byte file header and the size of the information header behind it,
// as stored (little-endian): the fields every candidate is refused by first.
struct BMPFileHeader {
  std::uint8_t bytes[18];

  bool isRaw() const { return bytes[1] == 'R'; }
  std::uint32_t fileSize() const { return Utils::loadLE32(bytes + 2); }
  bool reservedZero() const { return Utils::loadLE32(bytes + 6) == 0; }
  std::uint32_t pixelDataOffset() const { return Utils::loadLE32(bytes + 10); }
  std::uint32_t headerSize() const { return Utils::loadLE32(bytes + 14); }
};

constexpr std::uint32_t kWin2xHeaderSize = 12;
constexpr std::uint32_t kWin3xHeaderSize = 40;
// The version 4 and 5 headers (ImageMagick writes version 5 by default) only
// add colour masks and colour space fields behind the Windows 3.x fields.
constexpr std::uint32_t kV4HeaderSize = 108;
constexpr std::uint32_t kV5HeaderSize = 124;

// The Windows 2.x (core) information header behind the file header.
struct Win2xBitmapHeader {
  std::uint8_t bytes[kWin2xHeaderSize];

  std::int16_t width() const { return static_cast<std::int16_t>(Utils::loadLE16(bytes + 4)); }
  std::int16_t height() const { return static_cast<std::int16_t>(Utils::loadLE16(bytes + 6)); }
  std::uint16_t planes() const { return Utils::loadLE16(bytes + 8); }
  std::uint16_t bitsPerPixel() const { return Utils::loadLE16(bytes + 10); }
};

// The Windows 3.x information header behind the file header; also the start
// of the version 4 and 5 headers.
struct Win3xBitmapHeader {
  std::uint8_t bytes[kWin3xHeaderSize];

  std::int32_t width() const { return static_cast<std::int32_t>(Utils::loadLE32(bytes + 4)); }
  std::int32_t height() const { return static_cast<std::int32_t>(Utils::loadLE32(bytes + 8)); }
  std::uint16_t planes() const { return Utils::loadLE16(bytes + 12); }
  std::uint16_t bitsPerPixel() const { return Utils::loadLE16(bytes + 14); }
  std::uint32_t compression() const { return Utils::loadLE32(bytes + 16); }
};

}  // namespace

bool validBPP(std::uint16_t bitsPerPixel) {
  return bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8 || bitsPerPixel == 16 || bitsPerPixel == 24;
}

ContentRecognizerBitmap::ContentRecognizerBitmap(Utils::DataView* view)
    : ContentRecognizer(view, &contentTypeTable[ctrBitmap]) {}

ContentRecognizer* ContentRecognizerBitmap::create(Utils::DataView* view) { return new ContentRecognizerBitmap(view); }

ErrorCodes::EResult ContentRecognizerBitmap::doAnalyze() {
  // "BM" matches in one sector of 65536 of random data: refuse from the
  // fixed fields before reading the information header.
  const BMPFileHeader file = at<BMPFileHeader>(0);
  if (!file.reservedZero()) return ErrorCodes::resOK;
  if (file.fileSize() != 0 && file.pixelDataOffset() >= file.fileSize()) return ErrorCodes::resOK;

  std::int64_t width = 0;
  std::int64_t height = 0;
  std::uint16_t bitsPerPixel = 0;
  if (file.headerSize() == kWin2xHeaderSize) {
    const Win2xBitmapHeader info = at<Win2xBitmapHeader>(14);
    if (info.planes() != 1 || !validBPP(info.bitsPerPixel())) return ErrorCodes::resOK;
    width = info.width();
    height = info.height();
    bitsPerPixel = info.bitsPerPixel();
  } else if (file.headerSize() == kWin3xHeaderSize || file.headerSize() == kV4HeaderSize ||
             file.headerSize() == kV5HeaderSize) {
    const Win3xBitmapHeader info = at<Win3xBitmapHeader>(14);
    if (info.planes() != 1 || !validBPP(info.bitsPerPixel()) || info.compression() != 0) return ErrorCodes::resOK;
    width = info.width();
    height = info.height();
    bitsPerPixel = info.bitsPerPixel();
  } else {
    return ErrorCodes::resOK;
  }
  // No picture has a negative width; a negative height stores the rows top
  // down and counts by its magnitude. In 64 bits nothing wraps: the largest
  // row count times row size stays far below 2^64.
  if (width < 0) return ErrorCodes::resOK;
  if (height < 0) height = -height;
  const std::uint64_t rowBytes = (static_cast<std::uint64_t>(width) * bitsPerPixel + 31) / 32 * 4;
  const std::uint64_t size = file.pixelDataOffset() + rowBytes * static_cast<std::uint64_t>(height);
  addRecognizedFile(file.isRaw() ? FileInf::ftBMPRaw : FileInf::ftBMP, size, "");
  return ErrorCodes::resOK;
}

}  // namespace ContentRecognition
