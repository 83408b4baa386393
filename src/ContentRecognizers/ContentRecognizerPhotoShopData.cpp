#include "ContentRecognizers/ContentRecognizerPhotoShopData.h"

#include "ContentAnalysis/ContentTypeTable.h"
#include "Foundation/ByteOrder.h"
#include "Foundation/SaturatingMath.h"

#include <algorithm>
#include <limits>

namespace ContentRecognition {

namespace {

// The fixed header; big-endian fields. Version and colour mode play no part:
// a large-document header is measured with the same 4-byte section lengths
// and 2-byte row lengths.
struct PSDHeader {
  std::uint8_t bytes[26];

  std::uint16_t channels() const { return Utils::loadBE16(bytes + 12); }
  std::uint32_t height() const { return Utils::loadBE32(bytes + 14); }
  std::uint32_t width() const { return Utils::loadBE32(bytes + 18); }
  std::uint16_t depth() const { return Utils::loadBE16(bytes + 22); }
};

constexpr std::uint64_t kHeaderSize = sizeof(PSDHeader);
constexpr int kSectionCount = 3;  // colour mode data, image resources, layers and masks
constexpr std::uint16_t kRaw = 0;
constexpr std::uint16_t kRLE = 1;
// Sinar CS1 images are stored as Photoshop documents of these sizes.
constexpr std::uint64_t kCS1Sizes[] = {12582980, 33292868, 44390468};
// Row lengths read at once: a few KiB per read, not one read per row.
constexpr std::uint32_t kRowLengthRun = 2048;

}  // namespace

ContentRecognizerPhotoShopData::ContentRecognizerPhotoShopData(Utils::DataView* view)
    : ContentRecognizer(view, &contentTypeTable[ctrPhotoShopData]) {}

ContentRecognizer* ContentRecognizerPhotoShopData::create(Utils::DataView* view) {
  return new ContentRecognizerPhotoShopData(view);
}

ErrorCodes::EResult ContentRecognizerPhotoShopData::doAnalyze() {
  const PSDHeader header = at<PSDHeader>(0);
  // Each step is 64-bit: a section length near 2^32 moves the position on by
  // that much rather than wrapping to a step of 0 and reading the same place.
  std::uint64_t position = kHeaderSize;
  for (int i = 0; i < kSectionCount; ++i) position += std::uint64_t{Utils::msbtoh(at<std::uint32_t>(position))} + 4;
  const std::uint16_t compression = Utils::msbtoh(at<std::uint16_t>(position));
  position += 2;

  std::uint64_t size = 0;
  if (compression == kRaw) {
    // Depth below 8 bits gives no bytes (the integer division drops them).
    std::uint64_t data = Utils::satMul(header.height(), header.width());
    data = Utils::satMul(data, header.channels());
    data = Utils::satMul(data, header.depth() / 8);
    size = Utils::satAdd(position, data);
  } else if (compression == kRLE) {
    // One 16-bit length per row of each channel. A table that would run past
    // the largest accepted file cannot belong to one: no file, and none of
    // its up to 2^48 entries read.
    const std::uint64_t limit = definition()->MaxAllowedSize;
    std::uint64_t rows = std::uint64_t{header.height()} * header.channels();
    if (position > limit || rows > (limit - position) / 2) return ErrorCodes::resOK;
    std::uint64_t rowBytes = 0;
    while (rows > 0) {
      const auto run = static_cast<std::uint32_t>(std::min<std::uint64_t>(rows, kRowLengthRun));
      const std::uint8_t* lengths = at<std::uint8_t>(position, 2 * run);
      for (std::uint32_t i = 0; i < run; ++i) rowBytes += Utils::loadBE16(lengths + 2 * i);
      position += 2 * std::uint64_t{run};
      rows -= run;
    }
    size = position + rowBytes;
  } else {
    return ErrorCodes::resOK;
  }

  const bool cs1 = std::find(std::begin(kCS1Sizes), std::end(kCS1Sizes), size) != std::end(kCS1Sizes);
  // The scan holds the size against the type's limits.
  addRecognizedFile(cs1 ? FileInf::ftCS1 : FileInf::ftPSD, size, "");
  return ErrorCodes::resOK;
}

}  // namespace ContentRecognition
