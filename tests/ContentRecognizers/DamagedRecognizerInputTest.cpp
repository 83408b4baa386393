// Real files of the types measured by their own header or format walk, cut
// short and with bytes changed: every recognizer ends with a result, never a
// crash, a hang or a read outside the data (run this binary under the
// sanitizer build too).
#include "ContentRecognizers/ContentRecognizerAdobeDirectorCompressedResource.h"
#include "ContentRecognizers/ContentRecognizerAdvancedAudioCoding.h"
#include "ContentRecognizers/ContentRecognizerBitmap.h"
#include "ContentRecognizers/ContentRecognizerCabinet.h"
#include "ContentRecognizers/ContentRecognizerGraphicsInterchangeFormat.h"
#include "ContentRecognizers/ContentRecognizerKorgSong.h"
#include "ContentRecognizers/ContentRecognizerMPEG3.h"
#include "ContentRecognizers/ContentRecognizerMusicalInstrumentDigitalInterface.h"
#include "ContentRecognizers/ContentRecognizerResourceInterchangeFileFormat.h"
#include "ContentRecognizers/ContentRecognizerScratch1.h"
#include "ContentRecognizers/ContentRecognizerSyntheticmusicMobileApplicationFormat.h"
#include "ContentRecognizers/ContentRecognizerTapeArchive.h"
#include "ContentRecognizers/ContentRecognizerZSoftPCX.h"

#include "BlockIO/MemoryDataView.h"
#include "Foundation/LogDispatcher.h"
#include "TestKit/Fixtures.h"
#include "TestKit/RecognizerRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ContentRecognition;
using Bytes = std::vector<std::uint8_t>;

namespace {

struct Input {
  const char* fixture;  // under tests/fixtures/recognizers
  TestKit::RecognizerFactory create;
  std::size_t headerBytes;  // where the structure that steers the recognizer lies
};

const Input kInputs[] = {
    {"sine.wav", &ContentRecognizerResourceInterchangeFileFormat::create, 12},
    {"rifx.wav", &ContentRecognizerResourceInterchangeFileFormat::create, 12},
    {"clip.avi", &ContentRecognizerResourceInterchangeFileFormat::create, 12},
    {"tune.mid", &ContentRecognizerMusicalInstrumentDigitalInterface::create, 439},
    {"tone.mmf", &ContentRecognizerSyntheticmusicMobileApplicationFormat::create, 8},
    {"mszip.cab", &ContentRecognizerCabinet::create, 12},
    {"bits1.bmp", &ContentRecognizerBitmap::create, 54},
    {"core24.bmp", &ContentRecognizerBitmap::create, 26},
    {"topdown24.bmp", &ContentRecognizerBitmap::create, 54},
    {"still87a.gif", &ContentRecognizerGraphicsInterchangeFormat::create, 800},
    {"animated89a.gif", &ContentRecognizerGraphicsInterchangeFormat::create, 900},
    {"palette8.pcx", &ContentRecognizerZSoftPCX::create, 400},
    {"planes3.pcx", &ContentRecognizerZSoftPCX::create, 400},
    {"mono1.pcx", &ContentRecognizerZSoftPCX::create, 400},
    {"gnu-b1.tar", &ContentRecognizerTapeArchive::create, 1536},
    {"posix-b20.tar", &ContentRecognizerTapeArchive::create, 2048},
    {"mouse-recorder.sb", &ContentRecognizerScratch1::create, 4096},
    {"song.sng", &ContentRecognizerKorgSong::create, 1064},
    {"resource.dcr", &ContentRecognizerAdobeDirectorCompressedResource::create, 8},
    // Audio streams (tests/fixtures/audio): the leading tag and the first frames.
    {"../audio/tagged-v24.mp3", &ContentRecognizerMPEG3::create, 600},
    {"../audio/vbr-q4.mp3", &ContentRecognizerMPEG3::create, 400},
    {"../audio/crc-32k.mp3", &ContentRecognizerMPEG3::create, 300},
    {"../audio/adts-44100.aac", &ContentRecognizerAdvancedAudioCoding::create, 300},
};

// Quiet while thousands of damaged variants are logged about.
struct QuietLog {
  QuietLog() : level(Log::globalLevel) { Log::globalLevel = 5; }
  ~QuietLog() { Log::globalLevel = level; }
  int level;
};

Bytes fixture(const Input& input) {
  return TestKit::readFileBytes(TestKit::fixturePath(std::string("recognizers/") + input.fixture));
}

// What the scan would do with the bytes as the whole device: whatever the
// recognizer answers, a delivered file lies inside the data.
void exercise(const Input& input, const Bytes& bytes) {
  Utils::MemoryDataView view(bytes);
  const TestKit::RecognizerOutcome outcome = TestKit::runRecognizer(input.create, view);
  EXPECT_EQ(outcome.analyzeResult, ErrorCodes::resOK);
  for (const TestKit::FoundFile& f : outcome.files) EXPECT_LE(f.extents.back().second, bytes.size());
}

}  // namespace

TEST(DamagedRecognizerInput, CutAtManyOffsets) {
  QuietLog quiet;
  for (const Input& input : kInputs) {
    SCOPED_TRACE(input.fixture);
    const Bytes bytes = fixture(input);
    std::vector<std::size_t> cuts;
    for (std::size_t c = 0; c <= std::min<std::size_t>(bytes.size(), input.headerBytes + 16); ++c) cuts.push_back(c);
    for (std::size_t k = 1; k < 32; ++k) cuts.push_back(bytes.size() * k / 32);
    cuts.push_back(bytes.size() - 1);
    for (std::size_t cut : cuts) {
      SCOPED_TRACE(cut);
      exercise(input, Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)));
    }
  }
}

TEST(DamagedRecognizerInput, EveryHeaderByteChanged) {
  QuietLog quiet;
  for (const Input& input : kInputs) {
    SCOPED_TRACE(input.fixture);
    const Bytes bytes = fixture(input);
    for (std::size_t at = 0; at < std::min(bytes.size(), input.headerBytes); ++at) {
      for (std::uint8_t mask : {0xFF, 0x80, 0x01, 0x10}) {
        Bytes damaged = bytes;
        damaged[at] ^= mask;
        exercise(input, damaged);
        if (HasFailure()) {
          ADD_FAILURE() << "byte " << at << " ^ " << int(mask);
          return;
        }
      }
    }
  }
}

TEST(DamagedRecognizerInput, ScatteredChangesAnywhere) {
  QuietLog quiet;
  std::uint32_t state = 12345;
  const auto next = [&state] {
    state = state * 1103515245u + 12345u;
    return state >> 8;
  };
  for (const Input& input : kInputs) {
    SCOPED_TRACE(input.fixture);
    const Bytes bytes = fixture(input);
    for (int round = 0; round < 200; ++round) {
      Bytes damaged = bytes;
      const std::size_t span = round % 2 ? damaged.size() : std::min(damaged.size(), input.headerBytes + 64);
      for (int n = 0; n < 6; ++n) damaged[next() % span] = static_cast<std::uint8_t>(next());
      exercise(input, damaged);
      if (HasFailure()) return;
    }
  }
}
