// A trak atom read into its header values, sample descriptions and tables;
// every failure named in its warning.

#include "BlockIO/MemoryDataView.h"
#include "Defragmenter/QuickTime/Impl/AtomInformation.h"
#include "Defragmenter/QuickTime/Impl/AtomTypes.h"
#include "Defragmenter/QuickTime/Impl/TrackInformation.h"
#include "Defragmenter/QuickTime/TrackBytes.h"
#include "Foundation/Log.h"
#include "TestKit/LogCapture.h"

#include <gtest/gtest.h>

#include <sstream>

namespace ContentRecognition::QuickTime {

namespace TrackInformationTestFile {
namespace {

using namespace QuickTimeTest;

// The first trak of a moov built from `trakBytes`, read into a track.
struct ReadTrack {
  explicit ReadTrack(const Bytes& trakBytes, bool verbose = false) : FView(atom("moov", trakBytes)) {
    FMoov = std::make_shared<AtomInformation>(FView, 0);
    EXPECT_TRUE(FMoov->parseChildren());
    FTrack = std::make_shared<TrackInformation>(FView, verbose);
    FResult = !FMoov->isEmpty() && FTrack->initFromTrakAtom(*FMoov->begin());
  }
  Utils::MemoryDataView FView;
  std::shared_ptr<AtomInformation> FMoov;
  std::shared_ptr<TrackInformation> FTrack;
  bool FResult = false;
};

const Bytes kTables = concat({stsc({{1, 2, 1}}), stsz({10, 20, 30, 40}), stco({1000, 5000})});

TEST(TrackInformationTest, ReadsAVideoTrack) {
  const ReadTrack read(trak("vmhd", concat({stsd({videoEntry("avc1", "x264", atom("avcC", zeros(4)))}), kTables})));
  ASSERT_TRUE(read.FResult);
  const TrackInformation& t = *read.FTrack;
  EXPECT_EQ(t.trackId(), 1u);
  EXPECT_EQ(t.trackDuration(), 500u);
  EXPECT_EQ(t.width(), 64u << 16);
  EXPECT_EQ(t.height(), 48u << 16);
  EXPECT_EQ(t.timeScale(), 1000u);
  EXPECT_EQ(t.mediaDuration(), 500u);
  EXPECT_EQ(t.componentType(), "mhlr");
  EXPECT_EQ(t.componentSubType(), "vide");
  EXPECT_EQ(t.trackHandler(), EMediaTrackHandler::Video);
  ASSERT_EQ(t.videoSampleDescriptions().size(), 1u);
  EXPECT_EQ(t.videoSampleDescriptions().at(1).CompressorName, "x264");
  EXPECT_EQ(t.videoSampleDescriptions().at(1).Format, EVideoFormat::AVC1);
  EXPECT_TRUE(t.audioSampleDescriptions().empty());
  ASSERT_EQ(t.sampleChunkMap().size(), 1u);
  EXPECT_EQ(t.sampleChunkMap().at(1).SamplesPerChunk, 2u);
  EXPECT_FALSE(t.sampleSizes().isFixed());
  EXPECT_EQ(t.sampleSizes().sizeOfSample(3), 40u);
  EXPECT_THROW(t.sampleSizes().sizeOfSample(4), std::out_of_range);
  EXPECT_EQ(t.chunkOffsets(), (std::vector<std::uint64_t>{1000, 5000}));
}

TEST(TrackInformationTest, HeaderVersionsAndHandlers) {
  // Version 1 headers fill the 64-bit durations.
  const ReadTrack v1(atom("trak", concat({tkhdV1(7, 0x123456789, 1, 2),
                                          atom("mdia", concat({mdhdV1(90000, 0x987654321), hdlr(std::string(4, '\0'), "soun"),
                                                               atom("minf", concat({fullAtom("nmhd", 0, {}),
                                                                                    atom("stbl", kTables)}))}))})));
  ASSERT_TRUE(v1.FResult);
  EXPECT_EQ(v1.FTrack->trackId(), 7u);
  EXPECT_EQ(v1.FTrack->trackDuration(), 0x123456789u);
  EXPECT_EQ(v1.FTrack->mediaDuration(), 0x987654321u);
  EXPECT_EQ(v1.FTrack->timeScale(), 90000u);
  // Four zero bytes are kept as they are.
  EXPECT_EQ(v1.FTrack->componentType(), std::string(4, '\0'));
  // A Null track has tables but no sample descriptions.
  EXPECT_EQ(v1.FTrack->trackHandler(), EMediaTrackHandler::Null);
  EXPECT_EQ(v1.FTrack->chunkOffsets().size(), 2u);

  struct Case {
    Bytes FMediaHeaders;
    EMediaTrackHandler FExpected;
  };
  const Case cases[] = {
      {concat({fullAtom("smhd", 0, {}), fullAtom("vmhd", 0, {})}), EMediaTrackHandler::Video},
      {concat({fullAtom("nmhd", 0, {}), fullAtom("gmhd", 0, {})}), EMediaTrackHandler::Generic},
      {concat({fullAtom("nmhd", 0, {}), fullAtom("hmhd", 0, {})}), EMediaTrackHandler::Hint},
  };
  for (const Case& c : cases) {
    const ReadTrack read(atom("trak", concat({tkhdV0(1, 1, 1, 1),
                                              atom("mdia", concat({mdhdV0(1, 1), hdlr("mhlr", "vide"),
                                                                   atom("minf", concat({c.FMediaHeaders,
                                                                                        atom("stbl", concat({stsd({videoEntry("avc1")}), kTables}))}))}))})));
    EXPECT_TRUE(read.FResult);
    EXPECT_EQ(read.FTrack->trackHandler(), c.FExpected);
  }
}

TEST(TrackInformationTest, LogShowsUnsetValuesAsInvalid) {
  // A version 0 duration of all ones is a value; a version 1 one is unset.
  const ReadTrack v0(trak("vmhd", concat({stsd({videoEntry("avc1")}), kTables}), tkhdV0(1, 0xFFFFFFFF, 1, 1)));
  ASSERT_TRUE(v0.FResult);
  EXPECT_EQ(v0.FTrack->trackDuration(), 0xFFFFFFFFu);
  const ReadTrack v1(trak("vmhd", concat({stsd({videoEntry("avc1")}), kTables}), tkhdV1(1, ~std::uint64_t{0}, 1, 1)));
  ASSERT_TRUE(v1.FResult);
  std::ostringstream out;
  Log::ObjectLogger logger(out);
  Log::logValue(logger, *v1.FTrack);
  const std::string dump = out.str();
  EXPECT_NE(dump.find("TrackId=1 TrackDuration=Invalid Width=1 Height=1 MediaDuration=500 TimeScale=1000 "
                      "ComponentType=mhlr ComponentSubType=vide TrackHandler=Video"),
            std::string::npos)
      << dump;
  EXPECT_NE(dump.find("CompressorName= Format=AVC1"), std::string::npos) << dump;
  EXPECT_NE(dump.find("SampleSizes=[SampleSizes: DynamicSize="), std::string::npos) << dump;
}

struct FailureCase {
  const char* FName;
  Bytes FTrak;
  const char* FWarning;
};

class TrackFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(TrackFailureTest, FailsWithItsWarning) {
  const FailureCase& c = GetParam();
  ScopedLogLevel level(Log::llWarning);
  TestKit::LogCapture log;
  const ReadTrack read(c.FTrak);
  EXPECT_FALSE(read.FResult);
  std::string all;
  for (const std::string& m : log.messages()) all += m + "\n";
  EXPECT_NE(all.find(c.FWarning), std::string::npos) << all;
}

const Bytes kVideoStsd = stsd({videoEntry("avc1")});
const Bytes kStsc = stsc({{1, 2, 1}});
const Bytes kStsz = stsz({10, 20, 30, 40});
const Bytes kStco = stco({1000, 5000});

Bytes trakWith(const Bytes& header, const Bytes& mdiaChildren) { return atom("trak", concat({header, atom("mdia", mdiaChildren)})); }

const Bytes kMdhd = mdhdV0(1000, 500);
const Bytes kHdlr = hdlr("mhlr", "vide");
const Bytes kMinf = atom("minf", concat({fullAtom("vmhd", 0, {}), atom("stbl", concat({kVideoStsd, kTables}))}));
const Bytes kTkhd = tkhdV0(1, 1, 1, 1);

// A bound passed by one: 1001 descriptions, 20001 runs, 20,000,001 sizes or
// offsets; at the bound itself a table too big for its atom gets the fit
// warning instead, so the bound is exact.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrackFailureTest,
    ::testing::Values(
        FailureCase{"NoTkhd", atom("trak", atom("mdia", concat({kMdhd, kHdlr, kMinf}))), "Missing tkhd in "},
        FailureCase{"TwoTkhd", atom("trak", concat({kTkhd, kTkhd, atom("mdia", concat({kMdhd, kHdlr, kMinf}))})),
                    "Missing tkhd in "},
        FailureCase{"TkhdVersion2", trakWith(fullAtom("tkhd", 2, zeros(92)), concat({kMdhd, kHdlr, kMinf})),
                    "Unsupport tkhd version: atom=[AtomFullBox32: Size32=0x68 ID=tkhd]"},
        FailureCase{"NoMdia", atom("trak", kTkhd), "Missing mdia in "},
        FailureCase{"NoMdhd", trakWith(kTkhd, concat({kHdlr, kMinf})), "Missing mdhd in "},
        FailureCase{"MdhdVersion2", trakWith(kTkhd, concat({fullAtom("mdhd", 2, zeros(28)), kHdlr, kMinf})),
                    "Unsupport mdhd version: "},
        FailureCase{"NoHdlr", trakWith(kTkhd, concat({kMdhd, kMinf})), "Missing hdlr in "},
        FailureCase{"TwoMinf", trakWith(kTkhd, concat({kMdhd, kHdlr, kMinf, kMinf})), "Missing minf in "},
        FailureCase{"NoMediaHeader", trakWith(kTkhd, concat({kMdhd, kHdlr, atom("minf", atom("stbl", kTables))})),
                    "No known media handler in "},
        FailureCase{"NullTrackWithoutStbl", trakWith(kTkhd, concat({kMdhd, kHdlr, atom("minf", fullAtom("nmhd", 0, {}))})),
                    "No sample table in "},
        FailureCase{"NoStsd", trak("vmhd", kTables), "No stsd in "},
        FailureCase{"NoStsc", trak("vmhd", concat({kVideoStsd, kStsz, kStco})), "No stsc in "},
        FailureCase{"StszAndStz2", trak("vmhd", concat({kVideoStsd, kStsc, kStsz, atom("stz2", zeros(12)), kStco})),
                    "Both stsz and stz2 in "},
        FailureCase{"Stz2", trak("vmhd", concat({kVideoStsd, kStsc, atom("stz2", zeros(12)), kStco})),
                    "Unsupported stz2"},
        FailureCase{"NoSizes", trak("vmhd", concat({kVideoStsd, kStsc, kStco})), "No stsz or stz2 in "},
        FailureCase{"StcoAndCo64", trak("vmhd", concat({kVideoStsd, kStsc, kStsz, kStco, co64({1000, 5000})})),
                    "Both stco and co64 in "},
        FailureCase{"NoOffsets", trak("vmhd", concat({kVideoStsd, kStsc, kStsz})), "No stco or co64 in "},
        FailureCase{"StsdPastBound", trak("vmhd", concat({stsd({videoEntry("avc1", "", {}, 0)}, 1001), kTables})),
                    "Too many entries: Info=[AtomInformation: StringIdentifier=stsd"},
        FailureCase{"StsdBoundIs1001", trak("vmhd", concat({stsd({videoEntry("avc1", "", {}, 0)}, 1001), kTables})),
                    "NumberOfEntries=0x3e9"},
        FailureCase{"StscPastBound", trak("vmhd", concat({kVideoStsd, fullAtom("stsc", 0, be32(20001)), kStsz, kStco})),
                    "Too many entries: "},
        FailureCase{"StscAtBoundDoesNotFit",
                    trak("vmhd", concat({kVideoStsd, fullAtom("stsc", 0, be32(20000)), kStsz, kStco})),
                    "Data doesn't fit in container: "},
        FailureCase{"StscRepeatedFirstChunk", trak("vmhd", concat({kVideoStsd, stsc({{1, 2, 1}, {1, 3, 1}}), kStsz, kStco})),
                    "Corrupted sample to chunk data, FirstChunk=0x1 already seen"},
        FailureCase{"StszPastBound", trak("vmhd", concat({kVideoStsd, kStsc, fullAtom("stsz", 0, concat({be32(0), be32(20000001)})), kStco})),
                    "Too many entries: "},
        FailureCase{"StszAtBoundDoesNotFit",
                    trak("vmhd", concat({kVideoStsd, kStsc, fullAtom("stsz", 0, concat({be32(0), be32(20000000)})), kStco})),
                    "Data doesn't fit in container: "},
        FailureCase{"StcoPastBound", trak("vmhd", concat({kVideoStsd, kStsc, kStsz, fullAtom("stco", 0, be32(20000001))})),
                    "Too many entries: "},
        FailureCase{"StcoAtBoundDoesNotFit", trak("vmhd", concat({kVideoStsd, kStsc, kStsz, fullAtom("stco", 0, be32(20000000))})),
                    "Data doesn't fit in container: "},
        // One entry more than the atom holds: 4 bytes short.
        FailureCase{"StcoFourBytesShort", trak("vmhd", concat({kVideoStsd, kStsc, kStsz, fullAtom("stco", 0, concat({be32(2), be32(1000)}))})),
                    "Data doesn't fit in container: "},
        FailureCase{"Co64PastBound", trak("vmhd", concat({kVideoStsd, kStsc, kStsz, fullAtom("co64", 0, be32(20000001))})),
                    "Too many entries: "},
        FailureCase{"Co64FourBytesShort", trak("vmhd", concat({kVideoStsd, kStsc, kStsz, fullAtom("co64", 0, concat({be32(1), be32(0)}))})),
                    "Data doesn't fit in container: "}),
    [](const auto& info) { return std::string(info.param.FName); });

TEST(TrackInformationTest, AHeaderPastTheViewFailsTheTrack) {
  ScopedLogLevel level(Log::llWarning);
  TestKit::LogCapture log;
  // The tkhd is the moov's last child and claims its 92 bytes, but the view
  // ends after its version and flags.
  const Bytes tkhd = fullAtom("tkhd", 0, {});
  Bytes moov = atom("moov", atom("trak", concat({atom("mdia", concat({kMdhd, kHdlr, kMinf})), tkhd})));
  Utils::MemoryDataView view(moov);
  auto top = std::make_shared<AtomInformation>(view, 0);
  ASSERT_TRUE(top->parseChildren());
  TrackInformation track(view, false);
  EXPECT_FALSE(track.initFromTrakAtom(*top->begin()));
  ASSERT_FALSE(log.messages().empty());
  EXPECT_NE(log.messages().back().find("Exception parsing Info=[AtomInformation: StringIdentifier=trak"),
            std::string::npos)
      << log.messages().back();
}

TEST(TrackInformationTest, SampleDescriptions) {
  ScopedLogLevel level(Log::llWarning);
  TestKit::LogCapture log;
  const ReadTrack video(trak("vmhd", concat({stsd({videoEntry("avc1", "abcde"), videoEntry("mp4v", "", atom("colr", zeros(4))),
                                                  videoEntry("jpeg", std::string(31, 'j'), concat({atom("pasp", zeros(8)), zeros(4), atom("fiel")}))}),
                                             kTables})));
  ASSERT_TRUE(video.FResult);
  const auto& v = video.FTrack->videoSampleDescriptions();
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v.at(1).CompressorName, "abcde");
  EXPECT_EQ(v.at(2).Format, EVideoFormat::UNKNOWN);
  EXPECT_EQ(v.at(3).Format, EVideoFormat::JPEG);
  EXPECT_EQ(v.at(3).CompressorName, std::string(31, 'j'));
  // The unknown format, and the pasp child; the walk ends at the zero size.
  const auto messages = log.messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_NE(messages[0].find("Unhandled video format mp4v"), std::string::npos) << messages[0];
  EXPECT_NE(messages[1].find("Unhandled video sample entry child atom AtomSampleEntryChild=[Atom32: Size32=0x10 ID=pasp]"),
            std::string::npos)
      << messages[1];

