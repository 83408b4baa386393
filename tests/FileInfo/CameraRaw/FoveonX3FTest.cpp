#include "BlockIO/MemoryDataView.h"
#include "FileInfo/CameraRaw/FileTypeFoveonX3F.h"
#include "FileInfo/CameraRaw/UTF16String.h"
#include "FileInfo/FileIdentification.h"
#include "FileInfo/HandlerTestKit.h"
#include "TestKit/Fixtures.h"
#include "TestKit/TiffBytes.h"

#include <gtest/gtest.h>

namespace FoveonX3FTestFile {

using namespace FileInf;
using namespace HandlerTestKit;

namespace {

using Data = std::vector<std::uint8_t>;
using Properties = std::vector<std::pair<std::string, std::string>>;

struct Section {
  std::string kind;  // four characters
  Data bytes;
};

// A property list: header, entries, then the UTF-16 names and values.
Data propertyList(const Properties& properties) {
  Bytes b;
  b.text(0, "SECp").le32(4, 0x20000).le32(8, static_cast<std::uint32_t>(properties.size())).resize(24);
  Bytes chars;
  std::uint32_t position = 0;
  auto put = [&chars, &position](const std::string& s) {
    const std::uint32_t at = position;
    for (char c : s) chars.le16(2 * position++, static_cast<std::uint8_t>(c));
    chars.le16(2 * position++, 0);
    return at;
  };
  for (std::size_t j = 0; j < properties.size(); ++j) {
    b.le32(24 + 8 * j, put(properties[j].first));
    b.le32(28 + 8 * j, put(properties[j].second));
  }
  Data out = b.vec();
  out.insert(out.end(), chars.vec().begin(), chars.vec().end());
  return out;
}

// An image section holding an Exif JPEG whose TIFF names the camera.
Data exifImage(const std::string& make) {
  TestKit::TiffBytes tiff(false);
  tiff.ifd(8, {tiff.ascii(0x010F, make, 64)});
  Bytes b;
  b.text(0, "SECi").raw(28, {0xFF, 0xD8, 0xFF, 0xE1}).be16(32, 8 + static_cast<std::uint16_t>(tiff.size()));
  b.text(34, "Exif").resize(40);
  Data out = b.vec();
  out.insert(out.end(), tiff.data().begin(), tiff.data().end());
  return out;
}

// Header, the sections, then the directory at the end.
Data x3f(const std::vector<Section>& sections, std::uint32_t width = 2268, std::uint32_t height = 1512) {
  Bytes b;
  b.text(0, "FOVb").le32(4, 0x20002).le32(28, width).le32(32, height).resize(232);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> placed;
  for (const Section& s : sections) {
    const auto at = static_cast<std::uint32_t>(b.size());
    for (std::size_t i = 0; i < s.bytes.size(); ++i) b.u8(at + i, s.bytes[i]);
    placed.emplace_back(at, static_cast<std::uint32_t>(s.bytes.size()));
  }
  const std::size_t dir = b.size();
  b.text(dir, "SECd").le32(dir + 4, 0x20000).le32(dir + 8, static_cast<std::uint32_t>(sections.size())).resize(dir + 12);
  for (std::size_t i = 0; i < sections.size(); ++i)
    b.le32(dir + 12 + 12 * i, placed[i].first).le32(dir + 16 + 12 * i, placed[i].second).text(dir + 20 + 12 * i, sections[i].kind);
  return b.vec();
}

// Through a 512-byte-block view by default, as identification reads files.
std::string analyzed(const Data& file, std::uint32_t blockSize = 512) {
  const Analysis a = analyzeBytes(&FileTypeFoveonX3F::create, file, blockSize);
  if (a.outcome == Outcome::rejected) return "<rejected>";
  if (a.outcome == Outcome::dataAccessError) return "<data access error>";
  return present(a.info);
}

constexpr const char* typeOnly = "FileType=X3F; Width=2268; Height=1512";

std::string withProperties(const Properties& properties) { return analyzed(x3f({{"PROP", propertyList(properties)}})); }

}  // namespace

TEST(FoveonX3FTest, RealFilesThroughIdentification) {
  const std::pair<const char*, const char*> files[] = {
      {"Sigma.x3f",
       "FileType=X3F; FileSize=1464; DeviceBrand=SIGMA; DeviceModel=SIGMA SD10; TimeStamp=2001:01:01 00:36:35; "
       "Width=2268; Height=1512; ISOSpeedRatings=100; ExposureTime=1/100; FNumber=8.0"},
      // Its image section carries an Exif JPEG: the byte order comes from there.
      {"SigmaDP2.x3f",
       "FileType=X3F; FileSize=4364; ByteOrder=MSB; DeviceBrand=SIGMA; DeviceModel=SIGMA DP2; "
       "TimeStamp=2009:11:28 13:05:20; Width=2640; Height=1760; ISOSpeedRatings=100; ExposureTime=1/10; FNumber=2.8"},
  };
  for (const auto& [name, elements] : files) {
    SCOPED_TRACE(name);
    const auto bytes = TestKit::readFileBytes(TestKit::samplePath(name));
    EXPECT_EQ(present(*getFileInformation(bytes.data(), bytes.size())), elements);
  }
}

TEST(FoveonX3FTest, PropertiesGiveTheirElements) {
  const struct {
    const char* name;
    Properties properties;
    std::string elements;
  } cases[] = {
      {"Camera", {{"CAMMANUF", "SIGMA"}, {"CAMMODEL", "SD14"}, {"ISO", "400"}}, "FileType=X3F; DeviceBrand=SIGMA; DeviceModel=SD14; Width=2268; Height=1512; ISOSpeedRatings=400"},
      {"ExpTime20", {{"EXPTIME", "20"}}, "FileType=X3F; Width=2268; Height=1512; ExposureTime=1/50"},
      {"ExpTime0", {{"EXPTIME", "0"}}, "FileType=X3F; Width=2268; Height=1512; ExposureTime=0/1000"},
      {"ExpTime3", {{"EXPTIME", "3"}}, "FileType=X3F; Width=2268; Height=1512; ExposureTime=3/1000"},
      {"ShutterFraction", {{"EXPTIME", "20"}, {"SH_DESC", "1/125"}}, "FileType=X3F; Width=2268; Height=1512; ExposureTime=1/125"},
      {"ShutterWithUnit", {{"SH_DESC", "1/250s"}}, "FileType=X3F; Width=2268; Height=1512; ExposureTime=1/250"},
      {"ShutterWithoutSlash", {{"SH_DESC", "30"}}, typeOnly},
      {"ApertureAfterApDesc", {{"AP_DESC", "4.0"}, {"APERTURE", "2.8"}}, "FileType=X3F; Width=2268; Height=1512; FNumber=4.0"},
      {"ApDescAfterAperture", {{"APERTURE", "2.8"}, {"AP_DESC", "4.0"}}, "FileType=X3F; Width=2268; Height=1512; FNumber=4.0"},
      {"TimeZero", {{"TIME", "0"}}, "FileType=X3F; TimeStamp=1970:01:01 00:00:00; Width=2268; Height=1512"},
      {"NamesAreCaseSensitive", {{"iso", "100"}, {"Iso", "200"}}, typeOnly},
      {"NotANumber", {{"ISO", "many"}}, "FileType=X3F; Width=2268; Height=1512; ISOSpeedRatings=0"},
      // Names and values of damaged lists are bounded: an overlong value is passed over.
      {"OverlongValue", {{"CAMMODEL", std::string(maxUTF16StringLength, 'M')}, {"CAMMANUF", "SIGMA"}},
       "FileType=X3F; DeviceBrand=SIGMA; Width=2268; Height=1512"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(withProperties(c.properties), c.elements);
  }
}

TEST(FoveonX3FTest, SectionsAndDirectory) {
  const struct {
    const char* name;
    Data file;
    std::string elements;
    std::uint32_t blockSize = 512;
  } cases[] = {
      {"NoSections", x3f({}), typeOnly},
      {"ImageKinds", x3f({{"IMAG", exifImage("A")}, {"IMA2", exifImage("B")}, {"IMAX", exifImage("SD10 Corp")}}),
       "FileType=X3F; ByteOrder=MSB; DeviceBrand=SD10 Corp; Width=2268; Height=1512"},
      {"OtherKindsPassedOver", x3f({{"CAMF", exifImage("X")}, {"JPEG", exifImage("Y")}}), typeOnly},
      {"PropertiesReplaceExif", x3f({{"IMAG", exifImage("Exif Make")}, {"PROP", propertyList({{"CAMMANUF", "SIGMA"}})}}),
       "FileType=X3F; ByteOrder=MSB; DeviceBrand=SIGMA; Width=2268; Height=1512"},
      // The first property list ends the walk: the image behind it is not read.
      {"PropertiesFirst", x3f({{"PROP", propertyList({{"CAMMODEL", "SD9"}})}, {"IMAG", exifImage("Late")}}),
       "FileType=X3F; DeviceModel=SD9; Width=2268; Height=1512"},
      // A directory of 100 entries is longer than two 512-byte blocks: its
      // start is found only in a view of larger blocks.
      {"HundredEntries", x3f(std::vector<Section>(100, {"CAMF", Data(4)})), typeOnly, 4096},
      {"HundredOneEntries", x3f(std::vector<Section>(101, {"CAMF", Data(4)})), "<rejected>", 4096},
      {"NoDirectory", Bytes(x3f({})).text(232, "SECx").vec(), "<rejected>"},
      {"HeaderCut", Bytes(x3f({})).resize(231).vec(), "<data access error>", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(analyzed(c.file, c.blockSize), c.elements);
  }

  // A directory that does not lie in the last two blocks is not found.
  Data far = x3f({});
  far.resize(far.size() + 1024, 0);
  EXPECT_EQ(analyzed(far), "<rejected>");
}

TEST(FoveonX3FTest, UTF16Strings) {
  Utils::MemoryDataView view(Bytes().le16(0, 'A').le16(2, 0x00E9).le16(4, 0x20AC).le16(6, 0).le16(8, 'Z').vec());
  std::string out = "kept";
  EXPECT_TRUE(readUTF16String(view, 0, out));
  EXPECT_EQ(out, "A\xC3\xA9\xE2\x82\xAC");
  out = "kept";
  EXPECT_FALSE(readUTF16String(view, 8, out));  // no terminator before the data ends
  EXPECT_EQ(out, "kept");
  EXPECT_FALSE(readUTF16String(view, 0, out, 3));  // no terminator within three characters
  EXPECT_TRUE(readUTF16String(view, 0, out, 4));
}

// A damaged list cannot make the walk read millions of properties: after the
// first maxProperties the rest are passed over.
TEST(FoveonX3FTest, PropertyWalkIsCapped) {
  Properties many = {{"CAMMODEL", "EARLY"}};
  while (many.size() < FileTypeFoveonX3F::maxProperties + 50) many.push_back({"X", "Y"});
  many.push_back({"CAMMANUF", "LATE"});
  EXPECT_EQ(withProperties(many), "FileType=X3F; DeviceModel=EARLY; Width=2268; Height=1512");
}

}  // namespace FoveonX3FTestFile
