// The frame checks of the sample analysis: the factories, the AVC, AAC and
// Motion-JPEG checks on inline samples, the bit reader, and the parsers
// attached to the tracks of real movies.

#include "BlockIO/MemoryDataView.h"
#include "Defragmenter/QuickTime/AtomBytes.h"
#include "Defragmenter/QuickTime/Impl/AudioFrameParserMp4a.h"
#include "Defragmenter/QuickTime/Impl/BitStream.h"
#include "Defragmenter/QuickTime/Impl/FrameParser.h"
#include "Defragmenter/QuickTime/Impl/FrameParserFactory.h"
#include "Defragmenter/QuickTime/Impl/VideoFrameParserAvc1.h"
#include "Defragmenter/QuickTime/Impl/VideoFrameParserJpeg.h"
#include "Defragmenter/QuickTime/SampleAnalysisKit.h"
#include "Foundation/Log.h"
#include "TestKit/LogCapture.h"

#include <gtest/gtest.h>

namespace ContentRecognition::QuickTime {

namespace FrameParsersTestFile {
namespace {

using namespace QuickTimeTest;

constexpr std::uint32_t kUntouched = 0xDEADBEEF;

TEST(FrameParsersTest, FactoriesPickTheParserOfTheFormat) {
  Utils::MemoryDataView view(Bytes(16, 0));
  EXPECT_TRUE(std::dynamic_pointer_cast<VideoFrameParserAvc1>(createVideoFrameParser(view, EVideoFormat::AVC1)));
  EXPECT_TRUE(std::dynamic_pointer_cast<VideoFrameParserJpeg>(createVideoFrameParser(view, EVideoFormat::JPEG)));
  EXPECT_FALSE(createVideoFrameParser(view, EVideoFormat::UNKNOWN));
  EXPECT_FALSE(createVideoFrameParser(view, static_cast<EVideoFormat>(6)));
  EXPECT_TRUE(std::dynamic_pointer_cast<AudioFrameParserMp4a>(createAudioFrameParser(view, EAudioFormat::MP4A)));
  for (const EAudioFormat format :
       {EAudioFormat::UNKNOWN, EAudioFormat::TWOS, EAudioFormat::SOWT, static_cast<EAudioFormat>(7)})
    EXPECT_FALSE(createAudioFrameParser(view, format)) << format;

  // Unattached: no file, all-ones indexes, a default description.
  const auto parser = createVideoFrameParser(view, EVideoFormat::AVC1);
  EXPECT_EQ(parser->file(), nullptr);
  EXPECT_EQ(parser->trackIndex(), 18446744073709551615u);
  EXPECT_EQ(parser->descriptionIndex(), 18446744073709551615u);
}

struct CheckCase {
  const char* FName;
  Bytes FBytes;           // the view
  std::uint64_t FOffset;  // of the sample in the view
  std::uint32_t FSize;
  bool FAccepted;
  std::uint32_t FCount;  // when accepted
};

// Runs the case with a count and without one: same answer, and the count
// is written only on acceptance.
void expectCheck(const FrameParser& parser, const CheckCase& c) {
  SCOPED_TRACE(c.FName);
  const FrameInfo frame{c.FOffset, c.FSize, 0, 0, 0};
  std::uint32_t count = kUntouched;
  EXPECT_EQ(parser.examineFrame(frame, &count), c.FAccepted);
  if (c.FAccepted) {
    EXPECT_EQ(count, c.FCount);
  }
  EXPECT_EQ(parser.examineFrame(frame, nullptr), c.FAccepted);
  // No state between samples.
  std::uint32_t again = kUntouched;
  EXPECT_EQ(parser.examineFrame(frame, &again), c.FAccepted);
  if (c.FAccepted) {
    EXPECT_EQ(again, count);
  }
}

// One NAL unit: its 4-byte length, a header byte of `type`, then filler.
Bytes nal(std::uint8_t type, std::uint32_t payload) {
  Bytes out;
  appendBE(out, payload + 1, 4);
  out.push_back(static_cast<std::uint8_t>(0x60 | type));
  out.insert(out.end(), payload, 0xAB);
  return out;
}

Bytes cameraRecord(std::uint32_t size) {
  Bytes out{0x47, 0x50, 0x00, 0x01};
  appendBE(out, size, 4);
  out.insert(out.end(), 8, 0);
  return out;
}

TEST(FrameParsersTest, Avc1Samples) {
  const Bytes idr9 = {0, 0, 0, 5, 0x65, 1, 2, 3, 4};
  const Bytes twoSlices = concat({nal(1, 10), nal(5, 20)});
  const Bytes delimiter = {0, 0, 0, 2, 0x09, 0xF0, 0, 0, 0, 9, 0x65};
  const CheckCase cases[] = {
      {"FourBytesAreTooShort", {0, 0, 0, 0, 0x65, 0, 0, 0}, 0, 4, false, 0},
      {"OneIdrSliceOfNineBytes", idr9, 0, 9, true, 4},
      {"SlicesOfTypes1And5", twoSlices, 0, static_cast<std::uint32_t>(twoSlices.size()), true, 8},
      // Encoders lead a stream with SEI and parameter sets (the mend that
      // keeps x264's first sample).
      {"SeiBeforeTheSlice", concat({nal(6, 7), nal(5, 30)}), 0, 47, true, 8},
      {"SpsPpsSeiBeforeTheSlice", concat({nal(7, 9), nal(8, 3), nal(6, 5), nal(5, 30)}), 0, 67, true, 16},
      {"DelimiterUnitBeforeTheSlice", concat({nal(9, 1), nal(1, 30)}), 0, 41, true, 8},
      {"SeiAlone", nal(6, 20), 0, 25, false, 0},
      {"SpsAlone", nal(7, 20), 0, 25, false, 0},
      {"PpsAlone", nal(8, 20), 0, 25, false, 0},
      {"SeiAfterTheSlice", concat({nal(5, 30), nal(6, 7)}), 0, 47, false, 0},
      {"OtherTypeFirst", concat({nal(12, 3), nal(5, 30)}), 0, 43, false, 0},
      {"LengthRunsPastTheSample", concat({nal(5, 30), nal(1, 10)}), 0, 40, false, 0},
      {"TrailingBytes", concat({nal(5, 30), Bytes(3, 0)}), 0, 38, false, 0},
      {"LengthFFFFFFFC", {0xFF, 0xFF, 0xFF, 0xFC, 0x65, 0, 0, 0, 0, 0, 0, 0}, 0, 12, false, 0},
      {"SampleAtTheViewsEnd", idr9, 0, 40, false, 0},
      {"FirstBytesMissing", idr9, 6, 9, false, 0},
      {"SampleEndPast2To64", idr9, 0xFFFFFFFFFFFFFFF0u, 0x20, false, 0},
      // The delimiter-led form: the record in front decides.
      {"DelimiterWithoutRecord", concat({Bytes(16, 0), delimiter}), 16, 11, true, 5},
      {"DelimiterAtTheViewsStart", delimiter, 0, 11, true, 5},
      {"DelimiterWhateverFollows", concat({Bytes(16, 0), Bytes{0, 0, 0, 2, 9}, Bytes(20, 0xEE)}), 16, 25, true, 5},
      {"DelimiterWithMatchingRecord", concat({cameraRecord(11), delimiter}), 16, 11, true, 11},
      {"DelimiterWithOtherRecordSize", concat({cameraRecord(12), delimiter}), 16, 11, false, 0},
  };
  ScopedLogLevel quiet(Log::llDebug);
  for (const CheckCase& c : cases) {
    Utils::MemoryDataView view(c.FBytes);
    expectCheck(VideoFrameParserAvc1(view), c);
  }
}

// A whole rebuilt frame: units that tile it and obey emulation prevention.
TEST(FrameParsersTest, Avc1UnitsWellFormed) {
  const auto unit = [](const Bytes& payload) {
    Bytes out;
    appendBE(out, static_cast<std::uint32_t>(payload.size()), 4);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
  };
  const struct {
    const char* FName;
    Bytes FBytes;
    bool FWellFormed;
  } cases[] = {
      {"Empty", {}, true},
      {"OneSlice", unit({0x65, 0x88, 0x84, 0x00, 0x21}), true},
      {"TwoUnits", concat({unit({0x06, 0x05, 0x11}), unit({0x65, 0x01, 0x02})}), true},
      {"EscapedZeros", unit({0x65, 0x00, 0x00, 0x03, 0x00, 0x00, 0x03, 0x01, 0x7F}), true},
      {"EscapeAtTheUnitsEnd", unit({0x65, 0x00, 0x00, 0x03}), true},
      {"ZerosAcrossTwoUnits", concat({unit({0x65, 0x00}), unit({0x00, 0x01, 0x41})}), true},
      {"ThreeZeros", unit({0x65, 0x10, 0x00, 0x00, 0x00, 0x10}), false},
      {"StartCodeInside", unit({0x65, 0x10, 0x00, 0x00, 0x01, 0x10}), false},
      {"ZeroZeroTwo", unit({0x65, 0x00, 0x00, 0x02}), false},
      {"EscapeBeforeFour", unit({0x65, 0x00, 0x00, 0x03, 0x04}), false},
      {"WipedCluster", unit(Bytes(64, 0)), false},
      {"LengthPastTheEnd", concat({unit({0x65, 0x01}), Bytes{0, 0, 0, 9, 0x41}}), false},
      {"TrailingBytes", concat({unit({0x65, 0x01}), Bytes{0, 0}}), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.FName);
    EXPECT_EQ(avcUnitsWellFormed(c.FBytes.data(), c.FBytes.size()), c.FWellFormed);
  }
}

TEST(FrameParsersTest, Avc1LogsADisagreeingCameraRecordAtTraceLevel) {
  const Bytes bytes = concat({cameraRecord(0x30), Bytes{0, 0, 0, 2, 0x09, 0xF0}});
  Utils::MemoryDataView view(bytes);
  VideoFrameParserAvc1 parser(view);
  TestKit::LogCapture log;
  {
    ScopedLogLevel level(Log::llTrace);
    EXPECT_FALSE(parser.examineFrame({16, 6, 0, 0, 0}, nullptr));
  }
  ASSERT_EQ(log.messages().size(), 1u);
  const std::string line = log.messages()[0];
  EXPECT_NE(line.find("GoPro frame data doesn't match "), std::string::npos) << line;
  EXPECT_NE(line.find("EmbeddedSize=0x30"), std::string::npos) << line;
  // The parser names the line: an unattached one with a null file.
  EXPECT_NE(line.find("[VideoFrameParserAvc1: File=0 TrackIndex=18446744073709551615 "
                      "DescriptionIndex=18446744073709551615 Description=["),
            std::string::npos)
      << line;
  log.clear();
  {
    ScopedLogLevel level(Log::llDebug);
    EXPECT_FALSE(parser.examineFrame({16, 6, 0, 0, 0}, nullptr));
  }
  EXPECT_TRUE(log.messages().empty());
}

TEST(FrameParsersTest, JpegSamples) {
  const Bytes jpeg = concat({Bytes{0xFF, 0xD8, 0xFF, 0xE0}, Bytes(12, 0)});
  const CheckCase cases[] = {
      {"FifteenBytes", jpeg, 0, 15, false, 0},
      {"SixteenBytes", jpeg, 0, 16, true, 3},
      {"LongSample", concat({jpeg, Bytes(100, 0)}), 0, 116, true, 3},
      {"NoStartOfImage", concat({Bytes{0xFF, 0xD8, 0xFE}, Bytes(13, 0)}), 0, 16, false, 0},
      {"EndOfImageFirst", concat({Bytes{0xFF, 0xD9, 0xFF}, Bytes(13, 0)}), 0, 16, false, 0},
      {"SixteenBytesNotInTheView", jpeg, 1, 200, false, 0},
  };
  for (const CheckCase& c : cases) {
    Utils::MemoryDataView view(c.FBytes);
    expectCheck(VideoFrameParserJpeg(view), c);
  }
}

TEST(FrameParsersTest, BitStreamReads) {
  const std::uint8_t bytes[] = {0xA5, 0x0F};
  Utils::BitStream bits(bytes, 2);
  EXPECT_EQ(bits.size(), 16u);
  EXPECT_EQ(bits.read(3), 5u);
  EXPECT_EQ(bits.read(5), 5u);
  EXPECT_EQ(bits.position(), 8);
  EXPECT_EQ(bits.read(9), 0u);  // past the end: nothing consumed
  EXPECT_EQ(bits.position(), 8);
  EXPECT_EQ(bits.read(0), 0u);
  EXPECT_EQ(bits.read(-3), 0u);
  EXPECT_EQ(bits.position(), 8);
  EXPECT_EQ(bits.currentbit(), 0u);
  EXPECT_EQ(bits.read(8), 15u);

  // Longer than 32 bits: the last 32 remain.
  const std::uint8_t five[] = {0xFF, 0x12, 0x34, 0x56, 0x78};
  Utils::BitStream wide(five, 5);
  EXPECT_EQ(wide.read(40), 0x12345678u);
  EXPECT_EQ(wide.position(), 40);
}

// An AAC parser whose description has `channels` (0: never attached).
struct AacParser : AudioFrameParserMp4a {
  AacParser(Utils::DataView& view, std::uint32_t channels) : AudioFrameParserMp4a(view) {
    FDescription.ChannelCount = channels;
  }
};

TEST(FrameParsersTest, Mp4aSamples) {
  const auto block = [](std::uint8_t first) { return concat({Bytes{first}, Bytes(15, 0x55)}); };
  // 110 1111 0000 0001 (fill, count 15, escape 1): 15 payload bytes, then
  // the next element's byte shifted by the 7 bits before the escape.
  const auto lavcFill = [](std::uint8_t next) {
    Bytes bytes{0xDE, 0x02};
    const Bytes payload{0x00, 'L', 'a', 'v', 'c', '5', '9', '.', '3', '7', '.', '1', '0', '0', 0x00};
    // Bits so far: 7 + 8 = 15; the payload and the next byte follow on the
    // odd bit, so shift them by one.
    Bytes tail = payload;
    tail.push_back(next);
    tail.push_back(0x55);
    bytes[1] = static_cast<std::uint8_t>(bytes[1] | (tail[0] >> 7));
    for (std::size_t i = 0; i < tail.size(); ++i)
      bytes.push_back(static_cast<std::uint8_t>(tail[i] << 1 | (i + 1 < tail.size() ? tail[i + 1] >> 7 : 0)));
    bytes.resize(32, 0x55);
    return bytes;
  };
  struct Case {
    CheckCase FCheck;
    std::uint32_t FChannels;
  };
  const Case cases[] = {
      {{"SingleChannelMono", block(0x00), 0, 100, true, 1}, 1},
      {{"SingleChannelStereo", block(0x00), 0, 100, true, 1}, 2},
      {{"ChannelPairStereo", block(0x20), 0, 100, true, 1}, 2},
      {{"ChannelPairMono", block(0x20), 0, 100, false, 0}, 1},
      {{"ChannelPairUnattached", block(0x20), 0, 100, true, 1}, 0},
      {{"InstanceTag1", block(0x02), 0, 100, false, 0}, 2},
      {{"ElementType2", block(0x40), 0, 100, false, 0}, 2},
      {{"ElementType7", block(0xE0), 0, 100, false, 0}, 2},
      {{"ThreeBytes", block(0x00), 0, 3, false, 0}, 2},
      // 16 bytes are read whatever the sample's size.
      {{"FourBytes", block(0x00), 0, 4, true, 1}, 2},
      {{"ShortSampleNearTheViewsEnd", block(0x00), 4, 4, false, 0}, 2},
      // ffmpeg's first frame: a fill element of 15 bytes (count 15, escape
      // 1) naming the encoder, then the channel element.
      {{"FillThenSingleChannel", lavcFill(0x00), 0, 100, true, 1}, 1},
      {{"FillThenChannelPair", lavcFill(0x20), 0, 100, true, 1}, 2},
      {{"FillThenChannelPairMono", lavcFill(0x20), 0, 100, false, 0}, 1},
      {{"FillThenFill", lavcFill(0xDE), 0, 100, false, 0}, 2},
      {{"FillPastTheSample", lavcFill(0x00), 0, 17, false, 0}, 2},
      // A short fill element (count 2) within the first 16 bytes.
      {{"ShortFill", concat({Bytes{0xC4, 0x01, 0x02, 0x00}, Bytes(12, 0x55)}), 0, 100, true, 1}, 1},
  };
  for (const Case& c : cases) {
    Utils::MemoryDataView view(c.FCheck.FBytes);
    expectCheck(AacParser(view, c.FChannels), c.FCheck);
  }
}

TEST(FrameParsersTest, AttachCopiesTheDescriptionOfARealTrack) {
  ScopedLogLevel quiet(Log::llError + 1);
  // mov-faststart.mov: avc1 video (track 0), mono AAC (track 1).
  MovieFile movie(movieBytes("mov-faststart.mov"));
  ASSERT_TRUE(movie.FFile->createTrackInformation());
  Utils::MemoryDataView view(concat({Bytes{0x20}, Bytes(15, 0)}));

  const auto audio = createAudioFrameParser(view, EAudioFormat::MP4A);
  EXPECT_TRUE(audio->examineFrame({0, 16, 0, 0, 0}, nullptr));  // unattached: channel count 0
  audio->attachTrack(movie.FFile, 1, 1);
  EXPECT_EQ(audio->file(), movie.FFile);
  EXPECT_EQ(audio->trackIndex(), 1u);
  EXPECT_EQ(static_cast<const AudioFrameParser&>(*audio).description().ChannelCount, 1u);
  EXPECT_FALSE(audio->examineFrame({0, 16, 0, 0, 0}, nullptr));  // a channel pair in a mono track

  const auto video = createVideoFrameParser(view, EVideoFormat::AVC1);
  video->attachTrack(movie.FFile, 0, 1);
  EXPECT_EQ(static_cast<const VideoFrameParser&>(*video).description().Format, EVideoFormat::AVC1);

  // Keys the file does not hold: the lookup's error, the base fields set.
  EXPECT_THROW(video->attachTrack(movie.FFile, 0, 2), std::out_of_range);
  EXPECT_EQ(video->descriptionIndex(), 2u);
  EXPECT_THROW(video->attachTrack(movie.FFile, 5, 1), std::out_of_range);
  EXPECT_THROW(audio->attachTrack(movie.FFile, 0, 1), std::out_of_range);  // track 0 has no audio description
}

}  // namespace
}  // namespace FrameParsersTestFile

}  // namespace ContentRecognition::QuickTime