  log.clear();
  const ReadTrack sound(trak("smhd", concat({stsd({audioEntry("mp4a", 1, 2, 16, 44100u << 16, atom("esds", zeros(4))),
                                                  audioEntry("twos", 0, 1, 16, 8000u << 16), audioEntry("sowt", 2, 2, 16, 0),
                                                  audioEntry("lpcm", 0, 6, 24, 0)}),
                                             kTables})));
  ASSERT_TRUE(sound.FResult);
  const auto& a = sound.FTrack->audioSampleDescriptions();
  ASSERT_EQ(a.size(), 4u);
  EXPECT_EQ(a.at(1).Format, EAudioFormat::MP4A);
  EXPECT_EQ(a.at(1).ChannelCount, 2u);
  EXPECT_EQ(a.at(1).SampleSize, 16u);
  EXPECT_EQ(a.at(1).SampleRate, 44100u << 16);
  EXPECT_EQ(a.at(2).Format, EAudioFormat::TWOS);
  EXPECT_EQ(a.at(3).Format, EAudioFormat::SOWT);
  EXPECT_EQ(a.at(4).Format, EAudioFormat::UNKNOWN);
  EXPECT_EQ(a.at(4).ChannelCount, 6u);
  std::string all;
  for (const std::string& m : log.messages()) all += m + "\n";
  EXPECT_NE(all.find("Unhandled audio sample entry child atom AtomSampleEntryChild=[Atom32: Size32=0xc ID=esds]"),
            std::string::npos)
      << all;
  EXPECT_NE(all.find("Audio sample entry version 0x2 not supported"), std::string::npos) << all;
  EXPECT_NE(all.find("Unhandled audio format lpcm"), std::string::npos) << all;
}

TEST(TrackInformationTest, SampleEntryChildWalkStaysInsideEntryAndStsd) {
  ScopedLogLevel level(Log::llWarning);
  TestKit::LogCapture log;
  // Children of size 1 and 7 end the walk at once; an entry size of
  // 0xFFFFFFFF is walked to the end of the stsd only, whatever follows it.
  const Bytes tiny = concat({be32(1), Bytes{'a', 'b', 'c', 'd'}, zeros(8)});
  const Bytes seven = concat({be32(7), Bytes{'a', 'b', 'c', 'd'}, zeros(8)});
  for (const Bytes& children : {tiny, seven}) {
    log.clear();
    const ReadTrack read(trak("vmhd", concat({stsd({videoEntry("avc1", "", children)}), kTables})));
    EXPECT_TRUE(read.FResult);
    EXPECT_TRUE(log.messages().empty());
  }
  log.clear();
  const Bytes huge = stsd({videoEntry("avc1", "", atom("pasp"), 0xFFFFFFFF)});
  const ReadTrack read(trak("vmhd", concat({huge, kTables})));
  EXPECT_TRUE(read.FResult);
  // pasp, and not one line for the atoms of the tables that follow the stsd.
  EXPECT_EQ(log.messages().size(), 1u);
}

TEST(TrackInformationTest, ThousandSampleDescriptionsAreRead) {
  // Entry size 0: every entry reads the same bytes again.
  const ReadTrack read(trak("vmhd", concat({stsd({videoEntry("avc1", "", {}, 0)}, 1000), kTables})));
  ASSERT_TRUE(read.FResult);
  EXPECT_EQ(read.FTrack->videoSampleDescriptions().size(), 1000u);
}

TEST(TrackInformationTest, TableForms) {
  // A fixed size keeps its count, unbounded; size 0 with no entries is a
  // fixed size of 0.
  const ReadTrack fixed(videoTrak(concat({kStsc, stszFixed(4096, 30000000), kStco})));
  ASSERT_TRUE(fixed.FResult);
  EXPECT_TRUE(fixed.FTrack->sampleSizes().isFixed());
  EXPECT_EQ(fixed.FTrack->sampleSizes().sizeOfSample(12345678), 4096u);
  EXPECT_EQ(fixed.FTrack->sampleSizes().sampleCount(), 30000000u);
  const ReadTrack empty(videoTrak(concat({kStsc, stsz({}), kStco})));
  ASSERT_TRUE(empty.FResult);
  EXPECT_TRUE(empty.FTrack->sampleSizes().isFixed());
  EXPECT_EQ(empty.FTrack->sampleSizes().sizeOfSample(0), 0u);

  // 64-bit offsets; runs stored in descending order come out ascending.
  const ReadTrack wide(videoTrak(concat({stsc({{3, 1, 1}, {1, 2, 1}}), kStsz, co64({0x100000000, 0x200000000, 0x300000000})})));
  ASSERT_TRUE(wide.FResult);
  EXPECT_EQ(wide.FTrack->chunkOffsets(), (std::vector<std::uint64_t>{0x100000000, 0x200000000, 0x300000000}));
  EXPECT_EQ(wide.FTrack->sampleChunkMap().begin()->first, 1u);

  // A table atom with a 16-byte header is read 8 bytes later.
  const Bytes stco64 = atom64("stco", concat({zeros(4), be32(2), be32(1000), be32(5000)}));
  const ReadTrack extended(videoTrak(concat({kStsc, kStsz, stco64})));
  ASSERT_TRUE(extended.FResult);
  EXPECT_EQ(extended.FTrack->chunkOffsets(), (std::vector<std::uint64_t>{1000, 5000}));
}

}  // namespace
}  // namespace TrackInformationTestFile

}  // namespace ContentRecognition::QuickTime
