#include "BlockIO/MemoryDataView.h"
#include "FileInfo/Archives/FileTypeZIP.h"
#include "FileInfo/Archives/ZIPParser.h"
#include "FileInfo/FileIdentification.h"
#include "FileInfo/HandlerTestKit.h"
#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

#include <sstream>

namespace ZIPParserTestFile {

using namespace FileInf;
using namespace HandlerTestKit;

namespace {

enum class Descriptor { none, signed16, plain12 };

struct Member {
  std::string name;
  std::string data;
  std::uint16_t flags = 0;
  Descriptor descriptor = Descriptor::none;
  bool sizesInHeader = true;
};

Member streamed(std::string name, std::string data) {
  return Member{std::move(name), std::move(data), 0x0008, Descriptor::signed16, false};
}

// Local headers with their data, central headers and the end record.
Bytes archive(const std::vector<Member>& members, const std::string& comment = "") {
  Bytes b;
  std::size_t at = 0;
  for (const Member& m : members) {
    const std::uint32_t size = m.sizesInHeader ? static_cast<std::uint32_t>(m.data.size()) : 0;
    b.le32(at, 0x04034B50).le16(at + 4, 20).le16(at + 6, m.flags).le32(at + 18, size).le32(at + 22, size);
    b.le16(at + 26, static_cast<std::uint16_t>(m.name.size())).text(at + 30, m.name);
    at += 30 + m.name.size();
    b.text(at, m.data);
    at += m.data.size();
    if (m.descriptor == Descriptor::signed16) {
      b.le32(at, 0x08074B50).le32(at + 8, static_cast<std::uint32_t>(m.data.size()));
      at += 16;
    } else if (m.descriptor == Descriptor::plain12) {
      b.le32(at + 4, static_cast<std::uint32_t>(m.data.size()));
      at += 12;
    }
  }
  for (const Member& m : members) {
    b.le32(at, 0x02014B50).le16(at + 28, static_cast<std::uint16_t>(m.name.size())).text(at + 46, m.name);
    at += 46 + m.name.size();
  }
  b.le32(at, 0x06054B50).le16(at + 20, static_cast<std::uint16_t>(comment.size())).text(at + 22, comment);
  return b.resize(at + 22 + comment.size());
}

struct ZIPCase {
  const char* name;
  Bytes bytes;
  ParseResult result;
  // type, size, files, directories, compressed, uncompressed, encrypted
  std::string expected;
};

class ZIPCases : public ::testing::TestWithParam<ZIPCase> {};

std::string summary(const ZIPParser& p) {
  std::ostringstream s;
  s << fileTypeName(p.fileType()) << " size=" << p.fileSize() << " files=" << p.fileCount()
    << " dirs=" << p.directoryCount() << " packed=" << p.compressedSize() << " unpacked=" << p.uncompressedSize()
    << (p.encrypted() ? " encrypted" : "");
  return s.str();
}

const Bytes oneMember = archive({{"a.txt", "hello"}});

TEST_P(ZIPCases, WalksTheArchive) {
  const ZIPCase& c = GetParam();
  Utils::MemoryDataView view(c.bytes.vec());
  ZIPParser parser(view, 0, ~std::uint64_t{0});
  ASSERT_EQ(parser.parse(Parser::flagFileSize), c.result);
  if (succeeded(c.result)) {
    EXPECT_EQ(summary(parser), c.expected);
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Archives, ZIPCases, ::testing::Values(
    // Local header 30 + 5 + 5, central header 46 + 5, end record 22.
    ZIPCase{"OneStoredMember", oneMember, ParseResult::Parsed, "ZIP size=113 files=1 dirs=0 packed=5 unpacked=5"},
    ZIPCase{"ArchiveComment", archive({{"a.txt", "hello"}}, "0123456789"), ParseResult::Parsed,
            "ZIP size=123 files=1 dirs=0 packed=5 unpacked=5"},
    ZIPCase{"NotALocalHeader", Bytes(oneMember.vec()).raw(2, {1, 2}), ParseResult::NotMine, ""},
    ZIPCase{"DirectoriesAndNul", archive({{"docs/", ""}, {std::string("a\0/", 3), "x"}}), ParseResult::Parsed,
            "ZIP size=191 files=1 dirs=1 packed=1 unpacked=1"},
    ZIPCase{"WordAnyCase", archive({{"Word/Document.XML", ""}}), ParseResult::Parsed,
            "DOCX size=132 files=1 dirs=0 packed=0 unpacked=0"},
    ZIPCase{"LaterNameWins", archive({{"word/document.xml", ""}, {"xl/workbook.xml", ""}}), ParseResult::Parsed,
            "XLSX size=238 files=2 dirs=0 packed=0 unpacked=0"},
    ZIPCase{"PowerPoint", archive({{"ppt/presentation.xml", ""}}), ParseResult::Parsed,
            "PPTX size=138 files=1 dirs=0 packed=0 unpacked=0"},
    ZIPCase{"Java", archive({{"META-INF/MANIFEST.MF", "x"}}), ParseResult::Parsed,
            "JAR size=139 files=1 dirs=0 packed=1 unpacked=1"},
    ZIPCase{"StreamedContent", archive({streamed("content.xml", "<x/>")}), ParseResult::Parsed,
            "SXC size=140 files=1 dirs=0 packed=0 unpacked=0"},
    ZIPCase{"StreamedContentCapital", archive({streamed("Content.xml", "<x/>")}), ParseResult::Parsed,
            "ZIP size=140 files=1 dirs=0 packed=0 unpacked=0"},
    ZIPCase{"ContentWithSizes", archive({{"content.xml", "<x/>", 0x0008, Descriptor::signed16}}), ParseResult::Parsed,
            "ZIP size=140 files=1 dirs=0 packed=4 unpacked=4"},
    ZIPCase{"ContentAfterSpreadsheetMime",
            archive({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}, streamed("content.xml", "<x/>")}),
            ParseResult::Parsed, "SXC size=278 files=2 dirs=0 packed=46 unpacked=46"},
    // A LibreOffice text has a content.xml too: not a spreadsheet.
    ZIPCase{"ContentAfterTextMime",
            archive({{"mimetype", "application/vnd.oasis.opendocument.text"}, streamed("content.xml", "<x/>")}),
            ParseResult::Parsed, "ZIP size=271 files=2 dirs=0 packed=39 unpacked=39"},
    ZIPCase{"StreamedThenStored", archive({streamed("a", "12345"), {"b", "67"}}), ParseResult::Parsed,
            "ZIP size=201 files=2 dirs=0 packed=2 unpacked=2"},
    ZIPCase{"PlainDescriptorWithSizes", archive({{"a", "12345", 0x0008, Descriptor::plain12}, {"b", "67"}}),
            ParseResult::Parsed, "ZIP size=197 files=2 dirs=0 packed=7 unpacked=7"},
    // After a streamed member the nearer header wins: this archive's central
    // directory, not the next archive's first member.
    ZIPCase{"StreamedThenAnotherArchive", archive({streamed("a", "12345")}) + oneMember, ParseResult::Parsed,
            "ZIP size=121 files=1 dirs=0 packed=0 unpacked=0"},
    // A streamed member's start with no descriptor after its data (a piece
    // of an archive left in a disk's slack): the next header is not its
    // own, and the walk ends instead of taking in what lies between.
    ZIPCase{"StreamedWithoutDescriptor", archive({{"a", "old data", 0x0008, Descriptor::none, false}}) + oneMember,
            ParseResult::Partial, "ZIP size=43 files=1 dirs=0 packed=0 unpacked=0"},
    ZIPCase{"StoredThenAnotherArchive", oneMember + oneMember, ParseResult::Parsed,
            "ZIP size=113 files=1 dirs=0 packed=5 unpacked=5"},
    ZIPCase{"FirstNameTooLong", Bytes(oneMember.vec()).le16(26, 2049), ParseResult::NotMine, ""},
    ZIPCase{"SecondNameTooLong", Bytes(archive({{"a", "1"}, {"b", "2"}}).vec()).le16(58, 2049), ParseResult::Partial,
            "ZIP size=32 files=1 dirs=0 packed=1 unpacked=1"},
    ZIPCase{"EndRecordCut", Bytes(oneMember.vec()).resize(100), ParseResult::Partial,
            "ZIP size=91 files=1 dirs=0 packed=5 unpacked=5"},
    ZIPCase{"CommentCut", Bytes(archive({{"a.txt", "hello"}}, "0123456789").vec()).resize(118), ParseResult::Partial,
            "ZIP size=118 files=1 dirs=0 packed=5 unpacked=5"},
    // A member cut in its header or its data ends the walk with what came before.
    ZIPCase{"SecondHeaderCut", Bytes(archive({{"a", "1"}, {"b", "2"}}).vec()).resize(50), ParseResult::Partial,
            "ZIP size=32 files=1 dirs=0 packed=1 unpacked=1"},
    ZIPCase{"DataCut", Bytes(archive({{"a", "12345678"}}).vec()).resize(35), ParseResult::Partial,
            "ZIP size=35 files=1 dirs=0 packed=8 unpacked=8"},
    ZIPCase{"FirstHeaderCut", Bytes(oneMember.vec()).resize(29), ParseResult::CutShort, ""},
    ZIPCase{"Encrypted", archive({{"a", "1"}, {"b", "2", 0x0001}}), ParseResult::Parsed,
            "ZIP size=180 files=2 dirs=0 packed=2 unpacked=2 encrypted"}),
    [](const auto& i) { return std::string(i.param.name); });
// clang-format on

// The search after a streamed member stops at the parser's own end.
TEST(ZIPParserTest, SearchEndsAtTheParserLimit) {
  const Bytes file = archive({streamed("a", "12345"), {"b", "67"}});
  Utils::MemoryDataView view(file.vec());
  ZIPParser parser(view, 0, 60);
  ASSERT_EQ(parser.parse(Parser::flagFileSize), ParseResult::Partial);
  EXPECT_EQ(parser.fileSize(), 60u);
}

// After a streamed member the walk goes on at the next header, local or
// central, past near misses ("PK" with other bytes, the member's own data
// descriptor), wherever it lies around the edges of the view's 64 KiB
// segments; a header cut by the data's end is not taken.
TEST(ZIPParserTest, NextHeaderAroundSegmentEdges) {
  const std::string nearMisses = std::string("xPK\x07\x08PPKK\x01PK\x03\x05PK\x01\x03PK") + '\0';
  for (const std::size_t edge : {std::size_t{65536}, std::size_t{131072}}) {
    for (std::size_t at = edge - 6; at <= edge + 6; ++at) {
      // The member's header (30 + 1) and data descriptor (16) around the filler.
      std::string filler;
      while (filler.size() < at - 47) filler += nearMisses.substr(0, at - 47 - filler.size());
      // The next member's local header at `at`, or this archive's central one.
      const Bytes twoMembers = archive({streamed("a", filler), {"b", "67"}});
      const Bytes oneStreamed = archive({streamed("a", filler)});
      for (const Bytes* bytes : {&twoMembers, &oneStreamed}) {
        SCOPED_TRACE(::testing::Message() << (bytes == &twoMembers ? "local" : "central") << " header at " << at);
        Utils::MemoryDataView view(bytes->vec(), 1, 65536);
        ZIPParser whole(view, 0, ~std::uint64_t{0});
        ASSERT_EQ(whole.parse(Parser::flagFileSize), ParseResult::Parsed);
        EXPECT_EQ(whole.fileSize(), bytes->vec().size());
        // The data ending within the header (a parser reads past its own end
        // where the view has bytes): one that fits is taken, one cut is not,
        // and the walk stays behind the member's descriptor, taken as 12 bytes.
        for (const std::size_t size : {at + 4, at + 3}) {
          const std::vector<std::uint8_t> cut(bytes->vec().begin(), bytes->vec().begin() + size);
          Utils::MemoryDataView cutView(cut, 1, 65536);
          ZIPParser parser(cutView, 0, ~std::uint64_t{0});
          ASSERT_EQ(parser.parse(Parser::flagFileSize), ParseResult::Partial);
          EXPECT_EQ(parser.fileSize(), size == at + 4 ? at : 30u + 1 + 12);
        }
      }
    }
  }
}

TEST(ZIPParserTest, HandlerSetsOnlyKnownTotals) {
  const Analysis streamedOnly = analyzeBytes(&FileTypeZIP::create, archive({streamed("a", "12345")}));
  ASSERT_TRUE(streamedOnly.accepted());
  EXPECT_EQ(present(streamedOnly.info), "FileType=ZIP; EstimatedFileSize=121; Encrypted=false; FileCount=1");
  const Analysis dirsOnly = analyzeBytes(&FileTypeZIP::create, archive({{"a/", ""}, {"a/b/", ""}}));
  ASSERT_TRUE(dirsOnly.accepted());
  EXPECT_EQ(present(dirsOnly.info), "FileType=ZIP; EstimatedFileSize=186; Encrypted=false; DirectoryCount=2");
  EXPECT_FALSE(analyzeBytes(&FileTypeZIP::create, Bytes(oneMember.vec()).le16(26, 2049)).accepted());
}

TEST(ZIPParserTest, RealFiles) {
  const std::pair<std::string, std::string> files[] = {
      {TestKit::samplePath("ZIP.zip"), "FileType=ZIP; FileSize=167; EstimatedFileSize=167; Encrypted=false; CompressedSize=19; UncompressedSize=19; FileCount=1"},
      {TestKit::samplePath("OOXML.docx"), "FileType=DOCX; FileSize=7521; EstimatedFileSize=7521; Encrypted=false; CompressedSize=4953; UncompressedSize=15353; FileCount=13; DirectoryCount=5"},
      // A spreadsheet stream: SXC, as the type table has no ODS.
      {TestKit::samplePath("OpenDoc.ods"), "FileType=SXC; FileSize=7037; EstimatedFileSize=7037; Encrypted=false; CompressedSize=1255; UncompressedSize=1255; FileCount=8; DirectoryCount=7"},
      {TestKit::samplePath("iWork.numbers"), "FileType=ZIP; FileSize=1359; EstimatedFileSize=1359; Encrypted=false; CompressedSize=741; UncompressedSize=1721; FileCount=4"},
      {TestKit::fixturePath("containers/dirs.zip"), "FileType=ZIP; FileSize=414; EstimatedFileSize=414; Encrypted=false; CompressedSize=12; UncompressedSize=12; FileCount=2; DirectoryCount=2"},
      {TestKit::fixturePath("containers/encrypted.zip"), "FileType=ZIP; FileSize=152; EstimatedFileSize=152; Encrypted=true; CompressedSize=18; UncompressedSize=6; FileCount=1"},
      {TestKit::fixturePath("containers/streamed.zip"), "FileType=ZIP; FileSize=132; EstimatedFileSize=132; Encrypted=false; FileCount=1"},
      // The same members with a text document's mimetype: not a spreadsheet.
      {TestKit::fixturePath("containers/text-mimetype.ods"), "FileType=ZIP; FileSize=7174; EstimatedFileSize=7174; Encrypted=false; FileCount=8; DirectoryCount=7"},
  };
  for (const auto& [path, elements] : files) {
    SCOPED_TRACE(path);
    const auto bytes = TestKit::readFileBytes(path);
    EXPECT_EQ(present(*getFileInformation(bytes.data(), bytes.size())), elements);
  }
  // Two archives back to back, the first written through a pipe: the first
  // ends at its own end record.
  auto both = TestKit::readFileBytes(TestKit::fixturePath("containers/streamed.zip"));
  const auto second = TestKit::readFileBytes(TestKit::fixturePath("containers/dirs.zip"));
  both.insert(both.end(), second.begin(), second.end());
  Utils::MemoryDataView view(both);
  ZIPParser parser(view, 0, ~std::uint64_t{0});
  ASSERT_EQ(parser.parse(Parser::flagFileSize), ParseResult::Parsed);
  EXPECT_EQ(parser.fileSize(), 132u);
}

}  // namespace

}  // namespace ZIPParserTestFile
