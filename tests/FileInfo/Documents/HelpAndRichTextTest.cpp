#include "FileInfo/Documents/FileTypeCHM.h"
#include "FileInfo/Documents/FileTypeRTF.h"
#include "FileInfo/FileIdentification.h"
#include "FileInfo/HandlerTestKit.h"
#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

namespace HelpAndRichTextTestFile {

using namespace FileInf;
using namespace HandlerTestKit;

namespace {

Bytes rtf(const std::string& text, std::size_t size = 0) {
  Bytes b;
  b.text(0, text);
  return b.resize(std::max(size, text.size()));
}

struct RTFCase {
  const char* name;
  Bytes bytes;
  std::uint64_t estimated;
};

class RTFCases : public ::testing::TestWithParam<RTFCase> {};

// A document whose closing brace is the last byte of the third piece.
Bytes closesAt1536() {
  Bytes b = rtf("{\\rtf1 ", 1535);
  for (std::size_t i = 7; i < 1535; ++i) b.u8(i, 'a');
  return b.u8(1535, '}');
}

Bytes unclosed(std::size_t size) {
  Bytes b = rtf("{\\rtf1 {", size);
  for (std::size_t i = 8; i < size; ++i) b.u8(i, 'a');
  return b;
}

TEST_P(RTFCases, MeasuresToTheOutermostBrace) {
  const RTFCase& c = GetParam();
  const Analysis a = analyzeBytes(&FileTypeRTF::create, c.bytes);
  ASSERT_TRUE(a.accepted());
  EXPECT_EQ(present(a.info), "FileType=RTF; EstimatedFileSize=" + std::to_string(c.estimated));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Braces, RTFCases, ::testing::Values(
    RTFCase{"LineEndAfter", rtf("{\\rtf1 hello}\r\n"), 13},
    RTFCase{"EscapedBraces", rtf("{\\rtf1 \\} \\{ x}tail"), 15},
    RTFCase{"EscapedBackslashThenGroup", rtf("{\\rtf1 \\\\{b} x}"), 15},
    RTFCase{"HighByte", Bytes(unclosed(400).vec()).u8(300, 0xE9), 300},
    RTFCase{"ClosesAt1536", closesAt1536(), 1536},
    // Never closed: the last, short piece still counts, to the data's end.
    RTFCase{"NeverClosed", unclosed(1300), 1300},
    RTFCase{"NeverClosedShort", unclosed(20), 20}),
    [](const auto& i) { return std::string(i.param.name); });
// clang-format on

TEST(FileTypeRTFTest, RealDocuments) {
  // pandoc ends its document with a line feed after the last brace.
  const auto made = TestKit::readFileBytes(TestKit::fixturePath("containers/pandoc.rtf"));
  EXPECT_EQ(present(*getFileInformation(made.data(), made.size())),
            "FileType=RTF; FileSize=" + std::to_string(made.size()) + "; EstimatedFileSize=" + std::to_string(made.size() - 1));
  const auto sample = TestKit::readFileBytes(TestKit::samplePath("RTF.rtf"));
  EXPECT_EQ(present(*getFileInformation(sample.data(), sample.size())),
            "FileType=RTF; FileSize=990; EstimatedFileSize=990");
}

TEST(FileTypeCHMTest, LengthFromTheHeaderSection) {
  Bytes b;
  b.text(0, "ITSF").le32(56, 96).le32(104, 150000).resize(112);
  EXPECT_EQ(present(analyzeBytes(&FileTypeCHM::create, b).info), "FileType=CHM; EstimatedFileSize=150000");
  Bytes atZero;
  atZero.text(0, "ITSF").le32(8, 777).resize(64);
  EXPECT_EQ(present(analyzeBytes(&FileTypeCHM::create, atZero).info), "FileType=CHM; EstimatedFileSize=777");
  EXPECT_EQ(analyzeBytes(&FileTypeCHM::create, Bytes(b.vec()).le32(56, 200)).outcome, Outcome::dataAccessError);
  // A length field past 2^64 would wrap to the file's start.
  EXPECT_EQ(analyzeBytes(&FileTypeCHM::create, Bytes(b.vec()).le32(56, 0xFFFFFFF9).le32(60, 0xFFFFFFFF)).outcome,
            Outcome::rejected);

  const auto chm = TestKit::readFileBytes(TestKit::fixturePath("containers/tiny.chm"));
  EXPECT_EQ(present(*getFileInformation(chm.data(), chm.size())), "FileType=CHM; FileSize=10498; EstimatedFileSize=10498");
}

}  // namespace

}  // namespace HelpAndRichTextTestFile
