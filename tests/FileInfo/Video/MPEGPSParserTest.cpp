// MPEG program streams: real streams written by ffmpeg (tests/fixtures/streams,
// made by tools/fixtures/make-video-stream-fixtures.sh, with ffprobe's reading
// in expected.tsv) and streams built here pack by pack for the walk's edges.

#include "FileInfo/FileIdentification.h"
#include "FileInfo/FileInformation.h"
#include "FileInfo/HandlerTestKit.h"
#include "FileInfo/Video/FileTypeMPEG.h"
#include "FileInfo/Video/MPEGPSParser.h"

#include "BlockIO/MemoryDataView.h"
#include "TestKit/ByteWriters.h"
#include "TestKit/Fixtures.h"
#include "TestKit/GeneratedDataView.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace MPEGPSParserTestFile {

using namespace FileInf;

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t flagsForHandler = Parser::flagMetaInfo | Parser::flagFileType;
constexpr std::uint32_t flagsForRecognizer = Parser::flagFileType | Parser::flagFileSize;
constexpr std::uint32_t flagsAll = 7;

// A program stream built pack by pack.
class Stream {
 public:
  explicit Stream(bool mpeg1 = false) : FMpeg1(mpeg1) {}

  // A pack header with the mux rate in units of 50 bytes per second.
  Stream& pack(std::uint32_t muxRate = 5040) {
    code(0xBA);
    if (FMpeg1) {
      append({0x21, 0x00, 0x01, 0x00, 0x01});  // '0010', clock reference, markers
      append({static_cast<std::uint8_t>(0x80 | muxRate >> 15), static_cast<std::uint8_t>(muxRate >> 7),
              static_cast<std::uint8_t>((muxRate & 0x7F) << 1 | 1)});
    } else {
      append({0x44, 0x00, 0x04, 0x00, 0x04, 0x01});  // '01', clock reference with extension
      append({static_cast<std::uint8_t>(muxRate >> 14), static_cast<std::uint8_t>(muxRate >> 6),
              static_cast<std::uint8_t>((muxRate & 0x3F) << 2 | 3), 0xF8});
    }
    return *this;
  }
  // A packet of the stream id with a minimal packet header and the payload.
  Stream& packet(std::uint8_t id, const Bytes& payload = Bytes(8, 0x55)) {
    code(id);
    const bool plain = id == 0xBE || id == 0xBF;
    const std::size_t header = plain ? 0 : FMpeg1 ? 1 : 3;
    be16(static_cast<std::uint16_t>(header + payload.size()));
    if (!plain) {
      if (FMpeg1)
        append({0x0F});
      else
        append({0x80, 0x00, 0x00});
    }
    FBytes.insert(FBytes.end(), payload.begin(), payload.end());
    return *this;
  }
  Stream& end() { return code(0xB9); }
  Stream& code(std::uint8_t c) { return append({0x00, 0x00, 0x01, c}); }
  Stream& fill(std::size_t n, std::uint8_t value) {
    FBytes.insert(FBytes.end(), n, value);
    return *this;
  }
  Stream& append(std::initializer_list<std::uint8_t> bytes) {
    FBytes.insert(FBytes.end(), bytes);
    return *this;
  }
  Stream& append(const Bytes& bytes) {
    FBytes.insert(FBytes.end(), bytes.begin(), bytes.end());
    return *this;
  }
  std::size_t size() const { return FBytes.size(); }
  const Bytes& bytes() const { return FBytes; }

 private:
  void be16(std::uint16_t v) { TestKit::appendBE16(FBytes, v); }
  bool FMpeg1;
  Bytes FBytes;
};

