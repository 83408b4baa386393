// The scan decoding reads most codes through a prefix table and 64-bit
// windows of plain bytes; these tests hold that road to the code-by-code one
// (the trie walk and the bit reads) on the tables and scans of real files.

#include "BlockIO/MemoryDataView.h"
#include "Defragmenter/Jpeg/Impl/HuffmanTable.h"
#include "Defragmenter/Jpeg/Impl/JpegBitStream.h"
#include "Defragmenter/Jpeg/Impl/JpegByteStream.h"
#include "Defragmenter/Jpeg/Impl/JpegContainer.h"
#include "Defragmenter/Jpeg/Impl/SegmentDHT.h"
#include "Defragmenter/Jpeg/JpegTestKit.h"
#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ContentRecognition::Jpeg {

namespace JpegFastDecodeTestFile {
namespace {

using JpegTest::Bytes;

Bytes readFile(const std::string& file) {
  const std::string prefix = "samples/";
  if (file.rfind(prefix, 0) == 0) return TestKit::readFileBytes(TestKit::samplePath(file.substr(prefix.size())));
  return TestKit::readFileBytes(TestKit::fixturePath(file));
}

// cjpeg's standard tables (codes of 16 bits among them), optimized and
// grayscale tables, and two cameras' own.
const char* const kTableFiles[] = {"jpeg/baseline.jpg", "jpeg/optimize.jpg", "jpeg/gray.jpg",
                                   "defrag/plasma.jpg", "samples/Canon.jpg", "samples/NikonD70.jpg"};

// Every 16-bit pattern, stuffed, one after the other; starts[i] is where the
// data byte i begins.
struct AllPatterns {
  AllPatterns() {
    for (std::uint32_t v = 0; v < 0x10000; ++v) {
      for (const auto byte : {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)}) {
        starts.push_back(bytes.size());
        bytes.push_back(byte);
        if (byte == 0xFF) bytes.push_back(0x00);
      }
    }
    starts.push_back(bytes.size());
    bytes.insert(bytes.end(), {0x00, 0x00, 0xFF, 0xD9});
  }
  // The bits of data before a bit stream position.
  std::uint64_t dataBits(std::uint64_t position) const {
    const auto at = std::lower_bound(starts.begin(), starts.end(), position / 8);
    return static_cast<std::uint64_t>(at - starts.begin()) * 8 + position % 8;
  }
  Bytes bytes;
  std::vector<std::uint64_t> starts;
};

TEST(JpegFastDecodeTest, PrefixTableFindsTheCodesOfTheTrieWalk) {
  const AllPatterns patterns;
  Utils::MemoryDataView view(patterns.bytes);
  JpegByteStream bytes(view, 0, JpegByteStream::kToEnd);
  JpegBitStream bits(bytes);
  std::size_t tables = 0;
  std::size_t longCodes = 0;
  for (const char* file : kTableFiles) {
    SCOPED_TRACE(file);
    Utils::MemoryDataView jpegView(readFile(file));
    JpegByteStream jpeg(jpegView, 0, JpegByteStream::kToEnd);
    JpegContainer container(0);
    for (const JpegTest::SegmentAt& s : JpegTest::walkSegments(jpeg)) {
      if (s.FMarker != 0xC4) continue;
      SegmentDHT dht(s.FBegin, s.FBegin, s.FLength);
      ASSERT_TRUE(dht.parseSegment(jpeg, container));
      for (std::uint32_t id = 0; id < 8; ++id) {
        const bool dc = id < 4;
        if (dc ? !dht.hasDcTable(id) : !dht.hasAcTable(id - 4)) continue;
        const HuffmanTable& table = dc ? dht.dcTable(id) : dht.acTable(id - 4);
        ++tables;
        bits.seek(0);
        for (std::uint32_t v = 0; v < 0x10000; ++v) {
          ASSERT_EQ(patterns.dataBits(bits.position()), 16 * v);
          std::uint16_t walked = 0;
          const ECodeRead result = table.extractCode(bits, walked);
          std::uint32_t length = 0;
          std::uint16_t symbol = 0;
          const bool found = table.lookup(v, length, symbol);
          ASSERT_EQ(found, result == ECodeRead::Symbol) << "table " << id << " bits " << v;
          const std::uint64_t used = patterns.dataBits(bits.position()) - 16 * v;
          if (found) {
            ASSERT_EQ(symbol, walked) << "table " << id << " bits " << v;
            ASSERT_EQ(length, used) << "table " << id << " bits " << v;
            if (length > 9) ++longCodes;
          }
          bits.skip(static_cast<std::uint32_t>(16 - used));
        }
      }
    }
  }
  EXPECT_GE(tables, 20u);
  EXPECT_GT(longCodes, 0u);
}

// Walks the scans of real files with two bit streams: one reads through
// peekPlain and skipPlain wherever they answer, the other only through read,
// in steps of 1 to 32 bits; both must stand at the same bit with the same
// token after every step. peekPlain must answer wherever the eight bytes
// from the position are plain data in the loaded window.
TEST(JpegFastDecodeTest, PlainWindowsReadAsTheBitReads) {
  // Restart markers, stuffed bytes, 16 KiB windows crossed, and the padding
  // before EOI.
  for (const char* file : {"jpeg/restart.jpg", "defrag/plasma-restart.jpg", "defrag/plasma.jpg"}) {
    SCOPED_TRACE(file);
    const Bytes data = readFile(file);
    Utils::MemoryDataView view(data);
    JpegByteStream probe(view, 0, JpegByteStream::kToEnd);
    std::uint64_t scanBegin = 0;
    for (const JpegTest::SegmentAt& s : JpegTest::walkSegments(probe))
      if (s.FMarker == 0xDA) scanBegin = s.FBegin + 2 + s.FLength;
    ASSERT_GT(scanBegin, 0u);

    JpegByteStream fastBytes(view, 0, JpegByteStream::kToEnd);
    JpegByteStream slowBytes(view, 0, JpegByteStream::kToEnd);
    JpegBitStream fast(fastBytes);
    JpegBitStream slow(slowBytes);
    fast.seek(scanBegin * 8);
    slow.seek(scanBegin * 8);
    std::size_t plainBits = 0;
    std::size_t otherBits = 0;
    std::size_t markers = 0;
    for (std::uint32_t step = 0;; ++step) {
      ASSERT_EQ(fast.position(), slow.position());
      // 1 to 32 bits: read gives at most 32; decoding takes up to 31 at once.
      const std::uint32_t count = step % 32 + 1;
      const std::uint64_t at = fast.bytePosition();
      bool plain = at + 8 <= data.size() && fastBytes.windowBytes(at, 8) != nullptr;
      for (std::uint64_t i = at; plain && i < at + 8; ++i) plain = data[i] != 0xFF;
      std::uint64_t window = 0;
      ASSERT_EQ(fast.peekPlain(window), plain) << fast.positionString();
      std::uint32_t value = 0;
      std::uint32_t read = 0;
      if (plain) {
        plainBits += count;
        ASSERT_EQ(slow.read(count, value, read), EBitRead::Complete) << slow.positionString();
        ASSERT_EQ(read, count);
        ASSERT_EQ(value, static_cast<std::uint32_t>(window >> (64 - count)));
        fast.skipPlain(count);
      } else {
        ++otherBits;
        const EBitRead a = fast.read(1, value, read);
        ASSERT_EQ(slow.read(1, value, read), a);
        if (a == EBitRead::Failed) break;
        if (a == EBitRead::Marker && read == 0) {
          std::uint8_t fastMarker = 0;
          std::uint8_t slowMarker = 0;
          fast.consumeMarker(fastMarker);
          slow.consumeMarker(slowMarker);
          ASSERT_EQ(fastMarker, slowMarker);
          if (fastMarker == 0xD9) break;
          ++markers;
        }
      }
      // The token each stands on: the next bits, or the marker they meet.
      std::uint32_t fastNext = 0;
      std::uint32_t slowNext = 0;
      ASSERT_EQ(fast.peek(8, fastNext, read), slow.peek(8, slowNext, read));
      ASSERT_EQ(fastNext, slowNext);
    }
    // Only the bytes just before an FF are left to the bit reads.
    EXPECT_GT(plainBits, 5 * otherBits);
    if (std::string(file).find("restart") != std::string::npos) {
      EXPECT_GT(markers, 0u);
    }
  }
}

}  // namespace
}  // namespace JpegFastDecodeTestFile

}  // namespace ContentRecognition::Jpeg
