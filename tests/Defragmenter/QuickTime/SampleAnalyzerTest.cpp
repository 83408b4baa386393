// The sample analysis on movies built inline: the cursor over a sample
// map, the choice of parsers, the validation verdicts and their failure
// bound, the candidate gap sizes, and the mdat defragmentation's bounds.

#include "BlockIO/MemoryDataView.h"
#include "BlockIO/ExtentList.h"
#include "Defragmenter/DefragBlockSize.h"
#include "Defragmenter/FileLayoutSection.h"
#include "Defragmenter/QuickTime/Impl/FrameParser.h"
#include "Defragmenter/QuickTime/Impl/GapSizeIterator.h"
#include "Defragmenter/QuickTime/Impl/SampleAnalyzer.h"
#include "Defragmenter/QuickTime/SampleAnalysisKit.h"
#include "Defragmenter/QuickTime/TrackBytes.h"
#include "Foundation/Log.h"
#include "TestKit/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ContentRecognition::QuickTime {

namespace SampleAnalyzerTestFile {
namespace {

using namespace QuickTimeTest;

constexpr std::uint64_t kUnit = 16384;

// ---------------------------------------------------------------------------
// The cursor

TEST(SampleAnalyzerTest, CursorStepsBackToTheRecordsItHadForwards) {
  const SampleCollection::SampleList samples = {
      {1000, {10, 0, 1}}, {1010, {20, 1, 1}}, {1030, {30, 0, 2}}, {1060, {40, 0, 1}}};
  // The mdat of the intact file at 900 supposed at 50 of the view.
  SampleMapIterationState cursor(900, 50, samples);
  EXPECT_TRUE(cursor.isBegin());
  std::vector<FrameInfo> forwards;
  do {
    forwards.push_back(cursor.frameInfo(0));
    cursor.next();
  } while (!cursor.isEnd());
  cursor.next();  // at the end it stays there
  ASSERT_TRUE(cursor.isEnd());
  EXPECT_EQ(cursor.frameInfo(0), FrameInfo{});

  const std::vector<FrameInfo> expected = {
      {150, 10, 0, 0, 0}, {160, 20, 1, 0, 0}, {180, 30, 2, 1, 0}, {210, 40, 3, 2, 1}};
  EXPECT_EQ(forwards, expected);
  for (auto record = expected.rbegin(); record != expected.rend(); ++record) {
    ASSERT_TRUE(cursor.prev());
    EXPECT_EQ(cursor.frameInfo(0), *record);
  }
  EXPECT_TRUE(cursor.isBegin());
  EXPECT_FALSE(cursor.prev());

  // A shifted record is a copy; the stored one stays; a copy of the cursor
  // walks on its own.
  SampleMapIterationState copy = cursor;
  EXPECT_EQ(cursor.frameInfo(kUnit).OffsetInSource, 150 + kUnit);
  EXPECT_EQ(cursor.frameInfo(0).OffsetInSource, 150u);
  copy.next();
  EXPECT_EQ(copy.frameInfo(0), expected[1]);
  EXPECT_EQ(cursor.frameInfo(0), expected[0]);
  EXPECT_EQ(cursor.sample().size, 10u);
}

// ---------------------------------------------------------------------------
// Movies of Motion-JPEG samples of 16 bytes, one chunk, mdat first.

Bytes jpegSample(bool good, std::uint32_t size) {
  return good ? concat({Bytes{0xFF, 0xD8, 0xFF, 0xE0}, Bytes(size - 4, 0x11)}) : Bytes(size, 0);
}

// The mdat holds `good.size()` samples of `size` bytes from `payloadAt` on
// (a free atom fills the bytes before it); `good[i]` says whether sample i
// passes the check. The moov follows.
Bytes jpegMovie(const std::vector<bool>& good, std::uint32_t size = 16, std::uint64_t payloadAt = 8) {
  Bytes payload;
  for (const bool g : good) payload = concat({payload, jpegSample(g, size)});
  const auto count = static_cast<std::uint32_t>(good.size());
  const Bytes jpeg =
      trak("vmhd", concat({stsd({videoEntry("jpeg")}), stsc({{1, count, 1}}), stszFixed(size, count), stco({payloadAt})}));
  const Bytes lead = payloadAt > 8 ? atom("free", Bytes(payloadAt - 16, 0)) : Bytes{};
  return concat({lead, atom("mdat", payload), atom("moov", jpeg)});
}

std::vector<bool> runs(std::initializer_list<std::pair<std::size_t, bool>> parts) {
  std::vector<bool> out;
  for (const auto& [count, good] : parts) out.insert(out.end(), count, good);
  return out;
}

struct Analysis {
  explicit Analysis(const Bytes& bytes, bool verbose = false)
      : FMovie(bytes), FDevice(bytes), FAnalyzer(FDevice, 0), FSamples(FAnalyzer, FMovie.FFile, verbose) {}
  MovieFile FMovie;
  Utils::MemoryDataView FDevice;
  ViewAnalyzer FAnalyzer;
  SampleAnalyzer FSamples;
};

bool logged(const TestKit::LogCapture& log, const std::string& text) {
  const auto messages = log.messages();
  return std::any_of(messages.begin(), messages.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

// The counts of the validation's last trace line.
std::string countsOf(const std::vector<std::string>& messages) {
  for (auto line = messages.rbegin(); line != messages.rend(); ++line) {
    const auto at = line->find("FailedFrameCount=");
    if (at != std::string::npos && line->find("Result=") != std::string::npos) return line->substr(at);
  }
  return "";
}

TEST(SampleAnalyzerTest, ValidationVerdicts) {
  ScopedLogLevel quiet(Log::llWarning);
  struct Case {
    const char* FName;
    std::vector<bool> FGood;
    ESampleAnalyzerResult FResult;
    std::uint32_t FLeading;
  };
  const Case cases[] = {
      {"AllPass", runs({{12, true}}), ESampleAnalyzerResult::SamplesOk, 12},
      {"FirstFails", runs({{1, false}, {11, true}}), ESampleAnalyzerResult::SamplesIncorrect, 0},
      {"FailsInTheMiddle", runs({{5, true}, {1, false}, {6, true}}), ESampleAnalyzerResult::SamplesIncorrect, 5},
      {"AllFail", runs({{12, false}}), ESampleAnalyzerResult::UnableToEvaluate, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.FName);
    Analysis a(jpegMovie(c.FGood));
    ASSERT_TRUE(a.FSamples.ready());
    std::uint32_t leading = 99;
    EXPECT_EQ(a.FSamples.validateSamples(0, 0, 0, leading), c.FResult);
    EXPECT_EQ(leading, c.FLeading);
  }
}

TEST(SampleAnalyzerTest, ValidationStopsWhenFailuresPassAHundredAndATenth) {
  ScopedLogLevel trace(Log::llTrace);
  struct Case {
    const char* FName;
    std::vector<bool> FGood;
    bool FStopped;
    const char* FCounts;  // hexadecimal, as logged
  };
  const Case cases[] = {
      // 101 > 100 but not > 101.0: the walk goes on to the last sample.
      {"101Against1010", runs({{1010, true}, {101, false}, {3, true}}), false,
       "FailedFrameCount=0x65 ValidatedFrameCount=0x3f5"},
      // The 102nd failure with 1010 validated stops it.
      {"102Against1010", runs({{1010, true}, {102, false}, {3, true}}), true,
       "FailedFrameCount=0x66 ValidatedFrameCount=0x3f2"},
      // 101 > 100.9 stops it at once.
      {"101Against1009", runs({{1009, true}, {101, false}, {3, true}}), true,
       "FailedFrameCount=0x65 ValidatedFrameCount=0x3f1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.FName);
    const Bytes bytes = jpegMovie(c.FGood);
    TestKit::LogCapture log;
    Analysis a(bytes, true);
    std::uint32_t leading = 0;
    EXPECT_EQ(a.FSamples.validateSamples(0, 0, 0, leading), ESampleAnalyzerResult::SamplesIncorrect);
    EXPECT_EQ(leading, c.FGood.size() > 1110 && c.FGood[1009] ? 1010u : 1009u);
    const auto messages = log.messages();
    const bool stopped = std::any_of(messages.begin(), messages.end(), [](const std::string& line) {
      return line.find("Too many frame validation fails. ") != std::string::npos;
    });
    EXPECT_EQ(stopped, c.FStopped);
    EXPECT_EQ(countsOf(messages).substr(0, std::string(c.FCounts).size()), c.FCounts);
  }
}

TEST(SampleAnalyzerTest, ParsersOnlyForCheckableDescriptions) {
  ScopedLogLevel quiet(Log::llError);  // mp4v: an unhandled format
  // One track of two descriptions: avc1 (chunk 1) and mp4v (chunk 2), then
  // a track of twos audio.
  const Bytes mixed = trak("vmhd", concat({stsd({videoEntry("avc1"), videoEntry("mp4v")}),
                                           stsc({{1, 2, 1}, {2, 2, 2}}), stsz({9, 9, 9, 9}), stco({8, 26})}));
  const Bytes pcm = trak("smhd", concat({stsd({audioEntry("twos", 0, 1, 16, 8000u << 16)}), stsc({{1, 3, 1}}),
                                         stsz({6, 6, 6}), stco({44})}));
  const Bytes idr = {0, 0, 0, 5, 0x65, 1, 2, 3, 4};
  const Bytes bytes = concat({atom("mdat", concat({idr, idr, Bytes(18, 0), Bytes(18, 0)})), atom("moov", concat({mixed, pcm}))});
  Analysis a(bytes);
  ASSERT_TRUE(a.FSamples.ready());
  const auto& parsers = a.FSamples.parsers();
  ASSERT_EQ(parsers.size(), 2u);
  EXPECT_TRUE(parsers.at(0).at(1));
  EXPECT_FALSE(parsers.at(0).at(2));
  EXPECT_FALSE(parsers.at(1).at(1));
  EXPECT_EQ(parsers.at(0).at(1)->trackIndex(), 0u);
  EXPECT_EQ(parsers.at(0).at(1)->descriptionIndex(), 1u);
  const SampleCollection::SampleList expected = {{8, {9, 0, 1}}, {17, {9, 0, 1}}};
  EXPECT_EQ(a.FMovie.FFile->samples()->reducedSamples(), expected);
  std::uint32_t leading = 0;
  EXPECT_EQ(a.FSamples.validateSamples(0, 0, 0, leading), ESampleAnalyzerResult::SamplesOk);
  EXPECT_EQ(leading, 2u);
}

TEST(SampleAnalyzerTest, NotReadyWithoutCheckableSamples) {
  ScopedLogLevel level(Log::llWarning);
  const Bytes pcm = trak("smhd", concat({stsd({audioEntry("twos", 0, 1, 16, 8000u << 16)}), stsc({{1, 3, 1}}),
                                         stsz({6, 6, 6}), stco({8})}));
  struct Case {
    const char* FName;
    Bytes FBytes;
    const char* FWarning;
  };
  const Case cases[] = {
      {"OnlyTwosAudio", concat({atom("mdat", Bytes(18, 0)), atom("moov", pcm)}), "No supported track formats"},
      {"NoMoov", atom("mdat", Bytes(18, 0)), "Could not create sample collection for "},
      // A JPEG track without samples: a parser, but nothing to check.
      {"NoSamples", concat({atom("mdat", Bytes(18, 0)), atom("moov", trak("vmhd", concat({stsd({videoEntry("jpeg")}),
                                                                                           stsc({}), stsz({}), stco({})})))}),
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.FName);
    TestKit::LogCapture log;
    Analysis a(c.FBytes);
    EXPECT_FALSE(a.FSamples.ready());
    std::uint32_t leading = 7;
    EXPECT_EQ(a.FSamples.validateSamples(0, 0, 0, leading), ESampleAnalyzerResult::UnableToEvaluate);
    EXPECT_EQ(leading, 0u);
    FileLayoutSection section = FileLayoutSection::createWithUnknownSourceEnd(0, 0, 26);
    EXPECT_FALSE(a.FSamples.defragmentMdat(section));
    EXPECT_TRUE(section.gapsEmpty());
    if (*c.FWarning != 0) {
      EXPECT_TRUE(logged(log, c.FWarning));
    }
  }
}

// ---------------------------------------------------------------------------
// Candidate gap sizes

std::vector<std::uint64_t> unitsOffered(GapSizeIterator& sizes) {
  std::vector<std::uint64_t> out;
  for (std::uint64_t size = sizes.nextValue(); size != 0; size = sizes.nextValue()) {
    EXPECT_EQ(size % kUnit, 0u);
    out.push_back(size / kUnit);
    if (out.size() > 100000) break;
  }
  return out;
}

std::vector<std::uint64_t> range(std::uint64_t first, std::uint64_t last) {
  std::vector<std::uint64_t> out;
  for (std::uint64_t v = first; v <= last; ++v) out.push_back(v);
  return out;
}

TEST(SampleAnalyzerTest, GapSizesStartNearThePreviousGap) {
  FileLayoutSection section = FileLayoutSection::createWithUnknownSourceEnd(0, 0, 100 * kUnit);
  ASSERT_TRUE(section.addGap(FileLayoutSectionGap(70 * kUnit, 5000, 5000)));
  // Room for 2000 units beyond the 70 defined.
  GapSizeIterator sizes(section, DefragBlockSize(kUnit), 2070 * kUnit);
  std::vector<std::uint64_t> expected;
  for (const auto& part : {range(70, 133), range(6, 69), range(134, 197), range(1, 5), range(198, 2000)})
    expected.insert(expected.end(), part.begin(), part.end());
  EXPECT_EQ(unitsOffered(sizes), expected);
  EXPECT_EQ(sizes.nextValue(), 0u);
  EXPECT_EQ(sizes.reset(), 70 * kUnit);
  EXPECT_EQ(unitsOffered(sizes), expected);

  // The analyzer's longest gap bounds every candidate.
  GapSizeIterator bounded(section, DefragBlockSize(kUnit), 2070 * kUnit, 100 * kUnit + 5);
  std::vector<std::uint64_t> first;
  for (const auto& part : {range(70, 100), range(6, 69), range(1, 5)}) first.insert(first.end(), part.begin(), part.end());
  EXPECT_EQ(unitsOffered(bounded), first);

  // The first gap starts at one unit; no room, or room used up, offers none
  // (and never wraps).
  const FileLayoutSection empty = FileLayoutSection::createWithUnknownSourceEnd(0, 0, 100);
  GapSizeIterator fromOne(empty, DefragBlockSize(kUnit), 3 * kUnit);
  EXPECT_EQ(unitsOffered(fromOne), range(1, 3));
  GapSizeIterator none(empty, DefragBlockSize(kUnit), 0);
  EXPECT_EQ(none.nextValue(), 0u);
  GapSizeIterator usedUp(section, DefragBlockSize(kUnit), 70 * kUnit);
  EXPECT_EQ(usedUp.nextValue(), 0u);
  GapSizeIterator below(section, DefragBlockSize(kUnit), 10 * kUnit);
  EXPECT_EQ(below.nextValue(), 0u);
  // The start is lowered to the room left.
  GapSizeIterator lowered(section, DefragBlockSize(kUnit), 80 * kUnit);
  EXPECT_EQ(unitsOffered(lowered), (std::vector<std::uint64_t>{10, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

// ---------------------------------------------------------------------------
// Mdat defragmentation on inline movies: 64 samples of 16 bytes (1 KiB),
// the mdat at 0 of a view placed at a unit boundary of the device.

struct Placed {
  // `device` holds the movie at `position`.
  Placed(const Bytes& movie, const Bytes& device, std::uint64_t position, std::uint64_t maxGapLength = 0x1000000)
      : FMovie(movie), FDevice(device), FAnalyzer(FDevice, position, maxGapLength), FSamples(FAnalyzer, FMovie.FFile, false) {}
  MovieFile FMovie;
  Utils::MemoryDataView FDevice;
  ViewAnalyzer FAnalyzer;
  SampleAnalyzer FSamples;
};

TEST(SampleAnalyzerTest, MaximumGapFromTheSectionOrTheView) {
  ScopedLogLevel level(Log::llInfo);
  const Bytes movie = jpegMovie(runs({{64, true}}));
  const std::uint64_t mdatSize = 8 + 64 * 16;
  const std::uint64_t at = 4 * kUnit;
  struct Case {
    const char* FName;
    std::uint64_t FViewTail;  // bytes after the mdat in the view
    std::uint64_t FSourceEnd;  // unset: unknown
    bool FResult;
    const char* FLine;
  };
  const Case cases[] = {
      {"ViewLeaves100000", 100000, FileLayoutSection::kUnset, true, "OldMaxGapSize=0x186a0 MaxGapSize=0x18000"},
      {"KnownEnds20000Foreign", 100000, mdatSize + 20000, false, "Invalid max gap size: MaxGapSize=0x4e20"},
      {"SpanShorterThanTheAtom", 100000, mdatSize - 1, false, "Invalid max gap size: "},
      {"NoFailureUnknownEnd", 100000, FileLayoutSection::kUnset, true, "Gap calculation exact. "},
      // An mdat that reaches past the view: no room, nothing fails here.
      {"MdatPastTheView", 0, FileLayoutSection::kUnset, true, "Gap calculation exact. "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.FName);
    Bytes device(at, 0xEE);
    device = concat({device, movie});
    device.resize(at + std::max<std::uint64_t>(mdatSize + c.FViewTail, movie.size()) - (c.FViewTail == 0 ? 0 : 0), 0);
    device.resize(at + mdatSize + c.FViewTail);
    TestKit::LogCapture log;
    Placed p(movie, device, at);
    FileLayoutSection section = c.FSourceEnd == FileLayoutSection::kUnset
                                    ? FileLayoutSection::createWithUnknownSourceEnd(0, 0, c.FViewTail == 0 ? mdatSize + 5 : mdatSize)
                                    : FileLayoutSection::createWithGaps(0, c.FSourceEnd, 0, mdatSize);
    EXPECT_EQ(p.FSamples.defragmentMdat(section), c.FResult);
    EXPECT_TRUE(logged(log, c.FLine)) << (log.messages().empty() ? "" : log.messages().back());
    if (c.FResult && c.FSourceEnd == FileLayoutSection::kUnset) {
      EXPECT_TRUE(section.gapsEmpty());
      EXPECT_EQ(section.sourceEnd(), section.logicalLength());
    }
  }
}

// Foreign data at a position of the result, in ascending order.
struct Insertion {
  std::uint64_t FAt;
  std::uint64_t FLength;
};

Bytes withInsertions(Bytes bytes, const std::vector<Insertion>& insertions) {
  for (const Insertion& i : insertions)
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(i.FAt), i.FLength, static_cast<std::uint8_t>(0x5A + i.FAt));
  return bytes;
}

// The bytes the section's extents (gaps at their earliest offsets) select.
Bytes extentBytes(const FileLayoutSection& section, const Bytes& view) {
  Utils::ExtentList list;
  section.appendExtents(0, list);
  Bytes out;
  for (const Utils::Extent& e : list) out.insert(out.begin() + static_cast<std::ptrdiff_t>(out.size()), view.begin() + static_cast<std::ptrdiff_t>(e.begin()), view.begin() + static_cast<std::ptrdiff_t>(e.end()));
  return out;
}

TEST(SampleAnalyzerTest, GapsInAnInlineMovie) {
  ScopedLogLevel quiet(Log::llError);
  // 80 samples of 512 bytes; foreign data at unit boundaries of the view,
  // which starts at a unit boundary of the device, as fragmentation leaves it.
  constexpr std::uint32_t kSize = 512;
  const std::uint64_t at = 4 * kUnit;
  struct Case {
    const char* FName;
    std::uint64_t FPayloadAt;
    std::vector<Insertion> FInsertions;
    bool FKnownEnd;
    std::uint64_t FLongestGap;
    bool FResult;
  };
  const Case cases[] = {
      {"InsideASample", kUnit - 10 * kSize - 100, {{kUnit, kUnit}}, false, 0x1000000, true},
      {"AtASampleStart", kUnit - 10 * kSize, {{kUnit, 2 * kUnit}}, false, 0x1000000, true},
      {"BeforeTheLastSample", 3 * kUnit - 79 * kSize, {{3 * kUnit, 3 * kUnit}}, false, 0x1000000, true},
      {"TwoGapsOfOneLength", 8, {{kUnit, kUnit}, {3 * kUnit, kUnit}}, false, 0x1000000, true},
      {"TwoGapsKnownEnd", 8, {{kUnit, kUnit}, {3 * kUnit, 2 * kUnit}}, true, 0x1000000, true},
      {"LongerThanTheLongestGap", kUnit - 10 * kSize - 100, {{kUnit, 3 * kUnit}}, false, 2 * kUnit, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.FName);
    const Bytes movie = jpegMovie(runs({{80, true}}), kSize, c.FPayloadAt);
    const std::uint64_t mdatAt = c.FPayloadAt - 8;
    const std::uint64_t mdatSize = 8 + 80 * kSize;
    std::uint64_t foreign = 0;
    for (const Insertion& i : c.FInsertions) foreign += i.FLength;
    const Bytes moved = withInsertions(movie, c.FInsertions);
    Placed p(movie, concat({Bytes(at, 0), moved}), at, c.FLongestGap);

    std::uint32_t leading = 0;
    EXPECT_EQ(p.FSamples.validateSamples(mdatAt, mdatSize, mdatAt, leading), ESampleAnalyzerResult::SamplesIncorrect);
    FileLayoutSection section = c.FKnownEnd ? FileLayoutSection::createWithGaps(mdatAt, mdatAt + mdatSize + foreign, mdatAt, mdatSize)
                                            : FileLayoutSection::createWithUnknownSourceEnd(mdatAt, mdatAt, mdatSize);
    ASSERT_EQ(p.FSamples.defragmentMdat(section), c.FResult);
    if (!c.FResult) continue;
    ASSERT_EQ(section.gapCount(), c.FInsertions.size());
    auto gap = section.begin();
    for (const Insertion& i : c.FInsertions) {
      EXPECT_EQ(gap->length(), i.FLength);
      EXPECT_TRUE(gap->fixed());
      EXPECT_EQ(gap->offsetPossibilityBegin(), i.FAt);
      ++gap;
    }
    EXPECT_EQ(section.sourceEnd(), mdatAt + mdatSize + foreign);
    EXPECT_EQ(extentBytes(section, moved), Bytes(movie.begin() + static_cast<std::ptrdiff_t>(mdatAt), movie.begin() + static_cast<std::ptrdiff_t>(mdatAt + mdatSize)));
  }
}

TEST(SampleAnalyzerTest, FinalGapAndExhaustedRoom) {
  const Bytes movie = jpegMovie(runs({{64, true}}));
  const Bytes mdat(movie.begin(), movie.begin() + 8 + 64 * 16);
  const std::uint64_t at = 4 * kUnit;

  // No failure, known end, 32 KiB of foreign data: one final gap from the
  // last sample on, as far as the foreign data still fits before the end.
  {
    ScopedLogLevel quiet(Log::llWarning);
    const Bytes device = concat({Bytes(at, 0), mdat, Bytes(2 * kUnit, 0)});
    Placed p(movie, device, at);
    FileLayoutSection section = FileLayoutSection::createWithGaps(0, mdat.size() + 2 * kUnit, 0, mdat.size());
    ASSERT_TRUE(p.FSamples.defragmentMdat(section));
    ASSERT_EQ(section.gapCount(), 1u);
    const FileLayoutSectionGap& gap = *section.begin();
    EXPECT_EQ(gap.length(), 2 * kUnit);
    EXPECT_GE(gap.offsetPossibilityBegin(), 8u + 63 * 16);
    EXPECT_LE(gap.offsetPossibilityEnd() + gap.length(), section.sourceEnd());
    EXPECT_LE(gap.offsetPossibilityBegin(), gap.offsetPossibilityEnd());
  }

  // Known ends whose foreign bytes the first gap uses up: the second
  // failure finds no room ("Could not determine gap #1").
  {
    ScopedLogLevel trace(Log::llTrace);
    const Bytes movie512 = jpegMovie(runs({{80, true}}), 512);
    const Bytes twice = withInsertions(movie512, {{kUnit, kUnit}, {3 * kUnit, kUnit}});
    const Bytes device = concat({Bytes(at, 0), twice});
    TestKit::LogCapture log;
    MovieFile file(movie512);
    Utils::MemoryDataView view(device);
    ViewAnalyzer analyzer(view, at);
    SampleAnalyzer samples(analyzer, file.FFile, true);
    const std::uint64_t mdatSize = 8 + 80 * 512;
    FileLayoutSection section = FileLayoutSection::createWithGaps(0, mdatSize + kUnit, 0, mdatSize);
    EXPECT_FALSE(samples.defragmentMdat(section));
    EXPECT_TRUE(logged(log, "Defined gap #0: "));
    EXPECT_TRUE(logged(log, "Could not determine gap #1: "));
    EXPECT_TRUE(logged(log, "Could not reassemble mdat: "));
    EXPECT_EQ(section.gapCount(), 1u);
  }
}

}  // namespace
}  // namespace SampleAnalyzerTestFile

}  // namespace ContentRecognition::QuickTime
