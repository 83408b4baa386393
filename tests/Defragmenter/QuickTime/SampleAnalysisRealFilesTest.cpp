// The sample analysis on movies made by ffmpeg: their samples validate
// where the mdat lies and nowhere else; foreign data inserted into the mdat
// at unit boundaries is found by the gap search, and the rebuilt section
// gives back the mdat's own bytes; damaged variants end in a verdict, never
// in a read outside the view. Run under the sanitizer build too.

#include "BlockIO/Extent.h"
#include "BlockIO/ExtentList.h"
#include "BlockIO/MemoryDataView.h"
#include "Defragmenter/FileLayoutSection.h"
#include "Defragmenter/QuickTime/Impl/SampleAnalyzer.h"
#include "Defragmenter/QuickTime/Impl/SampleCollection.h"
#include "Defragmenter/QuickTime/SampleAnalysisKit.h"
#include "TestKit/Damage.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace ContentRecognition::QuickTime {

namespace SampleAnalysisRealFilesTestFile {
namespace {

using namespace QuickTimeTest;

constexpr std::uint64_t kUnit = 16384;
// Where the movies are placed in the device: a unit boundary, so that
// the gaps' alignment is the unit.
constexpr std::uint64_t kDeviceOffset = 4 * kUnit;

struct Analysis {
  Analysis(const Bytes& movie, const Bytes& device, std::uint64_t position)
      : FMovie(movie), FDevice(device), FAnalyzer(FDevice, position), FSamples(FAnalyzer, FMovie.FFile, false) {}
  MovieFile FMovie;
  Utils::MemoryDataView FDevice;
  ViewAnalyzer FAnalyzer;
  SampleAnalyzer FSamples;
};

TEST(SampleAnalysisRealFilesTest, SamplesValidateAtTheMdatsPositionOnly) {
  ScopedLogLevel quiet(Log::llError + 1);
  for (const char* name : {"mp4-plain.mp4", "mp4-faststart.mp4", "mov-plain.mov", "mov-faststart.mov", "3gp-plain.3gp",
                           "3gp-faststart.3gp", "mjpeg.mov", "pcm-be.mov", "pcm-le.mov", "gaps-avc.mp4",
                           "gaps-avc-nosei.mp4", "gaps-mjpeg.mov"}) {
    SCOPED_TRACE(name);
    const Bytes bytes = movieBytes(name);
    Analysis a(bytes, bytes, 0);
    ASSERT_TRUE(a.FSamples.ready());
    const auto mdat = a.FMovie.mdat();
    ASSERT_TRUE(mdat);
    const std::uint64_t at = mdat->section().sourceBegin();
    const std::uint64_t size = mdat->section().logicalLength();
    const auto& checked = a.FMovie.FFile->samples()->reducedSamples();
    std::uint32_t leading = 0;
    EXPECT_EQ(a.FSamples.validateSamples(at, size, at, leading), ESampleAnalyzerResult::SamplesOk);
    EXPECT_EQ(leading, checked.size());
    for (const std::uint64_t shift : {std::uint64_t{1}, std::uint64_t{16}, kUnit}) {
      EXPECT_NE(a.FSamples.validateSamples(at, size, at + shift, leading), ESampleAnalyzerResult::SamplesOk) << shift;
      EXPECT_LT(leading, checked.size());
    }
  }
}

TEST(SampleAnalysisRealFilesTest, X264LeadsWithAnSeiUnitUnlessRemoved) {
  // The first video sample: SEI then the IDR slice, or the slice alone.
  ScopedLogLevel quiet(Log::llError + 1);
  for (const auto& [name, firstType] : {std::pair{"gaps-avc.mp4", 6}, std::pair{"mp4-plain.mp4", 6},
                                        std::pair{"gaps-avc-nosei.mp4", 5}}) {
    const Bytes bytes = movieBytes(name);
    MovieFile movie(bytes);
    ASSERT_TRUE(movie.FFile->createSampleCollection());
    for (const auto& [offset, sample] : movie.FFile->samples()->samples()) {
      if (sample.trackIndex != 0) continue;
      EXPECT_EQ(bytes.at(offset + 4) & 0x1F, firstType) << name;
      break;
    }
  }
}

// Foreign data at a position of the result (ascending, unit boundaries).
struct Insertion {
  std::uint64_t FAt;
  std::uint64_t FLength;
  bool FRandom;  // else bytes of another movie
};

Bytes foreignBytes(const Insertion& i, const Bytes& otherFile) {
  Bytes out(i.FLength);
  if (i.FRandom) {
    std::mt19937 random(static_cast<std::uint32_t>(i.FAt));
    for (auto& b : out) b = static_cast<std::uint8_t>(random());
  } else {
    for (std::size_t k = 0; k < out.size(); ++k) out[k] = otherFile[k % otherFile.size()];
  }
  return out;
}

Bytes withInsertions(Bytes bytes, const std::vector<Insertion>& insertions, const Bytes& otherFile) {
  for (const Insertion& i : insertions) {
    const Bytes foreign = foreignBytes(i, otherFile);
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(i.FAt), foreign.begin(), foreign.end());
  }
  return bytes;
}

TEST(SampleAnalysisRealFilesTest, GapSearchFindsInsertedForeignData) {
  ScopedLogLevel quiet(Log::llError + 1);
  struct Case {
    const char* FMovie;
    const char* FOther;
    std::vector<Insertion> FInsertions;
    bool FKnownEnd;  // the mdat is followed by the moov
  };
  const Case cases[] = {
      {"gaps-avc.mp4", "gaps-mjpeg.mov", {{kUnit, kUnit, true}}, false},
      {"gaps-avc.mp4", "gaps-mjpeg.mov", {{2 * kUnit, 2 * kUnit, false}}, false},
      {"gaps-avc.mp4", "gaps-mjpeg.mov", {{kUnit, kUnit, true}, {3 * kUnit, kUnit, false}}, false},
      {"gaps-avc-nosei.mp4", "gaps-mjpeg.mov", {{kUnit, 3 * kUnit, false}}, false},
      {"gaps-avc-nosei.mp4", "gaps-mjpeg.mov", {{kUnit, kUnit, false}, {3 * kUnit, 2 * kUnit, true}}, true},
      {"gaps-mjpeg.mov", "gaps-avc.mp4", {{kUnit, kUnit, false}}, false},
      {"gaps-mjpeg.mov", "gaps-avc.mp4", {{2 * kUnit, kUnit, true}, {4 * kUnit, kUnit, false}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.FMovie) + " with " + std::to_string(c.FInsertions.size()) + " gap(s) at " +
                 std::to_string(c.FInsertions.front().FAt));
    const Bytes movie = movieBytes(c.FMovie);
    const Bytes moved = withInsertions(movie, c.FInsertions, movieBytes(c.FOther));
    Analysis a(movie, concat({Bytes(kDeviceOffset, 0), moved}), kDeviceOffset);
    const auto mdat = a.FMovie.mdat();
    ASSERT_TRUE(mdat);
    const std::uint64_t at = mdat->section().sourceBegin();
    const std::uint64_t size = mdat->section().logicalLength();
    std::uint64_t foreign = 0;
    for (const Insertion& i : c.FInsertions) {
      ASSERT_GT(i.FAt, at);
      ASSERT_LT(i.FAt, at + size + foreign);
      foreign += i.FLength;
    }

    std::uint32_t leading = 0;
    EXPECT_EQ(a.FSamples.validateSamples(at, size, at, leading), ESampleAnalyzerResult::SamplesIncorrect);
    FileLayoutSection section = c.FKnownEnd ? FileLayoutSection::createWithGaps(at, at + size + foreign, at, size)
                                            : FileLayoutSection::createWithUnknownSourceEnd(at, at, size);
    ASSERT_TRUE(a.FSamples.defragmentMdat(section));
    ASSERT_EQ(section.gapCount(), c.FInsertions.size());
    EXPECT_EQ(section.sourceEnd(), at + size + foreign);
    auto gap = section.begin();
    for (const Insertion& i : c.FInsertions) {
      EXPECT_EQ(gap->length(), i.FLength);
      EXPECT_LE(gap->offsetPossibilityBegin(), i.FAt);
      EXPECT_GE(gap->offsetPossibilityEnd(), i.FAt);
      // Each range is narrower than a unit: the alignment leaves only the
      // inserted position.
      EXPECT_TRUE(gap->fixed());
      ++gap;
    }
    // The gaps where the data was inserted: the extents are the mdat.
    Utils::ExtentList extents;
    section.appendExtents(0, extents);
    Bytes rebuilt;
    for (const Utils::Extent& e : extents)
      rebuilt.insert(rebuilt.end(), moved.begin() + static_cast<std::ptrdiff_t>(e.begin()),
                     moved.begin() + static_cast<std::ptrdiff_t>(e.end()));
    EXPECT_TRUE(rebuilt == Bytes(movie.begin() + static_cast<std::ptrdiff_t>(at),
                                 movie.begin() + static_cast<std::ptrdiff_t>(at + size)));
  }
}

// Validation and gap search over damaged bytes: a verdict, and a section
// whose gaps stay within the foreign data the view can hold.
void analyseDamaged(const Bytes& movie, const Bytes& view, std::uint64_t mdatAt, std::uint64_t mdatSize) {
  Analysis a(movie, view, 0);
  std::uint32_t leading = 0;
  a.FSamples.validateSamples(mdatAt, mdatSize, mdatAt, leading);
  FileLayoutSection section = FileLayoutSection::createWithUnknownSourceEnd(mdatAt, mdatAt, mdatSize);
  if (!a.FSamples.defragmentMdat(section)) return;
  EXPECT_LE(section.sourceEnd(), std::max<std::uint64_t>(view.size(), mdatAt + mdatSize));
  for (const FileLayoutSectionGap& gap : section) EXPECT_EQ(gap.length() % kUnit, 0u);
}

TEST(SampleAnalysisRealFilesTest, DamagedMdats) {
  TestKit::QuietLog quiet;
  for (const char* name : {"gaps-avc.mp4", "gaps-mjpeg.mov"}) {
    SCOPED_TRACE(name);
    const Bytes movie = movieBytes(name);
    const Bytes moved = withInsertions(movie, {{kUnit, kUnit, true}}, {});
    MovieFile intact(movie);
    const auto mdat = intact.mdat();
    ASSERT_TRUE(mdat);
    const std::uint64_t at = mdat->section().sourceBegin();
    const std::uint64_t size = mdat->section().logicalLength();

    // Cut short: the samples past the cut cannot be read, and an mdat past
    // the view's end leaves no room for a gap.
    for (std::uint64_t cut = at; cut < moved.size(); cut += 1499) {
      SCOPED_TRACE("cut at " + std::to_string(cut));
      analyseDamaged(movie, Bytes(moved.begin(), moved.begin() + static_cast<std::ptrdiff_t>(cut)), at, size);
    }
    // Flipped bytes all over the mdat, a few at a time.
    for (std::uint64_t first = at; first < at + size + kUnit; first += 389) {
      SCOPED_TRACE("flipped from " + std::to_string(first));
      Bytes bytes = moved;
      for (std::uint64_t k = first; k < bytes.size() && k < first + 4 * 4093; k += 4093) bytes[k] ^= 0x5A;
      analyseDamaged(movie, bytes, at, size);
    }
  }
}

}  // namespace
}  // namespace SampleAnalysisRealFilesTestFile

}  // namespace ContentRecognition::QuickTime
