#pragma once

#include "FileInfo/FileTypes.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace FileInf {

// The elements of a file's metadata record. Names and numbers are fixed: the
// application configures element lists by name and passes every element's
// display text to its text templates under that name.
enum EFileInfoElement : std::uint32_t {
  fieFileType = 0,
  fieCategory = 1,  // derived from FileType
  fieFileSize = 2,
  fieMisc1 = 3,
  fieMisc2 = 4,  // has no setter: never present
  fieEstimatedFileSize = 5,
  fieEncrypted = 6,
  fieByteOrder = 7,
  fieDeviceBrand = 8,
  fieDeviceModel = 9,
  fieDeviceName = 10,  // derived from DeviceBrand and DeviceModel
  fieOriginalFileName = 11,
  fieTimeStamp = 12,
  fieAuthor = 13,
  fieTitle = 14,
  fieCopyright = 15,
  fieDescription = 16,
  fieArtist = 17,
  fieAlbum = 18,
  fieGenre = 19,
  fieTrackNumber = 20,
  fieWidth = 21,
  fieHeight = 22,
  fieResolution = 23,  // derived from Width and Height
  fieBitsPerPixel = 24,
  fieHorizontalPixelsPerMeter = 25,
  fieVerticalPixelsPerMeter = 26,
  fieISOSpeedRatings = 27,
  fieExposureTime = 28,
  fieFNumber = 29,
  fieDuration = 30,
  fieBitRate = 31,
  fieVideoChannels = 32,
  fieVideoBitRate = 33,
  fieVideoFramesPerSecond = 34,
  fieAudioChannels = 35,
  fieAudioBitRate = 36,
  fieAudioFrequency = 37,
  fieCompressedSize = 38,
  fieUncompressedSize = 39,
  fieFileCount = 40,
  fieDirectoryCount = 41,
  fieNone = 42,  // no element: what elementFromName answers for an unknown name
};

inline constexpr std::uint32_t fileInfoElementCount = 42;

// The byte order of a file's data. Other values can be stored and show as "Undefined".
enum EByteOrder : std::uint32_t {
  boUnknown = 0,
  boLSB = 1,  // little-endian
  boMSB = 2,  // big-endian
};

// A fraction as the file stored it: never normalised, a zero denominator allowed.
struct Rational {
  std::uint64_t numerator = 0;
  std::uint64_t denominator = 0;
};

// "Unknown", "LSB", "MSB", "Undefined".
std::ostream& operator<<(std::ostream& out, EByteOrder order);
// numerator "/" denominator, both unsigned decimal.
std::ostream& operator<<(std::ostream& out, const Rational& value);

// The metadata record of one file: its type, its size and up to 40 optional
// values, each with a presence flag. Readers test hasElement before they use a
// getter: a getter returns the stored value even when the element is absent.
// Used by one thread at a time; whoever receives a record from identification
// owns it.
class FileInformation {
 public:
  FileInformation();

  // Makes every element absent, then sets type 0: exactly FileType and Category
  // stay present. Stored values are not reset, only made absent.
  void clear();

  bool hasElement(EFileInfoElement element) const;
  void setElementPresent(EFileInfoElement element, bool present);

  // "FileType" ... "DirectoryCount"; "<unknown>" above 41.
  static const char* elementName(EFileInfoElement element);
  // The element whose name equals `name` exactly (case counts); fieNone when none does.
  static EFileInfoElement elementFromName(const std::string& name);
  // The element's display text; empty when it is absent or above 41.
  std::string elementValueText(EFileInfoElement element) const;

  // Each setter stores its value and marks its element present (and any
  // derived element that becomes computable).
  void setFileType(EFileType type);
  void setFileSize(const std::uint64_t& size);
  void setMisc1(const std::string& text);
  void setEstimatedFileSize(const std::uint64_t& size);
  void setEncrypted(bool encrypted);
  void setByteOrder(EByteOrder order);
  void setDeviceBrand(const std::string& text);
  void setDeviceModel(const std::string& text);
  void setOriginalFileName(const std::string& text);
  void setTimeStamp(const std::string& text);
  void setAuthor(const std::string& text);
  void setTitle(const std::string& text);
  void setCopyright(const std::string& text);
  void setDescription(const std::string& text);
  void setArtist(const std::string& text);
  void setAlbum(const std::string& text);
  void setGenre(const std::string& text);
  void setTrackNumber(int number);
  void setWidth(unsigned int width);
  void setHeight(unsigned int height);
  void setBitsPerPixel(unsigned int bits);
  void setHorizontalPixelsPerMeter(unsigned int value);
  void setVerticalPixelsPerMeter(unsigned int value);
  void setISOSpeedRatings(unsigned int value);
  void setExposureTime(Rational seconds);
  void setFNumber(float value);
  void setDuration(float seconds);
  void setBitRate(unsigned int bitsPerSecond);
  void setVideoChannels(unsigned int count);
  void setVideoBitRate(unsigned int bitsPerSecond);
  void setVideoFramesPerSecond(float value);
  void setAudioChannels(unsigned int count);
  void setAudioBitRate(unsigned int bitsPerSecond);
  void setAudioFrequency(unsigned int samplesPerSecond);
  void setCompressedSize(std::uint64_t size);
  void setUncompressedSize(std::uint64_t size);
  void setFileCount(unsigned int count);
  void setDirectoryCount(unsigned int count);

