#include "FileInfo/Audio/ID3Parser.h"

#include "BlockIO/MemoryDataView.h"
#include "FileInfo/Audio/AudioBytes.h"
#include "Foundation/Log.h"
#include "TestKit/Fixtures.h"
#include "TestKit/LogCapture.h"

#include <gtest/gtest.h>

namespace ID3ParserTestFile {

using namespace FileInf;
using namespace AudioBytes;

namespace {

constexpr std::uint32_t all = Parser::flagMetaInfo | Parser::flagFileType | Parser::flagFileSize;

// What a tag parse gives, as one comparable text.
struct Tag {
  ParseResult result;
  std::uint64_t size;
  std::string title, artist, album, genre, copyright, originalFileName;
  int track;
  float duration;
  std::uint64_t time;
};

Tag parseTag(const Bytes& bytes, std::uint32_t flags = all) {
  Utils::MemoryDataView view(bytes);
  ID3Parser p(view, 0, ~std::uint64_t{0});
  const ParseResult r = p.parse(flags);
  return {r, p.fileSize(), p.title(), p.artist(), p.album(), p.genre(), p.copyright(), p.originalFileName(),
          p.trackNumber(), p.duration(), p.timeStamp().getUnixTime()};
}

Bytes v23(const Bytes& body) { return id3v2(3, 0, 0, body); }
Bytes textFrame(const std::string& id, const std::string& value) { return frame(id, Bytes{0} + text(value), false); }

}  // namespace

TEST(ID3ParserTest, Version1Tags) {
  Tag t = parseTag(id3v1("Song", "Band", "Record", 17));
  EXPECT_EQ(t.result, ParseResult::Parsed);
  EXPECT_EQ(t.size, 128u);
  EXPECT_EQ(t.title, "Song");
  EXPECT_EQ(t.artist, "Band");
  EXPECT_EQ(t.album, "Record");
  EXPECT_EQ(t.genre, "Rock");

  const std::string full = "Thirty characters of title    ";  // 30 bytes, no NUL
  ASSERT_EQ(full.size(), 30u);
  t = parseTag(id3v1(full, "Next", "", 255));
  EXPECT_EQ(t.title, full);
  EXPECT_EQ(t.artist, "Next");
  EXPECT_EQ(t.genre, "");

  Bytes cut = id3v1("Song", "", "", 1);
  cut.resize(127);
  EXPECT_EQ(parseTag(cut).result, ParseResult::CutShort);
  EXPECT_EQ(parseTag(text("TAX") + zeros(200)).result, ParseResult::NotMine);
}

TEST(ID3ParserTest, Version2SizeWithAndWithoutMetadata) {
  const Bytes tag = Bytes{'I', 'D', '3', 3, 0, 0, 0, 0, 2, 1} + zeros(257);
  for (std::uint32_t flags : {all, Parser::flagFileSize}) {
    const Tag t = parseTag(tag, flags);
    EXPECT_EQ(t.result, ParseResult::Parsed);
    EXPECT_EQ(t.size, 267u);
  }
  // "3DI" opens a tag like "ID3".
  Bytes footerFirst = tag;
  footerFirst[0] = '3';
  footerFirst[1] = 'D';
  footerFirst[2] = 'I';
  EXPECT_EQ(parseTag(footerFirst).size, 267u);
}

// A hostile size over a short view: measured from the header without
// metadata, refused with metadata, and never allocated.
TEST(ID3ParserTest, HugeSizeOverAShortView) {
  const Bytes tag = Bytes{'I', 'D', '3', 4, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF} + textFrame("TIT2", "Short");
  EXPECT_EQ(parseTag(tag, Parser::flagFileSize).size, 10u + 0x0FFFFFFF);
  EXPECT_EQ(parseTag(tag).result, ParseResult::CutShort);
  const Bytes all7F = Bytes{'I', 'D', '3', 3, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F};
  EXPECT_EQ(parseTag(all7F, Parser::flagFileSize).size, 10u + 0x0FFFFFFF);
}

struct TextCase {
  const char* name;
  Bytes data;  // a TIT2 frame's data
  std::string title;
};

class TextEncodings : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextEncodings, Decode) {
  const TextCase& c = GetParam();
  EXPECT_EQ(parseTag(v23(frame("TIT2", c.data, false))).title, c.title);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, TextEncodings,
    ::testing::Values(TextCase{"Latin1KeptAsBytes", {0, 'H', 0xE9, 0, 'x'}, "H\xE9"},
                      TextCase{"Utf16LittleEndianMark", {1, 0xFF, 0xFE, 'H', 0, 'i', 0, 0, 0}, "Hi"},
                      TextCase{"Utf16BigEndianMark", {1, 0xFE, 0xFF, 0, 'H', 0, 'i'}, "Hi"},
                      TextCase{"Utf16BigEndianNoMark", {2, 0, 'H', 0, 'i'}, "Hi"},
                      // A character outside the Basic Multilingual Plane: one
                      // 4-byte UTF-8 sequence, not two 3-byte ones.
                      TextCase{"Utf16SurrogatePair", {1, 0xFF, 0xFE, 0x34, 0xD8, 0x1E, 0xDD}, "\xF0\x9D\x84\x9E"},
                      TextCase{"Utf8", {3, 0xC3, 0xA9, 't', 0xC3, 0xA9}, "\xC3\xA9t\xC3\xA9"},
                      TextCase{"OddTrailingByteDropped", {2, 0, 'H', 0}, "H"},
                      TextCase{"MarkCutShort", {1, 0xFF}, ""},
                      TextCase{"EmptyFrame", {}, ""},
                      TextCase{"UnknownEncoding", {7, 'H', 'i'}, ""}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(ID3ParserTest, UnknownEncodingIsLoggedAsAnError) {
  TestKit::LogCapture capture;
  EXPECT_EQ(parseTag(v23(frame("TIT2", Bytes{7, 'H', 'i'}, false))).result, ParseResult::Parsed);
  const auto messages = capture.messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("Unsupported ID3 string encoding 7"), std::string::npos) << messages[0];
}

struct NumberCase {
  const char* name;
  Bytes body;
  int track;
  float duration;
  std::string genre;
};

class Numbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P(Numbers, ReadInBaseTen) {
  const NumberCase& c = GetParam();
  const Tag t = parseTag(v23(c.body));
  EXPECT_EQ(t.track, c.track);
  EXPECT_FLOAT_EQ(t.duration, c.duration);
  EXPECT_EQ(t.genre, c.genre);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, Numbers,
    ::testing::Values(NumberCase{"TrackOfTotal", textFrame("TRCK", "5/12"), 5, 0, ""},
                      NumberCase{"TrackWithLeadingZero", textFrame("TRCK", "08/12"), 8, 0, ""},
                      NumberCase{"LengthInMilliseconds", textFrame("TLEN", "180000"), 0, 180.0f, ""},
                      NumberCase{"GenreNumber", textFrame("TCON", "17"), 0, 0, "Rock"},
                      NumberCase{"GenreNumberWithZero", textFrame("TCON", "09"), 0, 0, "Metal"},
                      NumberCase{"GenreInParentheses", textFrame("TCON", "(17)"), 0, 0, "(17)"},
                      NumberCase{"GenreText", textFrame("TCON", "Jazz"), 0, 0, "Jazz"},
                      NumberCase{"GenreZero", textFrame("TCON", "0"), 0, 0, "0"},
                      NumberCase{"GenreWithoutName", textFrame("TCON", "130"), 0, 0, ""},
                      NumberCase{"GenreWithoutNameKeepsEarlier",
                                 textFrame("TCON", "Pop") + textFrame("TCON", "130"), 0, 0, "Pop"}),
    [](const auto& i) { return std::string(i.param.name); });

struct TimeCase {
  const char* name;
  Bytes body;
  std::uint64_t time;  // seconds since 1970, UTC (tests run with TZ=UTC)
};

class Times : public ::testing::TestWithParam<TimeCase> {};

TEST_P(Times, AreParsed) { EXPECT_EQ(parseTag(v23(GetParam().body)).time, GetParam().time); }

INSTANTIATE_TEST_SUITE_P(
    Frames, Times,
    ::testing::Values(TimeCase{"YearOnly", textFrame("TDRC", "2004"), 1072915200},
                      TimeCase{"Date", textFrame("TDRC", "2004-05-06"), 1083801600},
                      TimeCase{"DateAndTimeGivesMidnight", textFrame("TDRC", "2004-05-06T12:30:00"), 1083801600},
                      TimeCase{"MonthOutOfRange", textFrame("TDRC", "2004-13-01"), 0},
                      TimeCase{"TwoDigitYear", textFrame("TDRC", "04-05-06"), 0},
                      TimeCase{"RecordingDateAfterOriginalIgnored",
                               textFrame("TDOR", "2001") + textFrame("TDRC", "2004"), 978307200},
                      TimeCase{"OriginalDateReplacesRecordingDate",
                               textFrame("TDRC", "2004") + textFrame("TDOR", "2001"), 978307200},
                      TimeCase{"ReleaseDateAsRecordingDate", textFrame("TDRL", "2004"), 1072915200}),
    [](const auto& i) { return std::string(i.param.name); });

// Version 2.3 frame sizes are plain numbers, version 2.4 ones synchsafe: a
// 200-byte frame reads 0xC8 in 2.3 and 01 48 in 2.4.
TEST(ID3ParserTest, FrameSizesByVersion) {
  const Bytes longTitle = Bytes{0} + text(std::string(199, 'a'));
  const Bytes after = textFrame("TPE1", "After");
  Tag t = parseTag(id3v2(3, 0, 0, frame("TIT2", longTitle, false) + after));
  EXPECT_EQ(t.title.size(), 199u);
  EXPECT_EQ(t.artist, "After");
  t = parseTag(id3v2(4, 0, 0, frame("TIT2", longTitle, true) + frame("TPE1", Bytes{3} + text("After"), true)));
  EXPECT_EQ(t.title.size(), 199u);
  EXPECT_EQ(t.artist, "After");
}

TEST(ID3ParserTest, FrameWalkEnds) {
  const Bytes title = textFrame("TIT2", "Kept");
  struct Row {
    const char* name;
    Bytes body;
  };
  const Row rows[] = {
      {"AtPadding", title + zeros(20) + textFrame("TPE1", "Lost")},
      {"AtFooterRecord", title + text("3DI") + zeros(7) + textFrame("TPE1", "Lost")},
      {"AtFramePastTheBody", title + text("TPE1") + Bytes{0, 0, 1, 0, 0, 0} + text("Lost")},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const Tag t = parseTag(v23(r.body));
    EXPECT_EQ(t.result, ParseResult::Parsed);
    EXPECT_EQ(t.title, "Kept");
    EXPECT_EQ(t.artist, "");
  }
}

TEST(ID3ParserTest, Unsynchronisation) {
  // FF 00 E0 in the stored body is FF E0: the frame size counts the bytes
  // after the zero is taken out. A 0xFF followed by anything else stays.
  const Bytes stored = text("TIT2") + Bytes{0, 0, 0, 5, 0, 0} + Bytes{0, 'A', 0xFF, 0x00, 0xE0, 'B'} +
                       textFrame("TPE1", "Z") + Bytes{0xFF, 0x12};
  const Tag t = parseTag(id3v2(3, 0, 0x80, stored));
  EXPECT_EQ(t.title, "A\xFF\xE0" "B");
  EXPECT_EQ(t.artist, "Z");
  EXPECT_EQ(t.size, 10 + stored.size());
  // A 0xFF as the body's last byte.
  EXPECT_EQ(parseTag(id3v2(3, 0, 0x80, textFrame("TIT2", "A") + Bytes{0xFF})).title, "A");
}

TEST(ID3ParserTest, ExtendedHeaderIsSkipped) {
  // 2.3: a plain size that leaves out its own 4 bytes; 2.4: synchsafe, counting them.
  const Bytes ext23 = Bytes{0, 0, 0, 6, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(parseTag(id3v2(3, 0, 0x40, ext23 + textFrame("TIT2", "Three"))).title, "Three");
  const Bytes ext24 = Bytes{0, 0, 0, 6, 1, 0};
  EXPECT_EQ(parseTag(id3v2(4, 0, 0x40, ext24 + frame("TIT2", Bytes{3} + text("Four"), true))).title, "Four");
  EXPECT_EQ(parseTag(id3v2(3, 0, 0x40, Bytes{0, 0})).result, ParseResult::CutShort);
}

TEST(ID3ParserTest, Version22Frames) {
  const Bytes body = frame22("TT2", Bytes{0} + text("Two")) + frame22("TP1", Bytes{0} + text("Artist")) +
                     frame22("TRK", Bytes{0} + text("3/9")) + frame22("TCO", Bytes{0} + text("8")) +
                     frame22("TYE", Bytes{0} + text("19\n99"));
  TestKit::LogCapture capture;
  const int saved = Log::globalLevel;
  Log::globalLevel = Log::llDebug;
  const Tag t = parseTag(id3v2(2, 0, 0, body));
  Log::globalLevel = saved;
  EXPECT_EQ(t.title, "Two");
  EXPECT_EQ(t.artist, "Artist");
  EXPECT_EQ(t.track, 3);
  EXPECT_EQ(t.genre, "Jazz");
  // The year is only logged, its line break escaped so it cannot start a line.
  const auto messages = capture.messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].substr(messages[0].find("]: ") + 3), "TYE='19\\x0a99'");

  // Revision 3 of major version 2 has 4-character frames.
  EXPECT_EQ(parseTag(id3v2(2, 3, 0, textFrame("TIT2", "Four"))).title, "Four");
}

// The tag of the shared MP3 sample: version 2.2 with its texts.
TEST(ID3ParserTest, RealVersion22Tag) {
  const Bytes bytes = TestKit::readFileBytes(TestKit::samplePath("MP3.mp3"));
  const Tag t = parseTag(bytes);
  EXPECT_EQ(t.result, ParseResult::Parsed);
  EXPECT_EQ(t.size, 263u);
  EXPECT_EQ(t.title, "ExifTool Test");
  EXPECT_EQ(t.artist, "Phil Harvey");
  EXPECT_EQ(t.album, "Phil's Greatest Hits");
  EXPECT_EQ(t.track, 1);
  EXPECT_EQ(t.genre, "Testing");
}

}  // namespace ID3ParserTestFile
