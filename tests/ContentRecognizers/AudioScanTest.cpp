// The content scan with every registered type over real MPEG audio and ADTS
// AAC streams (made by ffmpeg and lame, tools/fixtures/make-audio-fixtures.sh):
// at sector starts in random data, on a FAT32 volume (some deleted), back to
// back and cut by the end of the image. Both types match the one byte FF at
// every position, so images of 0xFF bytes and of real files are scanned too.
#include "BlockIO/MemoryDataView.h"
#include "ContentRecognizers/ContentRecognizerAdvancedAudioCoding.h"
#include "ContentRecognizers/ContentRecognizerMPEG3.h"
#include "TestKit/Fixtures.h"
#include "TestKit/ImageBuilder.h"
#include "TestKit/RecognizerRun.h"
#include "TestKit/ScanScenarios.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using TestKit::FoundFile;
using TestKit::ImageBuilder;
using TestKit::KnownFile;
using Bytes = std::vector<std::uint8_t>;

namespace {

constexpr std::uint64_t kSector = 512;
const char* const kMP3 = "Moving Picture Experts Group 3 Audio";
const char* const kAAC = "Advanced Audio Coding";

struct Stream {
  const char* name;
  const char* contentType;
  FileInf::EFileType fileType;
};

const Stream kStreams[] = {
    {"cbr128-44100.mp3", kMP3, FileInf::ftMP3}, {"vbr-q4.mp3", kMP3, FileInf::ftMP3},
    {"mpeg2-22050.mp3", kMP3, FileInf::ftMP3},  {"mpeg25-11025.mp3", kMP3, FileInf::ftMP3},
    {"layer2-48000.mp2", kMP3, FileInf::ftMP3}, {"crc-32k.mp3", kMP3, FileInf::ftMP3},
    {"tagged-v24.mp3", kMP3, FileInf::ftMP3},   {"tagged-v23-v1.mp3", kMP3, FileInf::ftMP3},
    {"adts-44100.aac", kAAC, FileInf::ftAAC},
};

Bytes streamBytes(const Stream& s) { return TestKit::readFileBytes(TestKit::fixturePath(std::string("audio/") + s.name)); }

KnownFile known(const Stream& s) { return {s.name, streamBytes(s), s.contentType, s.fileType}; }

std::vector<KnownFile> knownStreams() {
  std::vector<KnownFile> files;
  for (const Stream& s : kStreams) files.push_back(known(s));
  return files;
}

}  // namespace

TEST(AudioScan, StreamsAtSectorStartsInRandomData) {
  TestKit::expectFoundAsLaid(knownStreams(), {.imageSize = 1u << 20});
}

TEST(AudioScan, StreamsOfAFat32VolumeDeletedOrNot) {
  TestKit::expectFoundOnFat32(knownStreams(), {kMP3, kAAC});
}

// Streams have no end marker: the second of two files back to back ends the
// first only where their headers differ (another rate, or a leading tag).
TEST(AudioScan, TwoStreamsBackToBack) {
  const std::pair<std::size_t, std::size_t> pairs[] = {{0, 2}, {2, 3}, {8, 6}, {7, 8}, {4, 5}};
  for (const auto& [first, second] : pairs) {
    SCOPED_TRACE(std::string(kStreams[first].name) + " then " + kStreams[second].name);
    // The second begins at the first sector start behind the first; the
    // bytes between are zeros, as a file system's slack usually is.
    TestKit::expectFoundAsLaid({known(kStreams[first]), known(kStreams[second])},
                               {.firstSector = 2, .gapSectors = 0, .slackSectors = 6, .zeros = true});
  }
}

TEST(AudioScan, StreamCutByTheEndOfTheImage) {
  struct Case {
    const Stream& stream;
    std::uint64_t kept;  // whole sectors
    bool found;
  };
  const Case cases[] = {
      {kStreams[0], 43008, true},   // cbr128-44100.mp3: 103 frames, the last one cut
      {kStreams[0], 40960, false},  // 98 frames
      {kStreams[8], 12800, true},   // adts-44100.aac
      {kStreams[7], 11264, true},   // tagged-v23-v1.mp3: the version 1 tag is lost
  };
  for (const Case& c : cases) TestKit::expectCutByImageEnd(known(c.stream), c.kept, c.found ? c.kept : 0);
}

// Erased flash reads as 0xFF: every byte is a candidate of both types, and
// none is a frame header.
TEST(AudioScan, ImageOfFFBytesHoldsNothing) {
  ImageBuilder image = ImageBuilder::zeros(256 * kSector);
  std::fill(image.bytes().begin(), image.bytes().end(), 0xFF);
  Utils::MemoryDataView view = image.view();
  TestKit::ScanOptions everyByte;
  everyByte.endOffset = kSector;  // every offset of every sector
  const TestKit::ScanOutcome outcome = TestKit::scanView(view, everyByte);
  EXPECT_EQ(outcome.result, ErrorCodes::resOK);
  EXPECT_TRUE(outcome.files.empty());
}

// A candidate must itself start with a frame header or a tag: one that
// starts 1 to 3 bytes before a stream is not taken with those bytes.
TEST(AudioScan, CandidateBeforeAStreamIsRefused) {
  for (const Stream& s : {kStreams[0], kStreams[8]}) {
    SCOPED_TRACE(s.name);
    const Bytes file = streamBytes(s);
    for (const Bytes& lead : {Bytes{0xFF}, Bytes{0xFF, 0xFF}, Bytes{0xFF, 0x00, 0xFF}}) {
      Bytes bytes = lead;
      bytes.insert(bytes.end(), file.begin(), file.end());
      Utils::MemoryDataView view(bytes);
      const auto create = s.contentType == kMP3 ? &ContentRecognition::ContentRecognizerMPEG3::create
                                                : &ContentRecognition::ContentRecognizerAdvancedAudioCoding::create;
      EXPECT_FALSE(TestKit::runRecognizer(create, view).claimed());
      EXPECT_EQ(TestKit::runRecognizer(create, view, lead.size()).files,
                (std::vector<FoundFile>{{s.contentType, s.fileType, {{lead.size(), bytes.size()}}}}));
    }
  }
}
