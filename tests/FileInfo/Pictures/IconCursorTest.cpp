#include "BlockIO/MemoryDataView.h"
#include "FileInfo/FileIdentification.h"
#include "FileInfo/HandlerTestKit.h"
#include "FileInfo/Pictures/FileTypeICO.h"
#include "FileInfo/Pictures/ICOParser.h"
#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

namespace IconCursorTestFile {

using namespace FileInf;
using namespace HandlerTestKit;

namespace {

struct Entry {
  std::uint8_t width, height, reserved;
  std::uint32_t size, offset;
};

Bytes icon(std::uint16_t type, std::vector<Entry> entries, std::uint16_t reservedWord = 0) {
  Bytes b;
  b.le16(0, reservedWord).le16(2, type).le16(4, static_cast<std::uint16_t>(entries.size()));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::size_t at = 6 + 16 * i;
    b.u8(at, entries[i].width).u8(at + 1, entries[i].height).u8(at + 3, entries[i].reserved);
    b.le32(at + 8, entries[i].size).le32(at + 12, entries[i].offset);
  }
  return b.resize(std::max<std::size_t>(b.size(), 6));
}

struct IconCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  Outcome outcome;
  std::string elements;
};

class IconCases : public ::testing::TestWithParam<IconCase> {};

TEST_P(IconCases, ReadsTheDirectory) {
  const IconCase& c = GetParam();
  const Analysis a = analyzeBytes(&FileTypeICO::create, c.bytes);
  EXPECT_EQ(a.outcome, c.outcome);
  if (c.outcome == Outcome::accepted) {
    EXPECT_EQ(present(a.info), c.elements);
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Directories, IconCases, ::testing::Values(
    IconCase{"ZeroMeans256", icon(1, {{0, 0, 0, 100, 22}}), Outcome::accepted,
             "FileType=ICO; EstimatedFileSize=122; Width=256; Height=256"},
    IconCase{"LargestSizeAndFurthestEnd", icon(1, {{16, 48, 0, 500, 38}, {32, 8, 0, 10, 100}}), Outcome::accepted,
             "FileType=ICO; EstimatedFileSize=538; Width=32; Height=48"},
    IconCase{"EmptyCursor", icon(2, {}), Outcome::accepted, "FileType=CUR; EstimatedFileSize=0"},
    IconCase{"ReservedFFAccepted", icon(2, {{8, 8, 0xFF, 4, 22}}), Outcome::accepted,
             "FileType=CUR; EstimatedFileSize=26; Width=8; Height=8"},
    // The end is summed in 64 bits: an image reaching past 4 GiB is not cut short.
    IconCase{"EndPast4GiB", icon(1, {{8, 8, 0, 0x20, 0xFFFFFFF0}}), Outcome::accepted,
             "FileType=ICO; EstimatedFileSize=4294967312; Width=8; Height=8"},
    IconCase{"ImageInsideDirectory", icon(1, {{8, 8, 0, 4, 21}}), Outcome::rejected, ""},
    IconCase{"Reserved01", icon(1, {{8, 8, 0x01, 4, 22}}), Outcome::rejected, ""},
    IconCase{"TypeThree", icon(3, {{8, 8, 0, 4, 22}}), Outcome::rejected, ""},
    IconCase{"ReservedWord", icon(1, {{8, 8, 0, 4, 22}}, 1), Outcome::rejected, ""},
    IconCase{"DirectoryCut", icon(1, {{8, 8, 0, 4, 38}, {8, 8, 0, 4, 38}}).resize(37), Outcome::rejected, ""}),
    [](const auto& i) { return std::string(i.param.name); });
// clang-format on

// The content recognizer parses with flags 6 and takes type and size alone.
TEST(IconCursorTest, RecognizerFlagsGiveTypeAndSize) {
  Utils::MemoryDataView view(icon(2, {{32, 32, 0, 2216, 22}}).vec());
  ICOParser parser(view, 0, ~std::uint64_t{0});
  ASSERT_EQ(parser.parse(Parser::flagFileType | Parser::flagFileSize), ParseResult::Parsed);
  EXPECT_EQ(parser.fileType(), ftCUR);
  EXPECT_EQ(parser.fileSize(), 2238u);
  // A failed rule leaves no result a caller could take.
  Utils::MemoryDataView bad(icon(2, {{32, 32, 0x01, 2216, 22}}).vec());
  ICOParser refused(bad, 0, ~std::uint64_t{0});
  EXPECT_EQ(refused.parse(Parser::flagFileType | Parser::flagFileSize), ParseResult::NotMine);
}

// Real icons and an icoutils cursor through identification: a cursor reaches
// the icon record through its first pattern.
TEST(IconCursorTest, RealFilesAreIdentified) {
  const std::pair<std::string, std::string> files[] = {
      {TestKit::samplePath("ICO.ico"), "FileType=ICO; FileSize=78; EstimatedFileSize=78; Width=1; Height=1"},
      {TestKit::fixturePath("pictures/two-images.ico"),
       "FileType=ICO; FileSize=2550; EstimatedFileSize=2550; Width=32; Height=32"},
      {TestKit::fixturePath("pictures/pointer.cur"),
       "FileType=CUR; FileSize=2238; EstimatedFileSize=2238; Width=32; Height=32"},
  };
  for (const auto& [path, elements] : files) {
    SCOPED_TRACE(path);
    const auto bytes = TestKit::readFileBytes(path);
    EXPECT_EQ(present(*getFileInformation(bytes.data(), bytes.size())), elements);
  }
}

}  // namespace

}  // namespace IconCursorTestFile
