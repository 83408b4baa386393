// The content scan with every registered type over real files of the types
// measured by their own header or format walk (pictures, RIFF, songs,
// archives): laid at sector starts in random data, stored (some deleted) on a
// FAT32 volume made by mkfs.vfat and mtools, back to back, and at the end of
// the image. Every file must come back byte for byte.
//
// Files: the shared samples that are whole, and the files under
// tests/fixtures/recognizers made by tools/fixtures/make-recognizer-fixtures.sh.
#include "TestKit/Fixtures.h"
#include "TestKit/ScanScenarios.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace WalkedFormatsScanTestFile {

using TestKit::KnownFile;
using TestKit::roundUpToSector;
using Bytes = std::vector<std::uint8_t>;

namespace {

const char* const kRIFF = "Resource Interchange File Format";
const char* const kMIDI = "Musical Instrument Digital Interface";
const char* const kSMAF = "Synthetic-music Mobile Application Format";
const char* const kCabinet = "Microsoft Cabinet";
const char* const kBitmap = "Windows Bitmap";
const char* const kGIF = "Graphics Interchange Format";
const char* const kPCX = "ZSoft PCX";
const char* const kTar = "Tape Archive";
const char* const kScratch = "Scratch1";
const char* const kKorg = "Korg Song";
const char* const kDirector = "Adobe Director Compressed Resource";

struct Sample {
  const char* path;  // "samples/..." or "fixtures/..."
  const char* contentType;
  FileInf::EFileType fileType;
  // Found with whatever follows it up to the next multiple of 512 bytes.
  bool wholeSectors = false;
};

const Sample kSamples[] = {
    {"samples/RIFF.webp", kRIFF, FileInf::ftWEBP},
    {"fixtures/sine.wav", kRIFF, FileInf::ftWAV},
    {"fixtures/rifx.wav", kRIFF, FileInf::ftWAV},
    {"fixtures/clip.avi", kRIFF, FileInf::ftAVI},
    {"fixtures/picture.webp", kRIFF, FileInf::ftWEBP},
    {"fixtures/tune.mid", kMIDI, FileInf::ftMID},
    {"fixtures/tone.mmf", kSMAF, FileInf::ftSMAF},
    {"fixtures/stored.cab", kCabinet, FileInf::ftCAB},
    {"fixtures/mszip.cab", kCabinet, FileInf::ftCAB},
    {"samples/BMP.bmp", kBitmap, FileInf::ftBMP},
    {"fixtures/bits1.bmp", kBitmap, FileInf::ftBMP},
    {"fixtures/bits4.bmp", kBitmap, FileInf::ftBMP},
    {"fixtures/bits8.bmp", kBitmap, FileInf::ftBMP},
    {"fixtures/bits24.bmp", kBitmap, FileInf::ftBMP},
    {"fixtures/core4.bmp", kBitmap, FileInf::ftBMP},
    {"fixtures/core24.bmp", kBitmap, FileInf::ftBMP},
    {"fixtures/topdown24.bmp", kBitmap, FileInf::ftBMP},
    {"samples/GIF.gif", kGIF, FileInf::ftGIF},
    {"fixtures/still87a.gif", kGIF, FileInf::ftGIF},
    {"fixtures/animated89a.gif", kGIF, FileInf::ftGIF},
    {"fixtures/palette8.pcx", kPCX, FileInf::ftPCX},
    {"fixtures/planes3.pcx", kPCX, FileInf::ftPCX},
    {"fixtures/mono1.pcx", kPCX, FileInf::ftPCX},
    {"fixtures/netpbm8.pcx", kPCX, FileInf::ftPCX},
    {"fixtures/ustar-b1.tar", kTar, FileInf::ftTAR},
    {"fixtures/ustar-b20.tar", kTar, FileInf::ftTAR},
    {"fixtures/gnu-b1.tar", kTar, FileInf::ftTAR},
    {"fixtures/gnu-b20.tar", kTar, FileInf::ftTAR},
    {"fixtures/posix-b1.tar", kTar, FileInf::ftTAR},
    {"fixtures/posix-b20.tar", kTar, FileInf::ftTAR},
    {"fixtures/mouse-recorder.sb", kScratch, FileInf::ftSB, true},
    {"fixtures/song.sng", kKorg, FileInf::ftSNG},
    {"fixtures/resource.dcr", kDirector, FileInf::ftAdobeDCR},
};

Bytes sampleBytes(const Sample& s) {
  const std::string path(s.path);
  const std::string name = path.substr(path.find('/') + 1);
  return TestKit::readFileBytes(path.rfind("samples/", 0) == 0 ? TestKit::samplePath(name)
                                                               : TestKit::fixturePath("recognizers/" + name));
}

KnownFile known(const Sample& s) {
  Bytes bytes = sampleBytes(s);
  const std::uint64_t found = s.wholeSectors ? roundUpToSector(bytes.size()) : 0;
  return {s.path, std::move(bytes), s.contentType, s.fileType, found};
}

std::vector<KnownFile> knownSamples() {
  std::vector<KnownFile> files;
  for (const Sample& s : kSamples) files.push_back(known(s));
  return files;
}

}  // namespace

