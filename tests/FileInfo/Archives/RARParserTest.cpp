#include "BlockIO/MemoryDataView.h"
#include "FileInfo/Archives/FileTypeRAR.h"
#include "FileInfo/Archives/RARParser.h"
#include "FileInfo/FileIdentification.h"
#include "FileInfo/HandlerTestKit.h"
#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

#include <sstream>

namespace RARParserTestFile {

using namespace FileInf;
using namespace HandlerTestKit;

namespace {

// One RAR 4 block: type, flags, header size and, with flag 0x8000, the
// additional size at 7; `fileHeader` fills a file block's packed and
// unpacked sizes and attributes. No free tool writes this format.
struct Block {
  std::uint8_t type;
  std::uint16_t flags;
  std::uint16_t headerSize;
  std::uint32_t additional = 0;
  std::uint32_t unpacked = 0;
  std::uint32_t attributes = 0;
};

const Block markerBlock{0x72, 0x1A21, 7};
const Block archiveHeader{0x73, 0, 13};
const Block endBlock{0x7B, 0x4000, 7};

Bytes blocks(const std::vector<Block>& list, std::size_t tail = 0) {
  Bytes b;
  std::size_t at = 0;
  for (const Block& k : list) {
    b.u8(at + 2, k.type).le16(at + 3, k.flags).le16(at + 5, k.headerSize);
    if (k.type == 0x72) b.raw(at, {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00});
    if ((k.flags & 0x8000) != 0) b.le32(at + 7, k.additional);
    if (k.type == 0x74) b.le32(at + 11, k.unpacked).le32(at + 28, k.attributes);
    std::size_t length = k.headerSize + ((k.flags & 0x8000) != 0 ? k.additional : 0);
    b.resize(at + std::max<std::size_t>(length, 7));
    at += length;
  }
  return b.resize(b.size() + tail);
}

std::string summary(const RARParser& p) {
  std::ostringstream s;
  s << "size=" << p.fileSize() << " files=" << p.fileCount() << " dirs=" << p.directoryCount()
    << " packed=" << p.compressedSize() << " unpacked=" << p.uncompressedSize() << (p.encrypted() ? " encrypted" : "");
  return s.str();
}

struct RARCase {
  const char* name;
  Bytes bytes;
  ParseResult result;
  std::string expected;
};

class RARCases : public ::testing::TestWithParam<RARCase> {};

const Block encryptedFile{0x74, 0x8004, 40, 1000, 5000, 0x20};

// The marker, then a block of header size 16 whose additional size is
// 0xFFFFFFF8, then an end block right after its header.
Bytes hugeBlock() {
  Bytes b = blocks({markerBlock});
  return b.u8(9, 0x75).le16(10, 0x8000).le16(12, 16).le32(14, 0xFFFFFFF8).u8(25, 0x7B).le16(28, 7);
}

TEST_P(RARCases, WalksTheBlocks) {
  const RARCase& c = GetParam();
  Utils::MemoryDataView view(c.bytes.vec());
  RARParser parser(view, 0, ~std::uint64_t{0});
  ASSERT_EQ(parser.parse(Parser::flagFileSize), c.result);
  if (succeeded(c.result)) {
    EXPECT_EQ(summary(parser), c.expected);
    EXPECT_EQ(parser.fileType(), ftNotSet);
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Blocks, RARCases, ::testing::Values(
    RARCase{"MarkerHeaderEnd", blocks({markerBlock, archiveHeader, endBlock}, 100), ParseResult::Parsed,
            "size=27 files=0 dirs=0 packed=0 unpacked=0"},
    // 7 + 13 + (40 + 1000) + 7
    RARCase{"EncryptedFile", blocks({markerBlock, archiveHeader, encryptedFile, endBlock}), ParseResult::Parsed,
            "size=1067 files=1 dirs=0 packed=1000 unpacked=5000 encrypted"},
    RARCase{"Directory", blocks({markerBlock, {0x74, 0x8000, 32, 0, 0, 0x10}, endBlock}), ParseResult::Parsed,
            "size=46 files=0 dirs=1 packed=0 unpacked=0"},
    // An unknown type ends the walk, counted with its declared length.
    RARCase{"UnknownTypeEnds", blocks({markerBlock, {0x00, 0, 100}}), ParseResult::Parsed,
            "size=107 files=0 dirs=0 packed=0 unpacked=0"},
    RARCase{"SecondMarkerEnds", blocks({markerBlock, archiveHeader, markerBlock, archiveHeader}), ParseResult::Parsed,
            "size=27 files=0 dirs=0 packed=0 unpacked=0"},
    RARCase{"ShortBlockStops", blocks({markerBlock, archiveHeader, {0x75, 0, 5}}, 50), ParseResult::Parsed,
            "size=20 files=0 dirs=0 packed=0 unpacked=0"},
    // Encrypted without 0x8000: the block is its header only.
    RARCase{"EncryptedNoData", blocks({markerBlock, {0x74, 0x0004, 32, 0, 9, 0}, endBlock}), ParseResult::Parsed,
            "size=46 files=1 dirs=0 packed=0 unpacked=9 encrypted"},
    // 64-bit lengths: 16 + 0xFFFFFFF8 does not wrap to 8; the walk ends at
    // the next header's place, past the data.
    RARCase{"HugeBlockNotWrapped", hugeBlock(), ParseResult::Parsed,
            "size=4294967311 files=0 dirs=0 packed=0 unpacked=0"},
    // An archive without end block ends with the data: measured to there.
    RARCase{"EndsWithTheData", blocks({markerBlock, archiveHeader, encryptedFile}), ParseResult::Parsed,
            "size=1060 files=1 dirs=0 packed=1000 unpacked=5000 encrypted"},
    RARCase{"MarkerAlone", blocks({markerBlock}), ParseResult::Partial, "size=7 files=0 dirs=0 packed=0 unpacked=0"},
    // A file block's header cut by the end of the data: the walk ends at it.
    RARCase{"FileHeaderCut", Bytes(blocks({markerBlock, archiveHeader, encryptedFile}).vec()).resize(40),
            ParseResult::Parsed, "size=20 files=0 dirs=0 packed=0 unpacked=0"},
    RARCase{"AdditionalSizeCut", Bytes(blocks({markerBlock, archiveHeader, encryptedFile}).vec()).resize(29),
            ParseResult::Parsed, "size=20 files=0 dirs=0 packed=0 unpacked=0"},
    RARCase{"MarkerCut", Bytes(blocks({markerBlock}).vec()).resize(6), ParseResult::CutShort, ""},
    RARCase{"Rar5Marker", Bytes(blocks({markerBlock, archiveHeader, endBlock}).vec()).raw(6, {0x01, 0x00}),
            ParseResult::NotMine, ""}),
    [](const auto& i) { return std::string(i.param.name); });
// clang-format on

TEST(FileTypeRARTest, FillsTheRecord) {
  const Analysis a = analyzeBytes(&FileTypeRAR::create, blocks({markerBlock, archiveHeader, endBlock}));
  ASSERT_TRUE(a.accepted());
  EXPECT_EQ(present(a.info), "FileType=RAR; EstimatedFileSize=27; Encrypted=false; DirectoryCount=0");
  const Analysis f = analyzeBytes(&FileTypeRAR::create, blocks({markerBlock, archiveHeader, encryptedFile, endBlock}));
  EXPECT_EQ(present(f.info),
            "FileType=RAR; EstimatedFileSize=1067; Encrypted=true; CompressedSize=1000; UncompressedSize=5000; "
            "FileCount=1; DirectoryCount=0");
}

// Identification compares six bytes of the marker: a RAR 5 archive reaches
// the handler, which refuses it.
TEST(FileTypeRARTest, RefusesRar5) {
  const auto bytes = TestKit::readFileBytes(TestKit::samplePath("ZIP.rar"));
  Utils::MemoryDataView view(bytes);
  RARParser parser(view, 0, ~std::uint64_t{0});
  EXPECT_EQ(parser.parse(7), ParseResult::NotMine);
  const Analysis a = analyzeBytes(&FileTypeRAR::create, bytes);
  EXPECT_EQ(a.outcome, Outcome::rejected);
  const auto info = getFileInformation(bytes.data(), bytes.size());
  ASSERT_NE(info, nullptr);
  EXPECT_NE(info->fileType(), ftRAR);
}

}  // namespace

}  // namespace RARParserTestFile
