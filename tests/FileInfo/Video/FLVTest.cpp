// Flash Video: ffmpeg's files against what ffprobe read, the real sample, and
// hand-built tag chains and AMF script data for the parser's rules.

#include "BlockIO/MemoryDataView.h"
#include "FileInfo/FileIdentification.h"
#include "FileInfo/HandlerTestKit.h"
#include "FileInfo/Video/FLVParser.h"
#include "FileInfo/Video/FileTypeFLV.h"
#include "FileInfo/Video/VideoFixtures.h"
#include "Foundation/Log.h"
#include "TestKit/Fixtures.h"
#include "TestKit/LogCapture.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

namespace FLVTestFile {

using namespace FileInf;
using namespace HandlerTestKit;

namespace {

// AMF0 values, as bytes.
struct AMF {
  std::vector<std::uint8_t> b;
  AMF& byte(std::uint8_t v) {
    b.push_back(v);
    return *this;
  }
  AMF& str(const std::string& s) {  // a bare string: length and bytes
    byte(static_cast<std::uint8_t>(s.size() >> 8)).byte(static_cast<std::uint8_t>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
  AMF& number(double v) {
    const auto bits = std::bit_cast<std::uint64_t>(v);
    byte(0);
    for (int i = 7; i >= 0; --i) byte(static_cast<std::uint8_t>(bits >> (8 * i)));
    return *this;
  }
  AMF& boolean(bool v) { return byte(1).byte(v ? 1 : 0); }
  AMF& string(const std::string& s) { return byte(2).str(s); }
  AMF& arrayBegin() { return byte(8).byte(0).byte(0).byte(0).byte(0); }
  AMF& arrayEnd() { return byte(0).byte(0).byte(9); }
  AMF& raw(const std::vector<std::uint8_t>& bytes) {
    b.insert(b.end(), bytes.begin(), bytes.end());
    return *this;
  }
};

// An "onMetaData" script tag's data: the name, then an array of `props`.
std::vector<std::uint8_t> metaData(const AMF& props) {
  return AMF().string("onMetaData").arrayBegin().raw(props.b).arrayEnd().b;
}

// An FLV file: the 9-byte header, then tags, each followed by its size field.
struct FLV {
  Bytes b;
  FLV() {
    b.text(0, "FLV").u8(3, 1).u8(4, 5).be32(5, 9);
    b.be32(9, 0);  // the first previous-tag size
  }
  FLV& tag(std::uint8_t type, const std::vector<std::uint8_t>& data, std::uint8_t flags = 0) {
    const std::size_t at = b.size();
    b.u8(at, static_cast<std::uint8_t>(type | flags));
    b.u8(at + 1, static_cast<std::uint8_t>(data.size() >> 16)).be16(at + 2, static_cast<std::uint16_t>(data.size()));
    b.resize(at + 11);
    for (std::size_t i = 0; i < data.size(); ++i) b.u8(at + 11 + i, data[i]);
    b.be32(at + 11 + data.size(), static_cast<std::uint32_t>(11 + data.size()));
    return *this;
  }
  FLV& audio(std::uint8_t rateCode, bool stereo, std::uint8_t flags = 0) {
    return tag(8, {static_cast<std::uint8_t>(0x22 | rateCode << 2 | (stereo ? 1 : 0)), 0, 1, 2, 3}, flags);
  }
  FLV& video() { return tag(9, {0x12, 0, 0, 0}); }
  FLV& script(const std::vector<std::uint8_t>& data, std::uint8_t flags = 0) { return tag(18, data, flags); }
  FLV& resize(std::size_t size) {
    b.resize(size);
    return *this;
  }
};

AMF dims(double w, double h) {
  AMF a;
  a.str("width").number(w).str("height").number(h);
  return a;
}

}  // namespace

// Outside the anonymous namespace: the generated test classes derive from it.
struct FLVCase {
  const char* name;
  Bytes bytes;
  Outcome outcome;
  std::string elements;
};
class FLVCases : public ::testing::TestWithParam<FLVCase> {};

TEST_P(FLVCases, ReadsTheChain) {
  const int level = Log::globalLevel;
  Log::globalLevel = Log::llInfo;
  const FLVCase& c = GetParam();
  const Analysis a = analyzeBytes(&FileTypeFLV::create, c.bytes);
  Log::globalLevel = level;
  EXPECT_EQ(a.outcome, c.outcome);
  if (c.outcome == Outcome::accepted) {
    EXPECT_EQ(present(a.info), c.elements);
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Chains, FLVCases, ::testing::Values(
    FLVCase{"AllMetaData", FLV().script(metaData(AMF(dims(640, 360)).str("audiodatarate").number(128)
                                                  .str("videodatarate").number(800).str("framerate").number(25)
                                                  .str("duration").number(12.5)
                                                  .str("creationdate").string("Mon Jan 1 10:00:00 2024")))
                               .audio(3, true).audio(3, true).b,
            Outcome::accepted, "FileType=FLV; EstimatedFileSize=249; Encrypted=false; TimeStamp=Mon Jan 1 10:00:00 2024; Width=640; Height=360; Duration=12.5; VideoBitRate=800000; VideoFramesPerSecond=25.00; AudioChannels=2; AudioBitRate=128000; AudioFrequency=44000"},
    FLVCase{"SingleTag", FLV().video().b, Outcome::rejected, ""},
    FLVCase{"TwoTags", FLV().video().video().b, Outcome::accepted, "FileType=FLV; EstimatedFileSize=51; Encrypted=false"},
    // Zero bytes behind the file: tag type 0 stops the walk at the true end.
    FLVCase{"ZerosBehind", FLV().video().video().resize(600).b, Outcome::accepted,
            "FileType=FLV; EstimatedFileSize=51; Encrypted=false"},
    FLVCase{"ReservedBitsStop", FLV().video().video().tag(9, {1}, 0x40).video().b, Outcome::accepted,
            "FileType=FLV; EstimatedFileSize=51; Encrypted=false"},
    FLVCase{"DataOffsetPastData", FLV().video().video().b.be32(5, 100000), Outcome::rejected, ""},
    FLVCase{"HeaderCut", Bytes().text(0, "FLV").u8(3, 1), Outcome::rejected, ""},
    // Channels: the larger count wins; rate: the last tag's code.
    FLVCase{"AudioTags", FLV().audio(1, true).audio(0, false).audio(2, false).b, Outcome::accepted,
            "FileType=FLV; EstimatedFileSize=73; Encrypted=false; AudioChannels=2; AudioFrequency=22000"},
    FLVCase{"AudioHeaderCut", FLV().audio(3, true).audio(3, true).tag(8, {}).resize(65).b, Outcome::accepted,
            "FileType=FLV; EstimatedFileSize=53; Encrypted=false; AudioChannels=2; AudioFrequency=44000"},
    // Numbers pass through their written form: six significant digits.
    FLVCase{"NumbersTruncated", FLV().script(metaData(dims(640.9, 1234567))).video().b, Outcome::accepted,
            "FileType=FLV; EstimatedFileSize=101; Encrypted=false; Width=640; Height=1234570"},
    FLVCase{"NotNumbers", FLV().script(metaData(AMF().str("width").string("wide").str("height").boolean(true))).video().b,
            Outcome::accepted, "FileType=FLV; EstimatedFileSize=92; Encrypted=false"},
    FLVCase{"WidthAsText", FLV().script(metaData(AMF().str("width").string("320").str("height").string("200"))).video().b,
            Outcome::accepted, "FileType=FLV; EstimatedFileSize=95; Encrypted=false; Width=320; Height=200"},
    FLVCase{"NulInsideText", FLV().script(metaData(AMF().str("creationdate").string(std::string("day\0night", 9)))).video().b,
            Outcome::accepted, "FileType=FLV; EstimatedFileSize=94; Encrypted=false; TimeStamp=day"},
    // An object (a key-frame index) inside onMetaData: none of it applies.
    FLVCase{"ObjectInside", FLV().script(metaData(AMF(dims(640, 360)).str("keyframes").byte(3))).audio(3, true).b,
            Outcome::accepted, "FileType=FLV; EstimatedFileSize=114; Encrypted=false; AudioChannels=2; AudioFrequency=44000"},
    FLVCase{"LaterMetaDataWins", FLV().script(metaData(dims(640, 360))).script(metaData(dims(320, 180))).b,
            Outcome::accepted, "FileType=FLV; EstimatedFileSize=151; Encrypted=false; Width=320; Height=180"},
    FLVCase{"NestedArrayKeys", FLV().script(metaData(AMF().str("width").arrayBegin().str("x").number(1).arrayEnd()
                                                        .str("height").number(2))).video().b,
            Outcome::accepted, "FileType=FLV; EstimatedFileSize=112; Encrypted=false"},
    // An encrypted tag's data is not read; the walk goes on. Any tag type
    // with the filter bit marks the file before the walk stops at it.
    FLVCase{"EncryptedMetaData", FLV().script(metaData(dims(640, 360)), 0x20).audio(1, false, 0x20).video().b,
            Outcome::accepted, "FileType=FLV; EstimatedFileSize=121; Encrypted=true"},
    FLVCase{"EncryptedOtherType", FLV().video().video().tag(7, {}, 0x20).b, Outcome::accepted,
            "FileType=FLV; EstimatedFileSize=51; Encrypted=true"},
    FLVCase{"DurationTooShort", FLV().script(metaData(AMF().str("duration").number(0.05))).video().b, Outcome::accepted,
            "FileType=FLV; EstimatedFileSize=87; Encrypted=false"},
    // Numbers with no 64-bit integer or no float leave their field unset.
    FLVCase{"NumbersOutOfRange", FLV().script(metaData(AMF(dims(std::nan(""), 1e30))
                                                  .str("audiodatarate").number(std::numeric_limits<double>::infinity())
                                                  .str("videodatarate").number(-1e17).str("duration").number(1e300)
                                                  .str("framerate").number(30))).video().b,
            Outcome::accepted, "FileType=FLV; EstimatedFileSize=188; Encrypted=false; VideoFramesPerSecond=30.00"},
    // A name longer than 1024 bytes: the metadata is not read, the result is partial.
    FLVCase{"LongScriptName", FLV().script(AMF().string(std::string(1025, 'n')).b).video().b, Outcome::accepted,
            "FileType=FLV; EstimatedFileSize=1075; Encrypted=false"},
    FLVCase{"ScriptDataCut", FLV().video().video().script(metaData(dims(640, 360))).resize(60).b, Outcome::accepted,
            "FileType=FLV; EstimatedFileSize=51; Encrypted=false"},
    // A tag size of 0xFFFFFF: the chain's end lies past the data.
    FLVCase{"TagSizeHuge", FLV().video().tag(9, {1, 2}).b.u8(33, 0xFF).be16(34, 0xFFFF), Outcome::accepted,
            "FileType=FLV; EstimatedFileSize=16777262; Encrypted=false"}),
    [](const auto& i) { return std::string(i.param.name); });
// clang-format on

// ffmpeg's files: measured to their length; the values ffprobe read, except
// the audio rate, which the tags state as a code (44100 Hz reads 44000).
TEST(FLVTest, FfmpegFilesShowWhatFfprobeRead) {
  struct File {
    const char* name;
    const char* frequency;
    bool metaData;
  };
  for (const File& f : {File{"flv-44100-stereo.flv", "44000", true}, File{"flv-22050-mono.flv", "22000", true},
                        File{"flv-keyframes.flv", "44000", false}}) {
    SCOPED_TRACE(f.name);
    const auto facts = VideoFixtures::factsOf(f.name);
    const auto bytes = TestKit::readFileBytes(TestKit::fixturePath(std::string("video/") + f.name));
    const auto info = getFileInformation(bytes.data(), bytes.size());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->fileType(), ftFLV);
    EXPECT_EQ(shown(*info, fieEstimatedFileSize), VideoFixtures::fact(facts, "size"));
    EXPECT_EQ(shown(*info, fieEncrypted), "false");
    EXPECT_EQ(shown(*info, fieAudioFrequency), f.frequency);
    EXPECT_EQ(shown(*info, fieAudioChannels), VideoFixtures::fact(facts, "audio_channels"));
    if (f.metaData) {
      EXPECT_EQ(shown(*info, fieWidth), VideoFixtures::fact(facts, "video_width"));
      EXPECT_EQ(shown(*info, fieHeight), VideoFixtures::fact(facts, "video_height"));
      // ffmpeg writes its header before the MP3 encoder knows its rate:
      // audiodatarate 0, so no audio bit rate.
      EXPECT_FALSE(info->hasElement(fieAudioBitRate));
      EXPECT_EQ(shown(*info, fieVideoFramesPerSecond), "10.00");  // ffprobe: 10/1
      EXPECT_NEAR(info->duration(), std::stod(VideoFixtures::fact(facts, "duration")), 0.001);
    } else {
      // The key-frame index is an object inside onMetaData.
      EXPECT_FALSE(info->hasElement(fieWidth));
      EXPECT_FALSE(info->hasElement(fieDuration));
    }
  }
}

TEST(FLVTest, RealSample) {
  const auto bytes = TestKit::readFileBytes(TestKit::samplePath("Flash.flv"));
  const Analysis a = analyzeBytes(&FileTypeFLV::create, bytes);
  ASSERT_TRUE(a.accepted());
  EXPECT_EQ(present(a.info), "FileType=FLV; EstimatedFileSize=1358; Encrypted=false; AudioChannels=1; AudioFrequency=11000");
}

// The recognizer's flags: type and size, no metadata read (a damaged script
// tag changes nothing).
TEST(FLVTest, RecognizerFlagsReadNoMetaData) {
  const Bytes bytes = FLV().script(AMF().string(std::string(1025, 'n')).b).video().b;
  Utils::MemoryDataView view(bytes.vec());
  FLVParser parser(view, 0, ~std::uint64_t{0});
  EXPECT_EQ(parser.parse(Parser::flagFileType | Parser::flagFileSize), ParseResult::Parsed);
  EXPECT_EQ(parser.fileType(), ftFLV);
  EXPECT_EQ(parser.fileSize(), bytes.size());
  EXPECT_EQ(parser.parse(Parser::flagMetaInfo | Parser::flagFileType | Parser::flagFileSize), ParseResult::Partial);
}

// AMF arrays nested 10,000 deep: the value fails at the depth limit, at once.
TEST(FLVTest, DeepArrayNestingFailsTheValue) {
  AMF nested;
  nested.str("width").number(1).str("height").number(1);
  for (int i = 0; i < 10000; ++i) nested.str("a").arrayBegin();
  for (int i = 0; i < 10000; ++i) nested.arrayEnd();
  const Analysis a = analyzeBytes(&FileTypeFLV::create, FLV().script(metaData(nested)).video().b);
  ASSERT_TRUE(a.accepted());
  EXPECT_FALSE(a.info.hasElement(fieWidth));
}

// Names and values the file gives reach the log with their control bytes
// escaped: a line break inside a property cannot forge a log line.
TEST(FLVTest, UnusedPropertiesAreLoggedEscaped) {
  const int level = Log::globalLevel;
  Log::globalLevel = Log::llDebug;
  TestKit::LogCapture capture;
  analyzeBytes(&FileTypeFLV::create,
               FLV().script(metaData(AMF().str("encoder").string("Lavf\n12:00:00 (error) forged"))).video().b);
  Log::globalLevel = level;
  const auto messages = capture.messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].ends_with(": Unused property onMetaData.encoder = 'Lavf\\x0a12:00:00 (error) forged'"))
      << messages[0];
}

}  // namespace FLVTestFile
