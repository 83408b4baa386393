#include "BlockIO/MemoryDataView.h"
#include "FileInfo/FileIdentification.h"
#include "FileInfo/HandlerTestKit.h"
#include "FileInfo/Pictures/FileTypeQTK.h"
#include "FileInfo/Pictures/QTKParser.h"

#include <gtest/gtest.h>

namespace QuickTakeTestFile {

using namespace FileInf;
using namespace HandlerTestKit;

namespace {

constexpr std::uint32_t flagsAll = Parser::flagMetaInfo | Parser::flagFileType | Parser::flagFileSize;
constexpr std::uint32_t flagsNoSize = Parser::flagMetaInfo | Parser::flagFileType;

Bytes qktk(std::uint16_t height, std::uint16_t width) { return Bytes(600).text(0, "qktk").be16(544, height).be16(546, width); }
Bytes qktn(std::uint8_t model) { return Bytes(600).text(0, "qktn").u8(5, model); }

struct Parsed {
  ParseResult result;
  std::uint64_t size;
  std::string camera;  // make, model, width x height
};

Parsed parseWith(const std::vector<std::uint8_t>& bytes, std::uint32_t flags) {
  Utils::MemoryDataView view(bytes);
  QTKParser parser(view, 0, ~std::uint64_t{0});
  const ParseResult result = parser.parse(flags);
  return {result, parser.fileSize(),
          parser.make() + " " + parser.model() + " " + std::to_string(parser.width()) + "x" +
              std::to_string(parser.height())};
}

}  // namespace

TEST(QuickTakeTest, ParsesCameraAndSize) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    ParseResult result;
    std::uint64_t size;
    std::string camera;
  };
  const Case cases[] = {
      {"Take200", qktn(1).be32(8, 100).be32(108, 50), ParseResult::Parsed, 162, "Apple QuickTake 200 640x480"},
      {"Take150", qktn(0).be32(8, 100).be32(108, 50), ParseResult::Parsed, 162, "Apple QuickTake 150 640x480"},
      {"Take100", qktk(480, 640).be32(8, 100).be32(108, 50), ParseResult::Parsed, 162, "Apple QuickTake 100 640x480"},
      // A + 8 and the size wrap in 32 bits.
      {"SizeWraps", qktn(1).be32(8, 100).be32(108, 0xFFFFFFF0), ParseResult::Parsed, 96, "Apple QuickTake 200 640x480"},
      {"OffsetPastTheData", qktn(1).be32(8, 0xFFFFFFF0), ParseResult::CutShort, 0, "Apple QuickTake 200 640x480"},
      // Without A, the marker's last place is 572; its size word is at 578.
      {"MarkerAt572", qktn(1).raw(572, {0x7F, 0xFF, 0x7F, 0xFF}).be32(578, 1000), ParseResult::Parsed, 1700, "Apple QuickTake 200 640x480"},
      {"MarkerAt560", qktn(1).raw(560, {0x7F, 0xFF, 0x7F, 0xFF}).be32(566, 1), ParseResult::Parsed, 701, "Apple QuickTake 200 640x480"},
      {"MarkerAt573NotFound", qktn(1).raw(573, {0x7F, 0xFF, 0x7F, 0xFF}).be32(579, 1000), ParseResult::Partial, 0, "Apple QuickTake 200 640x480"},
      {"Take100Cut", qktk(480, 640).resize(547), ParseResult::CutShort, 0, "Apple QuickTake 100 0x0"},
      {"Take150Cut", Bytes().text(0, "qktn").resize(5), ParseResult::CutShort, 0, "Apple  0x0"},
      {"OtherMagic", qktn(1).text(0, "qktx"), ParseResult::NotMine, 0, "  0x0"},
      {"ShorterThanMagic", Bytes().text(0, "qkt"), ParseResult::NotMine, 0, "  0x0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Parsed p = parseWith(c.bytes, flagsAll);
    EXPECT_EQ(p.result, c.result);
    EXPECT_EQ(p.size, c.size);
    if (succeeded(c.result)) {
      EXPECT_EQ(p.camera, c.camera);
    }
    // Without the size flag no size word is read: the same camera, no size,
    // and a file whose size words lie past its data is still a QuickTake.
    const Parsed noSize = parseWith(c.bytes, flagsNoSize);
    if (c.camera.rfind("Apple QuickTake", 0) == 0 && c.camera.find(" 0x0") == std::string::npos) {
      EXPECT_EQ(noSize.result, ParseResult::Parsed);
      EXPECT_EQ(noSize.size, 0u);
      EXPECT_EQ(noSize.camera, c.camera);
    }
  }
}

TEST(QuickTakeTest, HandlerSetsCameraAndPicture) {
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    Outcome outcome;
    std::string elements;
  } cases[] = {
      {"Take200", qktn(7).be32(8, 100).be32(108, 50), Outcome::accepted,
       "FileType=QTK; DeviceBrand=Apple; DeviceModel=QuickTake 200; Width=640; Height=480"},
      {"Take100NoHeight", qktk(0, 640).be32(8, 100), Outcome::accepted,
       "FileType=QTK; DeviceBrand=Apple; DeviceModel=QuickTake 100"},
      {"SizeNotFoundStillAccepted", qktn(0), Outcome::accepted,
       "FileType=QTK; DeviceBrand=Apple; DeviceModel=QuickTake 150; Width=640; Height=480"},
      {"SizeWordsPastData", qktn(0).be32(8, 700).resize(600), Outcome::rejected, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Analysis a = analyzeBytes(&FileTypeQTK::create, c.bytes);
    EXPECT_EQ(a.outcome, c.outcome);
    if (c.outcome == Outcome::accepted) {
      EXPECT_EQ(present(a.info), c.elements);
    }
  }
  // Identification reaches the handler through the "qktn" pattern.
  const Bytes file = qktn(1).be32(8, 100).be32(108, 50);
  EXPECT_EQ(getFileInformation(file.vec().data(), file.size())->fileType(), ftQTK);
}

}  // namespace QuickTakeTestFile
