// The camera-raw and Photoshop recognizers over real files cut short or with
// bytes changed: every analysis ends with a file or none, never a crash, a
// hang, an exception other than the data-access error, or a read outside
// the data (run this binary under the sanitizer build too).
#include "ContentRecognizers/ContentRecognizerCanonCRW.h"
#include "ContentRecognizers/ContentRecognizerFujifilmRAF.h"
#include "ContentRecognizers/ContentRecognizerMinoltaMRW.h"
#include "ContentRecognizers/ContentRecognizerNikonNDF.h"
#include "ContentRecognizers/ContentRecognizerOlympusORF.h"
#include "ContentRecognizers/ContentRecognizerPanasonicRAW.h"
#include "ContentRecognizers/ContentRecognizerPhotoShopData.h"
#include "ContentRecognizers/ContentRecognizerSinarIA.h"

#include "BlockIO/MemoryDataView.h"
#include "TestKit/Damage.h"
#include "TestKit/Fixtures.h"
#include "TestKit/RecognizerRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace DamagedRawsTestFile {

using namespace ContentRecognition;
using Bytes = std::vector<std::uint8_t>;

namespace {

struct Damaged {
  const char* name;
  TestKit::RecognizerFactory create;
  Bytes bytes;  // the file's first 64 KiB at most: all its structures
};

Bytes firstBytes(const std::string& path) {
  Bytes bytes = TestKit::readFileBytes(path);
  if (bytes.size() > 64 * 1024) bytes.resize(64 * 1024);
  return bytes;
}

std::vector<Damaged> damagedFiles() {
  const auto fixture = [](const char* name) { return TestKit::fixturePath(std::string("recognizers/") + name); };
  Bytes ndf{'N', 'D', 'F', '0'};
  const Bytes jpeg = TestKit::readFileBytes(TestKit::samplePath("Nikon.jpg"));
  ndf.insert(ndf.end(), jpeg.begin() + 4, jpeg.end());
  Bytes sinar{'P', 'W', 'A', 'D', 3, 0, 0, 0, 12, 0, 0, 0};
  for (std::uint8_t block : {60, 100, 140}) sinar.insert(sinar.end(), {block, 0, 0, 0, 40, 0, 0, 0, 'B', 'L', 'O', 'C', 'K', 0, 0, 0});
  sinar.resize(600, 0x5A);
  return {
      {"FujiFilm.raf", &ContentRecognizerFujifilmRAF::create, firstBytes(TestKit::samplePath("FujiFilm.raf"))},
      {"Photoshop.psd", &ContentRecognizerPhotoShopData::create, firstBytes(TestKit::samplePath("Photoshop.psd"))},
      {"rle16.psd", &ContentRecognizerPhotoShopData::create, firstBytes(fixture("rle16.psd"))},
      {"canon-grown.crw", &ContentRecognizerCanonCRW::create, firstBytes(fixture("canon-grown.crw"))},
      {"Minolta.mrw", &ContentRecognizerMinoltaMRW::create, firstBytes(TestKit::samplePath("Minolta.mrw"))},
      {"Panasonic.rw2", &ContentRecognizerPanasonicRAW::create, firstBytes(TestKit::samplePath("Panasonic.rw2"))},
      {"olympus-mmor.orf", &ContentRecognizerOlympusORF::create, firstBytes(fixture("olympus-mmor.orf"))},
      {"olympus-iiro.orf", &ContentRecognizerOlympusORF::create, firstBytes(fixture("olympus-iiro.orf"))},
      {"nikon.ndf", &ContentRecognizerNikonNDF::create, ndf},
      {"sinar.ia", &ContentRecognizerSinarIA::create, sinar},
  };
}

// One analysis; a file, when one is delivered, starts at the candidate.
void exercise(const Damaged& d, const Bytes& bytes) {
  Utils::MemoryDataView view(bytes);
  TestKit::RecognizerOutcome outcome;
  ASSERT_NO_THROW(outcome = TestKit::runRecognizer(d.create, view));
  EXPECT_LE(outcome.files.size(), 1u);
  for (const TestKit::FoundFile& f : outcome.files) EXPECT_EQ(f.begin(), 0u);
}

}  // namespace

TEST(DamagedRaws, CutAtManyOffsets) {
  TestKit::QuietLog quiet;
  for (const Damaged& d : damagedFiles()) {
    SCOPED_TRACE(d.name);
    for (const std::size_t cut :
         TestKit::cutOffsets(d.bytes.size(), {0, 1, 3, 4, 5, 12, 16, 26, 32, 33, 100, 108, 136, 512, 1024}, 32)) {
      SCOPED_TRACE(cut);
      exercise(d, TestKit::cutAt(d.bytes, cut));
      if (HasFatalFailure()) return;
    }
  }
}

TEST(DamagedRaws, HeaderBytesChanged) {
  TestKit::QuietLog quiet;
  for (const Damaged& d : damagedFiles()) {
    SCOPED_TRACE(d.name);
    // Every byte of the first 160 (the headers these recognizers read), with
    // the first four kept: the scan only proposes a candidate whose
    // signature matched.
    TestKit::forEachByteChanged(d.bytes, 4, 160, {0xFF, 0x80, 0x01}, [&](const Bytes& damaged) { exercise(d, damaged); });
    if (HasFailure()) return;
  }
}

TEST(DamagedRaws, ScatteredChangesAnywhere) {
  TestKit::QuietLog quiet;
  TestKit::ScatteredDamage damage(4711);
  for (const Damaged& d : damagedFiles()) {
    SCOPED_TRACE(d.name);
    for (int round = 0; round < 100; ++round) {
      exercise(d, damage.apply(d.bytes, 4, d.bytes.size() - 4));  // the signature kept
      if (HasFatalFailure()) return;
    }
  }
}

}  // namespace DamagedRawsTestFile
