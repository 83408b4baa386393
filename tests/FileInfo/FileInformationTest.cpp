#include "FileInfo/FileInformation.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

namespace FileInformationTestFile {

using namespace FileInf;

namespace {

// Elements that are present, in number order, as "name=text" pairs.
std::string presentElements(const FileInformation& info) {
  std::string out;
  for (std::uint32_t e = 0; e < 48; ++e) {
    const auto element = static_cast<EFileInfoElement>(e);
    if (!info.hasElement(element)) continue;
    if (!out.empty()) out += ' ';
    out += std::string(FileInformation::elementName(element)) + "=" + info.elementValueText(element);
  }
  return out;
}

}  // namespace

TEST(FileInformationTest, NewAndClearedRecordsHoldOnlyTypeAndCategory) {
  FileInformation info;
  EXPECT_EQ(presentElements(info), "FileType=Unknown Category=Other");

  info.setFileType(ftPNG);
  info.setTitle("Holiday");
  info.setWidth(640);
  info.setHeight(480);
  info.setEncrypted(false);
  info.setFileSize(1234);
  info.clear();
  EXPECT_EQ(presentElements(info), "FileType=Unknown Category=Other");
  EXPECT_EQ(info.fileType(), ftUnknown);
  // Stored values survive clear; only their presence goes.
  EXPECT_EQ(info.title(), "Holiday");
  EXPECT_EQ(info.elementValueText(fieTitle), "");
  EXPECT_EQ(info.width(), 640u);
}

// Texts are held apart from the record; a copy has its own.
TEST(FileInformationTest, CopiesKeepTheirOwnTexts) {
  FileInformation none;
  EXPECT_EQ(none.title(), "");
  FileInformation copyOfNone = none;
  copyOfNone.setArtist("Band");
  EXPECT_EQ(none.artist(), "");

  FileInformation info;
  info.setDeviceBrand("NIKON CORPORATION");
  info.setDeviceModel("NIKON D70");
  FileInformation copy = info;
  copy.setDeviceModel("D80");
  EXPECT_EQ(info.elementValueText(fieDeviceName), "NIKON D70");
  EXPECT_EQ(copy.elementValueText(fieDeviceName), "NIKON CORPORATION D80");
  copy = none;
  EXPECT_EQ(copy.deviceModel(), "");
  EXPECT_FALSE(copy.hasElement(fieDeviceModel));

  // Each text keeps its own last value, whatever was set between.
  info.setTitle("First");
  info.setMisc1("misc");
  info.setTitle("Second");
  EXPECT_EQ(info.title(), "Second");
  EXPECT_EQ(info.misc1(), "misc");
  EXPECT_EQ(info.deviceModel(), "NIKON D70");
  EXPECT_EQ(info.misc2(), "");
}

TEST(FileInformationTest, DerivedElementsFollowTheirSources) {
  {
    FileInformation info;
    info.setWidth(640);
    EXPECT_FALSE(info.hasElement(fieResolution));
    info.setHeight(480);
    EXPECT_EQ(info.elementValueText(fieResolution), "640x480");
  }
  {
    FileInformation info;
    info.setHeight(480);
    EXPECT_FALSE(info.hasElement(fieResolution));
    info.setWidth(640);
    EXPECT_EQ(info.elementValueText(fieResolution), "640x480");
  }
  {
    FileInformation info;
    info.setDeviceModel("E-500");
    EXPECT_EQ(presentElements(info), "FileType=Unknown Category=Other DeviceModel=E-500 DeviceName=E-500");
  }
  {
    FileInformation info;
    info.setFileType(ftICO);
    EXPECT_EQ(info.category(), fcOther);
    info.setFileType(ftPNG);
    EXPECT_EQ(presentElements(info), "FileType=PNG Category=Image");
    // A type no handler should leave behind still shows without reading past the table.
    info.setFileType(ftNotSet);
    EXPECT_EQ(presentElements(info), "FileType=<Unknown> Category=Other");
  }
}

TEST(FileInformationTest, DisplayTexts) {
  struct Case {
    const char* name;
    std::function<void(FileInformation&)> set;
    EFileInfoElement element;
    const char* text;
  };
  const Case cases[] = {
      {"FileSizeFull64Bits", [](auto& i) { i.setFileSize(18446744073709551615ull); }, fieFileSize, "18446744073709551615"},
      {"EstimatedFileSize", [](auto& i) { i.setEstimatedFileSize(5000000000ull); }, fieEstimatedFileSize, "5000000000"},
      {"CompressedSize", [](auto& i) { i.setCompressedSize(4294967296ull); }, fieCompressedSize, "4294967296"},
      {"EncryptedFalseIsPresent", [](auto& i) { i.setEncrypted(false); }, fieEncrypted, "false"},
      {"EncryptedTrue", [](auto& i) { i.setEncrypted(true); }, fieEncrypted, "true"},
      {"ByteOrderLSB", [](auto& i) { i.setByteOrder(boLSB); }, fieByteOrder, "LSB"},
      {"ByteOrderMSB", [](auto& i) { i.setByteOrder(boMSB); }, fieByteOrder, "MSB"},
      {"ByteOrderUnknown", [](auto& i) { i.setByteOrder(boUnknown); }, fieByteOrder, "Unknown"},
      {"ByteOrderOther", [](auto& i) { i.setByteOrder(static_cast<EByteOrder>(7)); }, fieByteOrder, "Undefined"},
      {"TrackNumberNegative", [](auto& i) { i.setTrackNumber(-1); }, fieTrackNumber, "-1"},
      {"WidthFull32Bits", [](auto& i) { i.setWidth(4294967295u); }, fieWidth, "4294967295"},
      {"ExposureTime", [](auto& i) { i.setExposureTime({1, 250}); }, fieExposureTime, "1/250"},
      {"ExposureTimeZeroDenominator", [](auto& i) { i.setExposureTime({10, 0}); }, fieExposureTime, "10/0"},
      {"FNumber", [](auto& i) { i.setFNumber(2.8f); }, fieFNumber, "2.8"},
      {"DurationRounded", [](auto& i) { i.setDuration(12.345f); }, fieDuration, "12.3"},
      {"DurationHuge", [](auto& i) { i.setDuration(1e30f); }, fieDuration, "1000000015047466219876688855040.0"},
      {"FramesPerSecond", [](auto& i) { i.setVideoFramesPerSecond(29.97f); }, fieVideoFramesPerSecond, "29.97"},
      {"Title", [](auto& i) { i.setTitle("Sommer [2009]"); }, fieTitle, "Sommer [2009]"},
      {"EmptyTextIsPresent", [](auto& i) { i.setGenre(""); }, fieGenre, ""},
      {"AudioFrequency", [](auto& i) { i.setAudioFrequency(44100); }, fieAudioFrequency, "44100"},
      {"DirectoryCount", [](auto& i) { i.setDirectoryCount(3); }, fieDirectoryCount, "3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileInformation info;
    c.set(info);
    EXPECT_TRUE(info.hasElement(c.element));
    EXPECT_EQ(info.elementValueText(c.element), c.text);
  }
}

TEST(FileInformationTest, DeviceNameJoinsBrandAndModelUnlessTheModelNamesTheBrand) {
  struct Case { const char* brand; const char* model; const char* text; };
  const Case cases[] = {
      {"NIKON CORPORATION", "NIKON D70", "NIKON D70"},
      {"OLYMPUS IMAGING CORP.", "E-500", "OLYMPUS IMAGING CORP. E-500"},
      {"Canon", "CANON EOS", "CANON EOS"},
      {"Canon", "Canon EOS 5D", "Canon EOS 5D"},
      {"", "EOS", "EOS"},          // an empty first word is in every model
      {" Canon", "EOS", "EOS"},    // so is the empty word before a leading blank
      {"Leica", "M9", "Leica M9"},
      {"\xC3\x89" "CLAIR", "\xC3\xA9" "clair 16", "\xC3\xA9" "clair 16"},  // "ÉCLAIR" in "éclair 16"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.brand) + " / " + c.model);
    FileInformation info;
    info.setDeviceBrand(c.brand);
    info.setDeviceModel(c.model);
    EXPECT_EQ(info.elementValueText(fieDeviceName), c.text);
  }
  FileInformation brandOnly;
  brandOnly.setDeviceBrand("Kodak");
  EXPECT_EQ(brandOnly.elementValueText(fieDeviceName), "Kodak");
}

TEST(FileInformationTest, ElementNames) {
  for (std::uint32_t e = 0; e < fileInfoElementCount; ++e) {
    const auto element = static_cast<EFileInfoElement>(e);
    EXPECT_EQ(FileInformation::elementFromName(FileInformation::elementName(element)), element);
  }
  EXPECT_STREQ(FileInformation::elementName(fieFileType), "FileType");
  EXPECT_STREQ(FileInformation::elementName(fieISOSpeedRatings), "ISOSpeedRatings");
  EXPECT_STREQ(FileInformation::elementName(fieDirectoryCount), "DirectoryCount");
  EXPECT_STREQ(FileInformation::elementName(fieNone), "<unknown>");
  EXPECT_EQ(FileInformation::elementFromName("Width"), fieWidth);
  EXPECT_EQ(FileInformation::elementFromName("width"), fieNone);
  EXPECT_EQ(FileInformation::elementFromName("filetype"), fieNone);
  EXPECT_EQ(FileInformation::elementFromName(""), fieNone);
}

TEST(FileInformationTest, ElementsOutsideTheRecordAreNeverPresent) {
  FileInformation info;
  info.setElementPresent(static_cast<EFileInfoElement>(47), true);  // a spare bit of the flags
  info.setElementPresent(static_cast<EFileInfoElement>(48), true);  // beyond the flags: ignored
  info.setElementPresent(static_cast<EFileInfoElement>(0xFFFFFFFFu), true);
  EXPECT_FALSE(info.hasElement(static_cast<EFileInfoElement>(48)));
  EXPECT_EQ(info.elementValueText(fieNone), "");
  EXPECT_EQ(info.elementValueText(static_cast<EFileInfoElement>(47)), "");
  EXPECT_EQ(info.elementValueText(static_cast<EFileInfoElement>(0xFFFFFFFFu)), "");
  EXPECT_FALSE(info.hasElement(fieMisc2));  // nothing sets it

  info.setElementPresent(fieCategory, false);
  EXPECT_EQ(info.elementValueText(fieCategory), "");
  EXPECT_EQ(info.elementValueText(fieFileType), "Unknown");
}

TEST(FileInformationTest, StreamsByteOrderAndRational) {
  std::ostringstream out;
  out << boLSB << ' ' << static_cast<EByteOrder>(3) << ' ' << Rational{18446744073709551615ull, 7};
  EXPECT_EQ(out.str(), "LSB Undefined 18446744073709551615/7");
}

}  // namespace FileInformationTestFile
