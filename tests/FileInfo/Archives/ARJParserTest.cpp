#include "BlockIO/MemoryDataView.h"
#include "FileInfo/Archives/ARJParser.h"
#include "FileInfo/Archives/FileTypeARJ.h"
#include "FileInfo/FileIdentification.h"
#include "FileInfo/HandlerTestKit.h"
#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

#include <sstream>

namespace ARJParserTestFile {

using namespace FileInf;
using namespace HandlerTestKit;

namespace {

struct Entry {
  std::uint8_t fileType;
  std::uint16_t basicSize;
  std::uint32_t compressed;
  std::uint32_t uncompressed;
  std::uint16_t extended = 0;
};

struct Main {
  std::uint16_t basicSize = 40;
  std::uint8_t flags = 0;
  std::uint8_t security = 0;
  std::uint8_t fileType = 2;
  std::uint16_t extended = 0;
};

// A main header, the entries (each header with its data) and the end header
// 60 EA 00 00, then `tail` more bytes.
Bytes archive(const Main& m, const std::vector<Entry>& entries, std::size_t tail = 0, bool end = true) {
  Bytes b;
  b.raw(0, {0x60, 0xEA}).le16(2, m.basicSize).u8(8, m.flags).u8(9, m.security).u8(10, m.fileType);
  std::size_t at = m.basicSize + 8u;
  b.le16(at, m.extended);
  at += 2 + (m.extended != 0 ? m.extended + 4u : 0u);
  for (const Entry& e : entries) {
    b.raw(at, {0x60, 0xEA}).le16(at + 2, e.basicSize).u8(at + 10, e.fileType);
    b.le32(at + 16, e.compressed).le32(at + 20, e.uncompressed);
    at += e.basicSize + 8u;
    b.le16(at, e.extended);
    at += 2 + (e.extended != 0 ? e.extended + 4u : 0u) + e.compressed;
    b.resize(at);
  }
  if (end) {
    b.raw(at, {0x60, 0xEA, 0x00, 0x00});
    at += 4;
  }
  return b.resize(at + tail);
}

std::string summary(const ARJParser& p) {
  std::ostringstream s;
  s << "size=" << p.fileSize() << " files=" << p.fileCount() << " dirs=" << p.directoryCount()
    << " packed=" << p.compressedSize() << " unpacked=" << p.uncompressedSize() << (p.encrypted() ? " encrypted" : "");
  return s.str();
}

struct ARJCase {
  const char* name;
  Bytes bytes;
  ParseResult result;
  std::string expected;
};

class ARJCases : public ::testing::TestWithParam<ARJCase> {};

const Entry oneFile{0, 50, 100, 300};

TEST_P(ARJCases, WalksTheHeaders) {
  const ARJCase& c = GetParam();
  Utils::MemoryDataView view(c.bytes.vec());
  ARJParser parser(view, 0, ~std::uint64_t{0});
  ASSERT_EQ(parser.parse(Parser::flagFileSize), c.result);
  if (succeeded(c.result)) {
    EXPECT_EQ(summary(parser), c.expected);
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Headers, ARJCases, ::testing::Values(
    // (40 + 8 + 2) + (50 + 8 + 2) + 100 + 4
    ARJCase{"OneFileThenMore", archive({}, {oneFile}, 30), ParseResult::Parsed,
            "size=214 files=1 dirs=0 packed=100 unpacked=300"},
    // The end header needs only its own 4 bytes.
    ARJCase{"EndsWithEndHeader", archive({}, {oneFile}), ParseResult::Parsed,
            "size=214 files=1 dirs=0 packed=100 unpacked=300"},
    ARJCase{"KindsOfEntries", archive({}, {{3, 40, 0, 0}, {2, 40, 5, 6}, {4, 40, 1, 1}, {1, 40, 2, 2}}), ParseResult::Parsed,
            "size=262 files=1 dirs=1 packed=8 unpacked=9"},
    // Main extended header 10: the first local header at 40 + 8 + 2 + 10 + 4.
    ARJCase{"ExtendedHeaders", archive({40, 0, 0, 2, 10}, {{0, 50, 100, 300, 6}}), ParseResult::Parsed,
            "size=238 files=1 dirs=0 packed=100 unpacked=300"},
    ARJCase{"Garbled", archive({40, 0x01}, {oneFile}), ParseResult::Parsed,
            "size=214 files=1 dirs=0 packed=100 unpacked=300 encrypted"},
    ARJCase{"Secured", archive({40, 0x40}, {}), ParseResult::Parsed, "size=54 files=0 dirs=0 packed=0 unpacked=0 encrypted"},
    ARJCase{"OldSecured", archive({40, 0x02}, {}), ParseResult::Parsed, "size=54 files=0 dirs=0 packed=0 unpacked=0 encrypted"},
    ARJCase{"SizesAtTheLimits", archive({2600}, {}), ParseResult::Parsed, "size=2614 files=0 dirs=0 packed=0 unpacked=0"},
    ARJCase{"SmallestMain", archive({33}, {}), ParseResult::Parsed, "size=47 files=0 dirs=0 packed=0 unpacked=0"},
    // No header id after the main header: the walk ends there, not reached.
    ARJCase{"NoLocalHeader", archive({}, {}, 34, false), ParseResult::Partial, "size=50 files=0 dirs=0 packed=0 unpacked=0"},
    ARJCase{"DataRunsOff", archive({}, {oneFile}, 0, false), ParseResult::CutShort, ""},
    ARJCase{"MainTooSmall", archive({32}, {}), ParseResult::NotMine, ""},
    ARJCase{"MainTooLarge", archive({2601}, {}), ParseResult::NotMine, ""},
    ARJCase{"SecurityVersion3", archive({40, 0, 3}, {}), ParseResult::NotMine, ""},
    ARJCase{"NotAnArchive", archive({40, 0, 0, 1}, {}), ParseResult::NotMine, ""},
    ARJCase{"IdSecondByte", Bytes(archive({}, {oneFile}).vec()).u8(1, 0xEB), ParseResult::NotMine, ""}),
    [](const auto& i) { return std::string(i.param.name); });
// clang-format on

TEST(FileTypeARJTest, FillsTheRecord) {
  const Analysis a = analyzeBytes(&FileTypeARJ::create, archive({}, {oneFile}, 30));
  ASSERT_TRUE(a.accepted());
  EXPECT_EQ(present(a.info),
            "FileType=ARJ; EstimatedFileSize=214; Encrypted=false; CompressedSize=100; UncompressedSize=300; FileCount=1");
  EXPECT_EQ(analyzeBytes(&FileTypeARJ::create, archive({32}, {})).outcome, Outcome::rejected);
}

// Archives written by arj: sizes are the file lengths.
TEST(FileTypeARJTest, RealArchives) {
  const std::pair<const char*, const char*> files[] = {
      {"containers/plain.arj",
       "FileType=ARJ; FileSize=185; EstimatedFileSize=185; Encrypted=false; CompressedSize=61; UncompressedSize=111; "
       "FileCount=1"},
      {"containers/dirs.arj",
       "FileType=ARJ; FileSize=778; EstimatedFileSize=778; Encrypted=false; CompressedSize=523; UncompressedSize=1098; "
       "FileCount=2; DirectoryCount=1"},
      {"containers/garbled.arj",
       "FileType=ARJ; FileSize=187; EstimatedFileSize=187; Encrypted=true; CompressedSize=61; UncompressedSize=111; "
       "FileCount=1"},
  };
  for (const auto& [name, elements] : files) {
    SCOPED_TRACE(name);
    const auto bytes = TestKit::readFileBytes(TestKit::fixturePath(name));
    EXPECT_EQ(present(*getFileInformation(bytes.data(), bytes.size())), elements);
  }
}

}  // namespace

}  // namespace ARJParserTestFile
