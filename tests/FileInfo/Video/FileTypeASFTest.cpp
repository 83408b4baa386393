// The ASF type handler: which of the parser's values reach the record, over
// built files, ffmpeg's WMV and WMA files (tests/fixtures/asf, made by
// tools/fixtures/make-asf-swf-fixtures.sh with ffprobe's reading beside them)
// and the shared sample ASF.wmv.

#include "FileInfo/Video/FileTypeASF.h"

#include "FileInfo/FileIdentification.h"
#include "FileInfo/HandlerTestKit.h"
#include "FileInfo/Video/ASFBytes.h"
#include "FileInfo/Video/ASFParser.h"
#include "BlockIO/MemoryDataView.h"
#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

#include <map>

namespace FileTypeASFTestFile {

using namespace FileInf;
using namespace ASFBytes;
using HandlerTestKit::present;

namespace {

// 2024-05-06 07:08:09 UTC as a Windows file time.
constexpr std::uint64_t may2024 = (1714979289ull * 10000000ull) + 116444736000000000ull;

struct HandlerCase {
  const char* name;
  Data bytes;
  const char* elements;  // as HandlerTestKit::present shows them, FileType first
};

class FileTypeASFCases : public ::testing::TestWithParam<HandlerCase> {};

TEST_P(FileTypeASFCases, CopiesOnlyKnownValues) {
  const HandlerCase& c = GetParam();
  const auto a = HandlerTestKit::analyzeBytes(&FileTypeASF::create, c.bytes);
  ASSERT_TRUE(a.accepted());
  EXPECT_EQ(present(a.info), c.elements);
}

Data movie(std::initializer_list<Data> children) { return join({header(children), dataObject(16)}); }

const FileProperties plainProps{.playDuration = 20000000, .maximumBitrate = 400000};

INSTANTIATE_TEST_SUITE_P(
    Built, FileTypeASFCases,
    ::testing::Values(
        HandlerCase{"AudioOnly", movie({fileProperties(plainProps), audioStream(1, 2, 8000)}),
                    "FileType=WMA; EstimatedFileSize=296; Duration=2.0; BitRate=400000; AudioChannels=2; "
                    "AudioBitRate=64000"},
        // Both stream rates known: their sum is the bit rate.
        HandlerCase{"StreamBitrates",
                    movie({fileProperties(plainProps), audioStream(1, 2, 8000), videoStream(2, 64, 48),
                           streamBitrates({{1, 64000}, {2, 936000}})}),
                    "FileType=WMV; EstimatedFileSize=463; Width=64; Height=48; BitsPerPixel=24; Duration=2.0; "
                    "BitRate=1000000; VideoChannels=1; VideoBitRate=936000; AudioChannels=2; AudioBitRate=64000"},
        HandlerCase{"NoStreamBitrates",
                    movie({fileProperties(plainProps), audioStream(1, 2, 8000), videoStream(2, 64, 48)}),
                    "FileType=WMV; EstimatedFileSize=425; Width=64; Height=48; BitsPerPixel=24; Duration=2.0; "
                    "BitRate=400000; VideoChannels=1; AudioChannels=2; AudioBitRate=64000"},
        HandlerCase{"HeightZero", movie({videoStream(1, 640, 0, 0)}),
                    "FileType=WMV; EstimatedFileSize=225; VideoChannels=1"},
        HandlerCase{"TwoVideoStreams", movie({videoStream(1, 640, 480, 24, 3780, 3780), videoStream(2, 320, 576)}),
                    "FileType=WMV; EstimatedFileSize=354; Width=640; Height=576; BitsPerPixel=24; "
                    "HorizontalPixelsPerMeter=3780; VerticalPixelsPerMeter=3780; VideoChannels=2"},
        HandlerCase{"DurationBelowATenth", movie({fileProperties({.playDuration = 999999})}),
                    "FileType=ASF; EstimatedFileSize=200"},
        HandlerCase{"DurationOneTenth", movie({fileProperties({.playDuration = 1000000})}),
                    "FileType=ASF; EstimatedFileSize=200; Duration=0.1"},
        HandlerCase{"CreationDate", movie({fileProperties({.creationDate = may2024})}),
                    "FileType=ASF; EstimatedFileSize=200; TimeStamp=2024/05/06 07:08:09"},
        HandlerCase{"EmptyTexts", movie({contentDescription(u"", u"", u"", u"")}),
                    "FileType=ASF; EstimatedFileSize=130"},
        HandlerCase{"Texts", movie({contentDescription(u"T", u"A", u"C", u"D")}),
                    "FileType=ASF; EstimatedFileSize=146; Author=A; Title=T; Copyright=C; Description=D"}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(FileTypeASFTest, OtherGUIDFirstIsRejected) {
  Data bytes = movie({fileProperties(plainProps)});
  bytes[15] ^= 0xFF;
  EXPECT_EQ(HandlerTestKit::analyzeBytes(&FileTypeASF::create, bytes).outcome, HandlerTestKit::Outcome::rejected);
}

}  // namespace

TEST(FileTypeASFTest, FfmpegFilesShowWhatFfprobeRead) {
  const auto facts = TestKit::readFactTable("asf/expected.tsv");
  ASSERT_EQ(facts.size(), 2u);
  for (const auto& [file, fact] : facts) {
    SCOPED_TRACE(file);
    const auto bytes = TestKit::readFileBytes(TestKit::fixturePath("asf/" + file));
    ASSERT_EQ(std::to_string(bytes.size()), fact.at("size"));

    // Every object these files hold is known: the walk completes.
    Utils::MemoryDataView view(bytes);
    ASFParser parser(view, 0, ~std::uint64_t{0});
    EXPECT_EQ(parser.parse(7), ParseResult::Parsed);
    EXPECT_EQ(parser.fileSize(), bytes.size());

    const auto info = getFileInformation(bytes.data(), bytes.size());
    const bool video = fact.count("width") != 0;
    EXPECT_EQ(info->fileType(), video ? ftWMV : ftWMA);
    EXPECT_EQ(info->estimatedFileSize(), bytes.size());
    // Whole tenths of the duration without the preroll.
    EXPECT_NEAR(info->duration(), std::stod(fact.at("duration")), 0.1);
    EXPECT_EQ(info->title(), fact.at("title"));
    EXPECT_EQ(info->author(), fact.at("artist"));
    EXPECT_EQ(info->copyright(), fact.at("copyright"));
    // ffmpeg writes the comment into the extended content description, which
    // is not read; the content description holds the other three.
    EXPECT_FALSE(info->hasElement(fieDescription)) << fact.at("comment");
    EXPECT_EQ(info->timeStamp(), "2024/05/06 07:08:09");  // the time given to ffmpeg
    EXPECT_EQ(std::to_string(info->audioChannels()), fact.at("audio_channels"));
    EXPECT_EQ(std::to_string(info->audioBitRate()), fact.at("audio_bit_rate"));
    if (video) {
      EXPECT_EQ(std::to_string(info->width()), fact.at("width"));
      EXPECT_EQ(std::to_string(info->height()), fact.at("height"));
      EXPECT_EQ(info->videoChannels(), 1u);
      EXPECT_EQ(info->bitRate(), 96000u + 32000u);  // the rates asked of ffmpeg
    } else {
      EXPECT_FALSE(info->hasElement(fieWidth));
      EXPECT_FALSE(info->hasElement(fieVideoChannels));
      EXPECT_EQ(info->bitRate(), 32000u);
    }
  }
}

// A header-only file (its data object left out): the walk runs off the end
// of the data, so it is a partial success measured to the end of the header.
TEST(FileTypeASFTest, SampleWithItsHeaderOnly) {
  const auto bytes = TestKit::readFileBytes(TestKit::samplePath("ASF.wmv"));
  Utils::MemoryDataView view(bytes);
  ASFParser parser(view, 0, ~std::uint64_t{0});
  EXPECT_EQ(parser.parse(7), ParseResult::Partial);
  EXPECT_EQ(parser.fileSize(), 12379u);
  // exiftool reads 160 x 120, 2 audio channels, a maximum bit rate of 30610,
  // 2004-10-28 17:23:34 UTC, a play duration of 99.132 s and a 5 s preroll.
  EXPECT_EQ(present(*getFileInformation(bytes.data(), bytes.size())),
            "FileType=WMV; FileSize=12379; EstimatedFileSize=12379; TimeStamp=2004/10/28 17:23:34; Width=160; "
            "Height=120; BitsPerPixel=24; Duration=94.1; BitRate=30610; VideoChannels=1; VideoBitRate=10064; "
            "AudioChannels=2; AudioBitRate=20546");
}

}  // namespace FileTypeASFTestFile