// A sequence header: 64 x 48, frame-rate code 3 (25), the 18-bit bit-rate value.
Bytes sequenceHeader(std::uint32_t rate = 0x3FFFF, std::uint32_t width = 64, std::uint32_t height = 48) {
  return {0x00,
          0x00,
          0x01,
          0xB3,
          static_cast<std::uint8_t>(width >> 4),
          static_cast<std::uint8_t>((width & 0xF) << 4 | height >> 8),
          static_cast<std::uint8_t>(height),
          0x23,
          static_cast<std::uint8_t>(rate >> 10),
          static_cast<std::uint8_t>(rate >> 2),
          static_cast<std::uint8_t>((rate & 3) << 6 | 0x20),
          0x00};
}

// An MPEG-1 Layer II frame header at 224 kbit/s, 48 kHz.
const Bytes layer2At224k = {0xFF, 0xFD, 0xB4, 0x00, 0x55, 0x55};

struct Parse {
  ParseResult result;
  std::unique_ptr<Utils::MemoryDataView> view;
  std::unique_ptr<MPEGPSParser> parser;
};

Parse parse(const Bytes& bytes, std::uint32_t flags) {
  Parse p;
  p.view = std::make_unique<Utils::MemoryDataView>(bytes);
  p.parser = std::make_unique<MPEGPSParser>(*p.view, 0, ~std::uint64_t{0});
  p.result = p.parser->parse(flags);
  return p;
}

using Facts = TestKit::FactTable;

}  // namespace

// ffmpeg writes no program end code: its streams end with their last pack and
// must be identified and measured whole all the same.
TEST(MPEGPSParserTest, FfmpegStreamsShowWhatFfprobeRead) {
  const Facts facts = TestKit::readFactTable("streams/expected.tsv");
  const std::map<std::string, EFileType> types = {
      {"mpeg2.vob", ftMPEG2}, {"mpeg1.mpg", ftMPEG1}, {"canon.mod", ftMOD}};
  ASSERT_EQ(facts.size(), types.size());
  for (const auto& [file, fact] : facts) {
    SCOPED_TRACE(file);
    const Bytes bytes = TestKit::readFileBytes(TestKit::fixturePath("streams/" + file));
    const auto info = getFileInformation(bytes.data(), bytes.size());
    EXPECT_EQ(info->fileType(), types.at(file));
    EXPECT_EQ(info->elementValueText(fieWidth), fact.at("width"));
    EXPECT_EQ(info->elementValueText(fieHeight), fact.at("height"));
    ASSERT_EQ(fact.at("r_frame_rate"), "25/1");
    EXPECT_FLOAT_EQ(info->videoFramesPerSecond(), 25.0f);
    EXPECT_EQ(info->elementValueText(fieAudioFrequency), fact.at("audio_sample_rate"));
    EXPECT_EQ(info->elementValueText(fieAudioBitRate), fact.at("audio_bit_rate"));
    EXPECT_EQ(info->elementValueText(fieAudioChannels), "1");
    EXPECT_EQ(info->elementValueText(fieVideoChannels), "1");
    // ffmpeg marks the video bit rate variable: it is the mux rate less the
    // audio, and the total bit rate comes back to the mux rate.
    const std::uint32_t mux = std::stoul(fact.at("mux_rate"));
    const std::uint32_t audio = std::stoul(fact.at("audio_bit_rate"));
    EXPECT_EQ(info->elementValueText(fieVideoBitRate), std::to_string(mux - audio));
    EXPECT_EQ(info->elementValueText(fieBitRate), std::to_string(mux));

    auto p = parse(bytes, flagsForRecognizer);
    EXPECT_EQ(p.result, ParseResult::Parsed);
    EXPECT_EQ(p.parser->fileSize(), bytes.size());
    EXPECT_EQ(p.parser->fileType(), types.at(file));
  }
}

// DVD packs carry navigation packets in private stream 2.
TEST(MPEGPSParserTest, DvdStreamIsMeasuredWhole) {
  const Bytes bytes = TestKit::readFileBytes(TestKit::fixturePath("streams/dvd.vob"));
  auto p = parse(bytes, flagsForRecognizer);
  EXPECT_EQ(p.result, ParseResult::Parsed);
  EXPECT_EQ(p.parser->fileSize(), bytes.size());
  EXPECT_EQ(p.parser->fileType(), ftMPEG2);
  EXPECT_EQ(getFileInformation(bytes.data(), bytes.size())->elementValueText(fieWidth), "64");
}

