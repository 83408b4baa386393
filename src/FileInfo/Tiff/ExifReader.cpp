#include "FileInfo/Tiff/ExifReader.h"

#include "BlockIO/DataView.h"
#include "FileInfo/FileInformation.h"
#include "FileInfo/Tiff/TiffIFD.h"
#include "FileInfo/Tiff/TiffParser.h"
#include "FileInfo/Tiff/TiffTag.h"
#include "FileInfo/Tiff/TiffTagReaders.h"
#include "Foundation/StringUtils.h"

#include <cmath>
#include <limits>
#include <string>

namespace FileInf {

namespace {

constexpr std::uint16_t kExifIFDTag = 34665;

// A numeric value that cannot be read (a count-0 entry included) leaves its
// element as it is: one damaged entry must not cost the whole file its type.
bool uintOf(const TiffTag* tag, Utils::DataView& view, std::uint32_t& out) {
  try {
    return readTagUInt(tag, view, out);
  } catch (const Utils::DataAccessError&) {
    return false;
  }
}

bool rationalOf(const TiffTag* tag, Utils::DataView& view, std::uint32_t& n, std::uint32_t& d) {
  try {
    return readTagRational(tag, view, n, d);
  } catch (const Utils::DataAccessError&) {
    return false;
  }
}

// Make or Model: a top IFD always supplies it, any other IFD only an ASCII
// value while none is present.
template <typename Setter>
void readDeviceText(const TiffIFD& ifd, Utils::DataView& view, FileInformation& info, std::uint16_t number,
                    EFileInfoElement element, bool top, Setter set) {
  const TiffTag* tag = ifd.findTag(number, false);
  if (!tag) return;
  if (!top && (tag->dataType() != tdtASCII || info.hasElement(element))) return;
  std::string text;
  if (readTagString(tag, view, 512, text)) set(Utils::trimSpace(text));
}

// A picture size from a pair of tags: kept when it is the first or covers a
// larger area than the present one (areas as 32-bit products, as stored).
void readPictureSize(const TiffIFD& ifd, Utils::DataView& view, FileInformation& info, std::uint16_t widthTag,
                     std::uint16_t heightTag) {
  const TiffTag* widthEntry = ifd.findTag(widthTag, false);
  const TiffTag* heightEntry = ifd.findTag(heightTag, false);
  if (!widthEntry || !heightEntry) return;
  std::uint32_t w, h;
  if (!uintOf(widthEntry, view, w) || !uintOf(heightEntry, view, h)) return;
  const bool present = info.hasElement(fieWidth) && info.hasElement(fieHeight);
  if (!present || w * h > info.width() * info.height()) {
    info.setWidth(w);
    info.setHeight(h);
  }
}

// A float for the record; values past the float range are clamped, not left
// to an undefined conversion.
float rationalToFloat(double value) {
  constexpr double kMax = std::numeric_limits<float>::max();
  return static_cast<float>(value > kMax ? kMax : value);
}

void readFNumber(const TiffIFD& ifd, Utils::DataView& view, FileInformation& info) {
  std::uint32_t n, d;
  if (const TiffTag* fNumber = ifd.findTag(33437, false)) {
    if (rationalOf(fNumber, view, n, d) && d != 0)
      info.setFNumber(static_cast<float>(n) / static_cast<float>(d));
    return;  // present but unreadable: ApertureValue is not asked
  }
  if (const TiffTag* aperture = ifd.findTag(37378, false)) {
    // ApertureValue is APEX: f-number = sqrt(2)^value.
    if (rationalOf(aperture, view, n, d) && d != 0)
      info.setFNumber(rationalToFloat(std::pow(std::sqrt(2.0), static_cast<double>(static_cast<float>(n) / static_cast<float>(d)))));
  }
}

void readExposureTime(const TiffIFD& ifd, Utils::DataView& view, FileInformation& info) {
  std::uint32_t n, d;
  if (const TiffTag* exposure = ifd.findTag(33434, false)) {
    if (rationalOf(exposure, view, n, d)) info.setExposureTime(Rational{n, d});
    return;
  }
  if (const TiffTag* shutter = ifd.findTag(37377, false)) {
    // ShutterSpeedValue is APEX: exposure = 1 / 2^value.
    if (!rationalOf(shutter, view, n, d) || n == 0 || d == 0) return;
    const double t = std::pow(2.0, static_cast<double>(static_cast<float>(n) / static_cast<float>(d)));
    const double rounded = std::floor(t + 0.5);
    if (std::isnan(rounded)) return;
    // A value read as unsigned from a negative one gives a power past any
    // 32-bit denominator: clamp instead of an undefined conversion.
    constexpr double kMax = std::numeric_limits<std::uint32_t>::max();
    const auto denominator = static_cast<std::uint32_t>(rounded > kMax ? kMax : rounded);
    info.setExposureTime(Rational{1, denominator});
  }
}

bool readTimeStampFrom(const TiffIFD& ifd, Utils::DataView& view, FileInformation& info, std::uint16_t number) {
  const TiffTag* tag = ifd.findTag(number, false);
  std::string text;
  if (!tag || !readTagString(tag, view, 64, text)) return false;
  info.setTimeStamp(text);
  return true;
}

}  // namespace

void readExifIFD(const TiffIFD& ifd, Utils::DataView& view, FileInformation& info) {
  const std::uint16_t parentTag = parentTagNumber(ifd);
  const bool top = parentTag == 0;
  const bool exifOrTop = top || parentTag == kExifIFDTag;

  readDeviceText(ifd, view, info, 271, fieDeviceBrand, top, [&](const std::string& t) { info.setDeviceBrand(t); });
  readDeviceText(ifd, view, info, 272, fieDeviceModel, top, [&](const std::string& t) { info.setDeviceModel(t); });

  readPictureSize(ifd, view, info, 256, 257);
  const EFileType type = info.fileType();
  if ((type == ftRW2 || type == ftLeicaPanasonicRAW) && top) readPictureSize(ifd, view, info, 2, 3);
  if (type == ftKDC) readPictureSize(ifd, view, info, 64768, 64769);

  if (exifOrTop && !info.hasElement(fieFNumber)) readFNumber(ifd, view, info);
  if (exifOrTop && !info.hasElement(fieExposureTime)) readExposureTime(ifd, view, info);
  if (exifOrTop && !info.hasElement(fieISOSpeedRatings)) {
    std::uint32_t iso;
    if (uintOf(ifd.findTag(34855, false), view, iso)) info.setISOSpeedRatings(iso);
  }

  if (info.hasElement(fieTimeStamp)) return;
  if (exifOrTop && (readTimeStampFrom(ifd, view, info, 36867) || readTimeStampFrom(ifd, view, info, 36868))) return;
  readTimeStampFrom(ifd, view, info, 306);
}

void readExifNode(const TiffNode& node, Utils::DataView& view, FileInformation& info) {
  if (node.nodeType() == ntIFD) readExifIFD(static_cast<const TiffIFD&>(node), view, info);
  for (std::size_t i = 0; i < node.tagcount(); ++i) readExifNode(*node.tag(i), view, info);
  for (std::size_t i = 0; i < node.ifdcount(); ++i) readExifNode(*node.ifd(i), view, info);
  for (std::size_t i = 0; i < node.filecount(); ++i) readExifNode(*node.file(i), view, info);
}

void readExifInformation(TiffParser& parser, FileInformation& info) {
  if (const TiffFile* root = parser.tiff()) readExifNode(*root, parser, info);
}

}  // namespace FileInf
