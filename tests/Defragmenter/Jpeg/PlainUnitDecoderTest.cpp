// The fast road of the scan check (a 64-bit buffer refilled a word at a
// time, AC codes taken in runs) held to the code-by-code road (the trie walk
// and the bit reads) data unit by data unit, over the scans of real files.

#include "Defragmenter/Jpeg/Impl/PlainUnitDecoder.h"

#include "BlockIO/MemoryDataView.h"
#include "Defragmenter/Jpeg/Impl/AcRunTable.h"
#include "Defragmenter/Jpeg/Impl/HuffmanTable.h"
#include "Defragmenter/Jpeg/Impl/JpegBitStream.h"
#include "Defragmenter/Jpeg/Impl/JpegByteStream.h"
#include "Defragmenter/Jpeg/Impl/JpegContainer.h"
#include "Defragmenter/Jpeg/Impl/JpegMarkers.h"
#include "Defragmenter/Jpeg/Impl/SegmentDHT.h"
#include "Defragmenter/Jpeg/Impl/SegmentSOF.h"
#include "Defragmenter/Jpeg/JpegTestKit.h"
#include "Defragmenter/Jpeg/JpegUnitByCodes.h"
#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace ContentRecognition::Jpeg {

namespace PlainUnitDecoderTestFile {
namespace {

using JpegTest::Bytes;
using JpegTest::decodeUnitByCodes;

Bytes readFile(const std::string& file) {
  const std::string prefix = "samples/";
  if (file.rfind(prefix, 0) == 0) return TestKit::readFileBytes(TestKit::samplePath(file.substr(prefix.size())));
  return TestKit::readFileBytes(TestKit::fixturePath(file));
}

// The tables of a file's first scan, unit by unit of an MCU, with and
// without AC run tables.
struct Scan {
  std::uint64_t dataBegin = 0;
  std::vector<std::unique_ptr<SegmentDHT>> dhts;
  std::vector<std::unique_ptr<AcRunTable>> runs;
  std::vector<UnitTables> units;
  std::vector<UnitTables> unitsWithRuns;
};

void readScan(JpegByteStream& stream, const Bytes& data, Scan& scan) {
  JpegContainer container(0);
  std::unique_ptr<SegmentSOF> frame;
  const auto dcTable = [&](std::uint32_t id) -> const HuffmanTable* {
    for (auto it = scan.dhts.rbegin(); it != scan.dhts.rend(); ++it)
      if ((*it)->hasDcTable(id)) return &(*it)->dcTable(id);
    return nullptr;
  };
  const auto acTable = [&](std::uint32_t id) -> const HuffmanTable* {
    for (auto it = scan.dhts.rbegin(); it != scan.dhts.rend(); ++it)
      if ((*it)->hasAcTable(id)) return &(*it)->acTable(id);
    return nullptr;
  };
  for (const JpegTest::SegmentAt& s : JpegTest::walkSegments(stream)) {
    if (s.FMarker == 0xC4) {
      scan.dhts.push_back(std::make_unique<SegmentDHT>(s.FBegin, s.FBegin, s.FLength));
      ASSERT_TRUE(scan.dhts.back()->parseSegment(stream, container));
    } else if (s.FMarker == 0xC0 || s.FMarker == 0xC1) {
      frame = std::make_unique<SegmentSOF>(s.FMarker, s.FBegin, s.FBegin, s.FLength);
      ASSERT_TRUE(frame->parseSegment(stream, container));
    } else if (s.FMarker == 0xDA) {
      ASSERT_TRUE(frame);
      const std::uint64_t header = s.FBegin + 4;
      const std::uint32_t count = data[header];
      std::map<const HuffmanTable*, const AcRunTable*> built;
      for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t id = data[header + 1 + 2 * i];
        const std::uint8_t selectors = data[header + 2 + 2 * i];
        const HuffmanTable* dc = dcTable(selectors >> 4);
        const HuffmanTable* ac = acTable(selectors & 0x0F);
        ASSERT_NE(dc, nullptr);
        ASSERT_NE(ac, nullptr);
        const AcRunTable*& runs = built[ac];
        if (runs == nullptr) runs = scan.runs.emplace_back(std::make_unique<AcRunTable>(*ac)).get();
        const SegmentSOF::ComponentInfo& sampling = frame->component(id);
        const std::uint32_t unitCount =
            count == 1 ? 1 : sampling.horizontalSamplingFactor * sampling.verticalSamplingFactor;
        for (std::uint32_t u = 0; u < unitCount; ++u) {
          scan.units.push_back({dc, ac, nullptr});
          scan.unitsWithRuns.push_back({dc, ac, runs});
        }
      }
      scan.dataBegin = s.FBegin + 2 + s.FLength;
      return;
    }
  }
  FAIL() << "no scan";
}

struct Outcome {
  std::size_t decoded = 0;
  std::uint64_t position = 0;
};

Outcome decodeOneAt(JpegBitStream& bits, std::uint64_t position, const UnitTables& tables) {
  bits.seek(position);
  Outcome out;
  out.decoded = decodePlainUnits(bits, &tables, 1);
  out.position = bits.position();
  return out;
}

// cjpeg's 4:2:0 with standard and optimized tables, grey, 4:4:4, restart
// markers, ImageMagick's noisy plasma (windows crossed, stuffed bytes, codes
// of 16 bits), and two cameras' pictures with their own tables.
const char* const kScanFiles[] = {"jpeg/baseline.jpg",    "jpeg/optimize.jpg",         "jpeg/gray.jpg",
                                  "jpeg/sample1x1.jpg",   "jpeg/restart.jpg",          "defrag/plasma.jpg",
                                  "defrag/gradient.jpg",  "defrag/plasma-restart.jpg", "samples/Canon.jpg",
                                  "samples/NikonD70.jpg"};

// Walks the scan unit by unit along the code-by-code road; at every unit the
// fast road, with and without runs, must decode it to the same bit or leave
// it (then the scan's decoding takes the code-by-code road there). Units
// are also started one to seven bits late, where they decode garbage, as a
// gap search's trials do.
TEST(PlainUnitDecoderTest, DecodesEachUnitAsTheCodeByCodeRoad) {
  for (const char* file : kScanFiles) {
    SCOPED_TRACE(file);
    const Bytes data = readFile(file);
    Utils::MemoryDataView view(data);
    JpegByteStream probe(view, 0, JpegByteStream::kToEnd);
    Scan scan;
    readScan(probe, data, scan);
    ASSERT_FALSE(HasFatalFailure());

    JpegByteStream slowBytes(view, 0, JpegByteStream::kToEnd);
    JpegByteStream fastBytes(view, 0, JpegByteStream::kToEnd);
    JpegBitStream slow(slowBytes);
    JpegBitStream fast(fastBytes);
    slow.seek(scan.dataBegin * 8);
    std::size_t unitInMcu = 0;
    std::size_t units = 0;
    std::size_t fastUnits = 0;
    std::size_t markers = 0;
    std::size_t shiftedAgreed = 0;
    while (true) {
      // Padding to the byte's end before a marker, then the marker.
      const std::uint64_t at = slow.position();
      if (unitInMcu == 0) {
        slow.skipToEndOfByte();
        std::uint32_t next = 0;
        std::uint32_t read = 0;
        if (slow.peek(8, next, read) == EBitRead::Marker && read == 0) {
          std::uint8_t marker = 0;
          slow.consumeMarker(marker);
          if (!isRstMarker(marker)) break;
          ++markers;
          continue;
        }
        slow.seek(at);
      }
      const UnitTables& tables = scan.units[unitInMcu];
      const Outcome single = decodeOneAt(fast, at, tables);
      const Outcome runs = decodeOneAt(fast, at, scan.unitsWithRuns[unitInMcu]);
      ASSERT_EQ(runs.decoded, single.decoded) << "unit " << units;
      ASSERT_TRUE(decodeUnitByCodes(slow, *tables.dc, *tables.ac)) << "unit " << units;
      // Only a unit whose codes come near a marker (the data's end is one)
      // is left to the code-by-code road.
      if (single.decoded == 0) {
        std::uint64_t marker = at / 8;
        while (marker + 1 < data.size() && !(data[marker] == 0xFF && data[marker + 1] != 0x00)) ++marker;
        ASSERT_LT(marker - at / 8, 300u) << "unit " << units;
      }
      if (single.decoded == 1) {
        ++fastUnits;
        ASSERT_EQ(single.position, slow.position()) << "unit " << units;
        ASSERT_EQ(runs.position, slow.position()) << "unit " << units;
      }
      // The same unit from a wrong bit: garbage that the roads must read alike.
      const std::uint64_t after = slow.position();
      const std::uint64_t shifted = at + 1 + units % 7;
      const Outcome wrong = decodeOneAt(fast, shifted, scan.unitsWithRuns[unitInMcu]);
      slow.seek(shifted);
      const bool slowWrong = decodeUnitByCodes(slow, *tables.dc, *tables.ac);
      if (wrong.decoded == 1) {
        ASSERT_TRUE(slowWrong) << "unit " << units;
        ASSERT_EQ(wrong.position, slow.position()) << "unit " << units;
        ++shiftedAgreed;
      }
      slow.seek(after);
      ++units;
      unitInMcu = (unitInMcu + 1) % scan.units.size();
    }
    EXPECT_GT(units, 0u);
    if (units > 1000) {
      EXPECT_GE(fastUnits * 100, units * 95) << fastUnits << " of " << units;
      EXPECT_GT(shiftedAgreed, 0u);
    }
    if (std::string(file).find("restart") != std::string::npos) {
      EXPECT_GT(markers, 0u);
    }
  }
}

// Whole MCUs in one call end where MCU after MCU of single calls ends, and
// stop before the first MCU that the single calls leave.
TEST(PlainUnitDecoderTest, DecodesMcusAsUnitAfterUnit) {
  for (const char* file : {"jpeg/baseline.jpg", "jpeg/restart.jpg", "defrag/plasma.jpg", "defrag/gradient.jpg",
                           "defrag/plasma-restart.jpg"}) {
    SCOPED_TRACE(file);
    const Bytes data = readFile(file);
    Utils::MemoryDataView view(data);
    JpegByteStream probe(view, 0, JpegByteStream::kToEnd);
    Scan scan;
    readScan(probe, data, scan);
    ASSERT_FALSE(HasFatalFailure());
    JpegByteStream batchBytes(view, 0, JpegByteStream::kToEnd);
    JpegByteStream singleBytes(view, 0, JpegByteStream::kToEnd);
    JpegBitStream batch(batchBytes);
    JpegBitStream single(singleBytes);
    batch.seek(scan.dataBegin * 8);
    single.seek(scan.dataBegin * 8);
    std::size_t mcus = 0;
    std::size_t calls = 0;
    while (true) {
      std::uint64_t ends[16];
      const std::size_t decoded =
          decodePlainMcus(batch, scan.unitsWithRuns.data(), scan.unitsWithRuns.size(), 16, ends);
      ++calls;
      for (std::size_t j = 0; j < decoded; ++j) {
        ASSERT_EQ(decodePlainUnits(single, scan.unitsWithRuns.data(), scan.unitsWithRuns.size()),
                  scan.unitsWithRuns.size())
            << "MCU " << mcus;
        ASSERT_EQ(ends[j], single.position()) << "MCU " << mcus;
        ++mcus;
      }
      ASSERT_EQ(batch.position(), single.position()) << "MCU " << mcus;
      if (decoded > 0) continue;
      // A marker, the data's end, or a window too short for the batch.
      const std::size_t left = decodePlainUnits(single, scan.unitsWithRuns.data(), scan.unitsWithRuns.size());
      if (left < scan.unitsWithRuns.size()) break;
      batch.seek(single.position());
      ++mcus;
    }
    EXPECT_GT(mcus, 0u);
    // Restart markers end batches; elsewhere only window crossings do.
    if (std::string(file).find("restart") == std::string::npos) {
      EXPECT_LT(calls * 4, mcus + 8) << "most MCUs come in batches";
    }
  }
}

// Each pattern's run, taken code by code through the table's lookup: the
// bits and positions of its codes, closed by an end of block, short of the
// last position, and every code inside the pattern.
TEST(PlainUnitDecoderTest, RunTableHoldsTheCodesOfEachPattern) {
  std::size_t multiple = 0;
  for (const char* file : {"jpeg/baseline.jpg", "jpeg/optimize.jpg", "samples/Canon.jpg", "defrag/plasma.jpg"}) {
    SCOPED_TRACE(file);
    const Bytes data = readFile(file);
    Utils::MemoryDataView view(data);
    JpegByteStream stream(view, 0, JpegByteStream::kToEnd);
    Scan scan;
    readScan(stream, data, scan);
    ASSERT_FALSE(HasFatalFailure());
    for (const std::unique_ptr<SegmentDHT>& dht : scan.dhts) {
      for (std::uint32_t id = 0; id < 4; ++id) {
        if (!dht->hasAcTable(id)) continue;
        const HuffmanTable& table = dht->acTable(id);
        const AcRunTable runs(table);
        for (std::uint32_t pattern = 0; pattern < (1u << AcRunTable::kBits); ++pattern) {
          const AcRunTable::Entry& entry = runs.entries()[pattern];
          std::uint32_t used = 0;
          std::uint32_t codes = 0;
          std::uint32_t advance = 0;
          bool closed = false;
          while (used < AcRunTable::kBits && !closed) {
            std::uint32_t length = 0;
            std::uint16_t symbol = 0;
            const std::uint32_t rest = AcRunTable::kBits - used;
            const std::uint32_t bits = ((pattern << used) & ((1u << AcRunTable::kBits) - 1)) << (16 - AcRunTable::kBits);
            if (!table.lookup(bits, length, symbol) || length > rest) break;
            const std::uint32_t step = symbol == 0 ? 0 : ((symbol >> 4) & 0x0F) + 1u;
            if (codes > 0 && advance + step > 63) break;
            if (codes == 0) {
              ASSERT_EQ(entry.firstBits, length + (symbol & 0x0F)) << pattern;
              ASSERT_EQ(entry.firstAdvance, symbol == 0 ? AcRunTable::kEndOfBlock : step) << pattern;
            }
            used += length + (symbol & 0x0F);
            advance += step;
            closed = symbol == 0;
            ++codes;
          }
          ASSERT_EQ(entry.bits, used) << pattern;
          if (codes == 0) {
            ASSERT_EQ(entry.advance, AcRunTable::kNoRun) << pattern;
          } else {
            ASSERT_EQ(entry.advance, advance + (closed ? AcRunTable::kEndOfBlock : 0)) << pattern;
            ASSERT_LE(entry.bits, AcRunTable::kLongestRun) << pattern;
          }
          if (codes > 1) ++multiple;
        }
      }
    }
  }
  EXPECT_GT(multiple, 0u);
}

// Random bits between stuffed FF 00 pairs, restart markers, markers the
// code-by-code road refuses and fill bytes, to a data end without a marker,
// decoded from bits all over under the standard tables: the fast road, with
// and without runs, where it decodes, ends where the code-by-code road does
// (which never fails there), and stands on a data byte afterwards.
TEST(PlainUnitDecoderTest, AgreesOnRandomDataWithStuffingAndMarkers) {
  const Bytes file = readFile("jpeg/baseline.jpg");
  Utils::MemoryDataView fileView(file);
  JpegByteStream fileStream(fileView, 0, JpegByteStream::kToEnd);
  Scan scan;
  readScan(fileStream, file, scan);
  ASSERT_FALSE(HasFatalFailure());

  std::mt19937 random(20261218);
  Bytes data;
  while (data.size() < 40000) {
    const std::uint32_t kind = random() % 64;
    if (kind == 0) {
      data.insert(data.end(), {0xFF, 0x00});
    } else if (kind == 1) {
      data.insert(data.end(), {0xFF, static_cast<std::uint8_t>(0xD0 + random() % 8)});
    } else if (kind == 2) {
      data.insert(data.end(), {0xFF, 0xFF, 0x00});
    } else if (kind == 3) {
      // Markers the code-by-code road does not know: it fails at them.
      data.insert(data.end(), {0xFF, static_cast<std::uint8_t>(0x01 + random() % 2)});
    } else if (kind < 12) {
      data.push_back(0x00);
    } else {
      data.push_back(static_cast<std::uint8_t>(random() % 0xFF));
    }
  }
  // The data ends without a marker.
  Utils::MemoryDataView view(data);
  JpegByteStream fastBytes(view, 0, JpegByteStream::kToEnd);
  JpegByteStream slowBytes(view, 0, JpegByteStream::kToEnd);
  JpegBitStream fast(fastBytes);
  JpegBitStream slow(slowBytes);
  std::size_t agreed = 0;
  for (std::uint64_t position = 0; position < 8 * data.size(); position += 1 + random() % 13) {
    for (std::size_t u = 0; u < scan.units.size(); ++u) {
      // A start on the second byte of a pair or marker is no start.
      fast.seek(position);
      const std::uint64_t byte = position / 8;
      if (byte > 0 && data[byte - 1] == 0xFF) break;
      if (data[byte] == 0xFF && (byte + 1 == data.size() || data[byte + 1] != 0x00)) break;
      const Outcome single = decodeOneAt(fast, position, scan.units[u]);
      const Outcome runs = decodeOneAt(fast, position, scan.unitsWithRuns[u]);
      ASSERT_EQ(single.decoded, runs.decoded) << position;
      if (single.decoded == 0) continue;
      ASSERT_EQ(single.position, runs.position) << position;
      slow.seek(position);
      ASSERT_TRUE(decodeUnitByCodes(slow, *scan.units[u].dc, *scan.units[u].ac)) << position;
      ASSERT_EQ(slow.position(), single.position) << position;
      const std::uint64_t end = single.position / 8;
      ASSERT_LT(end + 1, data.size());
      ASSERT_FALSE(data[end] == 0xFF && data[end + 1] != 0x00) << "stands on a marker at " << position;
      ++agreed;
    }
  }
  EXPECT_GT(agreed, 1000u);
}

}  // namespace
}  // namespace PlainUnitDecoderTestFile

}  // namespace ContentRecognition::Jpeg
