// The content scan with every registered type over MPEG program streams and
// Redcode R3D files: laid at sector starts in random data, stored (some
// deleted) on a FAT32 volume, back to back, cut by the end of the image and
// ending with it. Every file must come back byte for byte.
//
// Files: MPEG streams written by ffmpeg (tests/fixtures/streams, made by
// tools/fixtures/make-video-stream-fixtures.sh) and the shared Red.r3d.
#include "BlockIO/MemoryDataView.h"
#include "TestKit/FatImage.h"
#include "TestKit/Fixtures.h"
#include "TestKit/ImageBuilder.h"
#include "TestKit/RecognizerRun.h"
#include "TestKit/ScanScenarios.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace VideoStreamScanTestFile {

using TestKit::FoundFile;
using TestKit::ImageBuilder;
using TestKit::KnownFile;
using TestKit::roundUpToSector;
using Bytes = std::vector<std::uint8_t>;

namespace {

constexpr std::uint64_t kSector = 512;

const char* const kMPEG = "Motion Picture Experts Group Video";
const char* const kRedcode = "Redcode";

Bytes videoFixture(const std::string& name) { return TestKit::readFileBytes(TestKit::fixturePath("streams/" + name)); }

// Red.r3d is one 1160-byte atom; the camera pads each atom to its 4096-byte
// step, and random data behind a bare atom would be taken as that padding.
Bytes paddedRed() {
  Bytes red = TestKit::readFileBytes(TestKit::samplePath("Red.r3d"));
  red.resize(4096, 0x00);
  return red;
}

Bytes endCode() { return {0x00, 0x00, 0x01, 0xB9}; }

// Two ffmpeg streams, the first closed by a program end code and followed by
// 0xFF filler: one file.
Bytes twoStreamsJoinedByFiller() {
  Bytes joined = videoFixture("mpeg2.vob");
  const Bytes code = endCode();
  joined.insert(joined.end(), code.begin(), code.end());
  joined.insert(joined.end(), 1000, 0xFF);
  const Bytes second = videoFixture("mpeg1.mpg");
  joined.insert(joined.end(), second.begin(), second.end());
  return joined;
}

struct Sample {
  const char* name;
  Bytes bytes;
  const char* contentType;
  FileInf::EFileType fileType;
};

std::vector<Sample> samples() {
  return {
      {"mpeg2.vob", videoFixture("mpeg2.vob"), kMPEG, FileInf::ftMPEG2},
      {"mpeg1.mpg", videoFixture("mpeg1.mpg"), kMPEG, FileInf::ftMPEG1},
      {"dvd.vob", videoFixture("dvd.vob"), kMPEG, FileInf::ftMPEG2},
      {"canon.mod", videoFixture("canon.mod"), kMPEG, FileInf::ftMOD},
      {"joined", twoStreamsJoinedByFiller(), kMPEG, FileInf::ftMPEG1},
      {"Red.r3d", paddedRed(), kRedcode, FileInf::ftR3D},
  };
}

FoundFile expectedAt(const Sample& s, std::uint64_t at, std::uint64_t size) {
  return {s.contentType, s.fileType, {{at, at + size}}};
}

KnownFile known(const Sample& s) { return {s.name, s.bytes, s.contentType, s.fileType}; }

std::vector<KnownFile> knownSamples() {
  std::vector<KnownFile> files;
  for (const Sample& s : samples()) files.push_back(known(s));
  return files;
}

}  // namespace

TEST(VideoStreamScan, FilesAtSectorStartsInRandomData) {
  TestKit::expectFoundAsLaid(knownSamples(), {.imageSize = 1u << 20});
}

