#include "BlockIO/MemoryDataView.h"
#include "FileInfo/FileIdentification.h"
#include "FileInfo/HandlerTestKit.h"
#include "FileInfo/Pictures/FileTypePSP.h"
#include "FileInfo/Pictures/PSPParser.h"
#include "FileInfo/SparseDataView.h"
#include "Foundation/Log.h"
#include "TestKit/ByteWriters.h"
#include "TestKit/Fixtures.h"
#include "TestKit/LogCapture.h"

#include <gtest/gtest.h>

namespace PaintShopProTestFile {

using namespace FileInf;
using namespace HandlerTestKit;

namespace {

Bytes pspHeader() {
  Bytes b;
  b.text(0, "Paint Shop Pro Image File").u8(25, 0x0A).u8(26, 0x1A);
  return b.resize(36);
}

// A block header at `at`; the content begins 10 bytes in, so `length2` is
// also the content's first word.
void block(Bytes& b, std::size_t at, std::uint16_t type, std::uint32_t length1, std::uint32_t length2) {
  b.text(at, "~BK").u8(at + 3, 0).le16(at + 4, type).le32(at + 6, length1).le32(at + 10, length2);
}

// An image-attributes block of declared length 46 at `at`.
void attributes(Bytes& b, std::size_t at, std::uint32_t width, std::uint32_t height, std::uint16_t depth,
                std::uint32_t length = 46) {
  block(b, at, 0, length, length);
  b.le32(at + 14, width).le32(at + 18, height).le16(at + 14 + 19, depth).resize(std::max(b.size(), at + 14 + 38));
}

struct Field {
  std::uint16_t keyword;
  std::vector<std::uint8_t> data;
  std::uint32_t declaredLength = ~0u;  // the data's size unless set
};

// A creator block at `at` holding the fields; answers its end.
std::size_t creator(Bytes& b, std::size_t at, const std::vector<Field>& fields) {
  std::size_t pos = at + 10;
  for (const Field& f : fields) {
    b.text(pos, "~FL").u8(pos + 3, 0).le16(pos + 4, f.keyword);
    b.le32(pos + 6, f.declaredLength == ~0u ? static_cast<std::uint32_t>(f.data.size()) : f.declaredLength);
    for (std::size_t i = 0; i < f.data.size(); ++i) b.u8(pos + 10 + i, f.data[i]);
    pos += 10 + f.data.size();
  }
  // The first length word is the content's length; the second is "~FL".
  b.text(at, "~BK").u8(at + 3, 0).le16(at + 4, 1).le32(at + 6, static_cast<std::uint32_t>(pos - at - 10));
  return pos;
}

using TestKit::le32;

std::vector<std::uint8_t> textBytes(const std::string& s) { return {s.begin(), s.end()}; }

struct PspCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  Outcome outcome;
  std::string elements;
};

class PspCases : public ::testing::TestWithParam<PspCase> {};

PspCase headerOnly() { return {"HeaderOnly", pspHeader().le32(32, 0xFFFFFFFF), Outcome::accepted,
                               "FileType=PSP; EstimatedFileSize=36; ByteOrder=LSB"}; }

PspCase zeroLengthBlockIsLast() {
  Bytes b = pspHeader();
  attributes(b, 36, 640, 480, 24, 0);
  attributes(b, 92, 1, 1, 1);  // where a block of length 46 would lead: never reached
  return {"ZeroLengthBlockIsReadThenEnds", b, Outcome::accepted,
          "FileType=PSP; EstimatedFileSize=36; ByteOrder=LSB; Width=640; Height=480; BitsPerPixel=24"};
}

PspCase creatorFields() {
  Bytes b = pspHeader();
  attributes(b, 36, 0, 480, 8);
  const std::size_t end = creator(b, 92, {{0, {'A', 'B', 0, 'C', 'D'}},
                                          {1, le32(0)},
                                          {2, le32(86400)},
                                          {9, textBytes("skipped")},
                                          {3, textBytes("Ann")},
                                          {5, textBytes("no terminator")}});
  return {"CreatorFields", b.resize(end), Outcome::accepted,
          "FileType=PSP; EstimatedFileSize=" + std::to_string(end) +
              "; ByteOrder=LSB; TimeStamp=1970/01/02 00:00:00; Title=AB; Description=no terminator; Artist=Ann; "
              "Height=480; BitsPerPixel=8"};
}

// A time field is read as 4 bytes whatever its length says; a text whose
// bytes are not there is left out; a head with another tag ends the fields.
PspCase shortTimeField() {
  Bytes b = pspHeader();
  std::size_t end = creator(b, 36, {{1, {0x80, 0x51, 0x01, 0x00}, 2}, {4, textBytes("(c)")}});
  b.resize(end + 4);  // the next block's tag is cut: the chain ends there
  return {"TimeFieldLengthTwo", b, Outcome::accepted,
          "FileType=PSP; EstimatedFileSize=" + std::to_string(end) +
              "; ByteOrder=LSB; TimeStamp=1970/01/02 00:00:00"};
}

PspCase secondLengthWins() {
  Bytes b = pspHeader();
  block(b, 36, 7, 4, 20);  // the greater word: next block at 36 + 10 + 20
  attributes(b, 66, 3, 2, 1);
  return {"GreaterLengthWordWins", b.resize(66 + 56), Outcome::accepted,
          "FileType=PSP; EstimatedFileSize=122; ByteOrder=LSB; Width=3; Height=2; BitsPerPixel=1"};
}

PspCase attributesCut() {
  Bytes b = pspHeader();
  attributes(b, 36, 3, 2, 1);
  attributes(b, 92, 3, 2, 1);
  return {"AttributesCutAfterGoodBlock", b.resize(92 + 14 + 37), Outcome::rejected, ""};
}

// Positions are 64-bit: a length near 4 GiB moves past the data instead of
// wrapping back onto a block or field already read.
PspCase hugeBlockLength() {
  Bytes b = pspHeader();
  block(b, 36, 7, 0xFFFFFFF0, 0);
  return {"HugeBlockLength", b.resize(60), Outcome::accepted,
          "FileType=PSP; EstimatedFileSize=4294967326; ByteOrder=LSB"};
}

PspCase hugeFieldLength() {
  Bytes b = pspHeader();
  const std::size_t end = creator(b, 36, {{0, textBytes("T"), 0xFFFFFFF6}});
  return {"HugeFieldLength", b.resize(end), Outcome::accepted,
          "FileType=PSP; EstimatedFileSize=" + std::to_string(end) + "; ByteOrder=LSB"};
}

TEST_P(PspCases, WalksTheBlocks) {
  const PspCase& c = GetParam();
  const Analysis a = analyzeBytes(&FileTypePSP::create, c.bytes);
  EXPECT_EQ(a.outcome, c.outcome);
  if (c.outcome == Outcome::accepted) {
    EXPECT_EQ(present(a.info), c.elements);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, PspCases,
                         ::testing::Values(headerOnly(), PspCase{"WrongSignature", pspHeader().u8(26, 0x1B), Outcome::rejected, ""},
                                           PspCase{"ShorterThanHeader", pspHeader().resize(35), Outcome::rejected, ""},
                                           zeroLengthBlockIsLast(), creatorFields(), shortTimeField(),
                                           secondLengthWins(), attributesCut(), hugeBlockLength(), hugeFieldLength()),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(PaintShopProTest, RealFileIsIdentified) {
  const auto bytes = TestKit::readFileBytes(TestKit::samplePath("PSP.psp"));
  EXPECT_EQ(present(*getFileInformation(bytes.data(), bytes.size())),
            "FileType=PSP; FileSize=1703; EstimatedFileSize=1703; ByteOrder=LSB; TimeStamp=2010/01/28 14:23:21; "
            "Title=Test Image; Copyright=\xA9 2010 Phil Harvey; Description=A description; Artist=Phil Harvey; "
            "Width=8; Height=8; BitsPerPixel=24");
}

// A file of 4 GiB or more is parsed whole: blocks beyond 2^32 are read.
TEST(PaintShopProTest, FilesPast4GiBAreNotCutModulo32Bits) {
  const std::uint64_t far = 36 + 10 + 0xFFFFFFF0ull;
  SparseDataView view(far + 4096);
  Bytes head = pspHeader();
  block(head, 36, 7, 0xFFFFFFF0, 0);
  view.put(0, head.resize(50));
  Bytes tail;
  const std::size_t end = creator(tail, 0, {{0, textBytes("Far")}});
  view.put(far, tail.resize(end));

  FileInformation info;
  info.clear();
  std::unique_ptr<FileTypeHandler> handler(FileTypePSP::create(view, far + 4096, info));
  ASSERT_TRUE(handler->analyze());
  EXPECT_EQ(info.title(), "Far");
  EXPECT_EQ(info.estimatedFileSize(), far + end);
}

// The parser's one log line, written at debug level only.
TEST(PaintShopProTest, LogsEachBlockAtDebugLevel) {
  Bytes b = pspHeader();
  attributes(b, 36, 3, 2, 1);
  Utils::MemoryDataView view(b.vec());
  const int saved = Log::globalLevel;
  TestKit::LogCapture capture;
  for (int level : {Log::llInfo, Log::llDebug}) {
    Log::globalLevel = level;
    PSPParser parser(view, 0, ~std::uint64_t{0});
    EXPECT_EQ(parser.parse(Parser::flagFileType | Parser::flagFileSize), ParseResult::Parsed);
    EXPECT_EQ(parser.fileSize(), 92u);
  }
  Log::globalLevel = saved;
  const auto messages = capture.messages();
  ASSERT_EQ(messages.size(), 1u);
  const std::string& m = messages[0];
  EXPECT_EQ(m.substr(m.find("]: ") + 3), "At 0x24 BlockType 0x0 IDCL 0x2e TBL 0x2e");
}

}  // namespace

}  // namespace PaintShopProTestFile
