#include "FileInfo/CameraRaw/FileTypeCanonCRW.h"

#include "FileInfo/CameraRaw/ExifTimeText.h"
#include "FileInfo/CameraRaw/RecordText.h"
#include "FileInfo/FileInformation.h"
#include "Foundation/ByteOrder.h"
#include "Foundation/StringUtils.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace FileInf {

namespace {

constexpr std::uint32_t rootHeapStart = 26;
constexpr std::uint32_t recordSize = 10;

enum : std::uint16_t {
  tagMakeModel = 0x080A,
  tagOriginalFileName = 0x0816,
  tagShotInfo = 0x102A,
  tagSensorInfo = 0x1031,
  tagCaptureTime = 0x180E,
  tagCaptureTimeInRecord = 0x580E,
};

bool isSubheap(std::uint16_t tag) {
  const std::uint16_t kind = tag & 0x3800;
  return kind == 0x2800 || kind == 0x3000;
}

// floor(x + 0.5) as an unsigned 32-bit value; values beyond its range
// (the powers of large exponents) saturate.
std::uint32_t roundToU32(double x) {
  const double r = std::floor(x + 0.5);
  if (!(r >= 0)) return 0;
  if (r >= 4294967295.0) return 0xFFFFFFFF;
  return static_cast<std::uint32_t>(r);
}

// 1 / (2^(v/32)), the power rounded and reduced to at most two digits.
Rational exposureFromApex(std::uint16_t v, bool roundWhileReducing) {
  std::uint64_t t = roundToU32(std::pow(2.0, v / 32.0));
  std::uint64_t m = 1;
  while (t > 100) {
    t = roundWhileReducing ? (t + 5) / 10 : t / 10;
    m *= 10;
  }
  return Rational{1, t * m};
}

}  // namespace

FileTypeCanonCRW::~FileTypeCanonCRW() = default;

FileTypeHandler* FileTypeCanonCRW::create(Utils::DataView& view, unsigned long long size, FileInformation& info) {
  return new FileTypeCanonCRW(view, size, info);
}

bool FileTypeCanonCRW::analyze() {
  const std::uint64_t z = size();
  if (z < 4) throw Utils::DataAccessError(z, 4);
  const std::uint32_t d = Utils::lsbtoh(at<std::uint32_t>(z - 4));
  if (d >= z - 4) return false;
  const std::uint16_t n = Utils::lsbtoh(at<std::uint16_t>(static_cast<std::uint32_t>(rootHeapStart + d)));
  // Only the directory's size is compared with the file here, not its place.
  if (std::uint64_t{n} * recordSize + 6 > z) return false;

  FInfo.setFileType(ftCRW);
  FInfo.setByteOrder(boLSB);
  FHeapsWalked.clear();
  FRecordsRead = 0;
  parseHeap(rootHeapStart, static_cast<std::uint32_t>(z - rootHeapStart));
  return true;
}

void FileTypeCanonCRW::parseHeap(std::uint32_t start, std::uint32_t length, unsigned depth) {
  if (depth >= maxHeapDepth || FHeapsWalked.size() >= maxHeaps) return;
  // A heap shorter than its own directory offset holds nothing.
  if (length < 4) return;
  if (!FHeapsWalked.emplace(start, length).second) return;

  // Positions are 32-bit sums, as the format's offsets are.
  const std::uint32_t d = Utils::lsbtoh(at<std::uint32_t>(static_cast<std::uint32_t>(start + length - 4)));
  if (d >= length - 4) return;
  const std::uint16_t n = Utils::lsbtoh(at<std::uint16_t>(static_cast<std::uint32_t>(start + d)));
  // The directory's end, counted from the heap, against the heap's end,
  // counted from the file: the comparison the format's readers make.
  if (static_cast<std::uint32_t>(d + recordSize * n + 6) > static_cast<std::uint32_t>(start + length)) return;

  const std::uint64_t first = static_cast<std::uint32_t>(start + d + 2);
  for (std::uint32_t i = 0; i < n; ++i) {
    if (++FRecordsRead > maxRecords) return;
    std::uint8_t record[recordSize];
    std::memcpy(record, atp<std::uint8_t>(first + std::uint64_t{recordSize} * i, recordSize), recordSize);
    const std::uint16_t tag = Utils::loadLE16(record);
    if (isSubheap(tag)) {
      const std::uint32_t dataLength = Utils::loadLE32(record + 2);
      const std::uint32_t dataOffset = Utils::loadLE32(record + 6);
      parseHeap(static_cast<std::uint32_t>(start + dataOffset), dataLength, depth + 1);
    }
    readRecord(start, record);
  }
}

void FileTypeCanonCRW::readRecord(std::uint32_t heapStart, const std::uint8_t* record) {
  const std::uint16_t tag = Utils::loadLE16(record);
  const std::uint32_t dataLength = Utils::loadLE32(record + 2);
  const std::uint64_t position = static_cast<std::uint32_t>(heapStart + Utils::loadLE32(record + 6));
  switch (tag) {
    case tagMakeModel:
      readMakeModel(position, dataLength);
      break;
    case tagOriginalFileName: {
      const std::string text = readRecordText(*this, position, dataLength);
      const std::string name = Utils::stringAt(text.data(), 0, text.size());
      if (!name.empty()) FInfo.setOriginalFileName(name);
      break;
    }
    case tagShotInfo:
      readExposure(position);
      break;
    case tagSensorInfo:
      readSensor(position);
      break;
    case tagCaptureTime:
      FInfo.setTimeStamp(exifTimeText(Utils::lsbtoh(at<std::uint32_t>(position))));
      break;
    case tagCaptureTimeInRecord:
      FInfo.setTimeStamp(exifTimeText(dataLength));  // the value is kept in the length field
      break;
    default:
      break;
  }
}

void FileTypeCanonCRW::readMakeModel(std::uint64_t position, std::uint32_t length) {
  const std::string text = readRecordText(*this, position, length);
  const std::size_t nul = text.find('\0');
  const std::string make = text.substr(0, nul);
  const std::string model = nul == std::string::npos ? std::string() : Utils::stringAt(text.data(), nul + 1, text.size());
  if (!make.empty()) FInfo.setDeviceBrand(make);
  if (!model.empty()) FInfo.setDeviceModel(model);
}

void FileTypeCanonCRW::readExposure(std::uint64_t position) {
  const std::uint8_t* bytes = atp<std::uint8_t>(position, 68);
  auto v = [bytes](int i) { return Utils::loadLE16(bytes + 2 * i); };
  if (v(2) != 0) FInfo.setISOSpeedRatings(roundToU32(std::pow(2.0, v(2) / 32.0 - 4) * 50));
  const std::uint16_t aperture = v(4) != 0 ? v(4) : v(21);
  if (aperture != 0) FInfo.setFNumber(static_cast<float>(std::min(std::pow(2.0, aperture / 64.0), double{FLT_MAX})));
  if (v(5) != 0)
    FInfo.setExposureTime(exposureFromApex(v(5), true));
  else if (v(22) != 0)
    FInfo.setExposureTime(exposureFromApex(v(22), false));
}

void FileTypeCanonCRW::readSensor(std::uint64_t position) {
  const std::uint8_t* bytes = atp<std::uint8_t>(position, 26);
  auto v = [bytes](int i) { return std::uint32_t{Utils::loadLE16(bytes + 2 * i)}; };
  if (v(5) < v(7) && v(7) < v(1)) FInfo.setWidth(v(7) - v(5) + 1);
  if (v(6) < v(8) && v(8) < v(2)) FInfo.setHeight(v(8) - v(6) + 1);
}

}  // namespace FileInf
