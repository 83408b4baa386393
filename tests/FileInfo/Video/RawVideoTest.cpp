// Redcode R3D (the real Red.r3d of ../shared/fixtures/samples and atom chains
// built here) and Magic Lantern MLV files (built here from the format's block
// tables: no public tool writes them).

#include "FileInfo/FileIdentification.h"
#include "FileInfo/FileInformation.h"
#include "FileInfo/HandlerTestKit.h"
#include "FileInfo/Video/FileTypeMagicLantern.h"
#include "FileInfo/Video/FileTypeRedcode.h"
#include "FileInfo/Video/MLVParser.h"
#include "FileInfo/Video/R3DParser.h"

#include "BlockIO/MemoryDataView.h"
#include "Foundation/Log.h"
#include "TestKit/Fixtures.h"
#include "TestKit/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace RawVideoTestFile {

using namespace FileInf;
using HandlerTestKit::analyzeBytes;

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t flagsAll = 7;

template <typename P>
struct ParserRun {
  explicit ParserRun(const Bytes& bytes, std::uint32_t flags = flagsAll) : view(bytes), parser(view, 0, ~std::uint64_t{0}) {
    result = parser.parse(flags);
  }
  Utils::MemoryDataView view;
  P parser;
  ParseResult result;
};

// An R3D atom header at `at`: big-endian size, the four name bytes, "R2".
void atom(HandlerTestKit::Bytes& b, std::size_t at, std::uint32_t size, const std::string& name,
          const char* signature = "R2") {
  b.be32(at, size).text(at + 4, name).text(at + 10, signature);
}

std::string name4(char a, char b, char c, char d) { return std::string{a, b, c, d}; }

}  // namespace

TEST(R3DParserTest, RealFile) {
  const Bytes red = TestKit::readFileBytes(TestKit::samplePath("Red.r3d"));
  // One 1160-byte atom that ends exactly with the file.
  ParserRun<R3DParser> exact(red);
  EXPECT_EQ(exact.result, ParseResult::Parsed);
  EXPECT_EQ(exact.parser.fileSize(), red.size());
  EXPECT_EQ(exact.parser.fileType(), ftR3D);
  // Padded to its 4096-byte step it takes the step.
  Bytes padded = red;
  padded.resize(4096 + 100, 0x00);
  EXPECT_EQ(ParserRun<R3DParser>(padded).parser.fileSize(), 4096u);

  const auto info = getFileInformation(red.data(), red.size());
  EXPECT_EQ(info->fileType(), ftR3D);
  EXPECT_EQ(info->elementValueText(fieFileSize), std::to_string(red.size()));
}