TEST(WalkedFormatsScan, FilesAtSectorStartsInRandomData) {
  TestKit::expectFoundAsLaid(knownSamples(), {.imageSize = 1u << 20});  // random sectors between
}

TEST(WalkedFormatsScan, FilesOfAFat32VolumeDeletedOrNot) {
  // Each stored file once, with its exact bytes; nothing else.
  TestKit::expectFoundOnFat32(knownSamples());
}

TEST(WalkedFormatsScan, TwoFilesBackToBack) {
  TestKit::expectEachTwiceBackToBack(knownSamples(), {.firstSector = 2});
}

TEST(WalkedFormatsScan, FileEndingWithTheImage) {
  for (const KnownFile& file : knownSamples()) TestKit::expectEndingWithImage(file);
}

TEST(WalkedFormatsScan, FileCutByTheEndOfTheImage) {
  // Files whose size comes from their header are delivered as far as the
  // image goes; so are tar archives and Korg songs, as far as their headers
  // and records were walked.
  struct Case {
    Sample sample;
    std::uint64_t kept;  // whole sectors
    bool delivered;  // up to the image's end; or nothing
  };
  const Case cases[] = {
      // Announces 2.7 MB; the sample holds the first 1262 bytes.
      {{"samples/RIFF.avi", kRIFF, FileInf::ftAVI}, 1024, true},
      {{"fixtures/clip.avi", kRIFF, FileInf::ftAVI}, 4096, true},
      {{"fixtures/tone.mmf", kSMAF, FileInf::ftSMAF}, 1024, true},
      {{"fixtures/stored.cab", kCabinet, FileInf::ftCAB}, 512, true},
      {{"fixtures/bits24.bmp", kBitmap, FileInf::ftBMP}, 4096, true},
      // Headers walked up to the end: delivered as far as it goes.
      {{"fixtures/gnu-b20.tar", kTar, FileInf::ftTAR}, 1024, true},
      {{"fixtures/posix-b1.tar", kTar, FileInf::ftTAR}, 3072, true},
      // A walk that needs bytes behind the end finds nothing.
      {{"fixtures/animated89a.gif", kGIF, FileInf::ftGIF}, 4096, false},
      {{"fixtures/planes3.pcx", kPCX, FileInf::ftPCX}, 8192, false},
      {{"fixtures/mouse-recorder.sb", kScratch, FileInf::ftSB, true}, 8192, false},
      // The header and the first record are there: the song ends with them.
      {{"fixtures/song.sng", kKorg, FileInf::ftSNG}, 2560, true},
      {{"fixtures/resource.dcr", kDirector, FileInf::ftAdobeDCR}, 1024, true},
  };
  for (const Case& c : cases) TestKit::expectCutByImageEnd(known(c.sample), c.kept, c.delivered ? c.kept : 0);
}

}  // namespace WalkedFormatsScanTestFile
