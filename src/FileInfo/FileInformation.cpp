#include "FileInfo/FileInformation.h"

#include "Foundation/CaseMapping.h"

#include <cstdio>
#include <ostream>

namespace FileInf {

namespace {

constexpr const char* elementNames[fileInfoElementCount] = {
    "FileType",      "Category",        "FileSize",
    "Misc1",         "Misc2",           "EstimatedFileSize",
    "Encrypted",     "ByteOrder",       "DeviceBrand",
    "DeviceModel",   "DeviceName",      "OriginalFileName",
    "TimeStamp",     "Author",          "Title",
    "Copyright",     "Description",     "Artist",
    "Album",         "Genre",           "TrackNumber",
    "Width",         "Height",          "Resolution",
    "BitsPerPixel",  "HorizontalPixelsPerMeter", "VerticalPixelsPerMeter",
    "ISOSpeedRatings", "ExposureTime",  "FNumber",
    "Duration",      "BitRate",         "VideoChannels",
    "VideoBitRate",  "VideoFramesPerSecond", "AudioChannels",
    "AudioBitRate",  "AudioFrequency",  "CompressedSize",
    "UncompressedSize", "FileCount",    "DirectoryCount",
};

constexpr std::uint32_t presenceBits = 48;

const char* byteOrderText(EByteOrder order) {
  switch (order) {
    case boUnknown: return "Unknown";
    case boLSB: return "LSB";
    case boMSB: return "MSB";
  }
  return "Undefined";
}

// The whole C-formatted text, however long ("%1.1f" of 1e30 has 33 characters).
std::string formatFloat(const char* format, float value) {
  const double d = value;
  const int length = std::snprintf(nullptr, 0, format, d);
  if (length <= 0) return {};
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  std::snprintf(text.data(), text.size(), format, d);
  text.resize(static_cast<std::size_t>(length));
  return text;
}

std::string rationalText(const Rational& r) {
  return std::to_string(r.numerator) + "/" + std::to_string(r.denominator);
}

}  // namespace

std::ostream& operator<<(std::ostream& out, EByteOrder order) { return out << byteOrderText(order); }

std::ostream& operator<<(std::ostream& out, const Rational& value) { return out << rationalText(value); }

FileInformation::FileInformation() { clear(); }

void FileInformation::clear() {
  for (auto& byte : FPresent) byte = 0;
  setFileType(ftUnknown);
}

bool FileInformation::hasElement(EFileInfoElement element) const {
  if (element >= presenceBits) return false;
  return (FPresent[element / 8] >> (element % 8)) & 1u;
}

void FileInformation::setElementPresent(EFileInfoElement element, bool present) {
  if (element >= presenceBits) return;  // no such bit; never write past the flags
  const auto mask = static_cast<std::uint8_t>(1u << (element % 8));
  if (present) {
    FPresent[element / 8] |= mask;
  } else {
    FPresent[element / 8] &= static_cast<std::uint8_t>(~mask);
  }
}

const char* FileInformation::elementName(EFileInfoElement element) {
  return element < fileInfoElementCount ? elementNames[element] : "<unknown>";
}

EFileInfoElement FileInformation::elementFromName(const std::string& name) {
  for (std::uint32_t e = 0; e < fileInfoElementCount; ++e) {
    if (name == elementNames[e]) return static_cast<EFileInfoElement>(e);
  }
  return fieNone;
}

EFileCategory FileInformation::category() const {
  return static_cast<EFileCategory>(getFileTypeInfo(FFileType).category);
}

const std::string& FileInformation::TextFields::read(EFileInfoElement element) const {
  static const std::string none;
  for (const Entry& entry : FEntries)
    if (entry.element == element) return entry.text;
  return none;
}

std::string& FileInformation::TextFields::write(EFileInfoElement element) {
  for (Entry& entry : FEntries)
    if (entry.element == element) return entry.text;
  return FEntries.emplace_back(Entry{element, std::string()}).text;
}

std::string FileInformation::deviceNameText() const {
  const bool hasBrand = hasElement(fieDeviceBrand);
  const bool hasModel = hasElement(fieDeviceModel);
  if (hasBrand && hasModel) {
    // Cameras often repeat the maker in the model ("NIKON CORPORATION" / "NIKON D70"):
    // show the maker's first word only when the model lacks it.
    const std::string& brand = FTexts.read(fieDeviceBrand);
    const std::string& model = FTexts.read(fieDeviceModel);
    const std::string firstWord = brand.substr(0, brand.find(' '));
    const std::string lowerWord = Utils::unicodeLowerCase(firstWord);
    const std::string lowerModel = Utils::unicodeLowerCase(model);
    if (lowerModel.find(lowerWord) != std::string::npos) return model;
    return brand + " " + model;
  }
  if (hasModel) return FTexts.read(fieDeviceModel);
  if (hasBrand) return FTexts.read(fieDeviceBrand);
  return {};
}

std::string FileInformation::elementValueText(EFileInfoElement element) const {
  if (element >= fileInfoElementCount || !hasElement(element)) return {};
  switch (element) {
    case fieFileType: return fileTypeName(FFileType);
    case fieCategory: return fileCategoryName(category());
    case fieFileSize: return std::to_string(FFileSize);
    case fieMisc1: return FTexts.read(fieMisc1);
    case fieMisc2: return FTexts.read(fieMisc2);
    case fieEstimatedFileSize: return std::to_string(FEstimatedFileSize);
    case fieEncrypted: return FEncrypted ? "true" : "false";
    case fieByteOrder: return byteOrderText(FByteOrder);
    case fieDeviceBrand: return FTexts.read(fieDeviceBrand);
    case fieDeviceModel: return FTexts.read(fieDeviceModel);
    case fieDeviceName: return deviceNameText();
    case fieOriginalFileName: return FTexts.read(fieOriginalFileName);
    case fieTimeStamp: return FTexts.read(fieTimeStamp);
    case fieAuthor: return FTexts.read(fieAuthor);
    case fieTitle: return FTexts.read(fieTitle);
    case fieCopyright: return FTexts.read(fieCopyright);
    case fieDescription: return FTexts.read(fieDescription);
    case fieArtist: return FTexts.read(fieArtist);
    case fieAlbum: return FTexts.read(fieAlbum);
    case fieGenre: return FTexts.read(fieGenre);
    case fieTrackNumber: return std::to_string(FTrackNumber);
    case fieWidth: return std::to_string(FWidth);
    case fieHeight: return std::to_string(FHeight);
    case fieResolution: return std::to_string(FWidth) + "x" + std::to_string(FHeight);
    case fieBitsPerPixel: return std::to_string(FBitsPerPixel);
    case fieHorizontalPixelsPerMeter: return std::to_string(FHorizontalPixelsPerMeter);
    case fieVerticalPixelsPerMeter: return std::to_string(FVerticalPixelsPerMeter);
    case fieISOSpeedRatings: return std::to_string(FISOSpeedRatings);
    case fieExposureTime: return rationalText(FExposureTime);
    case fieFNumber: return formatFloat("%1.1f", FFNumber);
    case fieDuration: return formatFloat("%1.1f", FDuration);
    case fieBitRate: return std::to_string(FBitRate);
    case fieVideoChannels: return std::to_string(FVideoChannels);
    case fieVideoBitRate: return std::to_string(FVideoBitRate);
    case fieVideoFramesPerSecond: return formatFloat("%1.2f", FVideoFramesPerSecond);
    case fieAudioChannels: return std::to_string(FAudioChannels);
    case fieAudioBitRate: return std::to_string(FAudioBitRate);
    case fieAudioFrequency: return std::to_string(FAudioFrequency);
    case fieCompressedSize: return std::to_string(FCompressedSize);
    case fieUncompressedSize: return std::to_string(FUncompressedSize);
    case fieFileCount: return std::to_string(FFileCount);
    case fieDirectoryCount: return std::to_string(FDirectoryCount);
    case fieNone: break;
  }
  return {};
}

void FileInformation::setFileType(EFileType type) {
  FFileType = type;
  setElementPresent(fieFileType, true);
  setElementPresent(fieCategory, true);
}

void FileInformation::setFileSize(const std::uint64_t& value) { store(FFileSize, value, fieFileSize); }
void FileInformation::setMisc1(const std::string& value) { store(FTexts.write(fieMisc1), value, fieMisc1); }
void FileInformation::setEstimatedFileSize(const std::uint64_t& value) {
  store(FEstimatedFileSize, value, fieEstimatedFileSize);
}
void FileInformation::setEncrypted(bool value) { store(FEncrypted, value, fieEncrypted); }
void FileInformation::setByteOrder(EByteOrder value) { store(FByteOrder, value, fieByteOrder); }

void FileInformation::setDeviceBrand(const std::string& value) {
  store(FTexts.write(fieDeviceBrand), value, fieDeviceBrand);
  setElementPresent(fieDeviceName, true);
}

void FileInformation::setDeviceModel(const std::string& value) {
  store(FTexts.write(fieDeviceModel), value, fieDeviceModel);
  setElementPresent(fieDeviceName, true);
}

void FileInformation::setOriginalFileName(const std::string& value) {
  store(FTexts.write(fieOriginalFileName), value, fieOriginalFileName);
}
void FileInformation::setTimeStamp(const std::string& value) { store(FTexts.write(fieTimeStamp), value, fieTimeStamp); }
void FileInformation::setAuthor(const std::string& value) { store(FTexts.write(fieAuthor), value, fieAuthor); }
void FileInformation::setTitle(const std::string& value) { store(FTexts.write(fieTitle), value, fieTitle); }
void FileInformation::setCopyright(const std::string& value) { store(FTexts.write(fieCopyright), value, fieCopyright); }
void FileInformation::setDescription(const std::string& value) {
  store(FTexts.write(fieDescription), value, fieDescription);
}
void FileInformation::setArtist(const std::string& value) { store(FTexts.write(fieArtist), value, fieArtist); }
void FileInformation::setAlbum(const std::string& value) { store(FTexts.write(fieAlbum), value, fieAlbum); }
void FileInformation::setGenre(const std::string& value) { store(FTexts.write(fieGenre), value, fieGenre); }
void FileInformation::setTrackNumber(int value) { store(FTrackNumber, value, fieTrackNumber); }

void FileInformation::setWidth(unsigned int value) {
  store(FWidth, value, fieWidth);
  if (hasElement(fieHeight)) setElementPresent(fieResolution, true);
}

void FileInformation::setHeight(unsigned int value) {
  store(FHeight, value, fieHeight);
  if (hasElement(fieWidth)) setElementPresent(fieResolution, true);
}

void FileInformation::setBitsPerPixel(unsigned int value) { store(FBitsPerPixel, value, fieBitsPerPixel); }
void FileInformation::setHorizontalPixelsPerMeter(unsigned int value) {
  store(FHorizontalPixelsPerMeter, value, fieHorizontalPixelsPerMeter);
}
void FileInformation::setVerticalPixelsPerMeter(unsigned int value) {
  store(FVerticalPixelsPerMeter, value, fieVerticalPixelsPerMeter);
}
void FileInformation::setISOSpeedRatings(unsigned int value) { store(FISOSpeedRatings, value, fieISOSpeedRatings); }
void FileInformation::setExposureTime(Rational value) { store(FExposureTime, value, fieExposureTime); }
void FileInformation::setFNumber(float value) { store(FFNumber, value, fieFNumber); }
void FileInformation::setDuration(float value) { store(FDuration, value, fieDuration); }
void FileInformation::setBitRate(unsigned int value) { store(FBitRate, value, fieBitRate); }
void FileInformation::setVideoChannels(unsigned int value) { store(FVideoChannels, value, fieVideoChannels); }
void FileInformation::setVideoBitRate(unsigned int value) { store(FVideoBitRate, value, fieVideoBitRate); }
void FileInformation::setVideoFramesPerSecond(float value) {
  store(FVideoFramesPerSecond, value, fieVideoFramesPerSecond);
}
void FileInformation::setAudioChannels(unsigned int value) { store(FAudioChannels, value, fieAudioChannels); }
void FileInformation::setAudioBitRate(unsigned int value) { store(FAudioBitRate, value, fieAudioBitRate); }
void FileInformation::setAudioFrequency(unsigned int value) { store(FAudioFrequency, value, fieAudioFrequency); }
void FileInformation::setCompressedSize(std::uint64_t value) { store(FCompressedSize, value, fieCompressedSize); }
void FileInformation::setUncompressedSize(std::uint64_t value) { store(FUncompressedSize, value, fieUncompressedSize); }
void FileInformation::setFileCount(unsigned int value) { store(FFileCount, value, fieFileCount); }
void FileInformation::setDirectoryCount(unsigned int value) { store(FDirectoryCount, value, fieDirectoryCount); }

}  // namespace FileInf