TEST(R3DParserTest, AtomChains) {
  const auto chain = [](std::uint32_t firstSize, const std::string& second, std::uint32_t secondSize) {
    HandlerTestKit::Bytes b(20000, 0x00);
    atom(b, 0, firstSize, "RED2");
    atom(b, 4096, secondSize, second);
    b.text(16384, "junk at the third step");
    return b.vec();
  };
  Bytes red1 = chain(0x200, "REOB", 0x100);
  red1[7] = '1';  // "RED1"
  HandlerTestKit::Bytes badSignature(5000, 0x00);
  atom(badSignature, 0, 0x200, "RED2", "R3");
  const struct {
    const char* name;
    Bytes bytes;
    ParseResult result;
    std::uint64_t size;
  } rows[] = {
      {"UnknownPatternedAtom", chain(0x200, "REDV", 0x3000), ParseResult::Parsed, 16384},
      {"KnownAtomWithByteSuffix", chain(0x200, name4('R', 'D', 'I', 2), 0x100), ParseResult::Parsed, 8192},
      {"DigitSuffix", chain(0x200, "RDX2", 0x100), ParseResult::Parsed, 8192},
      {"LowerCaseEndsTheWalk", chain(0x200, "RdXA", 0x100), ParseResult::Parsed, 4096},
      {"NotStartingWithR", chain(0x200, "XRED", 0x100), ParseResult::Parsed, 4096},
      // A size of 0 would keep the walk in place.
      // Clips follow each other on a card: the next "RED2" begins the next file.
      {"SecondRED2IsTheNextFile", chain(0x200, "RED2", 0x200), ParseResult::Parsed, 4096},
      {"ZeroSizeEndsTheWalk", chain(0x200, "REOB", 0), ParseResult::Parsed, 4096},
      {"FirstAtomOf4095", chain(4095, "REOB", 0x100), ParseResult::Parsed, 8192},
      {"FirstAtomOf4096", chain(4096, "REOB", 0x100), ParseResult::NotMine, 0},
      {"FirstAtomNotRED2", red1, ParseResult::NotMine, 0},
      {"BadSignature", badSignature.vec(), ParseResult::NotMine, 0},
      {"ShorterThanAHeader", Bytes(15, 0x00), ParseResult::CutShort, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ParserRun<R3DParser> run(row.bytes);
    EXPECT_EQ(run.result, row.result);
    EXPECT_EQ(run.parser.fileSize(), row.size);
  }
}

// The last atom may end exactly at the end of the data; one that needs more
// bytes than are left ends the file in front of it. The size never passes
// the end of the data.
TEST(R3DParserTest, LastAtomAndTheDataEnd) {
  HandlerTestKit::Bytes b(4096 + 0x300, 0x00);
  atom(b, 0, 0x200, "RED2");
  atom(b, 4096, 0x300, "REOB");
  EXPECT_EQ(ParserRun<R3DParser>(b.vec()).parser.fileSize(), 4096u + 0x300);
  Bytes cut = b.vec();
  cut.pop_back();
  EXPECT_EQ(ParserRun<R3DParser>(cut).parser.fileSize(), 4096u);
  // Nothing asked for: a valid file still parses and sets nothing.
  ParserRun<R3DParser> bare(b.vec(), Parser::flagMetaInfo);
  EXPECT_EQ(bare.result, ParseResult::Parsed);
  EXPECT_EQ(bare.parser.fileSize(), 0u);
  EXPECT_EQ(bare.parser.fileType(), ftNotSet);
}

// Atom names are file bytes: the debug lines show control bytes escaped, so
// a forged name cannot break a log line or fake another one.
TEST(R3DParserTest, AtomNamesAreLoggedEscaped) {
  HandlerTestKit::Bytes b(8192 + 0x200, 0x00);
  atom(b, 0, 0x200, "RED2");
  atom(b, 4096, 0x100, name4('R', 'X', 'Y', 2));
  atom(b, 8192, 0x100, name4('R', '\n', 'Y', 'Z'));
  const int level = Log::globalLevel;
  Log::globalLevel = Log::llDebug;
  TestKit::LogCapture capture;
  ParserRun<R3DParser> run(b.vec());
  Log::globalLevel = level;
  EXPECT_EQ(run.parser.fileSize(), 8192u);
  bool unknown = false, invalid = false;
  for (const std::string& m : capture.messages()) {
    unknown = unknown || m.ends_with(": Unknown atom 'RXY\\x02' at 0x1000");
    invalid = invalid || m.ends_with(": Invalid atom 'R\\x0aYZ' at 0x2000");
  }
  EXPECT_TRUE(unknown);
  EXPECT_TRUE(invalid);
}

namespace {

// An MLV file built block by block from the format's tables.
class MLV {
 public:
  // The file header: its block size, frame count and rate.
  explicit MLV(std::uint32_t headerSize = 52, std::uint32_t frames = 0, std::uint32_t numerator = 25000,
               std::uint32_t denominator = 1000) {
    FBytes.text(0, "MLVI").le32(4, headerSize).le32(36, frames).le32(44, numerator).le32(48, denominator);
    FBytes.resize(headerSize < 52 ? 52 : headerSize);
    FEnd = headerSize;
  }
  MLV& block(const std::string& type, std::uint32_t size) {
    FBytes.text(FEnd, type).le32(FEnd + 4, size);
    FBytes.resize(FEnd + std::max<std::uint32_t>(size, 8));
    FEnd += size;
    return *this;
  }
  MLV& frame(std::uint32_t number) {
    const std::size_t at = FEnd;
    block("VIDF", 64);
    FBytes.le32(at + 16, number);
    return *this;
  }
  MLV& identity(const std::string& name) {
    const std::size_t at = FEnd;
    block("IDNT", 84);
    FBytes.text(at + 16, name);
    return *this;
  }
  MLV& junk() {
    FBytes.text(FBytes.size(), "junk after the last block");
    return *this;
  }
  std::size_t end() const { return FEnd; }
  const Bytes& bytes() const { return FBytes.vec(); }

 private:
  HandlerTestKit::Bytes FBytes;
  std::size_t FEnd;
};

}  // namespace

TEST(MLVParserTest, FramesRateAndCamera) {
  MLV file;
  file.identity("\t Canon EOS 5D Mark III");
  for (std::uint32_t n = 0; n < 100; ++n) file.frame(n);
  file.junk();
  ParserRun<MLVParser> run(file.bytes());
  ASSERT_EQ(run.result, ParseResult::Parsed);
  EXPECT_EQ(run.parser.fileType(), ftMLV);
  EXPECT_EQ(run.parser.fileSize(), file.end());
  EXPECT_EQ(run.parser.frameCount(), 100u);
  EXPECT_FLOAT_EQ(run.parser.videoFPS(), 25.0f);
  EXPECT_FLOAT_EQ(run.parser.duration(), 4.0f);
  // Blanks, tabs and the NUL padding of the 32-byte field are trimmed.
  EXPECT_EQ(run.parser.model(), "Canon EOS 5D Mark III");
}

TEST(MLVParserTest, BlockWalk) {
  const struct {
    const char* name;
    MLV file;
    ParseResult result;
    std::uint64_t size;
  } rows[] = {
      {"HeaderThenJunk", MLV(52).junk(), ParseResult::Parsed, 52},
      {"HeaderOf4096", MLV(4096).frame(0), ParseResult::Parsed, 4096 + 64},
      {"HeaderOf4097", MLV(4097).frame(0), ParseResult::NotMine, 0},
      {"DigitInFourthPlace", MLV().block("ABC1", 20).junk(), ParseResult::Parsed, 72},
      {"DigitInThirdPlace", MLV().block("AB1C", 20).junk(), ParseResult::Parsed, 52},
      {"LowerCase", MLV().block("VIDf", 64).junk(), ParseResult::Parsed, 52},
      {"Blank", MLV().block("RAW ", 20).junk(), ParseResult::Parsed, 52},
      // Sizes below the 8-byte header would keep the walk in place or move it
      // into the header.
      {"SizeZero", MLV().block("NULL", 0).junk(), ParseResult::Parsed, 52},
      {"SizeSeven", MLV().block("SHRT", 7).junk(), ParseResult::Parsed, 52},
      {"SizeEight", MLV().block("EMPT", 8).junk(), ParseResult::Parsed, 60},
      // A frame block too short for its fixed header ends the file before it.
      {"FrameTooShortAtTheEnd", MLV().frame(0).block("VIDF", 16), ParseResult::Parsed, 52 + 64},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ParserRun<MLVParser> run(row.file.bytes());
    EXPECT_EQ(run.result, row.result);
    EXPECT_EQ(run.parser.fileSize(), row.size);
  }
  // A block that needs more bytes than are left ends the file before it.
  MLV cut;
  cut.frame(0).frame(1);
  Bytes bytes = cut.bytes();
  bytes.pop_back();
  EXPECT_EQ(ParserRun<MLVParser>(bytes).parser.fileSize(), 52u + 64);
  EXPECT_EQ(ParserRun<MLVParser>(Bytes(bytes.begin(), bytes.begin() + 51)).result, ParseResult::CutShort);
}

TEST(FileTypeMagicLanternTest, FillsTheRecord) {
  MLV file(52, 2400, 24000, 1000);
  file.identity("Canon EOS 7D").frame(0);
  auto analysis = analyzeBytes(&FileTypeMagicLantern::create, file.bytes());
  ASSERT_TRUE(analysis.accepted());
  EXPECT_EQ(HandlerTestKit::present(analysis.info),
            "FileType=MLV; FileSize=200; DeviceModel=Canon EOS 7D; Duration=100.0; VideoFramesPerSecond=24.00");
  // A denominator of 0: no rate and no duration.
  MLV noRate(52, 2400, 24000, 0);
  noRate.frame(0);
  analysis = analyzeBytes(&FileTypeMagicLantern::create, noRate.bytes());
  ASSERT_TRUE(analysis.accepted());
  EXPECT_EQ(HandlerTestKit::present(analysis.info), "FileType=MLV; FileSize=116");
}

}  // namespace RawVideoTestFile
