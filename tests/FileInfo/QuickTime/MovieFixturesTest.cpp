// Real movies made by ffmpeg (tests/fixtures/movies, made by
// tools/fixtures/make-movie-fixtures.sh) and by cameras and phones
// (../shared/fixtures/samples): identification shows the values ffprobe read
// from the same files, and the parser measures each file whole.

#include "FileInfo/FileIdentification.h"
#include "FileInfo/FileInformation.h"
#include "FileInfo/QuickTime/QTParserNew.h"

#include "BlockIO/MemoryDataView.h"
#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <string>

namespace MovieFixturesTestFile {

using namespace FileInf;

namespace {

using Facts = TestKit::FactTable;

// ffprobe's "2024-05-06T07:08:09.000000Z" as the record shows a time under TZ=UTC.
std::string shownTime(const std::string& iso) {
  return iso.substr(0, 4) + "/" + iso.substr(5, 2) + "/" + iso.substr(8, 2) + " " + iso.substr(11, 8);
}

// The type the brand rule gives each flavour: the mp4 family's brands name
// mp41 / mp42, so the tracks decide between MP4, M4V and M4A; "qt  " is MOV;
// the 3GPP brands come before any mp4 brand.
EFileType expectedType(const std::string& file) {
  const std::string flavour = file.substr(0, file.find('-'));
  if (flavour == "mov") return ftMOV;
  if (flavour == "3gp") return ft3GP;
  if (flavour == "3g2") return ft3G2;
  if (flavour == "ipod") return ftM4A;
  if (flavour == "video") return ftM4V;
  return ftMP4;  // mp4, psp (major brand MSNV, but "msnv" is lower case and mp42 comes first)
}

}  // namespace

TEST(MovieFixturesTest, IdentificationShowsWhatFfprobeRead) {
  const Facts facts = TestKit::readFactTable("movies/expected.tsv");
  ASSERT_EQ(facts.size(), 21u);
  for (const auto& [file, fact] : facts) {
    SCOPED_TRACE(file);
    const auto bytes = TestKit::readFileBytes(TestKit::fixturePath("movies/" + file));
    const auto info = getFileInformation(bytes.data(), bytes.size());
    EXPECT_EQ(info->fileType(), expectedType(file));
    EXPECT_EQ(info->timeStamp(), shownTime(fact.at("creation_time")));
    const bool fragmented = file.find("-frag") != std::string::npos;
    if (fragmented) {
      // The empty movie header of a fragmented file states no duration.
      EXPECT_FALSE(info->hasElement(fieDuration));
    } else {
      ASSERT_TRUE(info->hasElement(fieDuration));
      EXPECT_NEAR(info->duration(), std::stod(fact.at("duration")), 0.001);
    }
    if (fact.count("width")) {
      EXPECT_EQ(info->elementValueText(fieWidth), fact.at("width"));
      EXPECT_EQ(info->elementValueText(fieHeight), fact.at("height"));
    } else {
      EXPECT_FALSE(info->hasElement(fieWidth));
    }
    if (fact.count("channels")) {
      EXPECT_EQ(info->elementValueText(fieAudioChannels), fact.at("channels"));
      EXPECT_EQ(info->elementValueText(fieAudioFrequency), fact.at("sample_rate"));
    } else {
      EXPECT_FALSE(info->hasElement(fieAudioChannels));
    }
    EXPECT_FALSE(info->hasElement(fieAudioBitRate));
    EXPECT_FALSE(info->hasElement(fieEstimatedFileSize));
  }
}

TEST(MovieFixturesTest, ParserTakesEachFileWhole) {
  const Facts facts = TestKit::readFactTable("movies/expected.tsv");
  for (const auto& [file, fact] : facts) {
    SCOPED_TRACE(file);
    Utils::MemoryDataView view(TestKit::readFileBytes(TestKit::fixturePath("movies/" + file)));
    QTParserNew parser(view, 0, ~std::uint64_t{0});
    for (auto layout : {qtlContiguous, qtlContiguousZeroSizeMdat, qtlDetachedMdatFront, qtlDetachedMdatBack})
      parser.setLayoutEnabled(layout, true);
    ASSERT_EQ(parser.parse(6), ParseResult::Parsed);
    EXPECT_EQ(parser.layout(), qtlContiguous);
    ASSERT_EQ(parser.extentList().size(), 1u);
    EXPECT_EQ(parser.extentList().front(), Utils::Extent(0, view.byteSize()));
    EXPECT_EQ(parser.fileSize(), 0u);
  }
}

TEST(MovieFixturesTest, CameraAndPhoneSamplesKeepTheirTypes) {
  const struct {
    const char* name;
    EFileType type;
    std::string shown;  // the present elements
  } rows[] = {
      {"QuickTime.mov", ftMOV, ""},
      {"QuickTime.m4a", ftM4A, ""},
      {"CanonRaw.cr3", ftCR3, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto bytes = TestKit::readFileBytes(TestKit::samplePath(row.name));
    const auto info = getFileInformation(bytes.data(), bytes.size());
    EXPECT_EQ(info->fileType(), row.type);
  }
}

}  // namespace MovieFixturesTestFile
