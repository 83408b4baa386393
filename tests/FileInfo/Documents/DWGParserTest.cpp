#include "BlockIO/MemoryDataView.h"
#include "FileInfo/Documents/DWGParser.h"
#include "FileInfo/Documents/FileTypeDWG.h"
#include "FileInfo/HandlerTestKit.h"
#include "Foundation/Log.h"
#include "TestKit/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace DWGParserTestFile {

using namespace FileInf;
using HandlerTestKit::Bytes;

// Drawings built from the format's header tables: no free tool writes DWG
// files and no sample is at hand.
namespace {

const std::vector<std::uint8_t> imageStart = {0x1F, 0x25, 0x6D, 0x07, 0xD4, 0x36, 0x28, 0x28,
                                              0x9D, 0x57, 0xCA, 0x3F, 0x9D, 0x44, 0x10, 0x2B};
const std::vector<std::uint8_t> imageEnd = {0xE0, 0xDA, 0x92, 0xF8, 0x2B, 0xC9, 0xD7, 0xD7,
                                            0x62, 0xA8, 0x35, 0xC0, 0x62, 0xBB, 0xEF, 0xD4};
const std::vector<std::uint8_t> secondStart = {0xD4, 0x7B, 0x21, 0xCE, 0x28, 0x93, 0x9F, 0xBF,
                                               0x53, 0x24, 0x40, 0x09, 0x12, 0x3C, 0xAA, 0x01};
const std::vector<std::uint8_t> secondEnd = {0x2B, 0x84, 0xDE, 0x31, 0xD7, 0x6C, 0x60, 0x40,
                                             0xAC, 0xDB, 0xBF, 0xF6, 0xED, 0xC3, 0x55, 0xFE};

Bytes& put(Bytes& b, std::size_t at, const std::vector<std::uint8_t>& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) b.u8(at + i, bytes[i]);
  return b;
}

struct Locator {
  std::uint32_t offset, size;
};

// An AC1012..AC1015 header with its locator records and the preview
// image's start sentinel at `seeker`, padded to `fileSize`.
Bytes r15(std::uint32_t seeker, const std::vector<Locator>& locators, std::size_t fileSize, const char* version = "AC1015") {
  Bytes b;
  b.text(0, version).le32(13, seeker).le32(21, static_cast<std::uint32_t>(locators.size()));
  for (std::size_t i = 0; i < locators.size(); ++i)
    b.u8(25 + 9 * i, static_cast<std::uint8_t>(i)).le32(25 + 9 * i + 1, locators[i].offset).le32(25 + 9 * i + 5, locators[i].size);
  put(b, seeker, imageStart);
  return b.resize(std::max(b.size(), fileSize));
}

// Sections end at 0x5000; the preview image at 0x6000 with 0x100 bytes of
// data and its end sentinel at 0x6114.
Bytes imageAfterSections(bool endSentinel) {
  Bytes b = r15(0x6000, {{0x100, 0x1000}, {0x1100, 0x3F00}}, 0x7000);
  b.le32(0x6010, 0x100);
  if (endSentinel) put(b, 0x6114, imageEnd);
  return b;
}

Bytes secondHeader(bool start, bool end) {
  Bytes b = r15(0x4000, {{0x100, 0x4F00}}, 0x6000);
  if (start) put(b, 0x5000, secondStart);
  if (end) put(b, 0x5100, secondEnd);
  return b;
}

// AC1018: the header block at 0x80 masked with the format's sequence, the
// second header's address at block offset 0x34.
Bytes r2004(std::uint64_t secondHeaderAddress) {
  Bytes b;
  b.text(0, "AC1018").resize(0xEC);
  std::vector<std::uint8_t> block(0x6C);
  for (int i = 0; i < 8; ++i) block[0x34 + i] = static_cast<std::uint8_t>(secondHeaderAddress >> (8 * i));
  std::uint32_t x = 1;
  for (std::size_t n = 0; n < block.size(); ++n) {
    x = x * 0x343FD + 0x269EC3;
    b.u8(0x80 + n, block[n] ^ static_cast<std::uint8_t>(x >> 16));
  }
  return b;
}

Bytes r2007(std::size_t size) {
  Bytes b;
  return b.text(0, "AC1021").u8(0x84, 1).u8(0x87, 2).u8(0x8A, 3).resize(size);
}

Bytes r12(std::size_t size) {
  Bytes b;
  return b.text(0, "AC1009").le32(36, 1000).resize(size);
}

struct DWGCase {
  const char* name;
  Bytes bytes;
  ParseResult result;
  std::uint64_t size;
};

class DWGCases : public ::testing::TestWithParam<DWGCase> {};

