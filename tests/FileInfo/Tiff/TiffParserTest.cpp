#include "FileInfo/Tiff/TiffParser.h"

#include "BlockIO/MemoryDataView.h"
#include "FileInfo/Tiff/TiffIFD.h"
#include "FileInfo/Tiff/TiffTag.h"
#include "FileInfo/Tiff/TiffTagReaders.h"
#include "TestKit/LogCapture.h"
#include "TestKit/TiffBytes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace TiffParserTestFile {

using namespace FileInf;
using TestKit::TiffBytes;
using TestKit::TiffEntry;
using ::testing::HasSubstr;

namespace {

// Ten plausible entries: the smallest useful IFD of the tests below.
std::vector<TiffEntry> tenEntries(const TiffBytes& b) {
  std::vector<TiffEntry> e;
  for (std::uint16_t t = 0; t < 10; ++t) e.push_back(b.shorts(static_cast<std::uint16_t>(0x100 + t), {1}));
  return e;
}

bool anyContains(const std::vector<std::string>& lines, const std::string& text) {
  for (const auto& l : lines)
    if (l.find(text) != std::string::npos) return true;
  return false;
}

struct Parsed {
  explicit Parsed(const std::vector<std::uint8_t>& bytes) : view(bytes), parser(view, 0) { result = parser.parse(); }
  Utils::MemoryDataView view;
  TiffParser parser;
  ParseResult result;
};

}  // namespace

TEST(TiffParserTest, Signatures) {
  struct Case {
    const char* header;
    ParseResult result;
    ETiffSignature signature;
    EByteOrder order;
  };
  const Case cases[] = {
      {"II*\0", ParseResult::Parsed, tsIntel, boLSB},           {"MM\0*", ParseResult::Parsed, tsMotorola, boMSB},
      {"IIRO", ParseResult::Parsed, tsOlympusIntel, boLSB},     {"IIRS", ParseResult::Parsed, tsOlympusIntel, boLSB},
      {"MMOR", ParseResult::Parsed, tsOlympusMotorola, boMSB},  {"IIU\0", ParseResult::Parsed, tsPanasonicIntel, boLSB},
      {"II*\1", ParseResult::NotMine, tsNone, boUnknown},        {"MM\0+", ParseResult::NotMine, tsNone, boUnknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.header, 4));
    const bool little = c.header[0] == 'I';
    TiffBytes b(little, 8, c.header);
    b.ifd(8, tenEntries(b));
    Parsed p(b.data());
    EXPECT_EQ(p.result, c.result);
    if (failed(c.result)) {
      EXPECT_EQ(p.parser.tiff(), nullptr);
      continue;
    }
    ASSERT_NE(p.parser.tiff(), nullptr);
    EXPECT_EQ(p.parser.tiff()->signature(), c.signature);
    EXPECT_EQ(p.parser.byteOrder(), c.order);
    ASSERT_EQ(p.parser.tiff()->ifdcount(), 1u);
    EXPECT_EQ(p.parser.tiff()->ifd(0)->tagcount(), 10u);
    EXPECT_EQ(p.parser.tiff()->findTag(0x109, false)->value(), 1u);
  }
  Parsed shortHeader(std::vector<std::uint8_t>{'I', 'I', 0x2A, 0, 8, 0, 0});
  EXPECT_EQ(shortHeader.result, ParseResult::CutShort);
}

