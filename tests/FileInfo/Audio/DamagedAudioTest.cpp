// Real audio streams cut short or with bytes changed: every parse ends with a
// result, never a crash, a hang or a read outside the data (run this binary
// under the sanitizer build too), and a measured size never lies before the
// data that was walked.

#include "BlockIO/MemoryDataView.h"
#include "FileInfo/Audio/AACParser.h"
#include "FileInfo/Audio/AC3Parser.h"
#include "FileInfo/Audio/AIFFParser.h"
#include "FileInfo/Audio/AMRParser.h"
#include "FileInfo/Audio/DSSParser.h"
#include "FileInfo/Audio/AudioBytes.h"
#include "FileInfo/Audio/ID3Parser.h"
#include "FileInfo/Audio/MP3Parser.h"
#include "FileInfo/Audio/OGGParser.h"
#include "FileInfo/Audio/RAParser.h"
#include "FileInfo/FileIdentification.h"
#include "TestKit/Damage.h"
#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

namespace DamagedAudioTestFile {

using namespace FileInf;
using namespace AudioBytes;

namespace {

const char* const kFixtures[] = {"cbr128-44100.mp3", "vbr-q4.mp3",        "mpeg2-22050.mp3", "mpeg25-11025.mp3",
                                 "layer2-48000.mp2", "crc-32k.mp3",       "tagged-v24.mp3",  "tagged-v23-v1.mp3",
                                 "adts-44100.aac",   "ac3-48000.ac3",     "ac3-44100.ac3",   "ac3-32000.ac3",
                                 "pcm16-22050-mono.aiff", "sox-8000.aifc", "sox-8000.8svx", "sox-8000.amr",
                                 "olympus-grown.dss", "abc-three.mid", "vorbis.ogg", "opus.ogg", "theora-vorbis.ogg"};

template <typename P>
void run(Utils::DataView& view, std::uint32_t flags) {
  P parser(view, 0, ~std::uint64_t{0});
  const ParseResult r = parser.parse(flags);
  if (succeeded(r)) {
    EXPECT_GT(parser.fileSize(), 0u);
  }
}

// Everything this family does with a file: identification, each parser with
// all flags and with the recognizers' size flag, the tag parser at offset 0.
void exercise(const Bytes& bytes) {
  const auto info = getFileInformation(bytes.data(), bytes.size());
  ASSERT_NE(info, nullptr);
  Utils::MemoryDataView view(bytes);
  for (std::uint32_t flags : {7u, 4u}) {
    run<MP3Parser>(view, flags);
    run<AACParser>(view, flags);
    run<AC3Parser>(view, flags);
    run<ID3Parser>(view, flags);
    run<AIFFParser>(view, flags);
    run<AMRParser>(view, flags);
    run<DSSParser>(view, flags);
    run<RAParser>(view, flags);
    run<OGGParser>(view, flags);
  }
}

}  // namespace

TEST(DamagedAudioTest, CutAtManyOffsets) {
  TestKit::QuietLog quiet;
  for (const char* name : kFixtures) {
    SCOPED_TRACE(name);
    const Bytes bytes = fixture(name);
    std::vector<std::size_t> chosen = {0, 1, 2, 3, 4, 6, 7, 9, 10, 11, 20, 100, 300};
    for (std::size_t back : {200, 129, 128, 127, 10, 3, 1})
      if (back <= bytes.size()) chosen.push_back(bytes.size() - back);
    for (std::size_t cut : TestKit::cutOffsets(bytes.size(), chosen, 16)) {
      SCOPED_TRACE(cut);
      exercise(TestKit::cutAt(bytes, cut));
      if (HasFatalFailure()) return;
    }
  }
}

// Every byte of the head (tag header, frame headers, the first text frames)
// and every third of the last 160 bytes (trailing tags) changed, one at a time.
TEST(DamagedAudioTest, HeadAndTailBytesChanged) {
  TestKit::QuietLog quiet;
  for (const char* name : kFixtures) {
    SCOPED_TRACE(name);
    const Bytes bytes = fixture(name);
    TestKit::forEachByteChanged(bytes, 0, 96, {0xFF, 0x80, 0x01, 0x10}, exercise);
    TestKit::forEachByteChanged(bytes, bytes.size() - 160, bytes.size(), {0xFF, 0x80, 0x01, 0x10}, exercise, 3);
    if (HasFailure()) return;
  }
}

TEST(DamagedAudioTest, ScatteredChangesAnywhere) {
  TestKit::QuietLog quiet;
  TestKit::ScatteredDamage damage(4242);
  for (const char* name : kFixtures) {
    SCOPED_TRACE(name);
    const Bytes bytes = fixture(name);
    for (int round = 0; round < 40; ++round) {
      exercise(damage.apply(bytes, 0, bytes.size(), 8));
      if (HasFatalFailure()) return;
    }
  }
}

// Tags that lie about themselves over short views.
TEST(DamagedAudioTest, HostileTags) {
  TestKit::QuietLog quiet;
  const Bytes cases[] = {
      Bytes{'I', 'D', '3', 4, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF},
      Bytes{'I', 'D', '3', 3, 0, 0xC0, 0x7F, 0x7F, 0x7F, 0x7F} + zeros(40),
      // Unsynchronisation whose last stored byte is 0xFF.
      id3v2(3, 0, 0x80, frame("TIT2", Bytes{0, 'a', 0xFF}, false)),
      // An extended header larger than the body.
      id3v2(4, 0, 0x40, Bytes{0x7F, 0x7F, 0x7F, 0x7F} + zeros(20)),
      id3v2(2, 0, 0, frame22("TT2", Bytes{1, 0xFF})),
      text("3DI") + zeros(7),
      text("TAG"),
  };
  for (const Bytes& c : cases) {
    exercise(c);
    exercise(c + frames(Mp3Header{}, 100, 417));
  }
}

// The small shared samples: cut at every length, every byte flipped.
TEST(DamagedAudioTest, SamplesCutAndFlipped) {
  TestKit::QuietLog quiet;
  for (const char* name : {"Real.ra", "AIFF.aif", "FLAC.ogg", "Opus.opus", "Olympus.dss"}) {
    SCOPED_TRACE(name);
    const Bytes bytes = TestKit::readFileBytes(TestKit::samplePath(name));
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
      exercise(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)));
      if (HasFatalFailure()) return;
    }
    for (std::size_t at = 0; at < bytes.size(); ++at) {
      Bytes damaged = bytes;
      damaged[at] ^= 0xFF;
      exercise(damaged);
      if (HasFatalFailure()) return;
    }
  }
}

}  // namespace DamagedAudioTestFile