TEST(MPEGPSParserTest, CanonTagCountsOnlyInTheFirst128PayloadBytes) {
  const Bytes mod = TestKit::readFileBytes(TestKit::fixturePath("streams/canon.mod"));
  const Bytes late = TestKit::readFileBytes(TestKit::fixturePath("streams/canon128.vob"));
  EXPECT_EQ(parse(mod, flagsForRecognizer).parser->fileType(), ftMOD);
  EXPECT_EQ(parse(late, flagsForRecognizer).parser->fileType(), ftMPEG2);
  // The type is only decided when asked for.
  EXPECT_EQ(parse(mod, Parser::flagFileSize).parser->fileType(), ftMPEG2);
}

TEST(MPEGPSParserTest, WalkEnds) {
  constexpr std::uint64_t pack = 14, packet = 17, endCode = 4;  // MPEG-2 sizes of the builder
  const Stream one = Stream().pack().packet(0xE0).packet(0xC0).end();
  const Bytes junk = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F'};
  const struct {
    const char* name;
    Bytes bytes;
    std::size_t cut;  // the data ends here; 0: the whole stream
    ParseResult result;
    std::uint64_t size;
    EFileType type;
  } rows[] = {
      {"EndCodeEndsTheStream", Stream(one).append(junk).bytes(), 0, ParseResult::Parsed, one.size(), ftMPEG2},
      {"Mpeg1PackHeader", Stream(true).pack().packet(0xE0).end().bytes(), 0, ParseResult::Parsed, 12 + 15 + 4,
       ftMPEG1},
      {"FfFillerJoinsTwoStreams", Stream(one).fill(100, 0xFF).append(one.bytes()).append(junk).bytes(), 0,
       ParseResult::Parsed, 2 * one.size() + 100, ftMPEG2},
      {"ZerosDoNotJoinStreams", Stream(one).fill(100, 0x00).append(one.bytes()).bytes(), 0, ParseResult::Parsed,
       one.size(), ftMPEG2},
      // A program stream map is no code of the pack layer.
      {"UnknownCodeFailsThePack", Stream().pack().packet(0xE0).packet(0xBC).end().bytes(), 0, ParseResult::Partial,
       pack + packet, ftMPEG2},
      {"ZerosBeforeAFailureAreLeftOut", Stream().pack().packet(0xE0).fill(7, 0).append(junk).bytes(), 0,
       ParseResult::Partial, pack + packet, ftMPEG2},
      {"LongZeroRunBeforeAFailure", Stream().pack().packet(0xE0).fill(70000, 0).append(junk).bytes(), 0,
       ParseResult::Partial, pack + packet, ftMPEG2},
      {"ZerosUpToTheDataEnd", Stream().pack().packet(0xE0).fill(9000, 0).bytes(), 0, ParseResult::Partial,
       pack + packet, ftMPEG2},
      {"LongZeroRunBetweenPackets", Stream().pack().packet(0xE0).fill(9000, 0).packet(0xC0).end().bytes(), 0,
       ParseResult::Parsed, pack + packet + 9000 + packet + endCode, ftMPEG2},
      {"ZerosBetweenPacketsArePassedOver", Stream().pack().packet(0xE0).fill(5, 0).packet(0xC0).end().bytes(), 0,
       ParseResult::Parsed, pack + packet + 5 + packet + endCode, ftMPEG2},
      // Streams written without an end code end with the data, and so do
      // streams cut by the end of the device.
      {"DataEndAfterTheLastPack", Stream().pack().packet(0xE0).pack().packet(0xC0).bytes(), 0, ParseResult::Parsed,
       2 * (pack + packet), ftMPEG2},
      {"DataEndInsideAPacket", Stream().pack().packet(0xE0, Bytes(300, 0x55)).bytes(), 200, ParseResult::Parsed,
       200, ftMPEG2},
      {"DataEndInsideAPackHeader", Stream().pack().packet(0xE0).pack().bytes(), pack + packet + 8,
       ParseResult::Parsed, pack + packet + 8, ftMPEG2},
      {"DataEndInsideAStartCode", Stream().pack().packet(0xE0).pack().bytes(), pack + packet + 3,
       ParseResult::Parsed, pack + packet + 3, ftMPEG2},
      // The end code in the last four bytes is read on its own.
      {"EndCodeAtTheDataEnd", Stream().pack().packet(0xE0).end().bytes(), 0, ParseResult::Parsed,
       pack + packet + endCode, ftMPEG2},
      {"NoPackStartCode", Stream().packet(0xE0).pack().bytes(), 0, ParseResult::NotMine, 0, ftNotSet},
      {"ShorterThanACode", {0x00, 0x00, 0x01}, 0, ParseResult::CutShort, 0, ftNotSet},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Bytes bytes = row.bytes;
    if (row.cut != 0) bytes.resize(row.cut);
    auto p = parse(bytes, flagsForRecognizer);
    EXPECT_EQ(p.result, row.result);
    EXPECT_EQ(p.parser->fileSize(), row.size);
    EXPECT_EQ(p.parser->fileType(), row.type);
  }
}

