#include "FileInfo/Audio/MP3Parser.h"

#include "BlockIO/MemoryDataView.h"
#include "FileInfo/Audio/AudioBytes.h"
#include "FileInfo/Audio/MP3FrameHeader.h"

#include <gtest/gtest.h>

namespace MP3ParserTestFile {

using namespace FileInf;
using namespace AudioBytes;

namespace {

constexpr std::uint32_t all = Parser::flagMetaInfo | Parser::flagFileType | Parser::flagFileSize;

struct Outcome {
  ParseResult result;
  std::uint64_t size;
  EFileType type;
};

Outcome parseBytes(const Bytes& bytes, std::uint32_t flags = all) {
  Utils::MemoryDataView view(bytes);
  MP3Parser parser(view, 0, ~std::uint64_t{0});
  const ParseResult result = parser.parse(flags);
  return {result, parser.fileSize(), parser.fileType()};
}

// MPEG-1 Layer III, 128 kbit/s, 44,100 Hz: 417 bytes a frame.
const Mp3Header cbr;
constexpr std::size_t cbrLength = 417;

struct LengthCase {
  const char* name;
  Mp3Header header;
  std::uint32_t length;
};

class FrameLengths : public ::testing::TestWithParam<LengthCase> {};

TEST_P(FrameLengths, FollowTheVersionLayerAndPadding) {
  const LengthCase& c = GetParam();
  const Bytes h = c.header.bytes();
  const MP3FrameHeader header = MP3FrameHeader::from(h.data());
  ASSERT_TRUE(header.isPlausible());
  EXPECT_EQ(header.frameLength(), c.length);
  // And a stream of such frames is walked by that length.
  EXPECT_EQ(parseBytes(frames(c.header, 100, c.length) + zeros(8)).size, 100u * c.length);
}

INSTANTIATE_TEST_SUITE_P(
    VersionsLayersPadding, FrameLengths,
    ::testing::Values(
        //                              version layer bitrate sampling padding
        LengthCase{"Mpeg1Layer3At128k44100", {3, 1, 9, 0, 0}, 417},
        LengthCase{"Mpeg1Layer3Padded", {3, 1, 9, 0, 1}, 418},
        LengthCase{"Mpeg1Layer2At384k48000", {3, 2, 14, 1, 0}, 1152},
        LengthCase{"Mpeg1Layer1At448k32000", {3, 3, 14, 2, 0}, 672},
        LengthCase{"Mpeg1Layer1Padded", {3, 3, 14, 2, 1}, 676},
        // Layer III of MPEG-2 and 2.5 holds 576 samples a frame: 72 x rate.
        LengthCase{"Mpeg2Layer3At64k22050", {2, 1, 8, 0, 0}, 208},
        LengthCase{"Mpeg2Layer3Padded", {2, 1, 8, 0, 1}, 209},
        LengthCase{"Mpeg25Layer3At16k11025", {0, 1, 2, 0, 0}, 104},
        LengthCase{"Mpeg25Layer3At8k8000", {0, 1, 1, 2, 0}, 72},
        // Layer II keeps 1,152 samples in every version.
        LengthCase{"Mpeg2Layer2At64k24000", {2, 2, 8, 1, 0}, 384},
        LengthCase{"Mpeg2Layer1At256k16000", {2, 3, 14, 2, 1}, 772}),
    [](const auto& i) { return std::string(i.param.name); });

struct StreamCase {
  const char* name;
  Bytes bytes;
  std::uint32_t flags;
  ParseResult result;
  std::uint64_t size;
};

class Streams : public ::testing::TestWithParam<StreamCase> {};

TEST_P(Streams, AreMeasured) {
  const StreamCase& c = GetParam();
  const Outcome o = parseBytes(c.bytes, c.flags);
  EXPECT_EQ(o.result, c.result);
  EXPECT_EQ(o.size, c.size);
  EXPECT_EQ(o.type, succeeded(c.result) ? ftMP3 : ftNotSet);
}

Mp3Header with(Mp3Header h, unsigned Mp3Header::*field, unsigned value) {
  h.*field = value;
  return h;
}

// 150 frames at 128 kbit/s, then 50 at 160 kbit/s (522 bytes).
Bytes variableBitRate() { return frames(cbr, 150, cbrLength) + frames(with(cbr, &Mp3Header::bitrate, 10), 50, 522); }

// Frames alternating the padding bit and the upper mode-extension bit.
Bytes alternating() {
  Bytes out;
  for (int i = 0; i < 120; ++i) {
    Mp3Header h = cbr;
    h.channelMode = 1;  // joint stereo
    h.padding = i % 2;
    h.modeExtension = (i % 3 == 0) ? 2 : 0;
    out = out + frames(h, 1, cbrLength + h.padding);
  }
  return out;
}

// The 100th frame starts `shift` bytes away from where the 99th ends.
Bytes drifted(int shift) {
  Bytes b = frames(cbr, 99, cbrLength);
  if (shift < 0) b.resize(b.size() - static_cast<std::size_t>(-shift));
  else b = b + zeros(static_cast<std::size_t>(shift));
  return b + frames(cbr, 50, cbrLength) + zeros(8);
}

Bytes withCrc() {
  Mp3Header h = cbr;
  h.crc = true;
  return frames(h, 100, cbrLength);
}

// A leading tag whose body reaches past the end of the view.
Bytes leadingTagCut() {
  Bytes b = id3v2(3, 0, 0, zeros(300));
  b.resize(200);
  return b;
}

const std::size_t stream100 = 100 * cbrLength;

std::vector<StreamCase> streamCases() {
  const Bytes s = frames(cbr, 100, cbrLength);
  const Bytes tag1 = id3v1("Song", "", "", 17);
  const Bytes lyrics = text("LYRICSBEGIN") + text("IND00003110") + text("000034LYRICS200");
  return {
      {"NinetyNineFrames", frames(cbr, 99, cbrLength) + zeros(8), all, ParseResult::NotMine, 0},
      {"HundredFrames", s + zeros(8), all, ParseResult::Parsed, stream100},
      {"HundredFramesEndingTheView", s, all, ParseResult::Parsed, stream100},
      {"CrcProtected", withCrc(), all, ParseResult::Parsed, stream100},
      // Variable bit rate: the bit-rate index may change between frames.
      {"VariableBitRateWalkedToItsEnd", variableBitRate(), all, ParseResult::Parsed, 150 * cbrLength + 50 * 522},
      {"PaddingAndModeExtensionChange", alternating(), all, ParseResult::Parsed, 120 * cbrLength + 60},
      {"SamplingRateChangeEndsTheWalk",
       frames(cbr, 150, cbrLength) + frames(with(cbr, &Mp3Header::sampling, 1), 50, 384), all, ParseResult::Parsed,
       150 * cbrLength},
      {"ChannelModeChangeEndsTheWalk", frames(cbr, 120, cbrLength) + frames(with(cbr, &Mp3Header::channelMode, 3), 9, cbrLength),
       all, ParseResult::Parsed, 120 * cbrLength},
      {"TwoBytesEarly", drifted(-2), all, ParseResult::Parsed, 149 * cbrLength - 2},
      {"OneByteEarly", drifted(-1), all, ParseResult::Parsed, 149 * cbrLength - 1},
      {"ThreeBytesLate", drifted(3), all, ParseResult::Parsed, 149 * cbrLength + 3},
      {"FourBytesLateEndsAt99", drifted(4), all, ParseResult::NotMine, 0},
      // Trailing tags.
      {"TagV1", s + tag1 + zeros(8), all, ParseResult::Parsed, stream100 + 128},
      {"TagV1WithoutSizeFlag", s + tag1, Parser::flagMetaInfo | Parser::flagFileType, ParseResult::Parsed, stream100},
      {"TagV1CutShort", s + Bytes(tag1.begin(), tag1.begin() + 100), all, ParseResult::Partial, stream100},
      {"Lyrics3ThenTag", s + lyrics + tag1, all, ParseResult::Parsed, stream100 + lyrics.size() + 128},
      {"Lyrics3AloneEndsAtItsMarker", s + lyrics + zeros(20), all, ParseResult::Parsed, stream100 + lyrics.size()},
      // A "LYRICS" without its end marker is no Lyrics3 block: the size is the
      // end of the frames, the last frame included.
      {"LyricsWithoutEndMarker", s + text("LYRICSBEGIN") + zeros(40), all, ParseResult::Parsed, stream100},
      {"LyricsEndMarkerCutByTheView", s + text("LYRICSBEGINxyzLYRICS20"), all, ParseResult::Parsed, stream100},
      // Leading tag: the walk starts behind it.
      {"LeadingId3v2", id3v2(3, 0, 0, zeros(30)) + s, all, ParseResult::Parsed, 40 + stream100},
      {"LeadingTagPastTheView", leadingTagCut(), all, ParseResult::NotMine, 0},
      {"LeadingTagPastTheViewSizeOnly", leadingTagCut(), Parser::flagFileSize, ParseResult::NotMine, 0},
      {"ShorterThanThreeBytes", Bytes{0xFF, 0xFB}, all, ParseResult::CutShort, 0},
  };
}

INSTANTIATE_TEST_SUITE_P(Built, Streams, ::testing::ValuesIn(streamCases()),
                         [](const auto& i) { return std::string(i.param.name); });

// A header with a reserved or forbidden field is refused even as the first
// frame (where nothing is compared yet).
TEST(MP3ParserTest, ReservedFieldsAreNeverAccepted) {
  struct Row {
    const char* name;
    Mp3Header header;
  };
  const Row rows[] = {{"BitRateFree", with(cbr, &Mp3Header::bitrate, 0)},
                      {"BitRate15", with(cbr, &Mp3Header::bitrate, 15)},
                      {"Sampling3", with(cbr, &Mp3Header::sampling, 3)},
                      {"Version1", with(cbr, &Mp3Header::version, 1)},
                      {"Layer0", with(cbr, &Mp3Header::layer, 0)},
                      {"Emphasis2", with(cbr, &Mp3Header::emphasis, 2)}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const Bytes h = r.header.bytes();
    EXPECT_FALSE(MP3Parser::isFrameHeader(h.data()));
    EXPECT_EQ(parseBytes(frames(r.header, 120, cbrLength)).result, ParseResult::NotMine);
  }
}

TEST(MP3ParserTest, PropertiesComeFromTheFirstFrameAndTheHighestRate) {
  Utils::MemoryDataView view(frames(with(cbr, &Mp3Header::channelMode, 3), 100, cbrLength) + zeros(4));
  MP3Parser parser(view, 0, ~std::uint64_t{0});
  ASSERT_EQ(parser.parse(all), ParseResult::Parsed);
  EXPECT_EQ(parser.audioChannels(), 1u);
  EXPECT_EQ(parser.audioFrequency(), 44100u);
  EXPECT_EQ(parser.audioBitRate(), 128000u);

  Utils::MemoryDataView vbr(variableBitRate());
  MP3Parser second(vbr, 0, ~std::uint64_t{0});
  ASSERT_EQ(second.parse(all), ParseResult::Parsed);
  EXPECT_EQ(second.audioChannels(), 2u);
  EXPECT_EQ(second.audioBitRate(), 160000u);
}

// The texts come from the last tag parsed: a trailing version 1 tag replaces
// a leading version 2 one.
TEST(MP3ParserTest, TextsComeFromTheLastTag) {
  const Bytes leading = id3v2(3, 0, 0, frame("TIT2", Bytes{0} + text("Leading"), false));
  const Bytes s = frames(cbr, 100, cbrLength);

  Utils::MemoryDataView onlyLeading(leading + s);
  MP3Parser first(onlyLeading, 0, ~std::uint64_t{0});
  ASSERT_EQ(first.parse(all), ParseResult::Parsed);
  EXPECT_EQ(first.title(), "Leading");

  Utils::MemoryDataView both(leading + s + id3v1("Trailing", "Artist", "", 8));
  MP3Parser second(both, 0, ~std::uint64_t{0});
  ASSERT_EQ(second.parse(all), ParseResult::Parsed);
  EXPECT_EQ(second.title(), "Trailing");
  EXPECT_EQ(second.genre(), "Jazz");
  EXPECT_EQ(second.fileSize(), leading.size() + s.size() + 128);

  // A trailing tag that does not parse leaves no texts at all.
  Utils::MemoryDataView broken(leading + s + text("TAG") + zeros(20));
  MP3Parser third(broken, 0, ~std::uint64_t{0});
  ASSERT_EQ(third.parse(all), ParseResult::Partial);
  EXPECT_EQ(third.title(), "");
  EXPECT_EQ(third.fileSize(), leading.size() + s.size());
}

// A version 2.4 tag behind the frames is found by its footer ("3DI"): the
// size ends with the footer and the tag is read from its header.
TEST(MP3ParserTest, TrailingTagWithFooter) {
  const Bytes body = frame("TIT2", Bytes{3} + text("Behind"), true);
  Bytes tag = id3v2(4, 0, 0x10, body);
  Bytes footer = Bytes(tag.begin(), tag.begin() + 10);
  footer[0] = '3';
  footer[1] = 'D';
  footer[2] = 'I';
  const Bytes s = frames(cbr, 100, cbrLength);
  Utils::MemoryDataView view(s + tag + footer + id3v1("V1", "", "", 255) + zeros(8));
  MP3Parser parser(view, 0, ~std::uint64_t{0});
  // The footer lies within three frame lengths of the last frame's start.
  ASSERT_EQ(parser.parse(all), ParseResult::Parsed);
  EXPECT_EQ(parser.fileSize(), s.size() + tag.size() + 10 + 128);
  EXPECT_EQ(parser.title(), "V1");

  Utils::MemoryDataView alone(s + tag + footer + zeros(8));
  MP3Parser second(alone, 0, ~std::uint64_t{0});
  ASSERT_EQ(second.parse(all), ParseResult::Parsed);
  EXPECT_EQ(second.fileSize(), s.size() + tag.size() + 10);
  EXPECT_EQ(second.title(), "Behind");

  // A footer whose header is not where its size says: reported, cut at the footer.
  footer[9] = 0x7F;
  Utils::MemoryDataView bad(s + tag + footer + zeros(8));
  MP3Parser third(bad, 0, ~std::uint64_t{0});
  EXPECT_EQ(third.parse(all), ParseResult::Partial);
  EXPECT_EQ(third.fileSize(), s.size() + tag.size());
}

// A parser over a window of a larger view measures only what the window holds.
TEST(MP3ParserTest, ParsesAtAnOffsetOfTheView) {
  const Bytes s = frames(cbr, 100, cbrLength);
  Utils::MemoryDataView view(zeros(1000) + s + zeros(8));
  MP3Parser parser(view, 1000, ~std::uint64_t{0});
  ASSERT_EQ(parser.parse(Parser::flagFileSize), ParseResult::Parsed);
  EXPECT_EQ(parser.fileSize(), stream100);
  // Parsed again from scratch.
  ASSERT_EQ(parser.parse(Parser::flagFileSize), ParseResult::Parsed);
  EXPECT_EQ(parser.fileSize(), stream100);
}

// Real streams made by lame and ffmpeg: the size is the file's length and the
// properties are ffprobe's.
TEST(MP3ParserTest, RealStreamsMatchFfprobe) {
  Facts facts = ffprobeFacts();
  for (const char* name : {"cbr128-44100.mp3", "vbr-q4.mp3", "mpeg2-22050.mp3", "mpeg25-11025.mp3",
                           "layer2-48000.mp2", "crc-32k.mp3", "tagged-v24.mp3", "tagged-v23-v1.mp3"}) {
    SCOPED_TRACE(name);
    const Bytes bytes = fixture(name);
    auto& f = facts[name];
    ASSERT_EQ(f["size"], std::to_string(bytes.size()));
    Utils::MemoryDataView view(bytes);
    MP3Parser parser(view, 0, ~std::uint64_t{0});
    ASSERT_EQ(parser.parse(all), ParseResult::Parsed);
    EXPECT_EQ(parser.fileType(), ftMP3);
    EXPECT_EQ(parser.fileSize(), bytes.size());
    EXPECT_EQ(std::to_string(parser.audioFrequency()), f["sample_rate"]);
    EXPECT_EQ(std::to_string(parser.audioChannels()), f["channels"]);
    if (std::string(name) != "vbr-q4.mp3") {
      EXPECT_EQ(std::to_string(parser.audioBitRate()), f["bit_rate"]);
    }
    // Size only, as the recognizers ask: the same length.
    MP3Parser sizeOnly(view, 0, ~std::uint64_t{0});
    ASSERT_EQ(sizeOnly.parse(Parser::flagFileSize), ParseResult::Parsed);
    EXPECT_EQ(sizeOnly.fileSize(), bytes.size());
  }
}

// Encoders put a Xing, Info or VBRI tag into a first frame whose header has
// their own channel mode, flags and a bit rate large enough for the tag: it
// starts the chain, but neither breaks it nor sets the bit rate.
TEST(MP3ParserTest, InformationFrameStartsTheChain) {
  Mp3Header infoHeader = with(cbr, &Mp3Header::bitrate, 11);  // 192 kbit/s: 626 bytes
  Mp3Header audio = with(cbr, &Mp3Header::channelMode, 1);    // joint stereo
  audio.bitrate = 5;                                          // 64 kbit/s: 208 bytes
  for (const char* tag : {"Xing", "Info"}) {
    SCOPED_TRACE(tag);
    Bytes info = frames(infoHeader, 1, 626);
    std::copy(tag, tag + 4, info.begin() + 36);  // behind 32 bytes of stereo side information
    Utils::MemoryDataView view(info + frames(audio, 100, 208) + zeros(8));
    MP3Parser parser(view, 0, ~std::uint64_t{0});
    ASSERT_EQ(parser.parse(all), ParseResult::Parsed);
    EXPECT_EQ(parser.fileSize(), 626u + 100 * 208);
    EXPECT_EQ(parser.audioBitRate(), 64000u);
    EXPECT_EQ(parser.audioChannels(), 2u);
  }
  // Without a tag the first frame is audio, and the mode change ends the chain.
  EXPECT_EQ(parseBytes(frames(infoHeader, 1, 626) + frames(audio, 100, 208) + zeros(8)).result, ParseResult::NotMine);
}

}  // namespace

}  // namespace MP3ParserTestFile
