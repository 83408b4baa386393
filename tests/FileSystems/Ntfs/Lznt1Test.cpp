// LZNT1 units by hand from the format's description (chunk headers,
// flag groups, the offset/length split that moves with the position), and
// the malformed forms a damaged or hostile unit takes. Real compressed data
// ntfs-3g wrote is decoded in NtfsReaderTest.

#include "FileSystems/Ntfs/Lznt1.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace FileSystems {
namespace Lznt1TestFile {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// 17 literals, then a reference 17 back of length 3: past 16 bytes the
// offset takes 5 bits and the length 11 (token 0x8000).
Bytes seventeenThenReference() {
  Bytes body{0x00};
  for (int i = 0; i < 8; ++i) body.push_back(static_cast<std::uint8_t>('a' + i));
  body.push_back(0x00);
  for (int i = 8; i < 16; ++i) body.push_back(static_cast<std::uint8_t>('a' + i));
  body.insert(body.end(), {0x02, 'q', 0x00, 0x80});
  const std::size_t size = body.size() + 2 - 3;
  Bytes chunk{static_cast<std::uint8_t>(size & 0xFF), static_cast<std::uint8_t>(0xB0 | size >> 8)};
  chunk.insert(chunk.end(), body.begin(), body.end());
  return chunk;
}

struct UnitCase {
  const char* Name;
  Bytes In;
  std::size_t OutSize;
  ErrorCodes::EResult Expected;
  Bytes Output;  // the first `produced` bytes
};

class Lznt1UnitTest : public ::testing::TestWithParam<UnitCase> {};

TEST_P(Lznt1UnitTest, Decodes) {
  const UnitCase& c = GetParam();
  Bytes out(c.OutSize, 0xEE);
  std::size_t produced = 99;
  EXPECT_EQ(decodeLznt1Unit(c.In, out, produced), c.Expected);
  ASSERT_EQ(produced, c.Output.size());
  EXPECT_TRUE(std::equal(c.Output.begin(), c.Output.end(), out.begin()));
  // Nothing past what was produced is touched.
  for (std::size_t i = produced; i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE) << i;
}

Bytes abcTimes3() { return text("abcabcabc"); }
Bytes storedThenShort() {
  Bytes expected = text("abc");
  expected.resize(4096, 0);
  expected.push_back('d');
  return expected;
}
Bytes seventeenExpected() {
  Bytes e;
  for (int i = 0; i < 16; ++i) e.push_back(static_cast<std::uint8_t>('a' + i));
  e.push_back('q');
  e.insert(e.end(), {'a', 'b', 'c'});
  return e;
}
Bytes storedFull() {
  Bytes b{0xFF, 0x3F};
  for (int i = 0; i < 4096; ++i) b.push_back(static_cast<std::uint8_t>(i * 7));
  return b;
}
Bytes storedFullOutput() {
  const Bytes all = storedFull();
  return Bytes(all.begin() + 2, all.end());
}

INSTANTIATE_TEST_SUITE_P(
    Units, Lznt1UnitTest,
    ::testing::Values(
        //                           header       flags  literals       token (offset 3, length 6)
        UnitCase{"BackReference", {0x05, 0xB0, 0x08, 'a', 'b', 'c', 0x03, 0x20}, 64, ErrorCodes::resOK, abcTimes3()},
        UnitCase{"SplitMovesPast16", seventeenThenReference(), 64, ErrorCodes::resOK, seventeenExpected()},
        UnitCase{"StoredChunk", storedFull(), 4096, ErrorCodes::resOK, storedFullOutput()},
        // A short chunk is followed by zeros up to the next 4 KiB.
        UnitCase{"ShortChunkPadded", {0x02, 0x30, 'a', 'b', 'c', 0x00, 0x30, 'd'}, 8192, ErrorCodes::resOK,
                 storedThenShort()},
        UnitCase{"ZeroHeaderEnds", {0x00, 0x00, 0x05, 0xB0}, 16, ErrorCodes::resOK, {}},
        UnitCase{"Empty", {}, 16, ErrorCodes::resOK, {}},
        UnitCase{"ReferenceAtStart", {0x03, 0xB0, 0x01, 0x00, 0x00}, 16, ErrorCodes::resCorruptedFileSystem, {}},
        // Offset 4 from position 3.
        UnitCase{"ReferenceBeforeChunk", {0x05, 0xB0, 0x08, 'a', 'b', 'c', 0x00, 0x30}, 16,
                 ErrorCodes::resCorruptedFileSystem, text("abc")},
        UnitCase{"LengthPastInput", {0x10, 0xB0, 0x00, 'a'}, 16, ErrorCodes::resCorruptedFileSystem, {}},
        UnitCase{"BadSignature", {0x05, 0x80, 0x08, 'a', 'b', 'c', 0x03, 0x20}, 16,
                 ErrorCodes::resCorruptedFileSystem, {}},
        UnitCase{"TokenCutShort", {0x04, 0xB0, 0x08, 'a', 'b', 'c', 0x03}, 16, ErrorCodes::resCorruptedFileSystem,
                 text("abc")},
        UnitCase{"OutputTooSmall", {0x05, 0xB0, 0x08, 'a', 'b', 'c', 0x03, 0x20}, 5, ErrorCodes::resOutOfBounds,
                 text("abcab")},
        UnitCase{"SecondChunkPastOutput", {0x02, 0x30, 'a', 'b', 'c', 0x00, 0x30, 'd'}, 100,
                 ErrorCodes::resOutOfBounds, text("abc")}),
    [](const auto& i) { return std::string(i.param.Name); });

// A chunk that would yield more than 4 KiB is malformed: the unit's chunks
// each stand for 4 KiB of the file.
TEST(Lznt1Test, ChunkYieldingMoreThan4KiBIsRefused) {
  // 'a', then references of the largest length (at position 1 the length
  // takes 12 bits: up to 4098 bytes).
  Bytes body{0x02, 'a', 0xFF, 0x0F};
  const std::size_t size = body.size() + 2 - 3;
  Bytes in{static_cast<std::uint8_t>(size), 0xB0};
  in.insert(in.end(), body.begin(), body.end());
  Bytes out(65536);
  std::size_t produced = 0;
  EXPECT_EQ(decodeLznt1Unit(in, out, produced), ErrorCodes::resCorruptedFileSystem);
  EXPECT_EQ(produced, 4096u);
}

}  // namespace
}  // namespace Lznt1TestFile
}  // namespace FileSystems
