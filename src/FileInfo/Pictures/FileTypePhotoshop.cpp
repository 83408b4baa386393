#include "FileInfo/Pictures/FileTypePhotoshop.h"

#include "FileInfo/FileInformation.h"
#include "Foundation/ByteOrder.h"

#include <algorithm>

namespace FileInf {

namespace {

constexpr std::uint32_t psdHeaderSize = 26;
constexpr std::uint16_t compressionRaw = 0;
constexpr std::uint16_t compressionRunLength = 1;

// Where the image data of the Sinar CS1 backs ends.
bool isSinarCS1End(std::uint64_t end) { return end == 12582980 || end == 33292868 || end == 44390468; }

struct Header {
  std::uint32_t channels;
  std::uint32_t height;
  std::uint32_t width;
  std::uint32_t depth;  // bits per channel
};

Header readHeader(Utils::DataView& view) {
  const std::uint8_t* b = view.atp<std::uint8_t>(0, psdHeaderSize);
  return {Utils::loadBE16(b + 12), Utils::loadBE32(b + 14), Utils::loadBE32(b + 18), Utils::loadBE16(b + 22)};
}

}  // namespace

FileTypePhotoshop::~FileTypePhotoshop() = default;

FileTypeHandler* FileTypePhotoshop::create(Utils::DataView& view, unsigned long long size, FileInformation& info) {
  return new FileTypePhotoshop(view, size, info);
}

std::uint64_t FileTypePhotoshop::imageDataEnd() {
  const Header h = readHeader(*this);

  // Colour mode data, image resources, layer and mask information.
  std::uint64_t position = psdHeaderSize;
  for (int section = 0; section < 3; ++section) {
    const std::uint32_t length = Utils::msbtoh(at<std::uint32_t>(position));
    position += static_cast<std::uint32_t>(4 + length);  // the step wraps in 32 bits, as the format's readers do
  }

  const std::uint16_t compression = Utils::msbtoh(at<std::uint16_t>(position));
  position += 2;
  if (compression == compressionRaw) {
    position += std::uint64_t{h.height} * h.width * h.channels * (h.depth / 8);
  } else if (compression == compressionRunLength) {
    // One 16-bit byte count per row and channel. A table that cannot lie in the
    // view fails here at once instead of after millions of reads.
    const std::uint32_t rows = h.height * h.channels;
    const std::uint64_t tableBytes = std::uint64_t{rows} * 2;
    if (!rangeFits(position, tableBytes, byteSize())) throw Utils::DataAccessError(position, 2);
    std::uint32_t total = 0;
    constexpr std::uint32_t rowsPerRead = 4096;
    for (std::uint32_t done = 0; done < rows;) {
      const std::uint32_t n = std::min(rowsPerRead, rows - done);
      const std::uint8_t* counts = atp<std::uint8_t>(position, n * 2);
      for (std::uint32_t i = 0; i < n; ++i) total += Utils::loadBE16(counts + 2 * i);
      position += std::uint64_t{n} * 2;
      done += n;
    }
    position += total;
  }
  return position;
}

bool FileTypePhotoshop::analyze() {
  const std::uint64_t end = imageDataEnd();
  const Header h = readHeader(*this);

  if (isSinarCS1End(end)) {
    FInfo.setFileType(ftCS1);
    FInfo.setDeviceBrand("Sinar");
  } else {
    FInfo.setFileType(ftPSD);
  }
  FInfo.setByteOrder(boMSB);
  FInfo.setWidth(h.width);
  FInfo.setHeight(h.height);
  FInfo.setBitsPerPixel(h.depth * h.channels);
  return true;
}

}  // namespace FileInf
