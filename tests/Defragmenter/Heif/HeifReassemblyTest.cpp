// HEIF pictures (HEIC, AVIF by Debian's encoders) rebuilt from their item
// locations: the item table of real files, damaged tables refused, and
// pictures cut in two and laid among foreign data at 4 KiB and 32 KiB units.

#include "BlockIO/ExtentList.h"
#include "BlockIO/MemoryDataView.h"
#include "Defragmenter/DefragManager.h"
#include "Defragmenter/Heif/DefragContentAnalyzerHeif.h"
#include "Defragmenter/Heif/DefragContentHandlerHeif.h"
#include "Defragmenter/Heif/HeifItems.h"
#include "Defragmenter/Heif/HeifUnitCheck.h"
#include "TestKit/Fixtures.h"
#include "TestKit/Noise.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace HeifReassemblyTestFile {

namespace {

using namespace ContentRecognition;
using namespace ContentRecognition::Heif;
using Bytes = std::vector<std::uint8_t>;

Bytes fixture(const std::string& name) { return TestKit::readFileBytes(TestKit::fixturePath("heif/" + name)); }

std::uint32_t be32(const Bytes& bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 | std::uint32_t{bytes[at + 2]} << 8 |
         bytes[at + 3];
}

// The meta atom of a file whose ftyp is followed by it.
std::pair<std::size_t, std::size_t> metaOf(const Bytes& file) {
  const std::size_t at = be32(file, 0);
  EXPECT_EQ(std::memcmp(file.data() + at + 4, "meta", 4), 0);
  return {at, be32(file, at)};
}

HeifMeta parseFile(const Bytes& file) {
  const auto [at, size] = metaOf(file);
  return parseHeifMeta(std::span<const std::uint8_t>(file).subspan(at, size));
}

struct TableCase {
  const char* name;
  EHeifCodec codec;
  std::size_t items;
  std::size_t primaryExtents;
};

TEST(HeifItemTableTest, RealFilesGiveTheirItemsAndSize) {
  const TableCase cases[] = {
      {"defrag-slices.heic", EHeifCodec::Hevc, 3, 4},
      {"defrag-small.avif", EHeifCodec::Av1, 3, 1},
      {"defrag-large.avif", EHeifCodec::Av1, 3, 1},
      {"photo.heic", EHeifCodec::Hevc, 1, 1},
      {"photo.avif", EHeifCodec::Av1, 1, 1},
      // The thumbnail is a grid: its table in the meta's idat, its tile in mdat.
      {"heic-thumb-exif.heic", EHeifCodec::None, 5, 1},
  };
  for (const TableCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = fixture(c.name);
    const HeifMeta meta = parseFile(file);
    ASSERT_EQ(meta.result, EHeifMeta::Ok);
    EXPECT_EQ(meta.dataEnd, file.size());
    EXPECT_EQ(meta.items.size(), c.items);
    const HeifItem* primary = nullptr;
    for (const HeifItem& item : meta.items)
      if (item.id == meta.primary) primary = &item;
    ASSERT_NE(primary, nullptr);
    EXPECT_EQ(primary->codec, c.codec);
    EXPECT_EQ(primary->extents.size(), c.primaryExtents);
    if (c.codec == EHeifCodec::Hevc) {
      EXPECT_EQ(primary->lengthSize, 4u);
    }
  }
  const HeifMeta grid = parseFile(fixture("heic-thumb-exif.heic"));
  EXPECT_FALSE(grid.tiles.empty());
}

TEST(HeifItemTableTest, DamagedTablesAreRefusedAndNeverReadOutside) {
  const Bytes file = fixture("defrag-slices.heic");
  const auto [at, size] = metaOf(file);
  const Bytes meta(file.begin() + static_cast<std::ptrdiff_t>(at),
                   file.begin() + static_cast<std::ptrdiff_t>(at + size));
  // Every cut: the meta atom's own size then lies, so nothing is taken.
  for (std::size_t cut = 0; cut < meta.size(); ++cut)
    EXPECT_NE(parseHeifMeta(std::span<const std::uint8_t>(meta).first(cut)).result, EHeifMeta::Ok) << cut;
  // Every bit of the table flipped in turn: any answer, no crash (the
  // sanitizer build and the fuzz target watch the reads).
  for (std::size_t i = 0; i < meta.size(); ++i) {
    Bytes flipped = meta;
    flipped[i] ^= static_cast<std::uint8_t>(1u << (i % 8));
    (void)parseHeifMeta(flipped);
  }
}

TEST(HeifItemTableTest, ItemsBuiltFromOtherItemsAreRefused) {
  Bytes file = fixture("heic-thumb-exif.heic");
  const auto [at, size] = metaOf(file);
  (void)size;
  // heif-enc writes iloc version 1: the first item's construction method is
  // the low bits of the two bytes behind its id.
  std::size_t iloc = at + 12;
  while (std::memcmp(file.data() + iloc + 4, "iloc", 4) != 0) iloc += be32(file, iloc);
  ASSERT_EQ(file[iloc + 8], 1);
  file[iloc + 8 + 8 + 2 + 1] = 2;
  EXPECT_EQ(parseFile(file).result, EHeifMeta::Unsupported);
}

TEST(HeifUnitCheckTest, UnitsOfEachCodec) {
  const Bytes hevc{0, 0, 0, 5, 0x26, 0x01, 0xaf, 0x11, 0x22};
  EXPECT_EQ(checkHeifUnit(EHeifCodec::Hevc, 4, hevc, 9).length, 9u);
  EXPECT_EQ(checkHeifUnit(EHeifCodec::Hevc, 4, hevc, 8).length, 0u);  // runs past the item
  Bytes forbidden = hevc;
  forbidden[4] |= 0x80;
  EXPECT_EQ(checkHeifUnit(EHeifCodec::Hevc, 4, forbidden, 9).length, 0u);
  Bytes reserved = hevc;
  reserved[4] = 0x30 << 1;  // type 48: unspecified, never in a picture
  EXPECT_EQ(checkHeifUnit(EHeifCodec::Hevc, 4, reserved, 9).length, 0u);
  // AV1: a frame OBU with a size field of 3.
  const Bytes obu{0x32, 0x03, 1, 2, 3};
  EXPECT_EQ(checkHeifUnit(EHeifCodec::Av1, 0, obu, 100).length, 5u);
  EXPECT_EQ(checkHeifUnit(EHeifCodec::Av1, 0, obu, 4).length, 0u);
  const Bytes badObu{0x33, 0x03, 1, 2, 3};  // the reserved bit set
  EXPECT_EQ(checkHeifUnit(EHeifCodec::Av1, 0, badObu, 100).length, 0u);
  const Bytes sizeless{0x30, 1, 2, 3};  // no size field: a header byte alone proves nothing
  EXPECT_EQ(checkHeifUnit(EHeifCodec::Av1, 0, sizeless, 100).length, 0u);
  const Bytes exif{0, 0, 0, 6, 'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, '*', 0, 0, 0, 8};
  EXPECT_EQ(checkHeifUnit(EHeifCodec::Exif, 0, exif, 122).length, 122u);
  EXPECT_EQ(checkHeifUnit(EHeifCodec::Exif, 0, Bytes(18, 0), 122).length, 0u);
}

// A picture cut at `cut`, its first piece at `at` of an image, then `foreign`
// bytes, then the rest; noise around.
struct Laid {
  Bytes image;
  Utils::ExtentList pieces;
};

Laid lay(const Bytes& file, std::size_t at, std::size_t cut, const Bytes& foreign) {
  Laid laid;
  laid.image = TestKit::noise(at, 5);
  laid.image.insert(laid.image.end(), file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut));
  laid.image.insert(laid.image.end(), foreign.begin(), foreign.end());
  laid.image.insert(laid.image.end(), file.begin() + static_cast<std::ptrdiff_t>(cut), file.end());
  const Bytes tail = TestKit::noise(70000, 6);
  laid.image.insert(laid.image.end(), tail.begin(), tail.end());
  laid.pieces.append(at, at + cut);
  laid.pieces.append(at + cut + foreign.size(), at + file.size() + foreign.size());
  return laid;
}

struct CutCase {
  const char* name;
  std::uint32_t unit;
  std::size_t at;
  std::size_t cut;
  std::size_t foreignUnits;
};

TEST(HeifReassemblyTest, PicturesCutOnTheUnitAreRebuiltByteExact) {
  const CutCase cases[] = {
      {"defrag-slices.heic", 4096, 3 * 4096, 12 * 4096, 1},  // cut between the thumbnail's two runs
      {"defrag-slices.heic", 4096, 3 * 4096, 12 * 4096, 5},
      {"defrag-slices.heic", 32768, 32768, 32768, 1},   // cut inside the second slice
      {"defrag-slices.heic", 32768, 65536, 32768, 3},
      {"defrag-small.avif", 4096, 5 * 4096, 4096, 2},   // cut inside the frame OBU
      {"defrag-large.avif", 32768, 32768, 32768, 1},
      {"defrag-large.avif", 32768, 3 * 32768, 32768, 2},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " unit " + std::to_string(c.unit) + " foreign " +
                 std::to_string(c.foreignUnits));
    const Bytes file = fixture(c.name);
    const Laid laid = lay(file, c.at, c.cut, TestKit::noise(c.foreignUnits * c.unit, 9));
    Utils::MemoryDataView view(laid.image, 512);
    DefragContentAnalyzerHeif analyzer(view, c.at, 16u << 20, DefragBlockSize(c.unit));
    ASSERT_EQ(analyzer.assembleFile(), 0);
    Utils::ExtentList extents;
    analyzer.layout().extents(c.at, extents);
    ASSERT_EQ(extents.sum(), file.size());
    Bytes rebuilt;
    for (const Utils::Extent& e : extents)
      rebuilt.insert(rebuilt.end(), laid.image.begin() + static_cast<std::ptrdiff_t>(e.begin()),
                     laid.image.begin() + static_cast<std::ptrdiff_t>(e.end()));
    EXPECT_TRUE(rebuilt == file);
    EXPECT_EQ(analyzer.fileType(), std::string(c.name).ends_with(".avif") ? FileInf::ftAVIF : FileInf::ftHEIC);
  }
}

