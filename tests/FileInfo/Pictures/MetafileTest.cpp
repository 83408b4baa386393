#include "BlockIO/MemoryDataView.h"
#include "FileInfo/FileIdentification.h"
#include "FileInfo/HandlerTestKit.h"
#include "FileInfo/Pictures/FileTypeWMF.h"
#include "FileInfo/Pictures/WMFParser.h"

#include <gtest/gtest.h>

namespace MetafileTestFile {

using namespace FileInf;
using namespace HandlerTestKit;

namespace {

Bytes emf(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom, std::uint32_t fileSize) {
  Bytes b(88);
  b.le32(0, 1).le32(4, 88).le32(8, static_cast<std::uint32_t>(left)).le32(12, static_cast<std::uint32_t>(top));
  return b.le32(16, static_cast<std::uint32_t>(right)).le32(20, static_cast<std::uint32_t>(bottom)).le32(40, 0x464D4520).le32(48, fileSize);
}

Bytes placeable(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom, std::uint16_t unitsPerInch,
                std::uint32_t sizeInWords) {
  Bytes b(40);
  b.raw(0, {0xD7, 0xCD, 0xC6, 0x9A}).le16(6, static_cast<std::uint16_t>(left)).le16(8, static_cast<std::uint16_t>(top));
  b.le16(10, static_cast<std::uint16_t>(right)).le16(12, static_cast<std::uint16_t>(bottom)).le16(14, unitsPerInch);
  return b.le16(22, 1).le16(24, 9).le16(26, 0x300).le32(28, sizeInWords);  // metafile header: type, size 9, version
}

struct MetafileCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  ParseResult result;
  EFileType type;
  std::uint64_t size;
  std::uint32_t width, height;
};

class MetafileCases : public ::testing::TestWithParam<MetafileCase> {};

TEST_P(MetafileCases, Measures) {
  const MetafileCase& c = GetParam();
  Utils::MemoryDataView view(c.bytes);
  WMFParser parser(view, 0, ~std::uint64_t{0});
  ASSERT_EQ(parser.parse(Parser::flagFileSize), c.result);
  if (failed(c.result)) return;
  EXPECT_EQ(parser.fileType(), c.type);
  EXPECT_EQ(parser.fileSize(), c.size);
  EXPECT_EQ(parser.width(), c.width);
  EXPECT_EQ(parser.height(), c.height);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Headers, MetafileCases, ::testing::Values(
    MetafileCase{"EmfBounds", emf(0, 0, 100, 50, 4000), ParseResult::Parsed, ftEMF, 4000, 101, 51},
    MetafileCase{"EmfBoundsReversed", emf(100, 50, 0, 0, 4000), ParseResult::Parsed, ftEMF, 4000, 101, 51},
    MetafileCase{"EmfLeftEqualsRight", emf(-7, 3, -7, 3, 88), ParseResult::Parsed, ftEMF, 88, 1, 1},
    MetafileCase{"EmfExtremeBoundsWrap", emf(INT32_MIN, 0, INT32_MAX, 0, 88), ParseResult::Parsed, ftEMF, 88, 0, 1},
    MetafileCase{"EmfWrongSignature", emf(0, 0, 1, 1, 88).le32(40, 0x464D4521).raw(60, {0xD7, 0xCD, 0xC6, 0x9A}), ParseResult::NotMine, ftNotSet, 0, 0, 0},
    MetafileCase{"EmfHeaderCut", emf(0, 0, 1, 1, 88).resize(87), ParseResult::CutShort, ftNotSet, 0, 0, 0},
    MetafileCase{"Placeable100Upi", placeable(0, 0, 200, 100, 100, 100), ParseResult::Parsed, ftWMF, 222, 192, 96},
    MetafileCase{"Placeable200UpiRoundsDown", placeable(0, 0, 201, 0, 200, 9), ParseResult::Parsed, ftWMF, 40, 96, 0},
    MetafileCase{"Placeable200UpiRoundsUp", placeable(0, 0, 199, 0, 200, 9), ParseResult::Parsed, ftWMF, 40, 96, 0},
    MetafileCase{"PlaceableNegativeBox", placeable(100, 100, -100, -100, 96, 9), ParseResult::Parsed, ftWMF, 40, 200, 200},
    MetafileCase{"PlaceableZeroUpi", placeable(0, 0, 200, 100, 0, 9), ParseResult::Parsed, ftWMF, 40, 0, 0},
    MetafileCase{"PlaceableSizeWraps", placeable(0, 0, 1, 1, 96, 0x80000001), ParseResult::Parsed, ftWMF, 24, 1, 1},
    MetafileCase{"PlaceableMetaHeaderCut", placeable(0, 0, 1, 1, 96, 9).resize(39), ParseResult::CutShort, ftNotSet, 0, 0, 0},
    // A metafile without the placeable header is not recognised (its first
    // byte sends it down the EMF path, whose header the 40 bytes cannot hold).
    MetafileCase{"BareMetafile", Bytes(40).le16(0, 1).le16(2, 9).le16(4, 0x300).le32(6, 100), ParseResult::CutShort, ftNotSet, 0, 0, 0}),
    [](const auto& i) { return std::string(i.param.name); });
// clang-format on

TEST(MetafileTest, HandlerCopiesTheParse) {
  Analysis a = analyzeBytes(&FileTypeWMF::create, placeable(0, 0, 200, 100, 0, 100));
  EXPECT_EQ(present(a.info), "FileType=WMF; EstimatedFileSize=222; ByteOrder=LSB; Width=0; Height=0");
  a = analyzeBytes(&FileTypeWMF::create, emf(0, 0, 100, 50, 4000));
  EXPECT_EQ(present(a.info), "FileType=EMF; EstimatedFileSize=4000; ByteOrder=LSB; Width=101; Height=51");
  EXPECT_EQ(analyzeBytes(&FileTypeWMF::create, emf(0, 0, 1, 1, 88).le32(40, 0)).outcome, Outcome::rejected);

  // Both kinds reach the handler through identification.
  const Bytes enhanced = emf(0, 0, 9, 9, 88);
  EXPECT_EQ(getFileInformation(enhanced.vec().data(), enhanced.size())->fileType(), ftEMF);
  const Bytes windows = placeable(0, 0, 9, 9, 96, 9);
  EXPECT_EQ(getFileInformation(windows.vec().data(), windows.size())->fileType(), ftWMF);
}

}  // namespace

}  // namespace MetafileTestFile
