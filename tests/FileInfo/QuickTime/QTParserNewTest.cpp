// The atom walk, the brand rule and the metadata of QTParserNew and the
// QuickTime type handler, over small files built atom by atom.

#include "FileInfo/FileIdentification.h"
#include "FileInfo/QuickTime/FileTypeQuickTime.h"
#include "FileInfo/QuickTime/QTAtomTypes.h"
#include "FileInfo/QuickTime/QTParserNew.h"

#include "AtomBytes.h"
#include "BlockIO/MemoryDataView.h"
#include "FileInfo/HandlerTestKit.h"
#include "Foundation/Log.h"
#include "TestKit/Fixtures.h"
#include "TestKit/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

namespace QTParserNewTestFile {

using namespace FileInf;
using namespace AtomBytes;

namespace {

struct Parsed {
  ParseResult result;
  std::string extents;  // "[begin,end) ..." in decimal
};

Parsed parseContiguous(const Bytes& bytes) {
  Utils::MemoryDataView view(bytes);
  QTParserNew parser(view, 0, ~std::uint64_t{0});
  parser.setLayoutEnabled(qtlContiguous, true);
  Parsed out{parser.parse(7), ""};
  for (const auto& e : parser.extentList()) out.extents += "[" + std::to_string(e.begin()) + "," + std::to_string(e.end()) + ")";
  return out;
}

const Bytes kMoov = atom("moov", {mvhd(0, 0, 600, 600)});  // 116 bytes
const Bytes kMdat = atom("mdat", {zeros(24)});              // 32 bytes

}  // namespace

TEST(QTParserNewTest, TopLevelWalk) {
  const struct {
    const char* name;
    Bytes bytes;
    ParseResult result;
    const char* extents;
  } rows[] = {
      {"FtypMoovMdat", cat({ftyp("isom"), kMoov, kMdat}), ParseResult::Parsed, "[0,164)"},
      {"NoFtyp", cat({kMoov, kMdat}), ParseResult::Parsed, "[0,148)"},
      {"FirstAtomNotAStartType", cat({atom("free"), kMoov, kMdat}), ParseResult::NotMine, ""},
      {"TooShortForAHeader", Bytes{0, 0, 0, 8, 'm', 'o', 'o'}, ParseResult::CutShort, ""},
      {"SecondMoovEndsTheWalk", cat({kMoov, kMoov, kMdat}), ParseResult::NotMine, ""},
      {"MoovAfterMdatNotTaken", cat({kMoov, kMdat, kMoov}), ParseResult::Parsed, "[0,148)"},
      {"MdatAfterMoofTaken", cat({kMoov, kMdat, atom("moof"), kMdat}), ParseResult::Parsed, "[0,188)"},
      {"MdatAfterFreeNotTaken", cat({kMoov, kMdat, atom("free"), kMdat}), ParseResult::Parsed, "[0,156)"},
      {"MdatAfterEmptyMdatTaken", cat({kMoov, atom("mdat"), kMdat}), ParseResult::Parsed, "[0,156)"},
      {"SizeZeroEndsTheWalk", cat({kMoov, kMdat, be32(0), text("free"), zeros(8)}), ParseResult::Parsed, "[0,148)"},
      {"SizePastTheEndEndsTheWalk", cat({kMoov, kMdat, be32(99), text("free")}), ParseResult::Parsed, "[0,148)"},
      // An atom smaller than its header would make the walk creep a few bytes at a time.
      // A recording cut short: its media data is kept up to the end of the data.
      {"MdatCutByTheEnd", cat({kMoov, be32(99), text("mdat"), zeros(16)}), ParseResult::Parsed, "[0,140)"},
      {"SizeBelowHeaderEndsTheWalk", cat({kMoov, kMdat, be32(4), text("free")}), ParseResult::Parsed, "[0,148)"},
      {"Size64BelowHeaderEndsTheWalk", cat({kMoov, kMdat, be32(1), text("free"), be64(12)}), ParseResult::Parsed,
       "[0,148)"},
      {"Size64Taken", cat({kMoov, be32(1), text("mdat"), be64(24), zeros(8)}), ParseResult::Parsed, "[0,140)"},
      // An 8-byte atom at the very end has no room for a 64-bit size and needs none.
      {"EightByteMdatAtTheEnd", cat({kMoov, atom("mdat")}), ParseResult::Parsed, "[0,124)"},
      {"WideCountsAsMediaData", cat({ftyp("qt  "), atom("wide"), kMoov}), ParseResult::Parsed, "[0,140)"},
      {"NoHead", cat({kMdat}), ParseResult::NotMine, ""},
      {"ControlByteInType", cat({kMoov, kMdat, be32(8), Bytes{'f', 0x0A, 'e', 'e'}}), ParseResult::Parsed, "[0,148)"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Parsed got = parseContiguous(row.bytes);
    EXPECT_EQ(got.result, row.result);
    EXPECT_EQ(got.extents, row.extents);
  }
}

// HEIF pictures (heif-enc's, rewritten by tools/fixtures/make-heif-fixtures.sh,
// and the shared sample) whose item locations place data in a second mdat.
TEST(QTParserNewTest, PictureItemsInAFurtherMdat) {
  const Bytes oneMdat = TestKit::readFileBytes(TestKit::fixturePath("heif/heic-thumb-exif.heic"));
  const Bytes twoMdat = TestKit::readFileBytes(TestKit::fixturePath("heif/heic-two-mdat.heic"));
  ASSERT_EQ(oneMdat.size(), 1159u);
  ASSERT_EQ(twoMdat.size(), 1167u);
  // The thumbnail tile's location (base offset 1113, in the second mdat at
  // 1105) pointed into the first mdat instead.
  Bytes redirected = twoMdat;
  const Bytes from = be32(1113), to = be32(828);
  const auto field = std::search(redirected.begin(), redirected.end(), from.begin(), from.end());
  ASSERT_NE(field, redirected.end());
  std::copy(to.begin(), to.end(), field);
  const struct {
    const char* name;
    Bytes bytes;
    const char* extents;
  } rows[] = {
      {"OneMdat", oneMdat, "[0,1159)"},
      {"ThumbnailInSecondMdat", twoMdat, "[0,1167)"},
      {"SampleThumbnailInSecondMdat", TestKit::readFileBytes(TestKit::samplePath("QuickTime.heic")), "[0,623)"},
      // Behind the picture, media data that no item of it uses is not its own.
      {"UnusedMdatBehind", cat({oneMdat, kMdat}), "[0,1159)"},
      {"NoItemInSecondMdat", redirected, "[0,1105)"},
      {"ThirdMdatUnused", cat({twoMdat, kMdat}), "[0,1167)"},
      // A movie with a meta atom but no item locations keeps the old rule.
      {"MovieMetaWithoutItems", cat({kMoov, atom("meta", {be32(0), atom("hdlr", {zeros(24)})}), kMdat, kMdat}),
       "[0,192)"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Parsed got = parseContiguous(row.bytes);
    EXPECT_EQ(got.result, ParseResult::Parsed);
    EXPECT_EQ(got.extents, row.extents);
  }
}

// Real pictures of Debian's encoders (tools/fixtures/make-heif-matroska-fixtures.sh),
// heif-enc's and the shared sample: typed by their brands, through the parser
// and the type handler that identification runs.
TEST(QTParserNewTest, RealPicturesGetPictureTypes) {
  const struct {
    std::string path;
    EFileType type;
  } rows[] = {
      {TestKit::fixturePath("heif/photo.heic"), ftHEIC},
      {TestKit::fixturePath("heif/heic-thumb-exif.heic"), ftHEIC},
      {TestKit::samplePath("QuickTime.heic"), ftHEIC},
      {TestKit::fixturePath("heif/photo.avif"), ftAVIF},
      {TestKit::fixturePath("heif/sequence.avif"), ftAVIF},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path);
    const Bytes bytes = TestKit::readFileBytes(row.path);
    Utils::MemoryDataView view(bytes);
    QTParserNew parser(view, 0, ~std::uint64_t{0});
    parser.setLayoutEnabled(qtlContiguous, true);
    ASSERT_EQ(parser.parse(7), ParseResult::Parsed);
    EXPECT_EQ(parser.fileType(), row.type);
    EXPECT_EQ(parser.extentList().sum(), bytes.size());
    EXPECT_EQ(getFileInformation(bytes.data(), bytes.size())->fileType(), row.type);
  }
}

TEST(QTParserNewTest, ChildWalk) {
  const auto childrenOf = [](const Bytes& moovBody, const char (&type)[5]) {
    Utils::MemoryDataView view(cat({atom("moov", {moovBody}), kMdat}));
    QTParserNew parser(view, 0, ~std::uint64_t{0});
    parser.setLayoutEnabled(qtlContiguous, true);
    EXPECT_EQ(parser.parse(7), ParseResult::Parsed);
    const auto found = QTParserNew::findFirstAtomOfType(parser.file(), qtType(type));
    std::string ids;
    if (found)
      for (const auto& [position, child] : found->children()) ids += child->identifier() + "@" + std::to_string(position) + " ";
    return ids;
  };
  const Bytes iso_meta = atom("meta", {be32(0), hdlr("mdir"), atom("ilst")});
  EXPECT_EQ(childrenOf(iso_meta, "meta"), "") << "the ISO meta's version field reads as a header of size 0";
  EXPECT_EQ(childrenOf(atom("meta", {hdlr("mdta"), atom("keys")}), "meta"), "hdlr@8 keys@40 ");
  EXPECT_EQ(childrenOf(cat({be32(1), text("udta"), be64(32), atom("free", {zeros(8)})}), "udta"), "")
      << "a 16-byte header's 64-bit size reads as a child header of size 0";
  EXPECT_EQ(childrenOf(atom("udta", {atom("free"), atom("\xA9nam"), atom("free")}), "udta"), "free@8 ")
      << "0xA9 types end the walk";
  EXPECT_EQ(childrenOf(atom("udta", {atom("free"), atom("\xA9" "fmt"), atom("free")}), "udta"),
            "free@8 \xA9" "fmt@16 free@24 ");
  EXPECT_EQ(childrenOf(atom("udta", {atom("mvhd", {atom("free")})}), "mvhd"), "") << "mvhd is a leaf";
  EXPECT_EQ(childrenOf(atom("trak", {atom("mdia", {atom("minf")})}), "mdia"), "minf@8 ");
}

TEST(QTParserNewTest, ChildWalkNestsAtMost64Levels) {
  // 10,000 nested moov-like containers ("trak") inside one moov.
  Bytes nested = atom("free");
  for (int i = 0; i < 10000; ++i) nested = cat({be32(std::uint32_t(8 + nested.size())), text("trak"), nested});
  Utils::MemoryDataView view(cat({atom("moov", {nested}), kMdat}));
  QTParserNew parser(view, 0, ~std::uint64_t{0});
  parser.setLayoutEnabled(qtlContiguous, true);
  ASSERT_EQ(parser.parse(7), ParseResult::Parsed);
  int depth = 0;
  for (auto atomPtr = parser.file().atoms.front().second; !atomPtr->children().empty();
       atomPtr = atomPtr->children().begin()->second)
    ++depth;
  EXPECT_EQ(depth, QTParserNew::maxNestingDepth);
}

TEST(QTParserNewTest, BrandRule) {
  const struct {
    const char* major;
    std::vector<std::string> compatible;
    bool video, sound;
    EFileType type;
  } rows[] = {
      {"qt  ", {"qt  "}, true, true, ftMOV},
      {"isom", {"isom", "avc1"}, true, true, ftMP4},
      {"isom", {}, true, false, ftM4V},
      {"isom", {}, false, true, ftM4A},
      {"mp42", {}, true, true, ftMP4},
      {"mp42", {"3gp4"}, true, true, ft3GP},  // "3gp" is tested before "mp4"
      {"3gp4", {"3gp4"}, true, true, ft3GP},
      {"3g2a", {}, true, true, ft3G2},
      {"k3g1", {"3gp4"}, true, true, ftSKM},
      {"crx ", {"crx ", "isom"}, true, false, ftCR3},
      {"avc1", {}, true, true, ftMP4},
      {"M4A ", {}, false, true, ftMOV},  // case matters
      {"m4a ", {}, false, true, ftM4A},
      {"MSNV", {"MSNV"}, true, true, ftMOV},
      {"msnv", {}, true, true, ftMSNV},
      {"mp", {}, true, true, ftMOV},  // a shorter brand never matches
      {"is\x01m", {"isom"}, true, true, ftMP4},  // an invalid major brand is dropped, the others count
      // HEIF: pictures and picture sequences, before any movie brand they also name.
      {"heic", {"mif1", "heic"}, false, false, ftHEIC},
      {"mif1", {"heix"}, false, false, ftHEIC},
      {"msf1", {"msf1", "hevc", "iso8"}, true, false, ftHEIC},
      {"hevx", {}, true, false, ftHEIC},
      {"avif", {"avif", "mif1", "miaf"}, false, false, ftAVIF},
      {"mif1", {"mif1", "avif"}, false, false, ftAVIF},  // AV1 before HEVC, whatever the order
      {"avis", {"avis", "msf1", "iso8", "mp41"}, true, false, ftAVIF},
      {"mp42", {"mif1"}, true, true, ftHEIC},
      {"miaf", {}, false, false, ftMOV},  // no coding named
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.major));
    Bytes brands = cat({text(row.major), zeros(4 - std::min<std::size_t>(4, std::string(row.major).size())), be32(0)});
    for (const auto& b : row.compatible) brands = cat({brands, text(b)});
    Bytes moovBody = mvhd(0, 0, 600, 600);
    if (row.video) moovBody = cat({moovBody, videoTrak({})});
    if (row.sound) moovBody = cat({moovBody, soundTrak()});
    Utils::MemoryDataView view(cat({atom("ftyp", {brands}), atom("moov", {moovBody}), kMdat}));
    QTParserNew parser(view, 0, ~std::uint64_t{0});
    parser.setLayoutEnabled(qtlContiguous, true);
    ASSERT_EQ(parser.parse(7), ParseResult::Parsed);
    EXPECT_EQ(parser.fileType(), row.type);
  }
}