TEST(HeifReassemblyTest, WholePicturesAndSequencesAreLeftToThePlainScan) {
  for (const char* name : {"defrag-slices.heic", "defrag-large.avif", "photo.heic", "heic-two-mdat.heic",
                           "sequence.avif"}) {
    SCOPED_TRACE(name);
    Bytes image = fixture(name);
    const Bytes tail = TestKit::noise(40000, 3);
    image.insert(image.end(), tail.begin(), tail.end());
    Utils::MemoryDataView view(image, 512);
    DefragContentAnalyzerHeif analyzer(view, 0, 16u << 20, DefragBlockSize(4096));
    EXPECT_EQ(analyzer.assembleFile(), 2);
  }
}

TEST(HeifReassemblyTest, TruncatedAndFlippedPicturesNeverCrash) {
  for (const char* name : {"defrag-small.avif", "defrag-slices.heic"}) {
    const Bytes file = fixture(name);
    const Laid laid = lay(file, 0, 4096, TestKit::noise(8192, 4));
    for (std::size_t cut = 0; cut < laid.image.size(); cut += 997) {
      Utils::MemoryDataView view(Bytes(laid.image.begin(), laid.image.begin() + static_cast<std::ptrdiff_t>(cut)), 512);
      DefragContentAnalyzerHeif analyzer(view, 0, 1u << 20, DefragBlockSize(4096));
      const std::uint8_t result = analyzer.assembleFile();
      EXPECT_TRUE(result == 0 || result == 1 || result == 2);
    }
    for (std::size_t i = 0; i < 2000; ++i) {
      Bytes flipped = laid.image;
      flipped[(i * 7919) % 1200] ^= static_cast<std::uint8_t>(1u << (i % 8));
      Utils::MemoryDataView view(flipped, 512);
      DefragContentAnalyzerHeif analyzer(view, 0, 1u << 20, DefragBlockSize(4096));
      const std::uint8_t result = analyzer.assembleFile();
      if (result == 0) {
        Utils::ExtentList extents;
        analyzer.layout().extents(0, extents);
        for (const Utils::Extent& e : extents) EXPECT_LE(e.end(), flipped.size());
      }
    }
  }
}

TEST(HeifReassemblyTest, HeadersAreImageFtypsOnTheGrid) {
  // Each file at 4096 of an image of noise: found there, or not at all.
  const std::pair<const char*, bool> cases[] = {{"defrag-slices.heic", true}, {"defrag-small.avif", true},
                                                {"photo.heic", true},         {"heic-two-mdat.heic", true},
                                                {"sequence.avif", false}};
  for (const auto& [name, found] : cases) {
    SCOPED_TRACE(name);
    Bytes image = TestKit::noise(4096, 2);
    const Bytes file = fixture(name);
    image.insert(image.end(), file.begin(), file.end());
    Utils::MemoryDataView view(image, 512);
    DefragManager manager(view, {}, DefragBlockSize(4096));
    DefragContentHandlerHeif handler(manager);
    EXPECT_EQ(handler.findNextHeader(view, 0, image.size()), found ? 4096u : ~std::uint64_t{0});
    EXPECT_EQ(handler.findNextHeader(view, 1, 4096), ~std::uint64_t{0});
  }
}

}  // namespace

}  // namespace HeifReassemblyTestFile
