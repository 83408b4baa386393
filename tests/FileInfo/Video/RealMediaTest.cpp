// RealMedia files: ffmpeg's video and audio files against what ffprobe read,
// the real sample, and hand-built chunk layouts for the walk's rules.

#include "BlockIO/MemoryDataView.h"
#include "FileInfo/FileIdentification.h"
#include "FileInfo/HandlerTestKit.h"
#include "FileInfo/Video/FileTypeRM.h"
#include "FileInfo/Video/RMParser.h"
#include "FileInfo/Video/VideoFixtures.h"
#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

namespace RealMediaTestFile {

using namespace FileInf;
using namespace HandlerTestKit;

namespace {

// A growing RealMedia image: the 18-byte file header, then chunks.
struct RM {
  Bytes b;
  explicit RM(std::uint32_t headerCount = 20, std::uint32_t headerSize = 18) {
    b.text(0, ".RMF").be32(4, headerSize).be32(14, headerCount).resize(headerSize < 18 ? 18 : headerSize);
  }
  // A chunk of `size` bytes (header included, at least 10) with `fill` after the header.
  RM& chunk(const std::string& id, std::uint32_t size, const Bytes& data = Bytes()) {
    const std::size_t at = b.size();
    b.text(at, id).be32(at + 4, size).resize(at + std::max<std::uint32_t>(size, 10));
    for (std::size_t i = 0; i < data.size(); ++i) b.u8(at + 10 + i, data.vec()[i]);
    return *this;
  }
  RM& prop(std::uint32_t bitRate, std::uint32_t durationMs) {
    return chunk("PROP", 50, Bytes(40).be32(4, bitRate).be32(20, durationMs));
  }
  // Media properties with the given type and type-specific data.
  RM& mdpr(const std::string& type, const Bytes& specific) {
    Bytes data(30);
    const std::size_t at = 30;
    data.u8(at, 4).text(at + 1, "name").u8(at + 5, static_cast<std::uint8_t>(type.size())).text(at + 6, type);
    data.be32(at + 6 + type.size(), static_cast<std::uint32_t>(specific.size()));
    for (std::size_t i = 0; i < specific.size(); ++i) data.u8(at + 10 + type.size() + i, specific.vec()[i]);
    return chunk("MDPR", static_cast<std::uint32_t>(10 + data.size()), data);
  }
  RM& video(std::uint16_t w, std::uint16_t h, std::uint16_t bpp) {
    return mdpr("video/x-pn-realvideo", Bytes(34).be16(12, w).be16(14, h).be16(16, bpp));
  }
  RM& audio4(std::uint16_t hz, std::uint16_t channels) {
    return mdpr("audio/x-pn-realaudio", Bytes(70).be16(4, 4).be16(48, hz).be16(54, channels));
  }
  RM& audio5(std::uint16_t hz, std::uint16_t channels) {
    return mdpr("audio/x-pn-realaudio", Bytes(82).be16(4, 5).be16(54, hz).be16(60, channels));
  }
  RM& cont(const std::string& title, const std::string& author, const std::string& copyright) {
    Bytes data;
    std::size_t at = 0;
    for (const std::string* s : {&title, &author, &copyright, &title}) {
      data.be16(at, static_cast<std::uint16_t>(s->size())).text(at + 2, *s);
      at += 2 + s->size();
    }
    data.resize(at);
    return chunk("CONT", static_cast<std::uint32_t>(10 + data.size()), data);
  }
  RM& indx(std::uint32_t size, std::uint32_t entries, std::uint32_t next) {
    return chunk("INDX", std::max<std::uint32_t>(size, 20), Bytes(10).be32(0, entries).be32(6, next)).fixSize(size);
  }
  RM& fixSize(std::uint32_t size) {
    // The last chunk's size field as given, whatever bytes it occupies.
    std::size_t at = b.size();
    while (at >= 4 && std::string(b.vec().begin() + static_cast<long>(at - 4), b.vec().begin() + static_cast<long>(at)) != "INDX") --at;
    b.be32(at, size);
    return *this;
  }
  RM& set32(std::size_t at, std::uint32_t v) {
    b.be32(at, v);
    return *this;
  }
  RM& resize(std::size_t size) {
    b.resize(size);
    return *this;
  }
};

struct RMCase {
  const char* name;
  Bytes bytes;
  Outcome outcome;
  std::string elements;
};
class RealMediaCases : public ::testing::TestWithParam<RMCase> {};

TEST_P(RealMediaCases, WalksTheChunks) {
  const RMCase& c = GetParam();
  const Analysis a = analyzeBytes(&FileTypeRM::create, c.bytes);
  EXPECT_EQ(a.outcome, c.outcome);
  if (c.outcome == Outcome::accepted) {
    EXPECT_EQ(present(a.info), c.elements);
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Layouts, RealMediaCases, ::testing::Values(
    RMCase{"Everything", RM().prop(96000, 1500).cont("T", "A", "C").video(320, 240, 12).audio4(22050, 1)
                             .audio5(44100, 2).chunk("DATA", 100).b,
           Outcome::accepted, "FileType=RMV; EstimatedFileSize=586; Author=A; Title=T; Copyright=C; Width=320; "
                              "Height=240; BitsPerPixel=12; Duration=1.5; BitRate=96000; AudioChannels=2; "
                              "AudioFrequency=44100"},
    // The larger frequency and channel count win, whatever the order.
    RMCase{"AudioStreamsReversed", RM().audio5(44100, 2).audio4(22050, 1).b, Outcome::accepted,
           "FileType=RMA; EstimatedFileSize=310; AudioChannels=2; AudioFrequency=44100"},
    RMCase{"AudioVersionThree", RM().mdpr("audio/x-pn-realaudio", Bytes(70).be16(4, 3).be16(48, 8000)).b,
           Outcome::accepted, "FileType=RMA; EstimatedFileSize=158"},
    RMCase{"ShortMediaType", RM().mdpr("video", Bytes(18)).b, Outcome::accepted, "FileType=RMA; EstimatedFileSize=91"},
    RMCase{"DataOnly", RM().chunk("DATA", 40).chunk("DATA", 30).b, Outcome::accepted,
           "FileType=RMA; EstimatedFileSize=88"},
    RMCase{"DurationTooShort", RM().prop(0, 50).b, Outcome::accepted, "FileType=RMA; EstimatedFileSize=68"},
    RMCase{"NulInsideTexts", RM().cont(std::string("Ti\0tle", 6), "", "C").b, Outcome::accepted,
           "FileType=RMA; EstimatedFileSize=49; Title=Ti; Copyright=C"},
    // At most header count + 10 chunks are visited.
    RMCase{"VisitLimit", RM(5).chunk("DATA", 10).chunk("DATA", 10).chunk("DATA", 10).chunk("DATA", 10)
                             .chunk("DATA", 10).chunk("DATA", 10).chunk("DATA", 10).chunk("DATA", 10)
                             .chunk("DATA", 10).chunk("DATA", 10).chunk("DATA", 10).chunk("DATA", 10)
                             .chunk("DATA", 10).chunk("DATA", 10).chunk("DATA", 10).chunk("DATA", 10).b,
           Outcome::accepted, "FileType=RMA; EstimatedFileSize=168"},
    RMCase{"ShortFileHeader", Bytes().text(0, ".RMF").be32(4, 16).be32(12, 1).text(16, "DATA").be32(20, 20).resize(36),
           Outcome::accepted, "FileType=RMA; EstimatedFileSize=36"},
    // A header size of 0 reads the file header itself as a chunk: ".RMF" ends the walk.
    RMCase{"HeaderSizeZero", RM(20, 0).chunk("DATA", 20).b, Outcome::accepted, "FileType=RMA"},
    RMCase{"IndexEntries", RM().indx(20, 3, 0).resize(80).chunk("DATA", 10).b, Outcome::accepted,
           "FileType=RMA; EstimatedFileSize=90"},
    RMCase{"IndexSizeNotTwenty", RM().indx(30, 3, 0).chunk("DATA", 10).b, Outcome::accepted,
           "FileType=RMA; EstimatedFileSize=58"},
    RMCase{"IndexJumpsForward", RM().indx(20, 3, 60).resize(60).chunk("DATA", 10).b, Outcome::accepted,
           "FileType=RMA; EstimatedFileSize=70"},
    RMCase{"IndexJumpBackIgnored", RM().indx(20, 0, 4).chunk("DATA", 10).b, Outcome::accepted,
           "FileType=RMA; EstimatedFileSize=48"},
    // Entries that wrap the step to 0 would revisit the index forever.
    RMCase{"IndexStepWrapsToZero", RM(0xFFFFFFF0).indx(20, 0x5B6DB6DAu, 0).b, Outcome::accepted,
           "FileType=RMA; EstimatedFileSize=18"},
    RMCase{"ChunkSizeZero", RM(0xFFFFFFF0).chunk("DATA", 30).chunk("DATA", 0).chunk("DATA", 10).b, Outcome::accepted,
           "FileType=RMA; EstimatedFileSize=48"},
    // A last chunk reaching past the data: the file ends with the data.
    RMCase{"ChunkSizeHuge", RM().chunk("DATA", 30).set32(22, 0xFFFFFFFF).b, Outcome::accepted,
           "FileType=RMA; EstimatedFileSize=48"},
    RMCase{"ForeignChunkEndsTheFile", RM().chunk("DATA", 30).chunk("RMMD", 30).b, Outcome::accepted,
           "FileType=RMA; EstimatedFileSize=48"},
    RMCase{"FileHeaderCut", RM().resize(17).b, Outcome::rejected, ""},
    RMCase{"PropertiesCut", RM().prop(1, 1).resize(60).b, Outcome::rejected, ""},
    RMCase{"MediaTypeCut", RM().video(1, 1, 1).resize(18 + 47).b, Outcome::rejected, ""},
    RMCase{"VideoRecordCut", RM().video(1, 1, 1).resize(18 + 80).b, Outcome::rejected, ""},
    RMCase{"TextsCut", RM().cont("Title", "", "").resize(18 + 14).b, Outcome::rejected, ""}),
    [](const auto& i) { return std::string(i.param.name); });
// clang-format on

// ffmpeg's files, with the values ffprobe read. ffmpeg declares its DATA
// chunk 18 bytes longer than the packets it writes (its 8-byte end marker and
// 10 more): the walk ends 10 bytes past the file, inside identification's
// zero padding.
TEST(RealMediaTest, FfmpegFilesShowWhatFfprobeRead) {
  for (const char* file : {"rm-video.rm", "rm-audio.rm"}) {
    SCOPED_TRACE(file);
    const auto facts = VideoFixtures::factsOf(file);
    const auto bytes = TestKit::readFileBytes(TestKit::fixturePath(std::string("video/") + file));
    const auto info = getFileInformation(bytes.data(), bytes.size());
    ASSERT_NE(info, nullptr);
    const bool video = std::string(file) == "rm-video.rm";
    EXPECT_EQ(info->fileType(), video ? ftRMV : ftRMA);
    EXPECT_EQ(shown(*info, fieEstimatedFileSize), std::to_string(std::stoull(VideoFixtures::fact(facts, "size")) + 10));
    EXPECT_EQ(shown(*info, fieTitle), VideoFixtures::fact(facts, "title"));
    EXPECT_EQ(shown(*info, fieAuthor), VideoFixtures::fact(facts, "author"));
    EXPECT_EQ(shown(*info, fieCopyright), VideoFixtures::fact(facts, "copyright"));
    EXPECT_EQ(shown(*info, fieAudioChannels), VideoFixtures::fact(facts, "audio_channels"));
    EXPECT_EQ(shown(*info, fieAudioFrequency), VideoFixtures::fact(facts, "audio_sample_rate"));
    if (video) {
      EXPECT_EQ(shown(*info, fieWidth), VideoFixtures::fact(facts, "video_width"));
      EXPECT_EQ(shown(*info, fieHeight), VideoFixtures::fact(facts, "video_height"));
      EXPECT_NEAR(info->duration(), std::stod(VideoFixtures::fact(facts, "duration")), 0.001);
    }
  }
}

// The sample's metadata chunk behind its index ends the walk.
TEST(RealMediaTest, RealSampleEndsAtItsMetadataChunk) {
  const auto bytes = TestKit::readFileBytes(TestKit::samplePath("Real.rm"));
  const Analysis a = analyzeBytes(&FileTypeRM::create, bytes);
  ASSERT_TRUE(a.accepted());
  EXPECT_EQ(present(a.info), "FileType=RMA; EstimatedFileSize=756; Author=Phil Harvey; Title=A title; "
                             "Copyright=Copyright 2006 Phil Harvey; BitRate=32041; AudioChannels=2; AudioFrequency=44100");
}

// The recognizer's flags read everything too: type and size are the same.
TEST(RealMediaTest, RecognizerFlagsMeasureTheSame) {
  const Bytes bytes = RM().video(64, 48, 12).chunk("DATA", 100).resize(400).b;
  Utils::MemoryDataView view(bytes.vec());
  RMParser parser(view, 0, ~std::uint64_t{0});
  ASSERT_EQ(parser.parse(Parser::flagFileType | Parser::flagFileSize), ParseResult::Parsed);
  EXPECT_EQ(parser.fileType(), ftRMV);
  EXPECT_EQ(parser.fileSize(), 18u + 104 + 100);
}

}  // namespace

}  // namespace RealMediaTestFile
