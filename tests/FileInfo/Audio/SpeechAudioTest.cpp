// AMR voice memos and DSS/DS2 dictation recordings: frame and block walks,
// where they end (a frame or block the data cuts off is not counted), rates
// and durations, the recording time in any time zone, and real files.

#include "FileInfo/Audio/AMRParser.h"
#include "FileInfo/Audio/DSSParser.h"
#include "FileInfo/Audio/FileTypeAMR.h"
#include "FileInfo/Audio/FileTypeDSS.h"

#include "BlockIO/MemoryDataView.h"
#include "FileInfo/Audio/AudioBytes.h"
#include "FileInfo/FileIdentification.h"
#include "FileInfo/HandlerTestKit.h"
#include "TestKit/Fixtures.h"
#include "TestKit/ScopedEnv.h"

#include <gtest/gtest.h>

#include <ctime>

namespace SpeechAudioTestFile {

using namespace FileInf;
using namespace AudioBytes;

namespace {

Bytes amrFrames(std::uint8_t header, std::size_t count) {
  const std::uint32_t length = AMRParser::frameLength(header);
  Bytes out;
  for (std::size_t i = 0; i < count; ++i) {
    out.push_back(header);
    out.resize(out.size() + length - 1, 0x55);
  }
  return out;
}

const Bytes amrMagic = text("#!AMR\n");

std::string identified(const Bytes& bytes) {
  return HandlerTestKit::present(*getFileInformation(bytes.data(), bytes.size()));
}

}  // namespace

TEST(AMRTest, FrameWalk) {
  struct Row {
    const char* name;
    Bytes bytes;
    ParseResult result;
    std::uint64_t size;
    std::uint32_t bitRate;
    float duration;
  };
  const Row rows[] = {
      {"HundredFrames", amrMagic + amrFrames(0x3C, 100) + zeros(1), ParseResult::Parsed, 3206, 12200, 2.0f},
      {"NinetyNineFrames", amrMagic + amrFrames(0x3C, 99) + zeros(1), ParseResult::Parsed, 3174, 0, 0},
      {"MixedModes", amrMagic + amrFrames(0x3C, 50) + amrFrames(0x04, 50) + zeros(1), ParseResult::Parsed,
       6 + 50 * 32 + 50 * 13, 8475, 2.0f},
      // Comfort noise is a 6-byte frame.
      {"Sid", amrMagic + amrFrames(0x44, 2) + amrFrames(0x3C, 1) + Bytes{0x38}, ParseResult::Parsed, 6 + 12 + 32, 0, 0},
      // A byte with the F bit or a spare bit set is no frame header of the
      // storage format: it ends the walk (random data behind the last frame).
      {"FBitEnds", amrMagic + amrFrames(0x44, 2) + Bytes{0xBC} + Bytes(31, 0x55), ParseResult::Parsed, 6 + 12, 0, 0},
      {"SpareBit0Ends", amrMagic + amrFrames(0x3C, 2) + Bytes{0x3D} + Bytes(31, 0x55), ParseResult::Parsed, 70, 0, 0},
      {"SpareBit1Ends", amrMagic + amrFrames(0x3C, 2) + Bytes{0x3E} + Bytes(31, 0x55), ParseResult::Parsed, 70, 0, 0},
      {"FrameType15Ends", amrMagic + amrFrames(0x3C, 3) + Bytes{0x7C} + zeros(40), ParseResult::Parsed, 102, 0, 0},
      // Encoders end a file with its last frame.
      {"EndsWithTheData", amrMagic + amrFrames(0x3C, 100), ParseResult::Parsed, 3206, 12200, 2.0f},
      {"LastFrameCut", amrMagic + amrFrames(0x3C, 100) + Bytes{0x3C, 1, 2}, ParseResult::Parsed, 3206, 12200, 2.0f},
      // The magic alone is no file, nor is the wide-band magic.
      {"MagicOnly", amrMagic, ParseResult::NotMine, 0, 0, 0},
      {"MagicThenZero", amrMagic + zeros(1), ParseResult::NotMine, 0, 0, 0},
      {"WideBand", text("#!AMR-WB\n") + amrFrames(0x3C, 5), ParseResult::NotMine, 0, 0, 0},
      {"MagicCut", text("#!AM"), ParseResult::CutShort, 0, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Utils::MemoryDataView view(r.bytes);
    AMRParser parser(view, 0, ~std::uint64_t{0});
    EXPECT_EQ(parser.parse(Parser::flagFileSize), r.result);
    EXPECT_EQ(parser.fileSize(), r.size);
    EXPECT_EQ(parser.fileType(), ftNotSet);
    EXPECT_EQ(parser.bitRate(), r.bitRate);
    EXPECT_FLOAT_EQ(parser.duration(), r.duration);
  }
}

TEST(AMRTest, Handler) {
  EXPECT_EQ(identified(amrMagic + amrFrames(0x3C, 100) + zeros(1)),
            "FileType=AMR; FileSize=3207; EstimatedFileSize=3206; Duration=2.0; AudioBitRate=12200");
  EXPECT_EQ(identified(amrMagic + amrFrames(0x3C, 99)), "FileType=AMR; FileSize=3174; EstimatedFileSize=3174");
  const Bytes wideBand = text("#!AMR-WB\n") + amrFrames(0x3C, 5);
  EXPECT_NE(getFileInformation(wideBand.data(), wideBand.size())->fileType(), ftAMR);
}

TEST(AMRTest, RealFile) {
  Facts facts = ffprobeFacts("more-expected.tsv");
  const Bytes bytes = fixture("sox-8000.amr");
  ASSERT_EQ(std::to_string(bytes.size()), facts["sox-8000.amr"]["size"]);
  const auto info = getFileInformation(bytes.data(), bytes.size());
  EXPECT_EQ(info->fileType(), ftAMR);
  EXPECT_EQ(info->estimatedFileSize(), bytes.size());
  EXPECT_FLOAT_EQ(info->duration(), std::stof(facts["sox-8000.amr"]["duration"]));
  EXPECT_EQ(info->audioBitRate(), 4750u);  // sox's default mode, 4.75 kbit/s
}

namespace {

// A DSS file: the header block with the version and the date digits, the
// second header block with the duration, `gap` blocks without the mark, then
// `blocks` audio blocks whose tag bytes (3 to 5) are `tag`.
Bytes dss(std::uint16_t version, const std::string& date, std::uint32_t durationMs, unsigned gap, unsigned blocks,
          std::uint8_t tag = 0x21) {
  HandlerTestKit::Bytes b;
  b.raw(0, {std::uint8_t(version == 2 ? 3 : 2)}).text(1, version == 2 ? "ds2" : "dss").le16(4, version);
  b.text(38, date).le32(512, durationMs).resize(1024 + 512 * gap);
  for (unsigned i = 0; i < blocks; ++i) {
    const std::size_t at = 1024 + 512 * (gap + i);
    b.raw(at, {std::uint8_t(i == 0 ? 0x0F : 0x33), 0, 0, tag, 0x44, 0x55}).resize(at + 512);
  }
  return b.vec();
}

}  // namespace

TEST(DSSTest, BlockWalk) {
  struct Row {
    const char* name;
    Bytes bytes;
    ParseResult result;
    EFileType type;
    std::uint64_t size;
    std::uint32_t bitRate;
  };
  const Bytes hundred = dss(1, "110503142207", 60000, 0, 100);
  const Bytes otherTag = Bytes{0x0F, 0, 0, 0x22, 0x44, 0x55} + zeros(506);
  const Row rows[] = {
      {"EndsWithTheData", hundred, ParseResult::Parsed, ftDSS, 52224, 6826},
      {"OtherTagEnds", hundred + otherTag, ParseResult::Parsed, ftDSS,
       52224, 6826},
      // A block the data cuts off is not part of the recording.
      {"LastBlockCut", hundred + Bytes{0x0F, 0, 0, 0x21, 0x44, 0x55, 1, 2}, ParseResult::Parsed, ftDSS, 52224,
       6826},
      {"Version2From1536", dss(2, "", 60000, 1, 10), ParseResult::Parsed, ftDS2, 1536 + 5120, 682},
      {"Version1From1536", dss(1, "", 60000, 1, 10), ParseResult::Parsed, ftDSS, 1536 + 5120, 682},
      {"NoMark", dss(1, "", 60000, 2, 0), ParseResult::NotMine, ftDSS, 0, 0},
      {"Version3", dss(3, "", 60000, 0, 10), ParseResult::NotMine, ftNotSet, 0, 0},
      {"Version0", dss(0, "", 60000, 0, 10), ParseResult::NotMine, ftNotSet, 0, 0},
      {"HeadersOnly", dss(1, "", 60000, 0, 0), ParseResult::CutShort, ftDSS, 0, 0},
      // 100 ms is just above 0.1 in double precision; 99 ms is not.
      {"Duration100ms", dss(1, "", 100, 0, 1), ParseResult::Parsed, ftDSS, 1536, 40960},
      {"Duration99ms", dss(1, "", 99, 0, 1), ParseResult::Parsed, ftDSS, 1536, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Utils::MemoryDataView view(r.bytes);
    DSSParser parser(view, 0, ~std::uint64_t{0});
    EXPECT_EQ(parser.parse(6), r.result);
    EXPECT_EQ(parser.fileType(), r.type);
    EXPECT_EQ(parser.fileSize(), r.size);
    EXPECT_EQ(parser.bitRate(), r.bitRate);
  }
}

// The recorder writes its clock's digits with no zone: they are shown as
// written wherever the program runs.
TEST(DSSTest, RecordingTimeInAnyZone) {
  for (const char* zone : {"UTC", "EST5EDT", "Asia/Kolkata"}) {
    SCOPED_TRACE(zone);
    TestKit::ScopedEnv tz("TZ", zone);
    tzset();
    EXPECT_EQ(identified(dss(1, "110503142207", 60000, 0, 100)),
              "FileType=DSS; FileSize=52224; EstimatedFileSize=52224; TimeStamp=2011/05/03 14:22:07; Duration=60.0; "
              "AudioBitRate=6826");
    // Blanks are the digits 0: day 0 of month -1 of 2000 carries over.
    EXPECT_EQ(HandlerTestKit::shown(*getFileInformation(dss(2, "            ", 100, 0, 1).data(), 1536),
                                    fieTimeStamp),
              "1999/11/30 00:00:00");
    // In the hour that the spring change skips in New York.
    EXPECT_EQ(HandlerTestKit::shown(*getFileInformation(dss(1, "110313023000", 0, 0, 1).data(), 1536), fieTimeStamp),
              "2011/03/13 02:30:00");
  }
  tzset();
}

TEST(DSSTest, RealHeader) {
  const Bytes bytes = fixture("olympus-grown.dss");
  const auto info = getFileInformation(bytes.data(), bytes.size());
  EXPECT_EQ(info->fileType(), ftDSS);
  EXPECT_EQ(info->estimatedFileSize(), bytes.size());
  EXPECT_EQ(info->timeStamp(), "2005/11/16 13:52:42");
  EXPECT_FLOAT_EQ(info->duration(), 7.0f);
  EXPECT_EQ(info->audioBitRate(), 24u * 512 * 8 / 7);
  // The sample itself is the header alone: not a recording.
  const Bytes head = TestKit::readFileBytes(TestKit::samplePath("Olympus.dss"));
  EXPECT_NE(getFileInformation(head.data(), head.size())->fileType(), ftDSS);
}

}  // namespace SpeechAudioTestFile
