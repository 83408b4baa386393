// The file of one assembly attempt: its top-level atoms and layout, the
// mdat and moov questions, its tracks and their collected samples.

#include "BlockIO/MemoryDataView.h"
#include "Defragmenter/QuickTime/Impl/AtomInformation.h"
#include "Defragmenter/QuickTime/Impl/AtomTypes.h"
#include "Defragmenter/QuickTime/Impl/LogicalFile.h"
#include "Defragmenter/QuickTime/Impl/SampleCollection.h"
#include "Defragmenter/QuickTime/Impl/TrackInformation.h"
#include "Defragmenter/QuickTime/TrackBytes.h"
#include "Foundation/Log.h"
#include "TestKit/LogCapture.h"

#include <gtest/gtest.h>

#include <sstream>

namespace ContentRecognition::QuickTime {

namespace LogicalFileTestFile {
namespace {

using namespace QuickTimeTest;

// The top-level atoms of `bytes` one after the other, inserted at their
// offsets, containers parsed.
void insertTopLevel(LogicalFile& file, Utils::DataView& view, std::uint64_t size) {
  for (std::uint64_t position = 0; position < size;) {
    auto atom = std::make_shared<AtomInformation>(view, position, position);
    if (isContainerAtomType(atom->type())) EXPECT_TRUE(atom->parseChildren()) << "atom at " << position;
    file.insertChildAtom(atom);
    position += atom->section().logicalLength();
  }
}

struct File {
  explicit File(const Bytes& bytes) : FView(bytes), FFile(std::make_shared<LogicalFile>(FView)) {
    insertTopLevel(*FFile, FView, bytes.size());
  }
  Utils::MemoryDataView FView;
  std::shared_ptr<LogicalFile> FFile;
};

const Bytes kTables = concat({stsc({{1, 2, 1}}), stsz({10, 20, 30, 40}), stco({1000, 5000})});
const Bytes kVideo = videoTrak(kTables);
const Bytes kBroken = trak("vmhd", kTables);  // no stsd

TEST(LogicalFileTest, MdatAndMoovQuestions) {
  struct Case {
    const char* FName;
    Bytes FBytes;
    bool FValidMdat, FMoov;
  };
  const Case cases[] = {
      {"HeaderOnlyMdat", concat({atom("ftyp", zeros(8)), atom("mdat")}), false, false},
      {"OneByteMdat", atom("mdat", zeros(1)), true, false},
      {"Complete", concat({atom("moov", kVideo), atom("mdat", zeros(1))}), true, true},
      {"TwoMoov", concat({atom("moov", kVideo), atom("moov", kVideo), atom("mdat", zeros(4))}), true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.FName);
    File f(c.FBytes);
    EXPECT_EQ(f.FFile->hasValidMdat(), c.FValidMdat);
    EXPECT_EQ(f.FFile->hasMoov(), c.FMoov);
    EXPECT_EQ(f.FFile->hasMoovAndValidMdat(), c.FValidMdat && c.FMoov);
  }
}

TEST(LogicalFileTest, CandidateMdatPosition) {
  File f(atom("free"));
  EXPECT_FALSE(f.FFile->hasPotentialMdat());
  f.FFile->setCandidateMdatPositionInSource(0x1234);
  EXPECT_TRUE(f.FFile->hasPotentialMdat());
  EXPECT_EQ(f.FFile->potentialMdatPositionInSource(), 0x1234u);
  f.FFile->setCandidateMdatPositionInSource(LogicalFile::kNoPosition);
  EXPECT_FALSE(f.FFile->hasPotentialMdat());
}

TEST(LogicalFileTest, LayoutFollowsTheAtoms) {
  const Bytes bytes = concat({atom("ftyp", zeros(8)), atom("moov", kVideo), atom("mdat", zeros(100))});
  Utils::MemoryDataView view(bytes);
  LogicalFile file(view);
  file.insertChildAtom(std::make_shared<AtomInformation>(view, 0, 0));
  EXPECT_EQ(file.layout().sectionCount(), 1u);
  EXPECT_EQ(file.layout().logicalLength(), 16u);
  // An insertion after the layout was read shows in the next one.
  const std::uint64_t moovSize = 8 + kVideo.size();
  file.insertChildAtom(std::make_shared<AtomInformation>(view, 16 + moovSize, 16 + moovSize));
  EXPECT_EQ(file.layout().sectionCount(), 2u);
  EXPECT_EQ(file.layout().section(1).sourceBegin(), 16 + moovSize);
  // So does the log dump, which rebuilds the layout itself.
  file.insertChildAtom(std::make_shared<AtomInformation>(view, 16, 16));
  std::ostringstream out;
  Log::ObjectLogger logger(out);
  Log::logValue(logger, file);
  EXPECT_NE(out.str().find("Layout=[FileLayout: "), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("CandidateMdatPositionInSource="), std::string::npos) << out.str();
  EXPECT_EQ(file.layout().sectionCount(), 3u);
  EXPECT_EQ(file.layout().section(1).sourceBegin(), 16u);
  EXPECT_EQ(file.layout().logicalLength(), bytes.size());

  // A copy shares the atoms but keeps its own list.
  LogicalFile copy(file);
  copy.insertChildAtom(std::make_shared<AtomInformation>(view, 16 + moovSize, 2000));
  EXPECT_EQ(copy.layout().sectionCount(), 4u);
  EXPECT_EQ(file.layout().sectionCount(), 3u);
  EXPECT_EQ(*copy.begin(), *file.begin());
}

TEST(LogicalFileTest, TracksFromTheMoov) {
  ScopedLogLevel level(Log::llWarning);
  struct Case {
    const char* FName;
    Bytes FMoovPayload;
    bool FResult;
    std::size_t FTracks;
    const char* FWarning;  // the last one, empty for none
  };
  const Case cases[] = {
      {"TwoTracks", concat({kVideo, kVideo}), true, 2, ""},
      {"OneOfTwoFails", concat({kBroken, kVideo}), true, 1, "Could not build track information from TrackInfo="},
      {"BothFail", concat({kBroken, kBroken}), false, 0, "Could not build track information from "},
      {"NoTrak", atom("mvhd", zeros(8)), true, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.FName);
    TestKit::LogCapture log;
    File f(atom("moov", c.FMoovPayload));
    EXPECT_EQ(f.FFile->createTrackInformation(), c.FResult);
    EXPECT_EQ(f.FFile->trackCount(), c.FTracks);
    const auto messages = log.messages();
    if (*c.FWarning == 0) {
      EXPECT_TRUE(messages.empty());
    } else {
      ASSERT_FALSE(messages.empty());
      EXPECT_NE(messages.back().find(c.FWarning), std::string::npos) << messages.back();
    }
  }
  TestKit::LogCapture log;
  File twoMoov(concat({atom("moov", kVideo), atom("moov", kVideo)}));
  EXPECT_FALSE(twoMoov.FFile->createTrackInformation());
  ASSERT_EQ(log.messages().size(), 1u);
  EXPECT_NE(log.messages()[0].find("No moov, cannot create track information"), std::string::npos);
  EXPECT_THROW(twoMoov.FFile->track(0), std::out_of_range);
}

TEST(LogicalFileTest, SampleCollectionSkipsTinyFixedSizesAndKeepsIndexes) {
  ScopedLogLevel level(Log::llWarning);
  // Audio of fixed 2-byte samples, then video: the video samples carry track index 1.
  const Bytes audio = trak("smhd", concat({stsd({audioEntry("twos", 0, 1, 16, 8000u << 16)}), stsc({{1, 100, 1}}),
                                           stszFixed(2, 100), stco({100})}));
  File f(atom("moov", concat({audio, kVideo})));
  ASSERT_TRUE(f.FFile->createSampleCollection());
  ASSERT_TRUE(f.FFile->hasSampleCollection());
  EXPECT_EQ(f.FFile->trackCount(), 2u);
  const auto& samples = f.FFile->samples()->samples();
  ASSERT_EQ(samples.size(), 4u);
  for (const auto& [offset, sample] : samples) EXPECT_EQ(sample.trackIndex, 1u) << offset;
  EXPECT_EQ(f.FFile->samples()->beginOfSamples(), 1000u);
  EXPECT_EQ(f.FFile->samples()->endOfSamples(), 5070u);

  // Every track skipped: an empty collection, and success.
  File onlyAudio(atom("moov", audio));
  EXPECT_TRUE(onlyAudio.FFile->createSampleCollection());
  EXPECT_TRUE(onlyAudio.FFile->samples()->samples().empty());
}

TEST(LogicalFileTest, SampleCollectionFailures) {
  ScopedLogLevel level(Log::llWarning);
  struct Case {
    const char* FName;
    Bytes FBytes;
    const char* FWarning;
  };
  const Bytes corrupt = videoTrak(concat({stsc({{1, 3, 1}}), stsz({1, 2}), stco({10})}));
  const Case cases[] = {
      {"NoMoov", atom("free"), "Could not create track information"},
      {"NoTrak", atom("moov", atom("mvhd", zeros(8))), "No tracks found"},
      {"EveryTrakFails", atom("moov", kBroken), "Could not create track information"},
      {"TrackCannotBeAdded", atom("moov", concat({kVideo, corrupt})), "Could not add samples from Track="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.FName);
    TestKit::LogCapture log;
    File f(c.FBytes);
    EXPECT_FALSE(f.FFile->createSampleCollection());
    EXPECT_FALSE(f.FFile->hasSampleCollection());
    EXPECT_EQ(f.FFile->samples(), nullptr);
    ASSERT_FALSE(log.messages().empty());
    EXPECT_NE(log.messages().back().find(c.FWarning), std::string::npos) << log.messages().back();
  }
}

TEST(LogicalFileTest, ThousandTracksOfAbsurdCountsAreRefusedQuickly) {
  ScopedLogLevel quiet(Log::llError + 1);
  const Bytes absurd = videoTrak(concat({stsc({{1, 0xFFFFFFFF, 1}}), stszFixed(8, 0xFFFFFFFF), stco({10})}));
  Bytes payload;
  for (int i = 0; i < 1000; ++i) payload.insert(payload.end(), absurd.begin(), absurd.end());
  File f(atom("moov", payload));
  EXPECT_FALSE(f.FFile->createSampleCollection());
  EXPECT_EQ(f.FFile->trackCount(), 1000u);
}

}  // namespace
}  // namespace LogicalFileTestFile

}  // namespace ContentRecognition::QuickTime