TEST(QTParserNewTest, HandlerCopiesMetadataUnderItsConditions) {
  constexpr std::uint32_t y2024 = 1714979289u + 2082844800u;  // 2024-05-06 07:08:09 UTC, in seconds since 1904
  const struct {
    const char* name;
    Bytes moovBody;
    const char* present;
  } rows[] = {
      {"CreationTimeAndDuration", mvhd(y2024, 0, 1000, 1000500),
       "FileType=MOV; TimeStamp=2024/05/06 07:08:09; Duration=1000.5"},
      {"ModificationTimeWhenNoCreationTime", mvhd(0, y2024, 600, 120), "FileType=MOV; TimeStamp=2024/05/06 07:08:09; Duration=0.2"},
      {"TimesAtOrBefore1970AreNotShown", mvhd(2082844800u, 1000, 600, 600), "FileType=MOV; Duration=1.0"},
      {"VersionOneHeader", mvhd64(y2024, 0, 600, 1200), "FileType=MOV; TimeStamp=2024/05/06 07:08:09; Duration=2.0"},
      {"ExactlyATenthIsNoDuration", mvhd(0, 0, 600, 60), "FileType=MOV"},
      {"NoTimescale", mvhd(0, 0, 0, 60), "FileType=MOV"},
      {"PictureSizeFromTheFirstTrackWithOne",
       cat({mvhd(0, 0, 0, 0), videoTrak({}, 0, 0), videoTrak({}, 320, 240), videoTrak({}, 640, 480)}),
       "FileType=MOV; Width=320; Height=240"},
      {"WidthWithoutHeightIsNotShown", cat({mvhd(0, 0, 0, 0), videoTrak({}, 640, 0)}), "FileType=MOV"},
      {"SoundDescription", cat({mvhd(0, 0, 0, 0), soundTrak(2, 48000)}), "FileType=MOV; AudioChannels=2; AudioFrequency=48000"},
      {"LastSoundDescriptionWins", cat({mvhd(0, 0, 0, 0), soundTrak(2, 48000), soundTrak(6, 44100)}),
       "FileType=MOV; AudioChannels=6; AudioFrequency=44100"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto analysis =
        HandlerTestKit::analyzeBytes(&FileTypeQuickTime::create, cat({atom("moov", {row.moovBody}), kMdat}));
    ASSERT_TRUE(analysis.accepted());
    EXPECT_EQ(HandlerTestKit::present(analysis.info), row.present);
  }
}

TEST(QTParserNewTest, MetadataCutShortFailsTheParse) {
  // A movie header that ends with the file before its duration field.
  const Bytes bytes = cat({kMdat, be32(32), text("moov"), be32(24), text("mvhd"), zeros(16)});
  Utils::MemoryDataView view(bytes);
  QTParserNew parser(view, 0, ~std::uint64_t{0});
  parser.setLayoutEnabled(qtlContiguous, true);
  EXPECT_EQ(parser.parse(7), ParseResult::CutShort);
}

TEST(QTParserNewTest, HeaderDumpShowsTheSixtyFourBitSizeOnlyWhenUsed) {
  const auto dump = [](const Bytes& bytes) {
    Utils::MemoryDataView view(bytes);
    std::ostringstream out;
    Log::ObjectLogger logger(out);
    Log::logValue(logger, QTAtom64::read(view, 0));
    return out.str();
  };
  EXPECT_NE(dump(cat({be32(1), text("mdat"), be64(24)})).find("ID=mdat Size32=1 Size64=24"), std::string::npos);
  const std::string plain = dump(cat({be32(16), text("mdat"), be64(24)}));
  EXPECT_NE(plain.find("ID=mdat Size32=16"), std::string::npos);
  EXPECT_EQ(plain.find("Size64"), std::string::npos);
  EXPECT_NE(dump(cat({be32(16), Bytes{'m', 0, '\n', 't'}})).find("ID=m\\x00\\x0at"), std::string::npos);
}

}  // namespace QTParserNewTestFile
