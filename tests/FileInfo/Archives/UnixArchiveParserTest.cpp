#include "BlockIO/MemoryDataView.h"
#include "FileInfo/Archives/UnixArchiveParser.h"
#include "FileInfo/HandlerTestKit.h"
#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

namespace UnixArchiveParserTestFile {

using namespace FileInf;
using HandlerTestKit::Bytes;

namespace {

struct Member {
  std::string name;
  std::size_t dataSize;
  std::string sizeField = "";  // empty: the data size in decimal
  std::string modeField = "100644";
  std::string timeField = "1700000000";
};

// "!<arch>\n", the members (60-byte headers padded with blanks, data of
// 'x', a newline after odd-sized data), then `tail` bytes of 'z'.
Bytes archive(const std::vector<Member>& members, std::size_t tail = 0) {
  Bytes b;
  b.text(0, "!<arch>\n");
  std::size_t at = 8;
  const auto put = [&b](std::size_t offset, std::size_t width, const std::string& text) {
    b.text(offset, (text + std::string(width, ' ')).substr(0, width));
  };
  for (const Member& m : members) {
    put(at, 16, m.name);
    put(at + 16, 12, m.timeField);
    put(at + 28, 6, "0");
    put(at + 34, 6, "0");
    put(at + 40, 8, m.modeField);
    put(at + 48, 10, m.sizeField.empty() ? std::to_string(m.dataSize) : m.sizeField);
    b.raw(at + 58, {0x60, 0x0A});
    at += 60;
    b.text(at, std::string(m.dataSize, 'x'));
    at += m.dataSize;
    if (at % 2 != 0) b.u8(at++, '\n');
  }
  return b.text(at, std::string(tail, 'z'));
}

struct ArCase {
  const char* name;
  Bytes bytes;
  ParseResult result;
  EFileType type;
  std::uint64_t size;
};

class ArCases : public ::testing::TestWithParam<ArCase> {};

Bytes withName(std::string name) {
  Bytes b = archive({{"x", 4}}, 60);
  return b.text(8, name);
}

TEST_P(ArCases, WalksTheMembers) {
  const ArCase& c = GetParam();
  Utils::MemoryDataView view(c.bytes.vec());
  UnixArchiveParser parser(view, 0, ~std::uint64_t{0});
  ASSERT_EQ(parser.parse(Parser::flagFileType | Parser::flagFileSize), c.result);
  if (succeeded(c.result)) {
    EXPECT_EQ(parser.fileType(), c.type);
    EXPECT_EQ(parser.fileSize(), c.size);
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Members, ArCases, ::testing::Values(
    ArCase{"DebianBinary", archive({{"debian-binary", 4}}, 60), ParseResult::Parsed, ftDEB, 72},
    ArCase{"OddSizePadded", archive({{"a.txt/", 5}}, 60), ParseResult::Parsed, ftAR, 74},
    ArCase{"SecondMemberDebian", archive({{"a/", 2}, {"debian-binary", 4}}, 60), ParseResult::Parsed, ftDEB, 134},
    ArCase{"NameWithSlash", withName("debian-binary/"), ParseResult::Parsed, ftAR, 72},
    ArCase{"NameWithNuls", withName(std::string("debian-binary\0\0\0", 16)), ParseResult::Parsed, ftDEB, 72},
    // The digit 8 does not convert in base 8: the walk ends at that header.
    ArCase{"ModeNotOctal", archive({{"a/", 2}, {"b/", 2, "", "100648"}}), ParseResult::Parsed, ftAR, 70},
    ArCase{"BlankSizeIsZero", archive({{"a/", 0, " "}, {"b/", 2}}), ParseResult::Parsed, ftAR, 130},
    // A negative size would walk backwards or stand still: the walk ends.
    ArCase{"NegativeSize", archive({{"a/", 2}, {"b/", 0, "-60"}}, 60), ParseResult::Parsed, ftAR, 70},
    ArCase{"MinusZero", archive({{"a/", 2}, {"b/", 0, "-0"}}), ParseResult::Parsed, ftAR, 130},
    // A member ending with the data (the end of a device): measured, not lost.
    ArCase{"EndsWithTheData", archive({{"debian-binary", 4}, {"control.tar.gz", 100}}), ParseResult::Parsed, ftDEB, 232},
    ArCase{"EndsShortOfAHeader", archive({{"a/", 4}}, 59), ParseResult::Parsed, ftAR, 72},
    ArCase{"SignOnly", archive({{"a/", 0, "+"}}), ParseResult::NotMine, ftAR, 0},
    ArCase{"LettersInTime", archive({{"a/", 2, "", "100644", "12ab"}}), ParseResult::NotMine, ftAR, 0},
    ArCase{"CarriageReturn", Bytes(archive({{"a/", 2}}).vec()).u8(7, '\r'), ParseResult::NotMine, ftAR, 0},
    ArCase{"GlobalHeaderOnly", archive({}), ParseResult::NotMine, ftAR, 0}),
    [](const auto& i) { return std::string(i.param.name); });
// clang-format on

// Archives from binutils' ar, dpkg-deb and a BSD ar (names as "#1/20").
TEST(UnixArchiveParserTest, RealArchives) {
  const std::tuple<std::string, EFileType> files[] = {
      {TestKit::fixturePath("containers/plain.a"), ftAR},
      {TestKit::fixturePath("containers/tiny.deb"), ftDEB},
      {TestKit::samplePath("EXE.a"), ftAR},
  };
  for (const auto& [path, type] : files) {
    SCOPED_TRACE(path);
    const auto bytes = TestKit::readFileBytes(path);
    Utils::MemoryDataView view(bytes);
    UnixArchiveParser parser(view, 0, ~std::uint64_t{0});
    ASSERT_EQ(parser.parse(Parser::flagFileType | Parser::flagFileSize), ParseResult::Parsed);
    EXPECT_EQ(parser.fileType(), type);
    EXPECT_EQ(parser.fileSize(), bytes.size());
  }
}

}  // namespace

}  // namespace UnixArchiveParserTestFile
