// Damaged and hostile JPEGs through the assembler: cuts, flipped bits in the
// tables and the scan, and a scan built to make the gap search expensive.
// Run under the sanitizer build too.

#include "BlockIO/MemoryDataView.h"
#include "Defragmenter/Jpeg/Impl/JpegAssembler.h"
#include "Defragmenter/Jpeg/Impl/JpegByteStream.h"
#include "Defragmenter/Jpeg/Impl/JpegContainer.h"
#include "Defragmenter/Jpeg/Impl/JpegFile.h"
#include "Defragmenter/Jpeg/Impl/SegmentSOS.h"
#include "Defragmenter/Jpeg/JpegAssemblyKit.h"
#include "TestKit/LogCapture.h"

#include <gtest/gtest.h>

namespace ContentRecognition::Jpeg {

namespace JpegHostileTestFile {
namespace {

using namespace JpegTest;

constexpr std::uint64_t kMaxGap = 0x40000000;
constexpr std::size_t kUnit = 16384;

std::shared_ptr<JpegFile> assemble(const Bytes& bytes) {
  Utils::MemoryDataView view(bytes);
  JpegAssembler assembler(view, DefragBlockSize(kUnit));
  assembler.setMaxGapLength(kMaxGap);
  return assembler.assembleFile(0);
}

const char* const kFiles[] = {"defrag/plasma.jpg", "defrag/plasma-restart.jpg", "defrag/gradient.jpg"};

TEST(JpegHostileTest, FileCutAtEvery4KiBGivesNoFile) {
  QuietLog quiet;
  for (const char* name : kFiles) {
    const Bytes whole = fixture(name);
    for (std::size_t cut = 4096; cut < whole.size(); cut += 4096) {
      SCOPED_TRACE(std::string(name) + " cut at " + std::to_string(cut));
      const Bytes bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
      EXPECT_FALSE(assemble(bytes));
    }
  }
}

// A flipped bit either fails the file or leaves a layout inside the data.
TEST(JpegHostileTest, FlippedBitsInTablesAndScanStayInsideTheData) {
  QuietLog quiet;
  for (const char* name : kFiles) {
    const Bytes whole = fixture(name);
    const std::size_t dht = segmentAt(whole, 0xC4);
    const std::size_t scan = scanDataBegin(whole);
    ASSERT_LT(dht, scan) << name;
    std::vector<std::size_t> positions;
    for (std::size_t i = 0; i < 8; ++i) positions.push_back(dht + 4 + i * 13);
    for (std::size_t i = 0; i < 8; ++i) positions.push_back(scan + i * ((whole.size() - scan) / 8));
    for (const std::size_t at : positions) {
      for (const std::uint8_t bit : {0x01, 0x80}) {
        SCOPED_TRACE(std::string(name) + " at " + std::to_string(at) + " bit " + std::to_string(bit));
        Bytes bytes = whole;
        bytes[at] ^= bit;
        const auto file = assemble(bytes);
        if (!file) continue;
        const FileLayout layout = file->layout();
        EXPECT_LE(layout.sourceEnd(), bytes.size());
        EXPECT_EQ(rebuilt(bytes, layout).size(), layout.logicalLength());
      }
    }
  }
}

// One component in 1x1 MCUs and two tables of a single 1-bit code each, so
// that an MCU takes two bits: a unit of zeros holds 65,536 MCUs. Every unit
// after the first fails 4 bytes before its end, so each gap size tried
// re-decodes a whole unit before it fails.
Bytes expensiveScan(std::size_t units) {
  Bytes bytes{0xFF, 0xD8};
  const Bytes frame{8, 0xFF, 0xFF, 0xFF, 0xFF, 1, 1, 0x11, 0};
  const Bytes sof = segmentBytes(0xC0, frame);
  bytes.insert(bytes.end(), sof.begin(), sof.end());
  Bytes tables;
  for (const std::uint8_t head : {0x00, 0x10}) {
    tables.push_back(head);
    tables.push_back(1);  // one code of length 1
    tables.insert(tables.end(), 15, 0);
    tables.push_back(0);  // its symbol: a DC size of 0, or the end of block
  }
  const Bytes dht = segmentBytes(0xC4, tables);
  bytes.insert(bytes.end(), dht.begin(), dht.end());
  const Bytes sos = segmentBytes(0xDA, {1, 1, 0x00, 0, 63, 0});
  bytes.insert(bytes.end(), sos.begin(), sos.end());
  bytes.resize(units * kUnit, 0x00);
  for (std::size_t u = 1; u < units; ++u) bytes[u * kUnit + kUnit - 4] = 0x80;  // no code starts with 1
  return bytes;
}

TEST(JpegHostileTest, GapSearchWorkIsBounded) {
  const Bytes bytes = expensiveScan(64);
  Utils::MemoryDataView view(bytes);
  JpegByteStream stream(view, 0, JpegByteStream::kToEnd);
  JpegAssembler assembler(view, DefragBlockSize(kUnit));
  JpegContainer container(0);
  TestKit::LogCapture capture;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(assembler.tryCreateSegment(stream, container));  // SOI, SOF0, DHT

  SegmentSOS scan(container.parentEnd(), stream.position(), DefragBlockSize(kUnit));
  scan.setMaxGapLength(kMaxGap);
  EXPECT_FALSE(scan.parseSegment(stream, container));
  EXPECT_EQ(countLines(capture, "Failing: Could not find gap. "), 1u);
  // The decode up to the failure (two units of 65,536 MCUs) and the search's
  // budget of about two million; without one, each of the 62 sizes that fit
  // before the end of the data would decode a whole unit.
  EXPECT_LE(scan.decodedMcuCount(), std::uint64_t{2500000});
  EXPECT_GT(scan.triedGapCount(), 1u);
}

}  // namespace
}  // namespace JpegHostileTestFile

}  // namespace ContentRecognition::Jpeg
