// The content scan with every registered type over real MPEG audio and ADTS
// AAC streams (made by ffmpeg and lame, tools/fixtures/make-audio-fixtures.sh):
// at sector starts in random data, on a FAT32 volume (some deleted), back to
// back and cut by the end of the image. Both types match the one byte FF at
// every position, so images of 0xFF bytes and of real files are scanned too.
#include "BlockIO/MemoryDataView.h"
#include "ContentAnalysis/ContentTypeRegister.h"
#include "ContentRecognizers/ContentRecognizerAdvancedAudioCoding.h"
#include "ContentRecognizers/ContentRecognizerMPEG3.h"
#include "ContentRecognizers/ContentTypeRegistrations.h"
#include "TestKit/Fixtures.h"
#include "TestKit/ImageBuilder.h"
#include "TestKit/RecognizerRun.h"
#include "TestKit/ScanScenarios.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace AudioScanTestFile {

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

// Erased flash is passed over without asking the MP3 and AAC recognizers at
// each FF position, because both refuse a head of FF bytes from their first
// bytes alone. The program's register against the same rows without that
// promise (every position asked, as before): FF runs ending at every offset
// from 40 bytes before to 8 bytes into an MP3 stream, an ADTS stream, an
// ID3-tagged MP3, a JPEG (FF D8 FF: the run's FF and its header meet), a PNG
// and an MPEG pack header (00 00 01 BA), at a sector start and inside
// sectors, and a long run to the image's end holding the file again at a
// sector start and one byte past one. Both must find the same files, and
// the streams where a scan position meets them whole.
TEST(AudioScan, ErasedFlashRunsGiveTheFilesOfAScanAskingEveryPosition) {
  using ContentRecognition::ContentTypeRegister;
  static ContentTypeRegister unpromised;
  if (unpromised.count() == 0) {
    const ContentTypeRegister& program = ContentRecognition::defaultContentTypeRegister();
    for (std::uint32_t i = 0; i < program.count(); ++i) {
      const ContentTypeRegister::CTRegistration& r = program.registration(i);
      unpromised.add(r.Definition, r.Create, r.ClassName.c_str());
    }
  }
  Bytes mpegPack(2048, 0x55);
  const std::uint8_t pack[] = {0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04, 0x00, 0x04, 0x01};
  std::memcpy(mpegPack.data(), pack, sizeof pack);
  struct Site {
    const char* name;
    Bytes bytes;
    const char* foundAs;  // the stream's type where a position meets it whole, else null
  };
  const Site sites[] = {
      {"MP3 stream", streamBytes(kStreams[5]), kMP3},
      {"ADTS stream", streamBytes(kStreams[8]), kAAC},
      {"ID3-tagged MP3", streamBytes(kStreams[6]), kMP3},
      {"JPEG", TestKit::readFileBytes(TestKit::samplePath("Canon.jpg")), nullptr},
      {"PNG", TestKit::readFileBytes(TestKit::samplePath("PNG.png")), nullptr},
      {"MPEG pack", mpegPack, nullptr},
  };
  constexpr std::uint64_t kRunStart = 8 * kSector;
  constexpr std::uint64_t kSite = 24 * kSector;
  constexpr std::uint64_t kLongRun = 56 * kSector;
  constexpr std::uint64_t kImage = 136 * kSector;
  for (const Site& site : sites) {
    SCOPED_TRACE(site.name);
    ASSERT_LT(kSite + 7 + site.bytes.size(), kLongRun);
    ASSERT_LT(kLongRun + 40 * kSector + 1 + site.bytes.size(), kImage);
    for (const std::uint64_t offset : {0u, 1u}) {
      const std::uint64_t at = kSite + offset;
      for (int shift = -40; shift <= 8; ++shift) {
        const bool everyByte = offset == 1 && shift % 20 == 0;
        SCOPED_TRACE("at " + std::to_string(at) + ", run ends at " + std::to_string(shift) + " from it" +
                     (everyByte ? ", every byte" : ""));
        Bytes bytes(kImage);
        std::uint32_t state = 12345;
        for (std::uint8_t& b : bytes) {
          state = state * 1103515245u + 12345u;
          b = static_cast<std::uint8_t>(0x40 + (state >> 16) % 0x30);
        }
        const auto place = [&bytes, &site](std::uint64_t where) {
          std::copy(site.bytes.begin(), site.bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(where));
        };
        place(at);
        std::fill(bytes.begin() + kRunStart, bytes.begin() + static_cast<std::ptrdiff_t>(at) + shift, 0xFF);
        std::fill(bytes.begin() + kLongRun, bytes.end(), 0xFF);
        place(kLongRun + 8 * kSector);
        place(kLongRun + 40 * kSector + 1);

        TestKit::ScanOptions options;
        options.endOffset = everyByte ? kSector : 1;
        Utils::MemoryDataView passedOver(bytes, kSector);
        const TestKit::ScanOutcome outcome = TestKit::scanView(passedOver, options);
        options.types = &unpromised;
        Utils::MemoryDataView asked(bytes, kSector);
        const TestKit::ScanOutcome plain = TestKit::scanView(asked, options);
        EXPECT_EQ(outcome.result, ErrorCodes::resOK);
        EXPECT_EQ(plain.result, ErrorCodes::resOK);
        EXPECT_EQ(outcome.files, plain.files);
        if (site.foundAs == nullptr) continue;
        // Where a scan position meets the stream whole, it is found (more
        // may be: a frame inside a stream the positions missed).
        std::vector<std::uint64_t> whole{kLongRun + 8 * kSector};
        if ((offset == 0 || everyByte) && std::equal(site.bytes.begin(), site.bytes.end(), bytes.begin() + at))
          whole.push_back(at);
        if (everyByte) whole.push_back(kLongRun + 40 * kSector + 1);
        for (const std::uint64_t begin : whole)
          EXPECT_TRUE(std::any_of(outcome.files.begin(), outcome.files.end(), [&](const FoundFile& f) {
            return f.contentType == site.foundAs && f.begin() == begin && f.size() == site.bytes.size();
          })) << "not found at " << begin;
      }
    }
  }
}

}  // namespace AudioScanTestFile