TEST(VideoStreamScan, FilesOfAFat32VolumeDeletedOrNot) {
  const std::vector<Sample> all = samples();
  TestKit::FatImage volume;
  std::vector<std::string> names;
  // A text file between two streams: streams in adjacent clusters would be
  // one stream (see TwoFilesBackToBack).
  const std::string spacer(700, 'x');
  for (std::size_t n = 0; n < all.size(); ++n) {
    names.push_back("V" + std::to_string(n) + ".BIN");
    ASSERT_TRUE(volume.add(names.back(), all[n].bytes));
    ASSERT_TRUE(volume.add("S" + std::to_string(n) + ".TXT", Bytes(spacer.begin(), spacer.end())));
  }
  for (std::size_t n = 1; n < names.size(); n += 2) ASSERT_TRUE(volume.remove(names[n]));

  ImageBuilder image = ImageBuilder::fromBytes(volume.bytes());
  Utils::MemoryDataView view = image.view();
  const TestKit::ScanOutcome outcome = TestKit::scanView(view);
  EXPECT_EQ(outcome.result, ErrorCodes::resOK);

  std::vector<bool> matched(outcome.files.size(), false);
  for (const Sample& s : all) {
    SCOPED_TRACE(s.name);
    const auto it = std::find_if(outcome.files.begin(), outcome.files.end(),
                                 [&](const FoundFile& f) { return image.bytesOf(f) == s.bytes; });
    ASSERT_NE(it, outcome.files.end()) << "not found";
    EXPECT_EQ(it->contentType, s.contentType);
    EXPECT_EQ(it->fileType, s.fileType);
    matched[static_cast<std::size_t>(it - outcome.files.begin())] = true;
  }
  for (std::size_t i = 0; i < outcome.files.size(); ++i)
    if (!matched[i] && (outcome.files[i].contentType == kMPEG || outcome.files[i].contentType == kRedcode))
      ADD_FAILURE() << "unexpected " << ::testing::PrintToString(outcome.files[i]);
}

// A program stream followed directly by another one's pack start code is one
// stream (and with or without a program end code between: the next stream
// continues it), so back-to-back MPEG files come back as one file holding
// both. R3D clips begin with their own "RED2" atom and come back one by one.
TEST(VideoStreamScan, TwoFilesBackToBack) {
  for (const Sample& s : samples()) {
    // Its MPEG-1 tail would go on into an MPEG-2 pack: no single sample.
    if (std::string(s.name) == "joined") continue;
    SCOPED_TRACE(s.name);
    const std::uint64_t size = s.bytes.size();
    ImageBuilder image(2 * roundUpToSector(size) + 8 * kSector);
    const std::uint64_t a = 2 * kSector;
    const std::uint64_t b = a + size;
    image.place(a, s.bytes);
    image.place(b, s.bytes);
    Utils::MemoryDataView view = image.view();
    const TestKit::ScanOutcome outcome = TestKit::scanView(view);
    if (std::string(s.contentType) == kMPEG)
      EXPECT_EQ(outcome.files, std::vector<FoundFile>{expectedAt(s, a, 2 * size)});
    else
      EXPECT_EQ(outcome.files, (std::vector<FoundFile>{expectedAt(s, a, size), expectedAt(s, b, size)}));
  }
}

TEST(VideoStreamScan, FileEndingWithTheImage) {
  std::vector<KnownFile> all = knownSamples();
  // A stream whose program end code is the image's last four bytes (behind a
  // padding packet that fills the sector).
  Bytes closed = videoFixture("mpeg2.vob");
  const Bytes padding = {0x00, 0x00, 0x01, 0xBE, 0x01, 0xF6};  // 502 bytes follow
  closed.insert(closed.end(), padding.begin(), padding.end());
  closed.insert(closed.end(), 502, 0xFF);
  const Bytes code = endCode();
  closed.insert(closed.end(), code.begin(), code.end());
  ASSERT_EQ(closed.size() % kSector, 0u);
  all.push_back({"end code last", closed, kMPEG, FileInf::ftMPEG2});
  for (const KnownFile& file : all) TestKit::expectEndingWithImage(file);
}

TEST(VideoStreamScan, FileCutByTheEndOfTheImage) {
  // A stream or an atom chain that runs into the end of the device is
  // delivered as far as the device goes, whatever structure the end cuts.
  for (const KnownFile& file : knownSamples()) {
    if (file.name == "joined") continue;  // its first 3 KiB are mpeg2.vob's
    for (const std::uint64_t kept : {std::uint64_t{2048}, std::uint64_t{3072}})
      TestKit::expectCutByImageEnd(file, kept, kept);
  }
}

// A Redcode candidate whose first atom takes a whole step or more is none.
TEST(VideoStreamScan, RedcodeFirstAtomBelowOneStep) {
  Bytes red = paddedRed();
  red[0] = 0x00, red[1] = 0x00, red[2] = 0x10, red[3] = 0x00;  // 4096 bytes
  ImageBuilder image(16 * kSector);
  image.place(2 * kSector, red);
  Utils::MemoryDataView view = image.view();
  const TestKit::ScanOutcome outcome = TestKit::scanView(view);
  for (const FoundFile& f : outcome.files) EXPECT_NE(f.contentType, kRedcode);
}

}  // namespace VideoStreamScanTestFile
