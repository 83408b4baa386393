#include "BlockIO/MemoryDataView.h"
#include "FileInfo/Documents/FileTypeOLEStream.h"
#include "FileInfo/Documents/OLEBytes.h"
#include "FileInfo/Documents/OLEStreamParser.h"
#include "FileInfo/FileIdentification.h"
#include "TestKit/Fixtures.h"
#include "TestKit/LogCapture.h"
#include "Foundation/Log.h"

#include <gtest/gtest.h>

namespace OLEStreamParserTestFile {

using namespace FileInf;
using namespace HandlerTestKit;
using OLEBytes::Compound;
using OLEBytes::simpleFile;

namespace {

struct OLECase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  ParseResult result;
  EFileType type = ftNotSet;
  std::uint64_t size = 0;
};

class OLECases : public ::testing::TestWithParam<OLECase> {};

// A Word stream of `size` bytes in sector 2, whose first bytes are the
// file-information block's identifier and the given flags byte.
std::vector<std::uint8_t> wordFile(std::uint32_t size, std::uint8_t flags, std::uint8_t id0 = 0xEC) {
  Compound c;
  c.fatSector(0).header32(48, 1).chain({1}).chain({2});
  c.entry(1, 0, u"Root Entry", 5, 0xFFFFFFFE, 0).entry(1, 1, u"WordDocument", 2, 2, size);
  c.bytes().raw(c.at(2), {id0, 0xA5}).u8(c.at(2) + 10, flags).resize(c.at(2) + 512);
  return c;
}

Compound withEntries(std::initializer_list<std::u16string> names) {
  Compound c;
  c.fatSector(0).header32(48, 1).chain({1});
  c.entry(1, 0, u"Root Entry", 5, 0xFFFFFFFE, 0);
  std::uint32_t slot = 1;
  for (const auto& n : names) c.entry(1, slot++, n, 2, 0, 10);
  return c;
}

// A file with 109 FAT sectors in the header and more in one DIFAT sector
// (sector 2) whose next-sector entry is `next`. All FAT sector numbers name
// sector 0: the parser takes the list as it stands.
std::vector<std::uint8_t> difatFile(std::uint32_t difatCount, std::uint32_t inDifat, std::int32_t next) {
  Compound c;
  c.fatSector(0).header32(48, 1).chain({1}).fat(2, -4);
  c.entry(1, 0, u"Root Entry", 5, 0xFFFFFFFE, 0);
  for (std::size_t i = 1; i < 109; ++i) c.header32(76 + 4 * i, 0);
  c.header32(44, 109 + inDifat).header32(68, 2).header32(72, difatCount);
  for (std::uint32_t i = 0; i < 127; ++i) c.bytes().le32(c.at(2) + 4 * i, i < inDifat ? 0 : 0xFFFFFFFF);
  c.bytes().le32(c.at(2) + 508, static_cast<std::uint32_t>(next));
  return c;
}

TEST_P(OLECases, MeasuresAndNames) {
  const OLECase& c = GetParam();
  Utils::MemoryDataView view(c.bytes);
  OLEStreamParser parser(view, 0, ~std::uint64_t{0});
  ASSERT_EQ(parser.parse(Parser::flagFileType | Parser::flagFileSize), c.result);
  if (succeeded(c.result)) {
    EXPECT_EQ(parser.fileType(), c.type);
    EXPECT_EQ(parser.fileSize(), c.size);
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Structures, OLECases, ::testing::Values(
    // Highest sector 7 (the mini stream) with the header and sectors 0 to 7.
    OLECase{"Sectors512", simpleFile(u"Contents"), ParseResult::Parsed, ftOLEStream, 4608},
    OLECase{"Sectors4096", simpleFile(u"Contents", 12), ParseResult::Parsed, ftOLEStream, 36864},
    OLECase{"NoMiniStream", simpleFile(u"Contents", 9, 0xFFFFFFFE), ParseResult::Parsed, ftOLEStream, 1536},
    OLECase{"ByteOrderFFFF", simpleFile(u"Contents").header32(28, 0x0009FFFF), ParseResult::NotMine},
    OLECase{"ShorterThanHeader", Bytes(simpleFile(u"Contents").bytes().vec()).resize(511), ParseResult::CutShort},
    OLECase{"SectorShift6", simpleFile(u"Contents").header32(28, 0x0006FFFE), ParseResult::NotMine},
    OLECase{"SectorShift17", simpleFile(u"Contents").header32(28, 0x0011FFFE), ParseResult::NotMine},
    OLECase{"SectorShift31", simpleFile(u"Contents").header32(28, 0x001FFFFE), ParseResult::NotMine},
    OLECase{"Word", simpleFile(u"WordDocument"), ParseResult::Parsed, ftDOC, 4608},
    OLECase{"PowerPoint", simpleFile(u"PowerPoint Document"), ParseResult::Parsed, ftPPT, 4608},
    OLECase{"PowerPoint4", simpleFile(u"PP40"), ParseResult::Parsed, ftPPT, 4608},
    OLECase{"Publisher", simpleFile(u"Quill"), ParseResult::Parsed, ftPUB, 4608},
    OLECase{"Excel5", simpleFile(u"Book"), ParseResult::Parsed, ftXLS, 4608},
    OLECase{"Excel97", simpleFile(u"Workbook"), ParseResult::Parsed, ftXLS, 4608},
    OLECase{"Ichitaro", simpleFile(u"\x05JSRV_SummaryInformation2"), ParseResult::Parsed, ftJTD, 4608},
    OLECase{"LowerCaseWorkbook", simpleFile(u"workbook"), ParseResult::Parsed, ftOLEStream, 4608},
    OLECase{"FirstNameDecides", withEntries({u"Book", u"WordDocument"}), ParseResult::Parsed, ftXLS, 1536},
    // The template flag counts only for a Word stream in ordinary sectors.
    OLECase{"WordInMiniStream", wordFile(4095, 0x01), ParseResult::Parsed, ftDOC, 2048},
    OLECase{"WordTemplate", wordFile(4096, 0x01), ParseResult::Parsed, ftDOT, 2048},
    OLECase{"WordFlagsBit7", wordFile(4096, 0x80), ParseResult::Parsed, ftDOC, 2048},
    OLECase{"WordNoFibIdentifier", wordFile(4096, 0x01, 0xED), ParseResult::Parsed, ftDOC, 2048},
    // The last stream is one sector (5) named only by its directory entry;
    // its FAT entry is end-of-chain, so it counts by its index.
    OLECase{"OneSectorStreamLast",
            Bytes(withEntries({u"WordDocument"}).entry(1, 1, u"WordDocument", 2, 5, 4096).chain({5}).bytes().vec())
                .resize(3584),
            ParseResult::Parsed, ftDOC, 3584},
    OLECase{"DirectoryCycle", withEntries({}).fat(1, 1), ParseResult::NotMine},
    OLECase{"DirectoryBeyondFat", withEntries({}).header32(48, 128), ParseResult::NotMine},
    OLECase{"NoDirectory", withEntries({}).header32(48, 0xFFFFFFFE), ParseResult::NotMine},
    OLECase{"FatCountTooHigh", withEntries({}).header32(44, 2), ParseResult::NotMine},
    OLECase{"MiniFatCountWithoutChain", withEntries({}).header32(64, 1), ParseResult::NotMine},
    OLECase{"MiniFatCycle", withEntries({}).header32(60, 2).header32(64, 2).chain({2, 2}), ParseResult::NotMine},
    OLECase{"DifatCountWithCompleteHeader", withEntries({}).header32(72, 1), ParseResult::NotMine},
    OLECase{"DifatFullSectorEndsWithMinus2", difatFile(1, 127, -2), ParseResult::Parsed, ftOLEStream,
            (236 * 128 - 128 + 2 + 2) * 512},
    OLECase{"DifatPartlyFull", difatFile(1, 5, -2), ParseResult::Parsed, ftOLEStream, (114 * 128 - 128 + 2 + 2) * 512},
    OLECase{"DifatCountTooHigh", difatFile(2, 127, -2), ParseResult::NotMine},
    OLECase{"DifatSelfCycle", difatFile(5, 127, 2), ParseResult::NotMine},
    // A FAT sector at 2^32 bytes: no wrap-around to the header.
    OLECase{"FatSectorPast4GiB", withEntries({}).header32(76, 0x7FFFFF), ParseResult::CutShort}),
    [](const auto& i) { return std::string(i.param.name); });
// clang-format on

TEST(OLEStreamParserTest, LogsEachEntry) {
  TestKit::LogCapture capture;
  const int level = Log::globalLevel;
  Log::globalLevel = Log::llDebug;
  Utils::MemoryDataView view(withEntries({u"Word\nDocument"}).entry(1, 1, u"Word\nDocument", 2, 0x1A, 300));
  OLEStreamParser parser(view, 0, ~std::uint64_t{0});
  EXPECT_EQ(parser.parse(7), ParseResult::Parsed);
  Log::globalLevel = level;
  const auto messages = capture.messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_NE(messages[0].find("OLEStreamParser"), std::string::npos) << messages[0];
  EXPECT_NE(messages[0].find(": Name: Root Entry Size 0 First SecID 0xfffffffe"), std::string::npos) << messages[0];
  // A control character from the file does not break the log line.
  EXPECT_NE(messages[1].find("Name: Word\\x0aDocument Size 300 First SecID 0x1a"), std::string::npos) << messages[1];
}

TEST(OLEStreamParserTest, HandlerFillsTypeAndEstimatedSize) {
  // Bytes after the compound file's last sector are not part of it.
  Bytes word(wordFile(4096, 0x00));
  word.resize(word.size() + 700);
  const Analysis a = analyzeBytes(&FileTypeOLEStream::create, word);
  ASSERT_TRUE(a.accepted());
  EXPECT_EQ(present(a.info), "FileType=DOC; EstimatedFileSize=2048");
  EXPECT_FALSE(analyzeBytes(&FileTypeOLEStream::create, simpleFile(u"x").header32(28, 0xFFFF)).accepted());
  EXPECT_EQ(present(*getFileInformation(word.vec().data(), word.size())), "FileType=DOC; FileSize=2748; EstimatedFileSize=2048");
}

// Files from PowerPoint and from libgsf, through identification: the size the
// structures give is the whole file.
TEST(OLEStreamParserTest, RealFiles) {
  const std::pair<std::string, std::string> files[] = {
      {TestKit::samplePath("FlashPix.ppt"), "FileType=PPT; FileSize=9728; EstimatedFileSize=9728"},
      {TestKit::fixturePath("containers/plain.ole"), "FileType=OLEStream; FileSize=9216; EstimatedFileSize=9216"},
      {TestKit::fixturePath("containers/template.dot"), "FileType=DOT; FileSize=6656; EstimatedFileSize=6656"},
  };
  for (const auto& [path, elements] : files) {
    SCOPED_TRACE(path);
    const auto bytes = TestKit::readFileBytes(path);
    EXPECT_EQ(present(*getFileInformation(bytes.data(), bytes.size())), elements);
  }
}

}  // namespace

}  // namespace OLEStreamParserTestFile
