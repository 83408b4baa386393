#include "FileInfo/CameraRaw/FileTypeFoveonX3F.h"

#include "FileInfo/CameraRaw/ExifTimeText.h"
#include "FileInfo/CameraRaw/UTF16String.h"
#include "FileInfo/FileInformation.h"
#include "FileInfo/Tiff/ExifReader.h"
#include "FileInfo/Tiff/TiffParser.h"
#include "Foundation/ByteOrder.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace FileInf {

namespace {

constexpr std::uint32_t x3fHeaderSize = 232;
constexpr std::uint32_t directoryHeaderSize = 12;
constexpr std::uint32_t entrySize = 12;
constexpr std::uint32_t maxEntries = 100;
constexpr std::uint32_t propertyHeaderSize = 24;
constexpr std::uint32_t propertyEntrySize = 8;
// From the JPEG start to the TIFF header: SOI, APP1, length, "Exif" and two NULs.
constexpr std::uint64_t exifHeaderSkip = 12;

// C's atoi without its undefined behaviour on overflow: out-of-range values
// are clamped.
std::int32_t toInt(const char* text) {
  const long value = std::strtol(text, nullptr, 10);
  return static_cast<std::int32_t>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

// C's atof, kept within float's range.
float toFloat(const std::string& text) {
  const double value = std::strtod(text.c_str(), nullptr);
  return static_cast<float>(std::clamp(value, double{-FLT_MAX}, double{FLT_MAX}));
}

std::uint64_t widened(std::int32_t value) { return static_cast<std::uint64_t>(static_cast<std::int64_t>(value)); }

// EXPTIME is in milliseconds; the fraction is reduced by small common factors.
Rational exposureFromMilliseconds(std::int32_t n) {
  std::int32_t d = 1000;
  for (std::int32_t k = 2; k < 500 && k <= n && k <= d; ++k) {
    while (n != 0 && d != 0 && n % k == 0 && d % k == 0) {
      n /= k;
      d /= k;
    }
  }
  return Rational{widened(n), widened(d)};
}

}  // namespace

FileTypeFoveonX3F::~FileTypeFoveonX3F() = default;

FileTypeHandler* FileTypeFoveonX3F::create(Utils::DataView& view, unsigned long long size, FileInformation& info) {
  return new FileTypeFoveonX3F(view, size, info);
}

bool FileTypeFoveonX3F::analyze() {
  const std::uint8_t* header = atp<std::uint8_t>(0, x3fHeaderSize);
  FInfo.setWidth(Utils::loadLE32(header + 28));
  FInfo.setHeight(Utils::loadLE32(header + 32));

  // The directory lies near the end: only the view's last two blocks are searched.
  const std::uint64_t blocks = blockCount();
  const std::uint64_t end = blocks * blockSize();
  const std::uint64_t begin = blocks > 1 ? (blocks - 2) * blockSize() : 0;
  const std::int64_t found = find("SECd", 4, begin, end);
  if (found < 0) return false;
  const auto directory = static_cast<std::uint64_t>(found);

  const std::uint32_t entries = Utils::loadLE32(atp<std::uint8_t>(directory, directoryHeaderSize) + 8);
  if (entries > maxEntries) return false;
  FInfo.setFileType(ftX3F);

  for (std::uint32_t i = 0; i < entries; ++i) {
    std::uint8_t entry[entrySize];
    std::memcpy(entry, atp<std::uint8_t>(directory + directoryHeaderSize + std::uint64_t{entrySize} * i, entrySize),
                entrySize);
    const std::uint32_t offset = Utils::loadLE32(entry);
    const std::uint32_t length = Utils::loadLE32(entry + 4);
    if (std::memcmp(entry + 8, "IMA", 3) == 0) {
      readImageSection(offset, length);
    } else if (std::memcmp(entry + 8, "PROP", 4) == 0) {
      readProperties(offset);
      return true;  // sections behind the first property list are not read
    }
  }
  return true;
}

void FileTypeFoveonX3F::readImageSection(std::uint32_t offset, std::uint32_t length) {
  static constexpr std::uint8_t exifJpeg[4] = {0xFF, 0xD8, 0xFF, 0xE1};
  const std::int64_t found = find(exifJpeg, sizeof exifJpeg, offset, static_cast<std::uint32_t>(offset + length));
  if (found < 0) return;
  TiffParser tiff(*this, static_cast<std::uint64_t>(found) + exifHeaderSkip);
  if (failed(tiff.parse())) return;
  FInfo.setByteOrder(tiff.byteOrder());
  readExifInformation(tiff, FInfo);
}

void FileTypeFoveonX3F::readProperties(std::uint32_t offset) {
  const std::uint32_t count = Utils::loadLE32(atp<std::uint8_t>(offset, propertyHeaderSize) + 8);
  // Character positions count in 16-bit units from the end of the entries;
  // these sums wrap in 32 bits, as the format's offsets do.
  const auto characters = static_cast<std::uint32_t>(offset + propertyHeaderSize + propertyEntrySize * count);
  const std::uint32_t walked = std::min(count, maxProperties);
  for (std::uint32_t j = 0; j < walked; ++j) {
    const std::uint64_t at = std::uint64_t{offset} + propertyHeaderSize + std::uint64_t{propertyEntrySize} * j;
    const std::uint8_t* entry = atp<std::uint8_t>(at, propertyEntrySize);
    const std::uint32_t namePosition = Utils::loadLE32(entry);
    const std::uint32_t valuePosition = Utils::loadLE32(entry + 4);
    std::string name;
    std::string value;
    if (readUTF16String(*this, characters + 2 * namePosition, name) &&
        readUTF16String(*this, characters + 2 * valuePosition, value))
      applyProperty(name, value);
  }
}

void FileTypeFoveonX3F::applyProperty(const std::string& name, const std::string& value) {
  if (name == "CAMMANUF") {
    FInfo.setDeviceBrand(value);
  } else if (name == "CAMMODEL") {
    FInfo.setDeviceModel(value);
  } else if (name == "AP_DESC") {
    FInfo.setFNumber(toFloat(value));
  } else if (name == "APERTURE") {
    if (!FInfo.hasElement(fieFNumber)) FInfo.setFNumber(toFloat(value));
  } else if (name == "EXPTIME") {
    FInfo.setExposureTime(exposureFromMilliseconds(toInt(value.c_str())));
  } else if (name == "ISO") {
    FInfo.setISOSpeedRatings(static_cast<std::uint32_t>(toInt(value.c_str())));
  } else if (name == "SH_DESC") {
    const std::size_t slash = value.find('/');
    if (slash != std::string::npos)
      FInfo.setExposureTime(Rational{widened(toInt(value.c_str())), widened(toInt(value.c_str() + slash + 1))});
  } else if (name == "TIME") {
    FInfo.setTimeStamp(exifTimeText(widened(toInt(value.c_str()))));
  }
}

}  // namespace FileInf