TEST(TiffParserTest, FirstIFDPlausibility) {
  struct Case {
    const char* name;
    std::uint16_t entries;
    std::uint16_t badType;  // data type of the first entry
    ParseResult result;
  };
  const Case cases[] = {
      {"NoEntries", 0, 3, ParseResult::NotMine},       {"TooManyEntries", 2048, 3, ParseResult::NotMine},
      {"MostEntries", 2047, 3, ParseResult::Parsed},  {"OneBadEntryAmongGood", 3, 14, ParseResult::Partial},
      {"OnlyABadEntry", 1, 14, ParseResult::NotMine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TiffBytes b(true);
    std::vector<TiffEntry> entries;
    for (std::uint16_t i = 0; i < c.entries; ++i)
      entries.push_back(b.shorts(static_cast<std::uint16_t>(0x1000 + i), {1}, i == 0 ? c.badType : 3));
    b.ifd(8, entries);
    if (c.entries == 0) b.u16(8, 0);
    Parsed p(b.data());
    EXPECT_EQ(p.result, c.result);
    if (succeeded(c.result)) { EXPECT_EQ(p.parser.tiff()->ifd(0)->tagcount(), c.entries); }  // implausible entries stay
  }
}

TEST(TiffParserTest, EndOfFileFollowsStripsOrTheLastIFD) {
  for (bool little : {true, false}) {
    SCOPED_TRACE(little ? "II" : "MM");
    // IFD at 8, strips after it.
    TiffBytes afterIFD(little);
    auto e = tenEntries(afterIFD);
    e[3] = afterIFD.longv(273, 200);
    e[7] = afterIFD.longv(279, 1000);
    afterIFD.ifd(8, e);
    afterIFD.resize(1200);
    Parsed a(afterIFD.data());
    EXPECT_EQ(a.result, ParseResult::Parsed);
    EXPECT_EQ(a.parser.getEndOfStrips(), 1200u);
    EXPECT_EQ(a.parser.getEndOfFile(), 1200u);

    // Strips first, IFD after them at 1000: it ends the file with its zero link.
    TiffBytes beforeIFD(little, 1000);
    auto f = tenEntries(beforeIFD);
    f[3] = beforeIFD.longv(273, 8);
    f[7] = beforeIFD.longv(279, 992);
    beforeIFD.ifd(1000, f);
    Parsed b(beforeIFD.data());
    EXPECT_EQ(b.result, ParseResult::Parsed);
    EXPECT_EQ(b.parser.getEndOfStructures(), 1000u + 2 + 120);
    EXPECT_EQ(b.parser.getEndOfFile(), 1000u + 2 + 120 + 4);
  }
}

TEST(TiffParserTest, ChainLinks) {
  TestKit::LogCapture log;
  TiffBytes b(true);
  // IFD0 at 8 -> IFD1 at 200 -> back to 8.
  b.ifd(8, tenEntries(b), 200);
  b.ifd(200, tenEntries(b), 8);
  Parsed cyclic(b.data());
  EXPECT_EQ(cyclic.result, ParseResult::Parsed);
  EXPECT_EQ(cyclic.parser.tiff()->ifdcount(), 2u);
  EXPECT_TRUE(anyContains(log.messages(), "Already seen IFD at 0x8 - something is cyclic"));

  // A link to an entry count of 0: the chain ends there, nothing attached.
  b.ifd(200, tenEntries(b), 400);
  b.resize(420);
  log.clear();
  Parsed toEmpty(b.data());
  EXPECT_EQ(toEmpty.result, ParseResult::Parsed);
  EXPECT_EQ(toEmpty.parser.tiff()->ifdcount(), 2u);
  EXPECT_TRUE(anyContains(log.messages(), "IFD at 0x190 after file IFD 1 doesn't look like an IFD"));

  // 0xFFFFFFFF ends the chain quietly and is no terminating zero link.
  TiffBytes c(true);
  c.ifd(8, tenEntries(c), 0xFFFFFFFF);
  log.clear();
  Parsed allOnes(c.data());
  EXPECT_EQ(allOnes.result, ParseResult::Parsed);
  EXPECT_EQ(allOnes.parser.getEndOfFile(), 8u + 122);
  EXPECT_FALSE(anyContains(log.messages(), "IFD at"));
}

TEST(TiffParserTest, PointerTags) {
  TiffBytes b(true);
  auto e = tenEntries(b);
  e[0] = b.longv(34665, 200);  // Exif IFD
  e[1] = b.at(330, 4, 3, 150);  // SubIFDs: 400, 200 (already read), 600
  b.u32(150, 400);
  b.u32(154, 200);
  b.u32(158, 600);
  b.ifd(8, e);
  auto exif = tenEntries(b);
  exif[0] = b.longv(40965, 300);
  b.ifd(200, exif);
  b.ifd(300, tenEntries(b));
  b.ifd(400, tenEntries(b));
  b.ifd(600, tenEntries(b));
  Parsed p(b.data());
  ASSERT_NE(p.result, ParseResult::NotMine);
  const TiffIFD& ifd0 = *p.parser.tiff()->ifd(0);
  const TiffTag& exifTag = *ifd0.tag(0);
  ASSERT_EQ(exifTag.ifdcount(), 1u);
  EXPECT_EQ(exifTag.ifd(0)->offsetInFile(), 200u);
  ASSERT_EQ(exifTag.ifd(0)->tag(0)->ifdcount(), 1u);
  EXPECT_EQ(exifTag.ifd(0)->tag(0)->ifd(0)->offsetInFile(), 300u);
  const TiffTag& subIFDs = *ifd0.tag(1);
  ASSERT_EQ(subIFDs.ifdcount(), 2u);
  EXPECT_EQ(subIFDs.ifd(0)->offsetInFile(), 400u);
  EXPECT_EQ(subIFDs.ifd(1)->offsetInFile(), 600u);

  // 257 offsets are too many to follow: the tag is bad, the structure stands.
  TiffBytes many(true);
  auto m = tenEntries(many);
  m[0] = many.at(330, 4, 257, 200);
  many.ifd(8, m);
  many.resize(200 + 257 * 4);
  Parsed tooMany(many.data());
  EXPECT_EQ(tooMany.result, ParseResult::Partial);
  EXPECT_EQ(tooMany.parser.tiff()->ifd(0)->tag(0)->ifdcount(), 0u);
}

TEST(TiffParserTest, PointersBeyondTheView) {
  struct Case {
    std::uint16_t tag;
    ParseResult result;
  };
  // An Exif pointer is read without a plausibility test: a read past the data
  // fails the structure. Tag 34954 is tested first and only loses itself.
  for (const Case& c : {Case{34665, ParseResult::CutShort}, Case{34954, ParseResult::Partial}}) {
    SCOPED_TRACE(c.tag);
    TiffBytes b(true);
    auto e = tenEntries(b);
    e[0] = b.longv(c.tag, 5000);
    b.ifd(8, e);
    EXPECT_EQ(Parsed(b.data()).result, c.result);
  }
}

TEST(TiffParserTest, MakerNotes) {
  TestKit::LogCapture log;
  struct Case {
    const char* name;
    std::string prefix;   // bytes at the maker note's start
    std::size_t ifdAt;    // where its IFD lies, from the maker note's start; 0: none
    int nested;           // expected signature of a nested structure; 0: read in place
    const char* logged;   // a log line expected, or null
  };
  const std::string nikonHeader = std::string("Nikon\0\2\0\0\0MM\0*\0\0\0\x08", 18);
  const Case cases[] = {
      {"NikonWithHeader", nikonHeader, 18, tsMotorola, nullptr},
      {"NikonInPlace", std::string("Nikon\0\1\0", 8), 8, 0, nullptr},
      {"OlympusHeaderless", std::string("OLYMPUS\0II\3\0", 12), 12, tsHeaderless, nullptr},
      {"OlympInPlace", std::string("OLYMP\0\1\0", 8), 8, 0, nullptr},
      {"Epson", std::string("EPSON\0\1\0", 8), 8, 0, nullptr},
      {"Aoc", std::string("AOC\0II", 6), 6, 0, nullptr},
      {"Sony", std::string("SONY DSC \0\0\0", 12), 12, 0, nullptr},
      {"Panasonic", std::string("Panasonic\0\0\0", 12), 12, 0, nullptr},
      {"Fujifilm", std::string("FUJIFILM\x0c\0\0\0", 12), 0, 0, nullptr},
      {"BareIFD", "", 0, 0, nullptr},
      {"Unknown", std::string("ZZZZZZZZZZZZ", 12), 0, 0, "Unsupported MakerNote: ZZZZZZ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    // IFD0 -> Exif IFD at 100 -> MakerNote of 400 bytes at 300.
    const bool big = c.nested == tsMotorola;
    TiffBytes b(!big);
    auto e = tenEntries(b);
    e[0] = b.longv(34665, 100);
    b.ifd(8, e);
    auto exif = tenEntries(b);
    exif[0] = b.at(37500, 7, 400, 300);
    b.ifd(100, exif);
    b.resize(700);
    b.text(300, c.prefix);
    const bool bareIFD = std::string(c.name) == "BareIFD";
    if (c.ifdAt != 0 || bareIFD) {
      // Nested structures count from their own origin (Nikon: 10 bytes in),
      // maker notes read in place from the enclosing structure's.
      TiffBytes inner(!big);
      const std::size_t origin = c.nested == 0 ? 0 : c.nested == tsMotorola ? 310 : 300;
      auto note = tenEntries(inner);
      note[0] = inner.longv(0x0011, 0x1234);
      note[1] = inner.at(0x0012, 4, 2, static_cast<std::uint32_t>(300 + c.ifdAt + 130 - origin));  // indirect value
      inner.ifd(0, note);
      std::vector<std::uint8_t> ifd(inner.data().begin(), inner.data().begin() + 126);
      b.bytes(300 + c.ifdAt, ifd);
    }
    Parsed p(b.data());
    ASSERT_NE(p.result, ParseResult::NotMine);
    const TiffTag& makerNote = *p.parser.tiff()->ifd(0)->tag(0)->ifd(0)->tag(0);
    if (c.logged) { EXPECT_TRUE(anyContains(log.messages(), c.logged)); }
    if (c.ifdAt == 0 && !bareIFD) {
      EXPECT_EQ(makerNote.ifdcount() + makerNote.filecount(), 0u);
      continue;
    }
    const TiffIFD* noteIFD = nullptr;
    if (c.nested != 0) {
      ASSERT_EQ(makerNote.filecount(), 1u);
      const TiffFile& nested = *makerNote.file(0);
      EXPECT_EQ(nested.signature(), c.nested);
      EXPECT_EQ(nested.ownOffsetAdjustment(), c.nested == tsMotorola ? 310u : 300u);
      ASSERT_EQ(nested.ifdcount(), 1u);
      noteIFD = nested.ifd(0);
    } else {
      ASSERT_EQ(makerNote.ifdcount(), 1u);
      noteIFD = makerNote.ifd(0);
    }
    EXPECT_EQ(noteIFD->realOffsetInFile(), 300u + c.ifdAt);
    EXPECT_EQ(noteIFD->findTag(0x0011, false)->value(), 0x1234u);
    // The indirect value is found relative to the outermost origin.
    EXPECT_EQ(noteIFD->findTag(0x0012, false)->realoffset(), 300u + c.ifdAt + 130);
    EXPECT_EQ(parentTagNumber(*noteIFD), 37500);
  }
}

TEST(TiffParserTest, JpegStoredInTag46) {
  TiffBytes b(true);
  auto e = tenEntries(b);
  e[0] = b.at(46, 7, 300, 200);
  b.ifd(8, e);
  b.resize(500);
  b.bytes(200, {0xFF, 0xD8, 0xFF, 0xE1, 0x01, 0x00, 'E', 'x', 'i', 'f', 0, 0});
  TiffBytes exif(false);  // its own header and byte order
  auto inner = tenEntries(exif);
  inner[0] = exif.ascii(271, "Maker", 150);
  exif.ifd(8, inner);
  b.bytes(212, exif.data());
  Parsed p(b.data());
  EXPECT_EQ(p.result, ParseResult::Parsed);
  const TiffTag& jpeg = *p.parser.tiff()->ifd(0)->tag(0);
  ASSERT_EQ(jpeg.filecount(), 1u);
  EXPECT_EQ(jpeg.file(0)->ownOffsetAdjustment(), 212u);
  const TiffTag* make = jpeg.file(0)->findTag(271, false);
  std::string text;
  ASSERT_TRUE(readTagString(make, p.parser, 64, text));
  EXPECT_EQ(text, "Maker");
  // Not reached by the image's own IFDs.
  EXPECT_EQ(p.parser.tiff()->findTag(271, false), nullptr);
}

TEST(TiffParserTest, ImageDataEnds) {
  // Inline SHORT strips: 100+100 and 300+50.
  TiffBytes b(true);
  auto e = tenEntries(b);
  e[0] = b.shorts(273, {100, 300});
  e[1] = b.shorts(279, {100, 50});
  b.ifd(8, e);
  b.resize(400);
  Parsed strips(b.data());
  EXPECT_EQ(strips.parser.getEndOfStrips(), 350u);
  EXPECT_EQ(strips.parser.getEndOfImageData(), 350u);

  // Tiles need equal types too; JPEG interchange pairs must be inline.
  TiffBytes t(false);
  auto f = tenEntries(t);
  f[0] = t.longv(324, 1000);
  f[1] = t.longv(325, 24);
  f[2] = t.longv(513, 500);
  f[3] = t.longv(514, 700);
  t.ifd(8, f);
  Parsed tiles(t.data());
  EXPECT_EQ(tiles.result, ParseResult::Parsed);
  EXPECT_EQ(tiles.parser.getEndOfTiles(), 1024u);
  EXPECT_EQ(tiles.parser.getEndOfJPEGInterchangeFormat(), 1200u);
  EXPECT_EQ(tiles.parser.getEndOfImageData(), 1200u);

  // An interchange stream ending past 4 GiB belongs to no classic TIFF: not counted.
  TiffBytes w(true);
  auto g = tenEntries(w);
  g[0] = w.longv(513, 0xFFFFFFF0);
  g[1] = w.longv(514, 32);
  w.ifd(8, g);
  Parsed wrapped(w.data());
  EXPECT_EQ(wrapped.result, ParseResult::Parsed);
  EXPECT_EQ(wrapped.parser.getEndOfJPEGInterchangeFormat(), 0u);

  // A count-0 interchange pair is read while measuring: the parse fails.
  TiffBytes z(true);
  auto h = tenEntries(z);
  h[0] = z.at(513, 4, 0, 0);
  h[1] = z.at(514, 4, 0, 0);
  z.ifd(8, h);
  EXPECT_TRUE(failed(Parsed(z.data()).result));
}

TEST(TiffParserTest, ProbeFindsUnlinkedIFDsAfterTheData) {
  TiffBytes b(true);
  auto e = tenEntries(b);
  e[0] = b.longv(273, 200);
  e[1] = b.longv(279, 300);
  b.ifd(8, e);
  b.ifd(500, tenEntries(b));  // right where the strip ends, linked from nowhere
  Parsed p(b.data());
  EXPECT_EQ(p.result, ParseResult::Parsed);
  ASSERT_EQ(p.parser.tiff()->ifdcount(), 2u);
  EXPECT_EQ(p.parser.tiff()->ifd(1)->offsetInFile(), 500u);
  EXPECT_EQ(p.parser.getEndOfFile(), 500u + 122 + 4);

  // Strip data that ends at the view's end, or with two zero bytes after it: no probe hit.
  for (std::size_t tail : {0, 2}) {
    TiffBytes s(true);
    s.ifd(8, e);
    s.resize(500 + tail);
    Parsed q(s.data());
    EXPECT_EQ(q.result, ParseResult::Parsed);
    EXPECT_EQ(q.parser.tiff()->ifdcount(), 1u);
  }
}

TEST(TiffParserTest, StructureInsideALargerView) {
  TiffBytes inner(false);
  auto e = tenEntries(inner);
  e[0] = inner.ascii(271, "Camera", 140);
  inner.ifd(8, e);
  std::vector<std::uint8_t> bytes(1000, 0xAA);
  bytes.reserve(1000 + inner.data().size());  // also quiets a false -Warray-bounds of g++ 12
  bytes.insert(bytes.end(), inner.data().begin(), inner.data().end());
  Utils::MemoryDataView view(bytes);
  TiffParser parser(view, 1000);
  ASSERT_EQ(parser.parse(), ParseResult::Parsed);
  EXPECT_EQ(parser.absoluteOffset(8), 1008u);
  std::string make;
  ASSERT_TRUE(readTagString(parser.tiff()->findTag(271, false), parser, 64, make));
  EXPECT_EQ(make, "Camera");
  ASSERT_EQ(parser.parse(), ParseResult::Parsed);  // parsing again starts afresh
  EXPECT_EQ(parser.tiff()->ifdcount(), 1u);
}

// Hostile structures end quickly with what could be read.
TEST(TiffParserLimitsTest, SubIFDsNestedWithoutEnd) {
  TiffBytes b(true);
  const int levels = 100;
  for (int k = 0; k < levels; ++k) {
    const auto at = static_cast<std::uint32_t>(8 + 40 * k);
    auto e = std::vector<TiffEntry>{b.shorts(0x100, {1}), b.longv(330, at + 40)};
    b.ifd(at, e);
  }
  b.ifd(8 + 40 * levels, {b.shorts(0x100, {1})});
  Parsed p(b.data());
  ASSERT_NE(p.result, ParseResult::NotMine);
  int depth = 0;
  for (const TiffNode* node = p.parser.tiff()->ifd(0); node->tagcount() > 1 && node->tag(1)->ifdcount() > 0;
       node = node->tag(1)->ifd(0))
    ++depth;
  EXPECT_LE(depth, TiffParser::maxNestingDepth);
  EXPECT_GE(depth, TiffParser::maxNestingDepth - 2);
}

TEST(TiffParserLimitsTest, MakerNotesThatKeepNesting) {
  // Each maker note is a Nikon structure whose IFD holds five maker notes
  // pointing at the next one: without a memory of the origins read, the walk
  // would branch five ways on every level.
  TiffBytes b(false);
  const std::uint32_t first = 200;
  const std::uint32_t step = 120;
  auto e = tenEntries(b);
  e[0] = b.at(37500, 7, 100, first);
  b.ifd(8, e);
  for (int k = 0; k < 80; ++k) {
    const std::uint32_t at = first + step * k;
    b.text(at, std::string("Nikon\0\2\0\0\0MM\0*\0\0\0\x08", 18));
    std::vector<TiffEntry> notes;
    for (int n = 0; n < 5; ++n) notes.push_back(b.at(37500, 7, 100, step - 10));  // next note, from this origin
    b.ifd(at + 18, notes);
  }
  b.resize(first + step * 81);
  Parsed p(b.data());
  ASSERT_NE(p.result, ParseResult::NotMine);
  int depth = 0;
  for (const TiffNode* note = p.parser.tiff()->ifd(0)->tag(0); note->filecount() > 0;
       note = note->file(0)->ifd(0)->tag(0))
    ++depth;
  EXPECT_LE(depth, TiffParser::maxNestingDepth + 1);
}

TEST(TiffParserLimitsTest, EntriesPerWalkAreBounded) {
  // A chain of full IFDs holding more entries than one walk reads.
  TiffBytes b(true);
  std::vector<TiffEntry> full;
  for (std::uint16_t i = 0; i < 2047; ++i) full.push_back(b.shorts(static_cast<std::uint16_t>(0x1000 + i), {1}));
  const std::uint32_t ifdSize = 2 + 12 * 2047 + 4;
  const int ifds = 140;
  for (int k = 0; k < ifds; ++k)
    b.ifd(8 + ifdSize * k, full, k + 1 < ifds ? 8 + ifdSize * (k + 1) : 0);
  Parsed p(b.data());
  ASSERT_NE(p.result, ParseResult::NotMine);
  std::size_t entries = 0;
  for (std::size_t i = 0; i < p.parser.tiff()->ifdcount(); ++i) entries += p.parser.tiff()->ifd(i)->tagcount();
  EXPECT_LE(entries, TiffParser::maxEntries);
  EXPECT_GT(entries, TiffParser::maxEntries - 2047);
}

TEST(TiffParserLimitsTest, StripTablesStopAtTheViewsEnd) {
  // Counts far beyond the data: only the elements inside the view are read.
  for (std::uint32_t count : {0x7FFFFFFu, 0xFFFFFFFFu}) {
    TiffBytes b(true);
    auto e = tenEntries(b);
    e[0] = b.at(273, 4, count, 200);
    e[1] = b.at(279, 4, count, 204);
    b.ifd(8, e);
    b.resize(4096);
    b.u32(200, 1000);
    b.u32(204, 24);
    Parsed p(b.data());
    ASSERT_NE(p.result, ParseResult::NotMine);
    EXPECT_EQ(p.parser.getEndOfStrips(), 1024u);
  }
}

}  // namespace TiffParserTestFile