TEST_P(DWGCases, MeasuresTheDrawing) {
  const DWGCase& c = GetParam();
  Utils::MemoryDataView view(c.bytes.vec());
  DWGParser parser(view, 0, ~std::uint64_t{0});
  ASSERT_EQ(parser.parse(Parser::flagFileSize), c.result);
  EXPECT_EQ(parser.fileType(), ftNotSet);
  if (succeeded(c.result)) {
    EXPECT_EQ(parser.fileSize(), c.size);
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Versions, DWGCases, ::testing::Values(
    DWGCase{"R12", r12(40), ParseResult::Parsed, 1186},
    DWGCase{"R12Cut", r12(39), ParseResult::CutShort, 0},
    DWGCase{"R2004", r2004(0x10000), ParseResult::Parsed, 0x1006C},
    // 64-bit: an address past 4 GiB is kept whole.
    DWGCase{"R2004Past4GiB", r2004(0x123456789), ParseResult::Parsed, 0x1234567F5},
    DWGCase{"R2004Cut", Bytes(r2004(0x10000).vec()).resize(0xEB), ParseResult::CutShort, 0},
    DWGCase{"R2007", r2007(0x458), ParseResult::Parsed, 0x010203},
    DWGCase{"R2007Cut", r2007(0x457), ParseResult::CutShort, 0},
    DWGCase{"R2000ImageAfterSections", imageAfterSections(true), ParseResult::Parsed, 0x6124},
    DWGCase{"R2000ImageEndMissing", imageAfterSections(false), ParseResult::Partial, 0x6114},
    DWGCase{"R14SecondHeader", secondHeader(true, true), ParseResult::Parsed, 0x5110},
    DWGCase{"R14SecondHeaderNoEnd", secondHeader(true, false), ParseResult::Parsed, 0x5010},
    DWGCase{"R14NoSecondHeader", secondHeader(false, false), ParseResult::Parsed, 0x5000},
    DWGCase{"R13NoLocators", Bytes(r15(0x100, {}, 0x200, "AC1012").vec()).le32(0x110, 0x20), ParseResult::Partial, 0x134},
    // 64-bit: offset + size past 2^32 is not wrapped to a short end.
    DWGCase{"SectionPast4GiB", r15(0x100, {{0xFFFFFF00, 0x200}}, 0x200), ParseResult::Parsed, 0x100000100},
    DWGCase{"SeventeenLocators", r15(0x400, std::vector<Locator>(17, {0x100, 0x10}), 0x500), ParseResult::NotMine, 0},
    DWGCase{"NoImageSentinel", Bytes(r15(0x400, {{0x100, 0x10}}, 0x500).vec()).u8(0x400, 0), ParseResult::NotMine, 0},
    DWGCase{"OtherVersion", Bytes(r12(40).vec()).text(0, "AC1024"), ParseResult::NotMine, 0},
    DWGCase{"NulInVersion", Bytes(r12(40).vec()).raw(4, {0x00, '9'}), ParseResult::NotMine, 0}),
    [](const auto& i) { return std::string(i.param.name); });
// clang-format on

// The recognizer bounds the parser with the type's maximum size: the search
// for the second header's end goes no further.
TEST(DWGParserTest, SearchEndsAtTheParsersEnd) {
  const Bytes b = secondHeader(true, true);
  Utils::MemoryDataView view(b.vec());
  DWGParser bounded(view, 0, 0x5100);
  ASSERT_EQ(bounded.parse(Parser::flagFileSize), ParseResult::Parsed);
  EXPECT_EQ(bounded.fileSize(), 0x5010u);
}

TEST(DWGParserTest, LogsTheVersionEscaped) {
  TestKit::LogCapture capture;
  const int level = Log::globalLevel;
  Log::globalLevel = 0;
  for (const Bytes& b : {r2004(0x10000), Bytes(r12(40).vec()).text(0, "AC1024"), Bytes(r12(40).vec()).raw(0, {'A', 'C', '\n', 'x', '[', 1})}) {
    Utils::MemoryDataView view(b.vec());
    DWGParser parser(view, 0, ~std::uint64_t{0});
    (void)parser.parse(Parser::flagFileSize);  // only the log lines are checked
  }
  Log::globalLevel = level;
  const auto messages = capture.messages();
  const auto has = [&messages](const std::string& text) {
    return std::any_of(messages.begin(), messages.end(),
                       [&text](const std::string& m) { return m.size() >= text.size() && m.compare(m.size() - text.size(), text.size(), text) == 0; });
  };
  EXPECT_TRUE(has("SecondHeader at 0x10000"));
  EXPECT_TRUE(has("Unhandled version 'AC1024'"));
  EXPECT_TRUE(has("Unhandled version 'AC\\x0ax\\[\\x01'"));
}

TEST(FileTypeDWGTest, FillsTheRecord) {
  const auto a = HandlerTestKit::analyzeBytes(&FileTypeDWG::create, imageAfterSections(false));
  ASSERT_TRUE(a.accepted());
  EXPECT_EQ(HandlerTestKit::present(a.info), "FileType=DWG; Misc1=AC1015; EstimatedFileSize=24852");
  EXPECT_EQ(HandlerTestKit::analyzeBytes(&FileTypeDWG::create, Bytes(r12(40).vec()).text(0, "AC1024")).outcome,
            HandlerTestKit::Outcome::rejected);
}

}  // namespace

}  // namespace DWGParserTestFile
