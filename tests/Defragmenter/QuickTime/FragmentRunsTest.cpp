// The track runs of fragmented MP4s (ffmpeg's frag_keyframe+empty_moov):
// each moof's runs fill the mdat behind it exactly and no other; damaged
// runs and cut tables are refused without reading past the data.

#include "BlockIO/MemoryDataView.h"
#include "Defragmenter/DefragBlockSize.h"
#include "Defragmenter/QuickTime/DefragContentAnalyzerQuickTime.h"
#include "Defragmenter/QuickTime/AtomBytes.h"
#include "Defragmenter/QuickTime/Impl/FragmentRuns.h"
#include "Foundation/Log.h"
#include "TestKit/Fixtures.h"
#include "TestKit/LogCapture.h"

#include <gtest/gtest.h>

#include <utility>

namespace ContentRecognition::QuickTime {

namespace FragmentRunsTestFile {
namespace {

using namespace QuickTimeTest;

struct TopAtom {
  std::string FType;
  std::uint64_t FBegin;
  std::uint64_t FEnd;
};

std::vector<TopAtom> topAtoms(const Bytes& bytes) {
  std::vector<TopAtom> out;
  for (std::uint64_t p = 0; bytes.size() - p >= 8;) {
    const std::uint64_t size = std::uint64_t{bytes[p]} << 24 | bytes[p + 1] << 16 | bytes[p + 2] << 8 | bytes[p + 3];
    if (size < 8 || size > bytes.size() - p) break;
    out.push_back({std::string(bytes.begin() + static_cast<std::ptrdiff_t>(p + 4),
                               bytes.begin() + static_cast<std::ptrdiff_t>(p + 8)),
                   p, p + size});
    p += size;
  }
  return out;
}

TEST(FragmentRunsTest, EachMoofFillsTheMdatBehindIt) {
  for (const char* name : {"frag-avc.mp4", "frag-open.mp4"}) {
    SCOPED_TRACE(name);
    const Bytes bytes = TestKit::readFileBytes(TestKit::fixturePath(std::string("movie-codecs/") + name));
    Utils::MemoryDataView view(bytes);
    const std::vector<TopAtom> atoms = topAtoms(bytes);
    ASSERT_GE(atoms.size(), 6u);
    ASSERT_EQ(atoms[1].FType, "moov");
    std::size_t pairs = 0;
    for (std::size_t i = 2; i + 1 < atoms.size(); ++i) {
      if (atoms[i].FType != "moof") continue;
      ASSERT_EQ(atoms[i + 1].FType, "mdat");
      std::vector<FragmentSample> samples;
      EXPECT_TRUE(fragmentFillsMdat(view, 0, atoms[1].FBegin, atoms[1].FEnd, atoms[i].FBegin, atoms[i].FEnd,
                                    atoms[i + 1].FBegin, atoms[i + 1].FEnd, samples));
      EXPECT_FALSE(samples.empty());
      // The mdat one byte short, or another fragment's mdat.
      EXPECT_FALSE(fragmentFillsMdat(view, 0, atoms[1].FBegin, atoms[1].FEnd, atoms[i].FBegin, atoms[i].FEnd,
                                     atoms[i + 1].FBegin, atoms[i + 1].FEnd - 1, samples));
      if (i >= 4) {
        EXPECT_FALSE(fragmentFillsMdat(view, 0, atoms[1].FBegin, atoms[1].FEnd, atoms[i].FBegin, atoms[i].FEnd,
                                       atoms[i - 1].FBegin, atoms[i - 1].FEnd, samples));
      }
      ++pairs;
    }
    EXPECT_EQ(pairs, 4u);
  }
}

TEST(FragmentRunsTest, DamagedMoofsAreRefused) {
  const Bytes bytes = TestKit::readFileBytes(TestKit::fixturePath("movie-codecs/frag-avc.mp4"));
  const std::vector<TopAtom> atoms = topAtoms(bytes);
  ASSERT_GE(atoms.size(), 4u);
  const TopAtom& moof = atoms[2];
  const TopAtom& mdat = atoms[3];
  ASSERT_EQ(moof.FType, "moof");
  // Every seventh cut inside the moof: refused, no read past the data. Every
  // byte of it set to FF: no read past the data either; the sizes and
  // offsets among them are refused (durations and flags are not read).
  for (std::uint64_t cut = moof.FBegin; cut < moof.FEnd; cut += 7) {
    const Bytes shortened(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
    Utils::MemoryDataView view(shortened);
    std::vector<FragmentSample> samples;
    EXPECT_FALSE(fragmentFillsMdat(view, 0, atoms[1].FBegin, atoms[1].FEnd, moof.FBegin, moof.FEnd, mdat.FBegin,
                                   mdat.FEnd, samples));
  }
  std::size_t refused = 0;
  for (std::uint64_t at = moof.FBegin + 8; at < moof.FEnd; ++at) {
    Bytes damaged = bytes;
    damaged[at] = 0xFF;
    Utils::MemoryDataView view(damaged);
    std::vector<FragmentSample> samples;
    if (!fragmentFillsMdat(view, 0, atoms[1].FBegin, atoms[1].FEnd, moof.FBegin, moof.FEnd, mdat.FBegin, mdat.FEnd,
                           samples))
      ++refused;
  }
  EXPECT_GT(refused, 0u);
}

// The reassembly of a fragmented MP4 from its first byte: whole (with its
// last mdat and mfra, and without the mfra), and with another file's
// cluster inside its first mdat, where the moov lists no sample to place
// the mdat by: no file, where it was taken whole and called exact.
TEST(FragmentRunsTest, ReassemblyTakesWholeFragmentsOnly) {
  ScopedLogLevel quiet(Log::llError + 1);
  Bytes foreign(4096);
  for (std::size_t i = 0; i < foreign.size(); ++i) foreign[i] = static_cast<std::uint8_t>(i * 7919 >> 3);
  for (const char* name : {"frag-avc.mp4", "frag-open.mp4"}) {
    SCOPED_TRACE(name);
    const Bytes file = TestKit::readFileBytes(TestKit::fixturePath(std::string("movie-codecs/") + name));
    {
      Utils::MemoryDataView view(concat({file, foreign}));
      DefragContentAnalyzerQuickTime analyzer(view, 0, 1 << 20, DefragBlockSize());
      EXPECT_EQ(analyzer.assembleFile(), 0);
      EXPECT_EQ(analyzer.layout().logicalLength(), file.size());
    }
    // The first mdat runs from 1526 to 11619: a cluster at 8 KiB.
    const Bytes broken = concat({Bytes(file.begin(), file.begin() + 8192), foreign, Bytes(file.begin() + 8192, file.end())});
    Utils::MemoryDataView view(broken);
    DefragContentAnalyzerQuickTime analyzer(view, 0, 1 << 20, DefragBlockSize());
    EXPECT_EQ(analyzer.assembleFile(), 2);
  }
}

}  // namespace
}  // namespace FragmentRunsTestFile

}  // namespace ContentRecognition::QuickTime
