#include "FileInfo/Archives/FileTypeCAB.h"
#include "FileInfo/FileIdentification.h"
#include "FileInfo/HandlerTestKit.h"
#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

namespace CABTestFile {

using namespace FileInf;
using namespace HandlerTestKit;

namespace {

struct Block {
  std::uint16_t packed, unpacked;
};

// A cabinet header (size field 5000, 5 files) at 0, `extra` bytes of reserve
// fields and set names after it, then one folder entry per block list (plus
// `folderReserve` bytes each), then the blocks of every folder, back to back.
Bytes cabinet(std::uint16_t flags, const Bytes& extra, const std::vector<std::vector<Block>>& folders,
              std::uint8_t folderReserve = 0) {
  Bytes b;
  b.text(0, "MSCF").le32(8, 5000).le16(26, static_cast<std::uint16_t>(folders.size())).le16(28, 5).le16(30, flags);
  for (std::size_t i = 0; i < extra.size(); ++i) b.u8(36 + i, extra.vec()[i]);
  std::size_t entry = 36 + extra.size();
  std::size_t block = entry + folders.size() * (8 + folderReserve);
  for (const auto& blocks : folders) {
    b.le32(entry, static_cast<std::uint32_t>(block)).le16(entry + 4, static_cast<std::uint16_t>(blocks.size()));
    entry += 8 + folderReserve;
    for (const Block& k : blocks) {
      b.le16(block + 4, k.packed).le16(block + 6, k.unpacked).resize(block + 8 + k.packed);
      block += 8 + k.packed;
    }
  }
  return b.resize(std::max(b.size(), std::size_t{36}));
}

Bytes reserve(std::uint16_t headerReserve, std::uint8_t folderReserve = 0) {
  Bytes r;
  r.le16(0, headerReserve).u8(2, folderReserve).u8(3, 0);
  return r.resize(4 + headerReserve);
}

struct CABCase {
  const char* name;
  Bytes bytes;
  Outcome outcome;
  std::string elements;
};

class CABCases : public ::testing::TestWithParam<CABCase> {};

const std::string names = std::string("prev.cab\0disk1\0", 15);

// The first next-cabinet name from 36 with its NUL at 1024: outside the
// range that is searched.
Bytes longNextName() { return cabinet(0x0002, Bytes() + (std::string(988, 'n') + std::string("\0d\0", 3)), {}); }

TEST_P(CABCases, SumsTheBlocks) {
  const CABCase& c = GetParam();
  const Analysis a = analyzeBytes(&FileTypeCAB::create, c.bytes);
  EXPECT_EQ(a.outcome, c.outcome);
  if (c.outcome == Outcome::accepted) {
    EXPECT_EQ(present(a.info), c.elements);
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cabinets, CABCases, ::testing::Values(
    CABCase{"OneFolderTwoBlocks", cabinet(0, Bytes(), {{{100, 300}, {200, 400}}}), Outcome::accepted,
            "FileType=CAB; EstimatedFileSize=5000; CompressedSize=300; UncompressedSize=700; FileCount=5; DirectoryCount=1"},
    CABCase{"NoFolders", cabinet(0, Bytes(), {}), Outcome::accepted,
            "FileType=CAB; EstimatedFileSize=5000; CompressedSize=0; UncompressedSize=0; FileCount=5; DirectoryCount=0"},
    // Header reserve 20: the folder entry at 60.
    CABCase{"HeaderReserve", cabinet(0x0004, reserve(20), {{{7, 9}}}), Outcome::accepted,
            "FileType=CAB; EstimatedFileSize=5000; CompressedSize=7; UncompressedSize=9; FileCount=5; DirectoryCount=1"},
    CABCase{"ReserveAndPreviousNames", cabinet(0x0005, reserve(20) + names, {{{7, 9}}}), Outcome::accepted,
            "FileType=CAB; EstimatedFileSize=5000; CompressedSize=7; UncompressedSize=9; FileCount=5; DirectoryCount=1"},
    CABCase{"BothSetNames", cabinet(0x0003, Bytes() + names + names, {{{1, 2}}}), Outcome::accepted,
            "FileType=CAB; EstimatedFileSize=5000; CompressedSize=1; UncompressedSize=2; FileCount=5; DirectoryCount=1"},
    CABCase{"NameNulAt1024", longNextName(), Outcome::rejected, ""},
    CABCase{"NameWithoutNul", cabinet(0x0001, Bytes() + std::string(1100, 'x'), {}), Outcome::rejected, ""},
    CABCase{"FolderReserve", cabinet(0x0004, reserve(0, 4), {{{1, 1}}, {{2, 2}}}, 4), Outcome::accepted,
            "FileType=CAB; EstimatedFileSize=5000; CompressedSize=3; UncompressedSize=3; FileCount=5; DirectoryCount=2"},
    CABCase{"BlockBeyondFile", Bytes(cabinet(0, Bytes(), {{{1, 1}}}).vec()).le32(36, 9000), Outcome::dataAccessError, ""},
    CABCase{"HeaderCut", Bytes(cabinet(0, Bytes(), {}).vec()).resize(35), Outcome::dataAccessError, ""},
    // Identification compares three bytes of "MSCF"; the handler all four.
    CABCase{"MSCX", Bytes(cabinet(0, Bytes(), {}).vec()).text(0, "MSCX"), Outcome::rejected, ""}),
    [](const auto& i) { return std::string(i.param.name); });
// clang-format on

// 65,535 folders of 65,535 blocks over zero bytes: each block header is 8
// bytes of zeros, so the walk would read 4 billion of them without the
// limit of one block header per 8 bytes of the file.
TEST(CABTest, HugeCountsEndSoon) {
  Bytes b;
  const std::size_t zeros = 36 + 65535 * 8;
  b.text(0, "MSCF").le32(8, 1234).le16(26, 65535).le16(28, 1);
  for (std::size_t i = 0; i < 65535; ++i) b.le32(36 + 8 * i, static_cast<std::uint32_t>(zeros)).le16(36 + 8 * i + 4, 65535);
  b.resize(zeros + 65536 * 8);
  const Analysis a = analyzeBytes(&FileTypeCAB::create, b);
  ASSERT_TRUE(a.accepted());
  EXPECT_EQ(present(a.info),
            "FileType=CAB; EstimatedFileSize=1234; CompressedSize=0; UncompressedSize=0; FileCount=1; DirectoryCount=65535");
}

TEST(CABTest, RealCabinets) {
  const std::pair<std::string, std::string> files[] = {
      {TestKit::fixturePath("containers/stored.cab"),
       "FileType=CAB; FileSize=14099; EstimatedFileSize=14099; CompressedSize=13993; UncompressedSize=13993; "
       "FileCount=2; DirectoryCount=1"},
      {TestKit::fixturePath("containers/compressed.cab"),
       "FileType=CAB; FileSize=6583; EstimatedFileSize=6583; CompressedSize=6477; UncompressedSize=13993; "
       "FileCount=2; DirectoryCount=1"},
  };
  for (const auto& [path, elements] : files) {
    SCOPED_TRACE(path);
    const auto bytes = TestKit::readFileBytes(path);
    EXPECT_EQ(present(*getFileInformation(bytes.data(), bytes.size())), elements);
  }
}

}  // namespace

}  // namespace CABTestFile
