// RIFF files: ffmpeg's AVIs and WAVEs against what ffprobe read, real samples,
// an animated cursor, and hand-built chunk layouts for the walk's rules.

#include "BlockIO/MemoryDataView.h"
#include "FileInfo/FileIdentification.h"
#include "FileInfo/HandlerTestKit.h"
#include "FileInfo/Video/FileTypeRIFF.h"
#include "FileInfo/Video/RIFFParser.h"
#include "FileInfo/Video/VideoFixtures.h"
#include "Foundation/Log.h"
#include "TestKit/Fixtures.h"
#include "TestKit/LogCapture.h"

#include <gtest/gtest.h>

namespace RIFFTestFile {

using namespace FileInf;
using namespace HandlerTestKit;

namespace {

// A RIFF file of the form with the given chunk bytes; the header's size
// counts them unless `declared` is given.
Bytes riff(const std::string& form, const Bytes& body, std::int64_t declared = -1) {
  Bytes b;
  b.text(0, "RIFF").le32(4, declared < 0 ? static_cast<std::uint32_t>(4 + body.size())
                                         : static_cast<std::uint32_t>(declared));
  b.text(8, form);
  for (std::size_t i = 0; i < body.size(); ++i) b.u8(12 + i, body.vec()[i]);
  return b;
}

// One chunk with its pad byte.
Bytes& chunk(Bytes& b, const std::string& id, const Bytes& data) {
  const std::size_t at = b.size();
  b.text(at, id).le32(at + 4, static_cast<std::uint32_t>(data.size()));
  for (std::size_t i = 0; i < data.size(); ++i) b.u8(at + 8 + i, data.vec()[i]);
  if (data.size() % 2) b.u8(b.size(), 0);
  return b;
}

Bytes list(const std::string& type, const Bytes& chunks) {
  Bytes data;
  data.text(0, type);
  for (std::size_t i = 0; i < chunks.size(); ++i) data.u8(4 + i, chunks.vec()[i]);
  return data;
}

// The data of "avih" (56 bytes after the header): µs per frame, max bytes/s, size.
Bytes avih(std::uint32_t usPerFrame, std::uint32_t maxBytesPerSec, std::uint32_t w, std::uint32_t h) {
  return Bytes(56).le32(0, usPerFrame).le32(4, maxBytesPerSec).le32(32, w).le32(36, h);
}
Bytes strh(const std::string& type, std::uint32_t scale, std::uint32_t rate) {
  return Bytes(56).text(0, type).le32(20, scale).le32(24, rate);
}
Bytes waveFormat(std::uint16_t tag, std::uint16_t channels, std::uint32_t avgBytesPerSec, std::size_t size = 18) {
  return Bytes(size).le16(0, tag).le16(2, channels).le32(4, 8000).le32(8, avgBytesPerSec);
}

Bytes streams(std::initializer_list<std::pair<std::string, Bytes>> chunks) {
  Bytes b;
  for (const auto& [id, data] : chunks) chunk(b, id, data);
  return b;
}

}  // namespace

// Outside the anonymous namespace: the generated test classes derive from it.
struct RIFFCase {
  const char* name;
  Bytes bytes;
  Outcome outcome;
  std::string elements;
};
class RIFFCases : public ::testing::TestWithParam<RIFFCase> {};

TEST_P(RIFFCases, WalksTheChunks) {
  const RIFFCase& c = GetParam();
  const Analysis a = analyzeBytes(&FileTypeRIFF::create, c.bytes);
  EXPECT_EQ(a.outcome, c.outcome);
  if (c.outcome == Outcome::accepted) {
    EXPECT_EQ(present(a.info), c.elements);
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Layouts, RIFFCases, ::testing::Values(
    RIFFCase{"AviMainHeader", riff("AVI ", streams({{"avih", avih(40000, 1000, 320, 240)}})), Outcome::accepted,
             "FileType=AVI; EstimatedFileSize=76; Width=320; Height=240; BitRate=8000; VideoFramesPerSecond=25.00"},
    RIFFCase{"NoFrameTime", riff("AVI ", streams({{"avih", avih(0, 0, 320, 240)}})), Outcome::accepted,
             "FileType=AVI; EstimatedFileSize=76; Width=320; Height=240"},
    RIFFCase{"MainHeaderOutsideAvi", riff("WAVE", streams({{"avih", avih(40000, 1000, 320, 240)}})),
             Outcome::accepted, "FileType=WAV; EstimatedFileSize=76"},
    // "fmt " gives channels and bit rate, never the frequency.
    RIFFCase{"WaveFormat", riff("WAVE", streams({{"fmt ", waveFormat(1, 2, 32000)}, {"data", Bytes(4)}})),
             Outcome::accepted, "FileType=WAV; EstimatedFileSize=50; AudioChannels=2; AudioBitRate=256000"},
    RIFFCase{"AudioStreamRate", riff("AVI ", streams({{"strh", strh("auds", 1, 44100)}})), Outcome::accepted,
             "FileType=AVI; EstimatedFileSize=76; AudioFrequency=44100"},
    RIFFCase{"AudioStreamScaleZero", riff("AVI ", streams({{"strh", strh("auds", 0, 44100)}})), Outcome::accepted,
             "FileType=AVI; EstimatedFileSize=76"},
    RIFFCase{"AudioFrequencyOne", riff("AVI ", streams({{"strh", strh("auds", 1152, 1152)}})), Outcome::accepted,
             "FileType=AVI; EstimatedFileSize=76"},
    // The stream format counts for the audio stream header before it only.
    RIFFCase{"PcmStreamFormat", riff("AVI ", streams({{"strh", strh("auds", 4, 176400)},
                                                       {"strf", waveFormat(1, 2, 176400)}})),
             Outcome::accepted,
             "FileType=AVI; EstimatedFileSize=102; AudioChannels=2; AudioBitRate=1411200; AudioFrequency=44100"},
    RIFFCase{"VideoStreamFormat", riff("AVI ", streams({{"strh", strh("vids", 1, 10)}, {"strf", waveFormat(1, 2, 9)}})),
             Outcome::accepted, "FileType=AVI; EstimatedFileSize=102"},
    // MPEG audio: the head bit rate, and the wave format's sample rate in
    // place of the stream header's frame rate (32000 / 1152 = 27).
    RIFFCase{"MpegLayerTwo", riff("AVI ", streams({{"strh", strh("auds", 1152, 32000)},
                                                    {"strf", waveFormat(0x50, 2, 9, 24).le32(20, 224000)}})),
             Outcome::accepted, "FileType=AVI; EstimatedFileSize=108; AudioBitRate=224000; AudioFrequency=8000"},
    RIFFCase{"MpegLayerThree", riff("AVI ", streams({{"strh", strh("auds", 1152, 32000)},
                                                      {"strf", waveFormat(0x55, 2, 9, 30)}})),
             Outcome::accepted, "FileType=AVI; EstimatedFileSize=114; AudioFrequency=8000"},
    RIFFCase{"MpegRecordCut", riff("AVI ", streams({{"strh", strh("auds", 1, 32000)}, {"strf", waveFormat(0x50, 2, 9)}}))
                                  .resize(100),
             Outcome::rejected, ""},
    RIFFCase{"CorelDrawForms", riff("CDR9", Bytes()), Outcome::accepted, "FileType=CDR; EstimatedFileSize=12"},
    // No chunk of an unknown form is read, not even a damaged one.
    RIFFCase{"UnknownForm", riff("XYZW", Bytes(20, 0xFF)), Outcome::accepted, "FileType=RIFF; EstimatedFileSize=32"},
    RIFFCase{"NotRiff", riff("AVI ", Bytes()).text(0, "RIFX"), Outcome::rejected, ""},
    RIFFCase{"HeaderCut", Bytes().text(0, "RIFF").le32(4, 4).text(8, "AV"), Outcome::rejected, ""},
    // The header's size holds, whatever the chunks say; the walk stops where
    // no chunk header fits before it.
    RIFFCase{"DeclaredSizeWins", riff("AVI ", streams({{"avih", avih(40000, 0, 2, 2)}, {"strh", strh("auds", 1, 8000)}}),
                                      1000),
             Outcome::accepted,
             "FileType=AVI; EstimatedFileSize=1008; Width=2; Height=2; VideoFramesPerSecond=25.00; AudioFrequency=8000"},
    RIFFCase{"OddChunkPadded", riff("AVI ", streams({{"JUNK", Bytes(3)}, {"strh", strh("auds", 1, 8000)}})),
             Outcome::accepted, "FileType=AVI; EstimatedFileSize=88; AudioFrequency=8000"},
    // A size of 0 ends the walk with what it had; so does a size past the data.
    RIFFCase{"ChunkSizeZero", riff("AVI ", streams({{"strh", strh("auds", 1, 8000)}, {"JUNK", Bytes()},
                                                     {"avih", avih(40000, 0, 2, 2)}})),
             Outcome::accepted, "FileType=AVI; EstimatedFileSize=148; AudioFrequency=8000"},
    RIFFCase{"ChunkSizeHuge", riff("AVI ", streams({{"strh", strh("auds", 1, 8000)}})).le32(16, 0xFFFFFFFF),
             Outcome::accepted, "FileType=AVI; EstimatedFileSize=76; AudioFrequency=8000"},
    RIFFCase{"NestedLists", riff("AVI ", streams({{"LIST", list("hdrl", streams({{"LIST", list("strl",
                                     streams({{"strh", strh("auds", 2, 16000)}}))}}))}})),
             Outcome::accepted, "FileType=AVI; EstimatedFileSize=100; AudioFrequency=8000"},
    RIFFCase{"MoviListSkipped", riff("AVI ", streams({{"LIST", list("movi", streams({{"strh", strh("auds", 1, 8000)}}))}})),
             Outcome::accepted, "FileType=AVI; EstimatedFileSize=88"},
    RIFFCase{"ListHeadCut", riff("AVI ", Bytes().text(0, "LIST").le32(4, 4)), Outcome::rejected, ""}),
    [](const auto& i) { return std::string(i.param.name); });
// clang-format on

// ffmpeg's files: the size is the file's length and every value shown is
// the one ffprobe read (MP3 in AVI states no bit rate the parser reads).
TEST(RIFFTest, FfmpegFilesShowWhatFfprobeRead) {
  for (const char* file : {"avi-mp2.avi", "avi-libmp3lame.avi", "avi-pcm_s16le.avi", "wav-44100-stereo.wav",
                           "wav-8000-mono.wav"}) {
    SCOPED_TRACE(file);
    const auto facts = VideoFixtures::factsOf(file);
    const auto bytes = TestKit::readFileBytes(TestKit::fixturePath(std::string("video/") + file));
    const auto info = getFileInformation(bytes.data(), bytes.size());
    ASSERT_NE(info, nullptr);
    const bool avi = std::string(file).starts_with("avi");
    EXPECT_EQ(info->fileType(), avi ? ftAVI : ftWAV);
    EXPECT_EQ(shown(*info, fieEstimatedFileSize), VideoFixtures::fact(facts, "size"));
    // The channel count comes from PCM formats alone; MP3 states no bit rate
    // that the parser reads.
    const bool pcm = std::string(file).find("pcm") != std::string::npos || !avi;
    EXPECT_EQ(shown(*info, fieAudioChannels), pcm ? VideoFixtures::fact(facts, "audio_channels") : "<absent>");
    if (std::string(file) != "avi-libmp3lame.avi") {
      EXPECT_EQ(shown(*info, fieAudioBitRate), VideoFixtures::fact(facts, "audio_bit_rate"));
    }
    if (avi) {
      EXPECT_EQ(shown(*info, fieWidth), VideoFixtures::fact(facts, "video_width"));
      EXPECT_EQ(shown(*info, fieHeight), VideoFixtures::fact(facts, "video_height"));
      EXPECT_EQ(shown(*info, fieVideoFramesPerSecond), "10.00");  // ffprobe: 10/1
      EXPECT_EQ(shown(*info, fieAudioFrequency), VideoFixtures::fact(facts, "audio_sample_rate"));
    }
  }
}

TEST(RIFFTest, RealSamples) {
  struct Sample {
    const char* name;
    std::string elements;
  };
  const Sample samples[] = {
      // Heads of real files, cut: the header's size holds.
      {"RIFF.avi", "FileType=AVI; EstimatedFileSize=2767806; Width=320; Height=240; BitRate=1648192; "
                   "VideoFramesPerSecond=15.00; AudioChannels=1; AudioBitRate=88192; AudioFrequency=11024"},
      {"Pentax.avi", "FileType=AVI; EstimatedFileSize=117324632; Width=1280; Height=720; VideoFramesPerSecond=24.00; "
                     "AudioChannels=1; AudioBitRate=512000; AudioFrequency=32000"},
      {"RIFF.wav", "FileType=WAV; EstimatedFileSize=208; AudioChannels=1; AudioBitRate=62976"},
      {"RIFF.webp", "FileType=WEBP; EstimatedFileSize=586"},
  };
  for (const Sample& s : samples) {
    SCOPED_TRACE(s.name);
    const auto bytes = TestKit::readFileBytes(TestKit::samplePath(s.name));
    const Analysis a = analyzeBytes(&FileTypeRIFF::create, bytes);
    ASSERT_TRUE(a.accepted());
    EXPECT_EQ(present(a.info), s.elements);
  }
}

// Icons of 16 and 32 pixels: the largest wins.
TEST(RIFFTest, AnimatedCursorTakesTheLargestIcon) {
  const auto bytes = TestKit::readFileBytes(TestKit::fixturePath("video/cursor.ani"));
  const Analysis a = analyzeBytes(&FileTypeRIFF::create, bytes);
  ASSERT_TRUE(a.accepted());
  EXPECT_EQ(present(a.info), "FileType=ANI; EstimatedFileSize=" + std::to_string(bytes.size()) + "; Width=32; Height=32");
}

// The recognizer's flags: type and size from the header, no chunk read (a
// damaged first chunk changes nothing).
TEST(RIFFTest, WithoutMetadataOnlyTheHeaderIsRead) {
  const Bytes bytes = riff("AVI ", Bytes(8, 0xFF)).resize(14);
  Utils::MemoryDataView view(bytes.vec());
  RIFFParser parser(view, 0, ~std::uint64_t{0});
  EXPECT_EQ(parser.parse(Parser::flagFileType | Parser::flagFileSize), ParseResult::Parsed);
  EXPECT_EQ(parser.fileType(), ftAVI);
  EXPECT_EQ(parser.fileSize(), 20u);
  EXPECT_EQ(parser.parse(Parser::flagMetaInfo | Parser::flagFileType | Parser::flagFileSize), ParseResult::Partial);
}

// LISTs nested 10,000 deep: the walk stops at its depth limit, keeps what it
// found above, and answers at once.
TEST(RIFFTest, DeepListNestingEndsTheWalk) {
  const int level = Log::globalLevel;
  Log::globalLevel = Log::llInfo;
  const int levels = 10000;
  Bytes body;
  chunk(body, "strh", strh("auds", 1, 11025));
  const std::size_t listsAt = body.size();
  for (int i = 0; i < levels; ++i) {
    const std::size_t at = listsAt + 12 * static_cast<std::size_t>(i);
    body.text(at, "LIST").le32(at + 4, static_cast<std::uint32_t>(4 + 12 * (levels - 1 - i) + 8 + 56)).text(at + 8, "hdrl");
  }
  chunk(body, "strh", strh("auds", 1, 22050));
  const Analysis a = analyzeBytes(&FileTypeRIFF::create, riff("AVI ", body));
  ASSERT_TRUE(a.accepted());
  EXPECT_EQ(shown(a.info, fieAudioFrequency), "11025");

  Utils::MemoryDataView view(riff("AVI ", body).vec());
  RIFFParser parser(view, 0, ~std::uint64_t{0});
  EXPECT_EQ(parser.parse(Parser::flagMetaInfo), ParseResult::Partial);
  Log::globalLevel = level;
}

// The walk's debug lines: indented by nesting, offsets in hexadecimal.
TEST(RIFFTest, DebugLinesShowTheWalk) {
  const int level = Log::globalLevel;
  Log::globalLevel = Log::llDebug;
  TestKit::LogCapture capture;
  Bytes body;
  chunk(body, "LIST", list("hdrl", streams({{"strh", strh("vids", 1, 10)}})));
  chunk(body, "LIST", list("movi", Bytes(4)));
  analyzeBytes(&FileTypeRIFF::create, riff("AVI ", body));
  Log::globalLevel = level;
  std::vector<std::string> tails;
  for (const std::string& m : capture.messages()) tails.push_back(m.substr(m.rfind(": ") + 2));
  EXPECT_EQ(tails, (std::vector<std::string>{"Parsing LIST 'hdrl' at 0xc ends 0x58", "  Parsing 'strh' at 0x18 ends 0x58",
                                             "Skipping LIST 'movi' at 0x58 ends 0x68"}));
}

}  // namespace RIFFTestFile