// A read that fails inside the data (an unreadable sector) is no stream end:
// the stream is not taken to run to the end of the device.
TEST(MPEGPSParserTest, UnreadableBytesInsideTheDataAreNoEnd) {
  const Stream stream = Stream().pack().packet(0xE0).pack().packet(0xC0).fill(64, 0xAB);
  struct HoleView : Utils::MemoryDataView {
    using Utils::MemoryDataView::MemoryDataView;
    const std::uint8_t* getData(std::uint64_t offset, std::uint32_t length) override {
      constexpr std::uint64_t hole = 14 + 17 + 2;  // inside the second pack's start code
      if (offset <= hole && hole - offset < length) return nullptr;
      return Utils::MemoryDataView::getData(offset, length);
    }
  } view(stream.bytes());
  MPEGPSParser parser(view, 0, ~std::uint64_t{0});
  EXPECT_EQ(parser.parse(flagsForRecognizer), ParseResult::CutShort);
}

TEST(MPEGPSParserTest, FirstHeadersOfEachStream) {
  const struct {
    const char* name;
    Bytes bytes;
    ParseResult result;
    std::uint32_t width, videoBitRate, audioBitRate, audioFrequency;
  } rows[] = {
      {"VariableRateIsMuxLessAudio",
       Stream().pack(10080).packet(0xE0, sequenceHeader()).packet(0xC0, layer2At224k).end().bytes(),
       ParseResult::Parsed, 64, 3808000, 224000, 48000},
      {"VariableRateWithoutAudioIsUnknown", Stream().pack(10080).packet(0xE0, sequenceHeader()).end().bytes(),
       ParseResult::Parsed, 64, 0, 0, 0},
      {"ConstantRate", Stream().pack().packet(0xE0, sequenceHeader(2500)).end().bytes(), ParseResult::Parsed, 64,
       1000000, 0, 0},
      // Only the first packet of a stream is read.
      {"LaterPacketsAreNotRead",
       Stream().pack().packet(0xE0, sequenceHeader(2500)).packet(0xE0, sequenceHeader(2500, 720)).end().bytes(),
       ParseResult::Parsed, 64, 1000000, 0, 0},
      // A first video packet that begins with a picture start code.
      {"PictureCodeFailsThePack", Stream().pack().packet(0xE0, {0x00, 0x00, 0x01, 0x00, 0x12, 0x34}).end().bytes(),
       ParseResult::Partial, 0, 0, 0, 0},
      {"PayloadWithoutCodeIsPassedOver", Stream().pack().packet(0xE0).end().bytes(), ParseResult::Parsed, 0, 0, 0,
       0},
      {"AudioWithoutSyncFailsThePack", Stream().pack().packet(0xC0, {0xFF, 0x0D, 0xA4, 0x00}).end().bytes(),
       ParseResult::Partial, 0, 0, 0, 0},
      // ID bit 0: the lower sampling frequencies of MPEG-2 audio.
      {"LowerSamplingFrequencyAudio", Stream().pack().packet(0xC0, {0xFF, 0xF5, 0xA4, 0x00}).end().bytes(),
       ParseResult::Parsed, 0, 0, 96000, 24000},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto p = parse(row.bytes, flagsAll);
    EXPECT_EQ(p.result, row.result);
    EXPECT_EQ(p.parser->width(), row.width);
    EXPECT_EQ(p.parser->videoBitRate(), row.videoBitRate);
    EXPECT_EQ(p.parser->audioBitRate(), row.audioBitRate);
    EXPECT_EQ(p.parser->audioFrequency(), row.audioFrequency);
  }
}