  EFileType fileType() const { return FFileType; }
  // The category of the stored type's row in the file-type table.
  EFileCategory category() const;
  const std::uint64_t& fileSize() const { return FFileSize; }
  const std::string& misc1() const { return FTexts.read(fieMisc1); }
  const std::string& misc2() const { return FTexts.read(fieMisc2); }
  const std::uint64_t& estimatedFileSize() const { return FEstimatedFileSize; }
  bool encrypted() const { return FEncrypted; }
  EByteOrder byteOrder() const { return FByteOrder; }
  const std::string& deviceBrand() const { return FTexts.read(fieDeviceBrand); }
  const std::string& deviceModel() const { return FTexts.read(fieDeviceModel); }
  const std::string& originalFileName() const { return FTexts.read(fieOriginalFileName); }
  const std::string& timeStamp() const { return FTexts.read(fieTimeStamp); }
  const std::string& author() const { return FTexts.read(fieAuthor); }
  const std::string& title() const { return FTexts.read(fieTitle); }
  const std::string& copyright() const { return FTexts.read(fieCopyright); }
  const std::string& description() const { return FTexts.read(fieDescription); }
  const std::string& artist() const { return FTexts.read(fieArtist); }
  const std::string& album() const { return FTexts.read(fieAlbum); }
  const std::string& genre() const { return FTexts.read(fieGenre); }
  int trackNumber() const { return FTrackNumber; }
  unsigned int width() const { return FWidth; }
  unsigned int height() const { return FHeight; }
  unsigned int bitsPerPixel() const { return FBitsPerPixel; }
  unsigned int horizontalPixelsPerMeter() const { return FHorizontalPixelsPerMeter; }
  unsigned int verticalPixelsPerMeter() const { return FVerticalPixelsPerMeter; }
  unsigned int isoSpeedRatings() const { return FISOSpeedRatings; }
  Rational exposureTime() const { return FExposureTime; }
  float fNumber() const { return FFNumber; }
  float duration() const { return FDuration; }
  unsigned int bitRate() const { return FBitRate; }
  unsigned int videoChannels() const { return FVideoChannels; }
  unsigned int videoBitRate() const { return FVideoBitRate; }
  float videoFramesPerSecond() const { return FVideoFramesPerSecond; }
  unsigned int audioChannels() const { return FAudioChannels; }
  unsigned int audioBitRate() const { return FAudioBitRate; }
  unsigned int audioFrequency() const { return FAudioFrequency; }
  std::uint64_t compressedSize() const { return FCompressedSize; }
  std::uint64_t uncompressedSize() const { return FUncompressedSize; }
  unsigned int fileCount() const { return FFileCount; }
  unsigned int directoryCount() const { return FDirectoryCount; }

 private:
  std::string deviceNameText() const;

  // The texts, which most files lack, held apart and only those ever set: a
  // file with none costs an empty vector rather than thirteen empty strings,
  // a photo with a camera and a date three entries (a scan keeps one of
  // these for every file it finds).
  class TextFields {
   public:
    // The text last stored for the element; "" when none ever was.
    const std::string& read(EFileInfoElement element) const;
    std::string& write(EFileInfoElement element);

   private:
    struct Entry {
      EFileInfoElement element;
      std::string text;
    };
    std::vector<Entry> FEntries;
  };

  template <typename T, typename V>
  void store(T& field, const V& value, EFileInfoElement element) {
    field = value;
    setElementPresent(element, true);
  }

  std::uint8_t FPresent[6] = {};  // element e is bit (e mod 8) of byte (e div 8)
  EFileType FFileType = ftUnknown;
  std::uint64_t FFileSize = 0;
  std::uint64_t FEstimatedFileSize = 0;
  bool FEncrypted = false;
  EByteOrder FByteOrder = boUnknown;
  TextFields FTexts;
  int FTrackNumber = 0;
  unsigned int FWidth = 0;
  unsigned int FHeight = 0;
  unsigned int FBitsPerPixel = 0;
  unsigned int FHorizontalPixelsPerMeter = 0;
  unsigned int FVerticalPixelsPerMeter = 0;
  unsigned int FISOSpeedRatings = 0;
  Rational FExposureTime;
  float FFNumber = 0;
  float FDuration = 0;
  unsigned int FBitRate = 0;
  unsigned int FVideoChannels = 0;
  unsigned int FVideoBitRate = 0;
  float FVideoFramesPerSecond = 0;
  unsigned int FAudioChannels = 0;
  unsigned int FAudioBitRate = 0;
  unsigned int FAudioFrequency = 0;
  std::uint64_t FCompressedSize = 0;
  std::uint64_t FUncompressedSize = 0;
  unsigned int FFileCount = 0;
  unsigned int FDirectoryCount = 0;
};

}  // namespace FileInf
