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
using TestKit::roundUpToSector;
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

std::vector<KnownFile> knownStreams() {
  std::vector<KnownFile> files;
  for (const Stream& s : kStreams) files.push_back({s.name, streamBytes(s), s.contentType, s.fileType});
  return files;
}

FoundFile expectedAt(const Stream& s, std::uint64_t at, std::uint64_t size) {
  return {s.contentType, s.fileType, {{at, at + size}}};
}

}  // namespace

TEST(AudioScan, StreamsAtSectorStartsInRandomData) {
  const std::vector<KnownFile> files = knownStreams();
  ImageBuilder image(1u << 20);
  ASSERT_LT(TestKit::sectorStartsImageSize(files, 3 * kSector, 3, 0), image.size());
  const std::vector<std::uint64_t> at = TestKit::layAtSectorStarts(image, files, 3 * kSector, 3);
  std::vector<FoundFile> expected;
  for (std::size_t i = 0; i < files.size(); ++i) expected.push_back(TestKit::foundAt(files[i], at[i]));
  Utils::MemoryDataView view = image.view();
  const TestKit::ScanOutcome outcome = TestKit::scanView(view);
  EXPECT_EQ(outcome.result, ErrorCodes::resOK);
  EXPECT_EQ(outcome.files, expected);
  for (std::size_t i = 0; i < std::min(outcome.files.size(), files.size()); ++i)
    EXPECT_EQ(image.bytesOf(outcome.files[i]), files[i].bytes) << files[i].name;
}

TEST(AudioScan, StreamsOfAFat32VolumeDeletedOrNot) {
  const std::vector<KnownFile> files = knownStreams();
  const ImageBuilder image = TestKit::fat32VolumeWith(files);
  Utils::MemoryDataView view = image.view();
  const TestKit::ScanOutcome outcome = TestKit::scanView(view);
  EXPECT_EQ(outcome.result, ErrorCodes::resOK);
  const std::vector<bool> matched = TestKit::expectEachFoundByContent(image, outcome.files, files);
  for (std::size_t i = 0; i < outcome.files.size(); ++i)
    if (!matched[i] && (outcome.files[i].contentType == kMP3 || outcome.files[i].contentType == kAAC))
      ADD_FAILURE() << "unexpected " << ::testing::PrintToString(outcome.files[i]);
}

// Streams have no end marker: the second of two files back to back ends the
// first only where their headers differ (another rate, or a leading tag).
TEST(AudioScan, TwoStreamsBackToBack) {
  const std::pair<std::size_t, std::size_t> pairs[] = {{0, 2}, {2, 3}, {8, 6}, {7, 8}, {4, 5}};
  for (const auto& [first, second] : pairs) {
    const Stream& a = kStreams[first];
    const Stream& b = kStreams[second];
    SCOPED_TRACE(std::string(a.name) + " then " + b.name);
    const Bytes fileA = streamBytes(a);
    const Bytes fileB = streamBytes(b);
    // The second begins at the first sector start behind the first; the
    // bytes between are zeros, as a file system's slack usually is.
    ImageBuilder image = ImageBuilder::zeros(roundUpToSector(fileA.size()) + roundUpToSector(fileB.size()) + 8 * kSector);
    const std::uint64_t at = 2 * kSector;
    const std::uint64_t next = roundUpToSector(at + fileA.size());
    image.place(at, fileA);
    image.place(next, fileB);
    Utils::MemoryDataView view = image.view();
    const TestKit::ScanOutcome outcome = TestKit::scanView(view);
    EXPECT_EQ(outcome.files,
              (std::vector<FoundFile>{expectedAt(a, at, fileA.size()), expectedAt(b, next, fileB.size())}));
  }
}

TEST(AudioScan, StreamCutByTheEndOfTheImage) {
  struct Case {
    const char* name;
    std::uint64_t kept;  // whole sectors
    bool found;
  };
  const Case cases[] = {
      {"cbr128-44100.mp3", 43008, true},   // 103 frames, the last one cut
      {"cbr128-44100.mp3", 40960, false},  // 98 frames
      {"adts-44100.aac", 12800, true},
      {"tagged-v23-v1.mp3", 11264, true},  // the version 1 tag is lost
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " cut to " + std::to_string(c.kept));
    const Stream& s = *std::find_if(std::begin(kStreams), std::end(kStreams),
                                    [&](const Stream& x) { return std::string(x.name) == c.name; });
    Bytes file = streamBytes(s);
    file.resize(c.kept);
    constexpr std::uint64_t at = 16 * kSector;
    ImageBuilder image(at + c.kept);
    image.place(at, file);
    Utils::MemoryDataView view = image.view();
    const TestKit::ScanOutcome outcome = TestKit::scanView(view);
    EXPECT_EQ(outcome.result, ErrorCodes::resOK);
    std::vector<FoundFile> expected;
    if (c.found) expected.push_back(expectedAt(s, at, c.kept));
    EXPECT_EQ(outcome.files, expected);
  }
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