TEST(MPEGPSParserTest, MetadataWalkStopsAfter500Packs) {
  Stream stream;
  for (int i = 0; i < 500; ++i) stream.pack().packet(0xBE);
  stream.pack().packet(0xE0, sequenceHeader());
  auto p = parse(stream.bytes(), flagsForHandler);
  EXPECT_EQ(p.result, ParseResult::Parsed);
  EXPECT_EQ(p.parser->width(), 0u);
  EXPECT_EQ(p.parser->videoChannels(), 0u);
  // With the size wanted the walk goes on to the end.
  p = parse(stream.bytes(), flagsAll);
  EXPECT_EQ(p.parser->width(), 64u);
  EXPECT_EQ(p.parser->fileSize(), stream.size());
}

// A stream longer than 4 GiB is measured in 64 bits: a size taken modulo
// 2^32 would cut the recovered file short.
TEST(MPEGPSParserTest, SizeBeyond4GiB) {
  // A pack header, then padding packets of 65535 bytes up to an end code.
  const Bytes head = Stream().pack().bytes();
  constexpr std::uint64_t packet = 6 + 0xFFFF;
  constexpr std::uint64_t packets = (std::uint64_t{5} << 30) / packet;
  const std::uint64_t endCode = head.size() + packets * packet;
  const std::uint64_t total = endCode + 4 + 100;
  TestKit::GeneratedDataView view(total, [&](std::uint64_t at) -> std::uint8_t {
    if (at < head.size()) return head[at];
    if (at >= endCode) {
      static const std::uint8_t tail[4] = {0x00, 0x00, 0x01, 0xB9};
      return at - endCode < 4 ? tail[at - endCode] : 0x42;
    }
    static const std::uint8_t start[6] = {0x00, 0x00, 0x01, 0xBE, 0xFF, 0xFF};
    const std::uint64_t i = (at - head.size()) % packet;
    return i < 6 ? start[i] : 0x42;
  });
  MPEGPSParser parser(view, 0, ~std::uint64_t{0});
  ASSERT_EQ(parser.parse(flagsForRecognizer), ParseResult::Parsed);
  EXPECT_EQ(parser.fileSize(), endCode + 4);
}

TEST(FileTypeMPEGTest, SetsWhatTheWalkFoundBeforeAFailure) {
  const Bytes stream =
      Stream().pack(10080).packet(0xE0, sequenceHeader(2500, 720, 0)).packet(0xC0, layer2At224k).packet(0xBC).bytes();
  const auto analysis = HandlerTestKit::analyzeBytes(&FileTypeMPEG::create, stream);
  ASSERT_TRUE(analysis.accepted());
  // Width 720 with height 0 sets neither.
  EXPECT_EQ(HandlerTestKit::present(analysis.info),
            "FileType=MPEG2; BitRate=1224000; VideoBitRate=1000000; VideoFramesPerSecond=25.00; "
            "AudioBitRate=224000; AudioFrequency=48000");
}

}  // namespace MPEGPSParserTestFile
