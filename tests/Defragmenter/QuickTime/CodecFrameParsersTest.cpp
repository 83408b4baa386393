// The HEVC and AV1 frame checks: every sample of real movies (x265 and
// libaom, tests/fixtures/movie-codecs) passes where its table puts it and
// fails a unit away, cut short or run into the next one; the header rules
// on inline units; descriptions read from hvcC and av1C, damaged ones too.

#include "BlockIO/MemoryDataView.h"
#include "Defragmenter/QuickTime/AtomBytes.h"
#include "Defragmenter/QuickTime/Impl/FrameParserFactory.h"
#include "Defragmenter/QuickTime/Impl/TrackInformation.h"
#include "Defragmenter/QuickTime/Impl/VideoFrameParserAv1.h"
#include "Defragmenter/QuickTime/Impl/VideoFrameParserHevc.h"
#include "Defragmenter/QuickTime/SampleAnalysisKit.h"
#include "Foundation/Log.h"
#include "TestKit/LogCapture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace ContentRecognition::QuickTime {

namespace CodecFrameParsersTestFile {
namespace {

using namespace QuickTimeTest;

struct Packet {
  std::uint64_t FPosition;
  std::uint32_t FSize;
};

// The video packets of one fixture, from its packets.tsv.
std::vector<Packet> videoPackets(const std::string& file) {
  std::ifstream in(TestKit::fixturePath("movie-codecs/packets.tsv"));
  EXPECT_TRUE(in) << "movie-codecs/packets.tsv";
  std::vector<Packet> out;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name;
    int stream = 0;
    Packet packet{};
    fields >> name >> stream >> packet.FPosition >> packet.FSize;
    if (name == file && stream == 0) out.push_back(packet);
  }
  return out;
}

Bytes codecMovie(const std::string& name) {
  return TestKit::readFileBytes(TestKit::fixturePath("movie-codecs/" + name));
}

struct MovieCase {
  const char* FFile;
  EVideoFormat FFormat;
  bool FPicturesOnePerSample;  // two samples read as one fail
};

TEST(CodecFrameParsersTest, RealSamplesPassWhereTheyLieOnly) {
  ScopedLogLevel quiet(Log::llError + 1);
  const MovieCase cases[] = {{"hevc-video.mp4", EVideoFormat::HVC1, true},
                             {"hev1-aac.mp4", EVideoFormat::HEV1, true},
                             // A temporal unit may hold hidden frames beside the shown one.
                             {"av1-video.mp4", EVideoFormat::AV01, false}};
  for (const MovieCase& c : cases) {
    SCOPED_TRACE(c.FFile);
    const Bytes bytes = codecMovie(c.FFile);
    MovieFile movie(bytes);
    ASSERT_TRUE(movie.FFile->createTrackInformation());
    const auto track = movie.FFile->track(0);
    ASSERT_EQ(track->videoSampleDescriptions().size(), 1u);
    const VideoSampleDescription& description = track->videoSampleDescriptions().at(1);
    EXPECT_EQ(description.Format, c.FFormat);
    EXPECT_FALSE(description.Configuration.empty());

    const auto parser = createVideoFrameParser(movie.FView, c.FFormat);
    ASSERT_TRUE(parser);
    parser->attachTrack(movie.FFile, 0, 1);
    const std::vector<Packet> packets = videoPackets(c.FFile);
    ASSERT_EQ(packets.size(), 20u);
    for (std::size_t i = 0; i < packets.size(); ++i) {
      const Packet& p = packets[i];
      SCOPED_TRACE("packet at " + std::to_string(p.FPosition));
      std::uint32_t score = 0;
      EXPECT_TRUE(parser->examineFrame({p.FPosition, p.FSize, 0, 0, 0}, &score));
      EXPECT_GE(score, 4u);
      EXPECT_FALSE(parser->examineFrame({p.FPosition, p.FSize - 1, 0, 0, 0}, nullptr));
      EXPECT_FALSE(parser->examineFrame({p.FPosition + 1, p.FSize, 0, 0, 0}, nullptr));
      // Where a 4 KiB gap would move it.
      EXPECT_FALSE(parser->examineFrame({p.FPosition + 4096, p.FSize, 0, 0, 0}, nullptr));
      if (i + 1 < packets.size() && c.FPicturesOnePerSample) {
        EXPECT_FALSE(parser->examineFrame({p.FPosition, p.FSize + packets[i + 1].FSize, 0, 0, 0}, nullptr));
      }
    }
  }
}

// The first 64 bytes of each real sample flipped one bit at a time, and the
// sample cut at every length up to 64 bytes and a byte short of its end:
// nothing read outside the sample (the sanitizer build watches), a cut
// sample never passes.
TEST(CodecFrameParsersTest, DamagedRealSamples) {
  ScopedLogLevel quiet(Log::llError + 1);
  for (const MovieCase& c : {MovieCase{"hevc-video.mp4", EVideoFormat::HVC1, true},
                             MovieCase{"av1-video.mp4", EVideoFormat::AV01, false}}) {
    SCOPED_TRACE(c.FFile);
    const Bytes bytes = codecMovie(c.FFile);
    MovieFile movie(bytes);
    ASSERT_TRUE(movie.FFile->createTrackInformation());
    const VideoSampleDescription& description = movie.FFile->track(0)->videoSampleDescriptions().at(1);
    const HevcSetup setup = readHevcSetup(description.Configuration);
    const std::vector<std::uint8_t> header = av1ConfigSequenceHeader(description.Configuration);
    for (const Packet& p : videoPackets(c.FFile)) {
      const Bytes sample(bytes.begin() + static_cast<std::ptrdiff_t>(p.FPosition),
                         bytes.begin() + static_cast<std::ptrdiff_t>(p.FPosition + p.FSize));
      const auto check = [&](const Bytes& b) {
        return c.FFormat == EVideoFormat::AV01 ? av1ObusWellFormed(header, b.data(), b.size(), nullptr)
                                               : hevcUnitsWellFormed(setup, b.data(), b.size());
      };
      for (std::size_t bit = 0; bit < std::min<std::size_t>(sample.size(), 64) * 8; ++bit) {
        Bytes flipped = sample;
        flipped[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
        (void)check(flipped);
        Utils::MemoryDataView view(flipped);
        const auto parser = createVideoFrameParser(view, c.FFormat);
        (void)parser->examineFrame({0, static_cast<std::uint32_t>(flipped.size()), 0, 0, 0}, nullptr);
      }
      for (std::size_t cut = 0; cut < std::min<std::size_t>(sample.size(), 64); ++cut)
        EXPECT_FALSE(check(Bytes(sample.begin(), sample.begin() + static_cast<std::ptrdiff_t>(cut)))) << cut;
      EXPECT_FALSE(check(Bytes(sample.begin(), sample.end() - 1)));
    }
  }
}

// One HEVC unit behind a 4-byte length: its two header bytes, then payload.
Bytes hevcUnit(std::uint8_t type, std::uint8_t layer, std::uint8_t temporalPlusOne, const Bytes& payload) {
  Bytes unit{static_cast<std::uint8_t>(type << 1 | layer >> 5),
             static_cast<std::uint8_t>((layer & 0x1F) << 3 | temporalPlusOne)};
  unit.insert(unit.end(), payload.begin(), payload.end());
  Bytes out;
  appendBE(out, static_cast<std::uint32_t>(unit.size()), 4);
  out.insert(out.end(), unit.begin(), unit.end());
  return out;
}

// Slice payloads: first_slice_segment_in_pic_flag, (IRAP: one more flag),
// then picture parameter set 0 (ue "1"), then filler.
const Bytes kFirstSlice = {0xC0, 0xAA, 0x55};      // 1 1: first, id 0
const Bytes kFirstIrapSlice = {0xE0, 0xAA, 0x55};  // 1 1 1: first, no_output flag, id 0
const Bytes kLaterSlice = {0x40, 0xAA, 0x55};      // 0 1: not first, id 0
const Bytes kPps0 = {0xC0, 0x10};                  // id 0, then anything
const Bytes kPps5 = {0x30, 0x10};                  // ue 00110: id 5

TEST(CodecFrameParsersTest, HevcUnitRules) {
  struct Case {
    const char* FName;
    Bytes FSample;
    bool FAccepted;
  };
  const Case cases[] = {
      {"OneSlice", hevcUnit(1, 0, 1, kFirstSlice), true},
      {"IrapSliceWithParameterSets", concat({hevcUnit(32, 0, 1, {0x0C, 1}), hevcUnit(33, 0, 1, {0x01, 1}),
                                             hevcUnit(34, 0, 1, kPps0), hevcUnit(19, 0, 1, kFirstIrapSlice)}),
       true},
      {"DelimiterAndPrefixSeiFirst", concat({hevcUnit(35, 0, 1, {0x10}), hevcUnit(39, 0, 1, {5, 1, 0}),
                                             hevcUnit(1, 0, 1, kFirstSlice)}),
       true},
      {"SecondSliceOfThePicture", concat({hevcUnit(1, 0, 1, kFirstSlice), hevcUnit(1, 0, 1, kLaterSlice),
                                          hevcUnit(40, 0, 1, {5, 1, 0})}),
       true},
      {"SecondLayerOpensItsOwnPicture", concat({hevcUnit(1, 0, 1, kFirstSlice), hevcUnit(1, 1, 1, kFirstSlice)}),
       true},
      {"ForbiddenBit", hevcUnit(0x41, 0, 1, kFirstSlice), false},
      {"LayerTwo", hevcUnit(1, 2, 1, kFirstSlice), false},
      {"TemporalIdPlusOneZero", hevcUnit(1, 0, 0, kFirstSlice), false},
      {"RandomAccessSliceAboveTemporalZero", hevcUnit(19, 0, 2, kFirstIrapSlice), false},
      {"ReservedType", concat({hevcUnit(41, 0, 1, {1}), hevcUnit(1, 0, 1, kFirstSlice)}), false},
      {"ParameterSetsAlone", hevcUnit(34, 0, 1, kPps0), false},
      {"SampleBeginsInsideAPicture", hevcUnit(1, 0, 1, kLaterSlice), false},
      {"NextPictureInTheSample", concat({hevcUnit(1, 0, 1, kFirstSlice), hevcUnit(1, 0, 1, kFirstSlice)}), false},
      {"DelimiterAfterTheFirstUnit", concat({hevcUnit(39, 0, 1, {5}), hevcUnit(35, 0, 1, {0x10}),
                                            hevcUnit(1, 0, 1, kFirstSlice)}),
       false},
      {"SuffixSeiBeforeTheSlice", concat({hevcUnit(40, 0, 1, {5}), hevcUnit(1, 0, 1, kFirstSlice)}), false},
      {"SequenceParameterSetAfterTheSlice", concat({hevcUnit(1, 0, 1, kFirstSlice), hevcUnit(33, 0, 1, {1, 1})}),
       false},
      {"SliceOfAnUndefinedPictureParameterSet",
       concat({hevcUnit(34, 0, 1, kPps5), hevcUnit(1, 0, 1, kFirstSlice)}), false},
      {"TrailingBytes", concat({hevcUnit(1, 0, 1, kFirstSlice), Bytes{0, 0}}), false},
      {"UnitOfOneByte", Bytes{0, 0, 0, 1, 0x02}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.FName);
    Utils::MemoryDataView view(c.FSample);
    VideoFrameParserHevc parser(view);
    EXPECT_EQ(parser.examineFrame({0, static_cast<std::uint32_t>(c.FSample.size()), 0, 0, 0}, nullptr),
              c.FAccepted);
    EXPECT_EQ(hevcUnitsWellFormed(HevcSetup{}, c.FSample.data(), c.FSample.size()), c.FAccepted);
  }
}

TEST(CodecFrameParsersTest, HevcRebuiltFramesObeyEmulationPrevention) {
  const Bytes good = hevcUnit(1, 0, 1, {0xC0, 0, 0, 3, 1, 0, 0, 4});
  EXPECT_TRUE(hevcUnitsWellFormed(HevcSetup{}, good.data(), good.size()));
  for (const Bytes& foreign : {Bytes{0, 0, 0}, Bytes{0, 0, 1}, Bytes{0, 0, 3, 9}}) {
    Bytes bad = hevcUnit(1, 0, 1, concat({Bytes{0xC0, 7}, foreign, Bytes{7}}));
    EXPECT_FALSE(hevcUnitsWellFormed(HevcSetup{}, bad.data(), bad.size()));
    // The view's check reads headers only.
    Utils::MemoryDataView view(bad);
    EXPECT_TRUE(VideoFrameParserHevc(view).examineFrame({0, static_cast<std::uint32_t>(bad.size()), 0, 0, 0},
                                                        nullptr));
  }
}

TEST(CodecFrameParsersTest, HevcSetupFromHvcC) {
  ScopedLogLevel quiet(Log::llError + 1);
  MovieFile movie(codecMovie("hevc-video.mp4"));
  ASSERT_TRUE(movie.FFile->createTrackInformation());
  const std::vector<std::uint8_t> configuration =
      movie.FFile->track(0)->videoSampleDescriptions().at(1).Configuration;
  const HevcSetup setup = readHevcSetup(configuration);
  EXPECT_EQ(setup.LengthSize, 4u);
  EXPECT_EQ(setup.ParameterSets.size(), 3u);  // VPS, SPS, PPS
  EXPECT_EQ(setup.PictureParameterSets, 1u);

  // A width of 2 bytes.
  std::vector<std::uint8_t> narrow = configuration;
  narrow[21] = static_cast<std::uint8_t>((narrow[21] & 0xFC) | 1);
  EXPECT_EQ(readHevcSetup(narrow).LengthSize, 2u);
  Bytes sample = hevcUnit(1, 0, 1, kFirstSlice);
  sample.erase(sample.begin(), sample.begin() + 2);
  EXPECT_TRUE(hevcUnitsWellFormed(readHevcSetup(narrow), sample.data(), sample.size()));

  // Every cut and every flipped bit: no read past the bytes, a width of 1,
  // 2 or 4, never more sets than a whole one holds.
  for (std::size_t cut = 0; cut <= configuration.size(); ++cut) {
    const HevcSetup s = readHevcSetup({configuration.begin(), configuration.begin() + static_cast<std::ptrdiff_t>(cut)});
    EXPECT_LE(s.ParameterSets.size(), 3u);
  }
  for (std::size_t bit = 0; bit < configuration.size() * 8; ++bit) {
    std::vector<std::uint8_t> flipped = configuration;
    flipped[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
    const HevcSetup s = readHevcSetup(flipped);
    EXPECT_TRUE(s.LengthSize == 1 || s.LengthSize == 2 || s.LengthSize == 4);
  }
}

// One AV1 OBU with its size field.
Bytes obu(std::uint8_t type, const Bytes& payload, bool sized = true) {
  Bytes out{static_cast<std::uint8_t>(type << 3 | (sized ? 2 : 0))};
  if (sized) out.push_back(static_cast<std::uint8_t>(payload.size()));
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

TEST(CodecFrameParsersTest, Av1ObuRules) {
  struct Case {
    const char* FName;
    Bytes FSample;
    bool FAccepted;
  };
  const Case cases[] = {
      {"OneFrame", obu(6, {1, 2, 3}), true},
      {"ShowExistingFrame", obu(3, {0x80}), true},
      {"DelimiterSequenceHeaderFrame", concat({obu(2, {}), obu(1, {0, 0, 0}), obu(6, {1, 2})}), true},
      {"FrameHeaderAndTileGroups", concat({obu(3, {1}), obu(4, {2, 2}), obu(4, {3})}), true},
      {"LastWithoutSizeFillsTheSample", concat({obu(5, {1}), obu(6, {9, 9, 9, 9}, false)}), true},
      {"TwoByteSize", concat({Bytes{0x32, 0x81, 0x01}, Bytes(129, 7)}), true},
      {"ExtensionHeader", Bytes{0x36, 0x20, 0x02, 1, 2}, true},
      {"ForbiddenBit", Bytes{0xB2, 0x01, 0x01}, false},
      {"ReservedBit", Bytes{0x33, 0x01, 0x01}, false},
      {"ReservedType", concat({obu(9, {1}), obu(6, {1})}), false},
      {"ExtensionReservedBits", Bytes{0x36, 0x21, 0x02, 1, 2}, false},
      {"NoFrame", concat({obu(1, {1}), obu(5, {1})}), false},
      {"DelimiterNotFirst", concat({obu(6, {1}), obu(2, {})}), false},
      {"SequenceHeaderAfterTheFrame", concat({obu(6, {1}), obu(1, {1})}), false},
      {"TileGroupWithoutHeader", concat({obu(6, {1}), obu(4, {1})}), false},
      // Without its size an OBU runs to the sample's end, whatever it holds.
      {"OnlyAnUnsizedObu", obu(6, {1, 0x12, 0}, false), true},
      {"SizePastTheSample", Bytes{0x32, 0x05, 1, 2}, false},
      {"TrailingByte", concat({obu(6, {1}), Bytes{0x00}}), false},
      {"SizeFieldOfNineBytes", concat({Bytes{0x32}, Bytes(8, 0x80), Bytes{0x00, 1}}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.FName);
    Utils::MemoryDataView view(c.FSample);
    VideoFrameParserAv1 parser(view);
    EXPECT_EQ(parser.examineFrame({0, static_cast<std::uint32_t>(c.FSample.size()), 0, 0, 0}, nullptr),
              c.FAccepted);
    EXPECT_EQ(av1ObusWellFormed({}, c.FSample.data(), c.FSample.size(), nullptr), c.FAccepted);
  }
}

TEST(CodecFrameParsersTest, Av1SequenceHeaderFromAv1C) {
  ScopedLogLevel quiet(Log::llError + 1);
  MovieFile movie(codecMovie("av1-video.mp4"));
  ASSERT_TRUE(movie.FFile->createTrackInformation());
  const std::vector<std::uint8_t> configuration =
      movie.FFile->track(0)->videoSampleDescriptions().at(1).Configuration;
  const std::vector<std::uint8_t> header = av1ConfigSequenceHeader(configuration);
  ASSERT_GE(header.size(), 3u);
  EXPECT_EQ(header[0] >> 3 & 0x0F, 1);
  // The first sample repeats it: 4 more for the match.
  const Packet first = videoPackets("av1-video.mp4").front();
  const Bytes bytes = codecMovie("av1-video.mp4");
  std::uint32_t with = 0;
  std::uint32_t without = 0;
  ASSERT_TRUE(av1ObusWellFormed(header, bytes.data() + first.FPosition, first.FSize, &with));
  ASSERT_TRUE(av1ObusWellFormed({}, bytes.data() + first.FPosition, first.FSize, &without));
  EXPECT_EQ(with, without + 4);

  for (std::size_t cut = 0; cut <= configuration.size(); ++cut)
    EXPECT_LE(av1ConfigSequenceHeader({configuration.begin(), configuration.begin() + static_cast<std::ptrdiff_t>(cut)})
                  .size(),
              header.size());
}

}  // namespace
}  // namespace CodecFrameParsersTestFile

}  // namespace ContentRecognition::QuickTime
