// The ASF parser over files built object by object, over ffmpeg's WMV and WMA
// files (tests/fixtures/asf, made by tools/fixtures/make-asf-swf-fixtures.sh)
// and over the shared sample ASF.wmv.

#include "FileInfo/Video/ASFParser.h"

#include "BlockIO/MemoryDataView.h"
#include "FileInfo/Video/ASFBytes.h"
#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

#include <set>

namespace ASFParserTestFile {

using namespace FileInf;
using namespace ASFBytes;

namespace {

// One parse over its own copy of the bytes; the parser stays readable.
struct ParseRun {
  ParseRun(const Data& bytes, std::uint32_t flags) : view(bytes), parser(view, 0, ~std::uint64_t{0}), result(parser.parse(flags)) {}
  Utils::MemoryDataView view;
  ASFParser parser;
  ParseResult result;
};

// A regular movie: header with file properties, an audio and a video stream,
// texts; then the data object and a simple index.
Data regularMovie() {
  return join({header({fileProperties({.creationDate = 128000000000000000ull, .playDuration = 123456789,
                                       .maximumBitrate = 999000}),
                       audioStream(1, 2, 8000), videoStream(2, 320, 240),
                       contentDescription(u"Title", u"Author", u"", u"Notes")}),
               dataObject(300), simpleIndex(40)});
}

}  // namespace

TEST(ASFGUIDTest, KnownTableIsThePublishedListInItsOrder) {
  // 62 entries and the empty end.
  ASSERT_EQ(knownASFGUIDs.size(), 63u);
  EXPECT_TRUE(knownASFGUIDs[62].isEmpty());
  std::set<std::array<std::uint8_t, 16>> distinct;
  for (std::size_t i = 0; i < 62; ++i) {
    EXPECT_FALSE(knownASFGUIDs[i].isEmpty()) << i;
    distinct.insert(knownASFGUIDs[i].bytes);
  }
  // The Compatibility Object repeats the Header Object's GUID; all others differ.
  EXPECT_EQ(distinct.size(), 61u);
  EXPECT_EQ(knownASFGUIDs[33], knownASFGUIDs[0]);

  // As stored in a file: the first three groups little-endian.
  const std::array<std::uint8_t, 16> headerBytes = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                                    0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
  EXPECT_EQ(knownASFGUIDs[0].bytes, headerBytes);
  const struct {
    std::size_t index;
    const char* text;
  } spelled[] = {{0, "75B22630-668E-11CF-A6D9-00AA0062CE6C"},  {1, "75B22636-668E-11CF-A6D9-00AA0062CE6C"},
                 {6, "8CABDCA1-A947-11CF-8EE4-00C00C205365"},  {7, "B7DC0791-A9B7-11CF-8EE6-00C00C205365"},
                 {14, "75B22633-668E-11CF-A6D9-00AA0062CE6C"}, {17, "7BF875CE-468D-11D1-8D82-006097C9A2B2"},
                 {35, "F8699E40-5B4D-11CF-A8FD-00805F5C442B"}, {36, "BC19EFC0-5B4D-11CF-A8FD-00805F5C442B"}};
  for (const auto& s : spelled) EXPECT_EQ(knownASFGUIDs[s.index], ASFGUID::fromText(s.text)) << s.text;
}

TEST(ASFGUIDTest, EveryByteCounts) {
  for (std::size_t i = 0; i < 16; ++i) {
    ASFGUID near = ASFGUIDs::dataObject;
    near.bytes[i] ^= 0x01;
    EXPECT_FALSE(ASFParser::isKnownGUID(near)) << "byte " << i;
  }
  EXPECT_TRUE(ASFParser::isKnownGUID(ASFGUIDs::dataObject));
  EXPECT_FALSE(ASFParser::isKnownGUID(ASFGUID{}));
}

TEST(ASFParserTest, RegularMovieIsTypedMeasuredAndRead) {
  const Data movie = regularMovie();
  ParseRun r(movie, 7);
  const ASFParser* p = &r.parser;
  EXPECT_EQ(r.result, ParseResult::Parsed);
  EXPECT_EQ(p->fileType(), ftWMV);
  EXPECT_EQ(p->fileSize(), movie.size());  // the end of the simple index
  EXPECT_EQ(p->width(), 320u);
  EXPECT_EQ(p->height(), 240u);
  EXPECT_EQ(p->bitsPerPixel(), 24u);
  EXPECT_EQ(p->videoChannels(), 1u);
  EXPECT_EQ(p->audioChannels(), 2u);
  EXPECT_EQ(p->audioBitRate(), 64000u);
  EXPECT_EQ(p->videoBitRate(), 0u);
  EXPECT_EQ(p->bitRate(), 999000u);
  EXPECT_FLOAT_EQ(p->duration(), 12.3f);  // 12.3456789 s in whole tenths
  EXPECT_EQ(p->timeStamp().getUnixTime(), (128000000000000000ull - 116444736000000000ull) / 10000000);
  EXPECT_EQ(p->title(), "Title");
  EXPECT_EQ(p->author(), "Author");
  EXPECT_EQ(p->copyright(), "");
  EXPECT_EQ(p->description(), "Notes");

  // Type and size only: the same type and size, no metadata.
  ParseRun typeAndSize(movie, 6);
  p = &typeAndSize.parser;
  EXPECT_EQ(typeAndSize.result, ParseResult::Parsed);
  EXPECT_EQ(p->fileType(), ftWMV);
  EXPECT_EQ(p->fileSize(), movie.size());
  EXPECT_EQ(p->width(), 0u);
  EXPECT_EQ(p->duration(), 0.0f);
  EXPECT_EQ(p->title(), "");
}

TEST(ASFParserTest, StreamKindsChooseTheType) {
  EXPECT_EQ(ParseRun(join({header({audioStream(1, 1, 4000)}), dataObject(10)}), 2).parser.fileType(), ftWMA);
  EXPECT_EQ(ParseRun(join({header({fileProperties({})}), dataObject(10)}), 2).parser.fileType(), ftASF);
  // Stream properties inside the header extension are not looked at.
  const Data extension = object(ASFGUID::fromText("5FBF03B5-A92E-11CF-8EE3-00C00C205365"), videoStream(1, 64, 48));
  EXPECT_EQ(ParseRun(join({header({extension}), dataObject(10)}), 2).parser.fileType(), ftASF);
  // Without the type flag no type is set.
  EXPECT_EQ(ParseRun(regularMovie(), 4).parser.fileType(), ftNotSet);
}

TEST(ASFParserTest, PrerollIsNotPartOfTheDuration) {
  struct Row {
    std::uint64_t play, preroll;
    float seconds;
  };
  for (const Row r : {Row{123456789, 0, 12.3f}, Row{36460000, 3100, 0.5f}, Row{999999, 0, 0.0f},
                      Row{1000000, 0, 0.1f}, Row{20000000, 5000, 0.0f}}) {
    ParseRun run(join({header({fileProperties({.playDuration = r.play, .preroll = r.preroll})}), dataObject(0)}), 7);
    EXPECT_FLOAT_EQ(run.parser.duration(), r.seconds) << r.play << " - " << r.preroll << " ms";
  }
}

TEST(ASFParserTest, SeveralStreamsAndStreamBitrates) {
  ParseRun r(join({header({videoStream(1, 640, 480, 24, 3780, 0), videoStream(2, 320, 576, 12, 0, 3780),
                      audioStream(3, 2, 2000), audioStream(4, 1, 4000), streamBitrates({{4, 64000}, {2, 1000000}, {1, 500}, {9, 7}}),
                      videoStream(9, 1, 1)}),
              dataObject(0)}),
        7);
  const ASFParser* p = &r.parser;
  // Each video value the largest of its kind; the last audio stream wins.
  EXPECT_EQ(p->width(), 640u);
  EXPECT_EQ(p->height(), 576u);
  EXPECT_EQ(p->bitsPerPixel(), 24u);
  EXPECT_EQ(p->horizontalPPM(), 3780u);
  EXPECT_EQ(p->verticalPPM(), 3780u);
  EXPECT_EQ(p->videoChannels(), 3u);
  EXPECT_EQ(p->audioChannels(), 1u);
  // The largest rate per kind; stream 9 came after the bit rates and is ignored there.
  EXPECT_EQ(p->videoBitRate(), 1000000u);
  EXPECT_EQ(p->audioBitRate(), 64000u);
}

TEST(ASFParserTest, TextsAreReadByTheirLengths) {
  // A title of 12 bytes holding "Title" and a zero unit; the author follows it.
  Data body(10, 0);
  putLE(body, 0, 12, 2);
  putLE(body, 2, 5, 2);  // odd: the last byte is left out
  for (char16_t c : std::u16string(u"Title")) putLE(body, body.size(), c, 2);
  putLE(body, body.size(), 0, 2);
  for (char16_t c : std::u16string(u"Ab\u00e9")) putLE(body, body.size(), c, 2);
  ParseRun r(join({header({object(ASFGUIDs::contentDescriptionObject, body)}), dataObject(0)}), 7);
  const ASFParser* p = &r.parser;
  EXPECT_EQ(p->title(), "Title");
  EXPECT_EQ(p->author(), "Ab");
}

// How walks end: each row's bytes, the parse result and the measured size.
struct WalkCase {
  const char* name;
  Data bytes;
  ParseResult result;
  std::uint64_t size;
};

class ASFWalkTest : public ::testing::TestWithParam<WalkCase> {};

TEST_P(ASFWalkTest, EndsWithAResultAndASizeInsideTheData) {
  const WalkCase& c = GetParam();
  ParseRun r(c.bytes, 7);
  EXPECT_EQ(r.result, c.result);
  EXPECT_EQ(r.parser.fileSize(), c.size);
  EXPECT_LE(r.parser.fileSize(), c.bytes.size());
}

namespace {
const Data props = fileProperties({.playDuration = 50000000});
const Data unknown = object(ASFGUID::fromText("01234567-89AB-CDEF-0123-456789ABCDEF"), Data(8, 0));
const std::size_t headerOnly = 30 + 104;  // header with the file properties
Data cut(const Data& d, std::size_t n) { return Data(d.begin(), d.begin() + static_cast<std::ptrdiff_t>(n)); }
Data withChildSize(std::uint64_t size) { return join({header({props, object(ASFGUID::fromText("1806D474-CADF-4509-A4BA-9AABCB96AAE8"), {}, size)}), dataObject(0)}); }
}  // namespace

INSTANTIATE_TEST_SUITE_P(
    Walks, ASFWalkTest,
    ::testing::Values(
        // Accepted, but the walk starts inside the data object's own fields.
        WalkCase{"DataObjectFirst", join({dataObject(20), simpleIndex(6)}), ParseResult::Partial, 0},
        WalkCase{"UnknownChild", join({header({props, unknown}), dataObject(10)}), ParseResult::Partial, headerOnly},
        WalkCase{"UnknownFirstChild", join({header({unknown, props}), dataObject(10)}), ParseResult::Partial, 0},
        WalkCase{"ChildSizeZero", withChildSize(0), ParseResult::Partial, headerOnly},
        WalkCase{"ChildSize23", withChildSize(23), ParseResult::Partial, headerOnly},
        WalkCase{"ChildSizeTwoTo63", withChildSize(std::uint64_t{1} << 63), ParseResult::Partial, headerOnly},
        WalkCase{"IndexSizeZero", join({header({props}), dataObject(10), object(ASFGUIDs::dataObject, {}, 0)}),
                 ParseResult::Parsed, headerOnly + 60},
        WalkCase{"UnknownAfterData", join({header({props}), dataObject(10), unknown}), ParseResult::Parsed, headerOnly + 60},
        // A Header Object begins the next file: neither walk takes it in.
        WalkCase{"NextFileBehindTheIndex", join({regularMovie(), regularMovie()}), ParseResult::Parsed,
                 regularMovie().size()},
        WalkCase{"NextFileBehindAHeaderOnly", join({header({props}), regularMovie()}), ParseResult::Partial, headerOnly},
        WalkCase{"DataPastTheEnd", join({header({props}), object(ASFGUIDs::dataObject, Data(100, 0), 1000000)}),
                 ParseResult::Parsed, headerOnly + 124},
        // Cut short: the header walk stops at the object it cannot read; the
        // size walk steps over that object when its head is there, up to the cut.
        WalkCase{"CutInsideFileProperties", cut(regularMovie(), 100), ParseResult::Partial, 100},
        WalkCase{"CutInsideAChildHead", cut(regularMovie(), headerOnly + 10), ParseResult::Partial, headerOnly},
        WalkCase{"CutInsideTexts", cut(regularMovie(), headerOnly + 96 + 129 + 40), ParseResult::Partial,
                 headerOnly + 96 + 129 + 40}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(ASFParserTest, NotASFOrNothingToRead) {
  EXPECT_EQ(ParseRun(unknown, 7).result, ParseResult::NotMine);
  const Data movie = regularMovie();
  EXPECT_EQ(ParseRun(Data(movie.begin(), movie.begin() + 29), 7).result, ParseResult::CutShort);
  const ParseRun notMine(join({unknown, movie}), 7);
  EXPECT_EQ(notMine.parser.fileType(), ftNotSet);
  EXPECT_EQ(notMine.parser.fileSize(), 0u);
}

}  // namespace ASFParserTestFile
