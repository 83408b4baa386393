// The segments of real JPEGs (camera files and cjpeg output) against what
// djpeg's marker trace says of them (tests/fixtures/jpeg/expected.tsv, made
// by tools/fixtures/make-jpeg-fixtures.sh).

#include "BlockIO/MemoryDataView.h"
#include "Defragmenter/Jpeg/Impl/JpegBitStream.h"
#include "Defragmenter/Jpeg/Impl/JpegByteStream.h"
#include "Defragmenter/Jpeg/Impl/JpegContainer.h"
#include "Defragmenter/Jpeg/Impl/SegmentDHT.h"
#include "Defragmenter/Jpeg/Impl/SegmentSOF.h"
#include "Defragmenter/Jpeg/JpegTestKit.h"
#include "Foundation/LogDispatcher.h"
#include "Foundation/LogLevel.h"
#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>

namespace ContentRecognition::Jpeg {

namespace JpegRealFilesTestFile {
namespace {

using JpegTest::Bytes;

struct Expected {
  std::string FFile;
  std::string FFrameMarker;  // "0xc0"
  std::uint32_t FWidth = 0;
  std::uint32_t FHeight = 0;
  std::string FComponents;  // "1:2x2,2:1x1,3:1x1"
  std::string FTables;      // "0x00,0x10,0x01,0x11"
};

std::vector<Expected> readExpected() {
  const std::string path = TestKit::fixturePath("jpeg/expected.tsv");
  std::ifstream in(path);
  EXPECT_TRUE(in.good()) << "missing fixture " << path;
  std::vector<Expected> out;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    Expected e;
    std::string width, height;
    std::getline(fields, e.FFile, '\t');
    std::getline(fields, e.FFrameMarker, '\t');
    std::getline(fields, width, '\t');
    std::getline(fields, height, '\t');
    std::getline(fields, e.FComponents, '\t');
    std::getline(fields, e.FTables, '\t');
    e.FWidth = static_cast<std::uint32_t>(std::stoul(width));
    e.FHeight = static_cast<std::uint32_t>(std::stoul(height));
    out.push_back(e);
  }
  return out;
}

Bytes readJpeg(const std::string& file) {
  const std::string prefix = "samples/";
  if (file.rfind(prefix, 0) == 0) return TestKit::readFileBytes(TestKit::samplePath(file.substr(prefix.size())));
  return TestKit::readFileBytes(TestKit::fixturePath("jpeg/" + file));
}

std::string hexByte(std::uint8_t value) {
  static const char digits[] = "0123456789abcdef";
  return std::string("0x") + digits[value >> 4] + digits[value & 0x0F];
}

TEST(JpegRealFilesTest, FrameHeadersMatchDjpeg) {
  const std::vector<Expected> expected = readExpected();
  ASSERT_GE(expected.size(), 6u + 40u);
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.FFile);
    Utils::MemoryDataView view(readJpeg(e.FFile));
    JpegByteStream stream(view, 0, JpegByteStream::kToEnd);
    const auto segments = JpegTest::walkSegments(stream);
    ASSERT_FALSE(segments.empty());
    EXPECT_EQ(segments.back().FMarker, 0xD9);
    JpegContainer container(0);
    int frames = 0;
    for (const JpegTest::SegmentAt& s : segments) {
      if (!isSofMarker(s.FMarker)) continue;
      ++frames;
      EXPECT_EQ(hexByte(s.FMarker), e.FFrameMarker);
      SegmentSOF sof(s.FMarker, s.FBegin, s.FBegin, s.FLength);
      ASSERT_TRUE(sof.parseSegment(stream, container));
      EXPECT_EQ(sof.samplesPerLine(), e.FWidth);
      EXPECT_EQ(sof.numberOfLines(), e.FHeight);
      std::string components;
      for (const auto& [id, info] : sof.components())
        components += (components.empty() ? "" : ",") + std::to_string(id) + ":" +
                      std::to_string(info.horizontalSamplingFactor) + "x" +
                      std::to_string(info.verticalSamplingFactor);
      EXPECT_EQ(components, e.FComponents);
    }
    EXPECT_EQ(frames, 1);
  }
}

std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string item; std::getline(in, item, ',');) out.push_back(item);
  return out;
}

// Every table of every DHT segment builds, and together they are the tables
// djpeg lists (progressive files define tables again between scans).
TEST(JpegRealFilesTest, HuffmanTablesMatchDjpeg) {
  for (const Expected& e : readExpected()) {
    SCOPED_TRACE(e.FFile);
    Utils::MemoryDataView view(readJpeg(e.FFile));
    JpegByteStream stream(view, 0, JpegByteStream::kToEnd);
    JpegContainer container(0);
    std::vector<std::string> tables;
    for (const JpegTest::SegmentAt& s : JpegTest::walkSegments(stream)) {
      if (s.FMarker != 0xC4) continue;
      SegmentDHT dht(s.FBegin, s.FBegin, s.FLength);
      ASSERT_TRUE(dht.parseSegment(stream, container));
      for (std::uint8_t id = 0; id < 4; ++id) {
        if (dht.hasDcTable(id)) tables.push_back(hexByte(id));
        if (dht.hasAcTable(id)) tables.push_back(hexByte(static_cast<std::uint8_t>(0x10 | id)));
      }
    }
    std::vector<std::string> expected = split(e.FTables);
    std::sort(tables.begin(), tables.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(tables, expected);
  }
}

// Decodes the Huffman codes of a sequential scan block by block, as far as
// the bits go (the coefficients themselves are not needed): DC, then AC
// run/size symbols up to the end of block, the extra bits of each read.
class ScanWalker {
 public:
  ScanWalker(JpegBitStream& bits) : FBits(bits) {}

  // False at the first code or bits that do not decode.
  bool block(const HuffmanTable& dc, const HuffmanTable& ac) {
    std::uint16_t symbol = 0;
    if (dc.extractCode(FBits, symbol) != ECodeRead::Symbol || !extraBits(symbol)) return false;
    for (std::uint32_t k = 1; k < 64;) {
      if (ac.extractCode(FBits, symbol) != ECodeRead::Symbol) return false;
      const std::uint32_t run = symbol >> 4;
      const std::uint32_t size = symbol & 0x0F;
      if (size == 0 && run != 15) break;  // end of block
      k += run + (size == 0 ? 1 : 0);
      if (size != 0 && (k >= 64 || !extraBits(size))) return false;
      if (size != 0) ++k;
    }
    return true;
  }

  // The padding to the byte's end and the marker behind it.
  std::uint8_t marker() {
    FBits.skipToEndOfByte();
    std::uint8_t m = 0;
    FBits.consumeMarker(m);
    return m;
  }

 private:
  bool extraBits(std::uint32_t count) {
    std::uint32_t value = 0, read = 0;
    const EBitRead status = FBits.read(count, value, read);
    // A marker right after the last bit still makes a complete read.
    return read == count && status != EBitRead::Failed;
  }

  JpegBitStream& FBits;
};

std::uint32_t ceilDiv(std::uint32_t a, std::uint32_t b) { return (a + b - 1) / b; }

// The segments that a sequential scan needs, as a walk found and parsed them.
struct Frame {
  std::unique_ptr<SegmentSOF> FSof;
  std::vector<std::unique_ptr<SegmentDHT>> FTables;
  std::uint32_t FRestartInterval = 0;
  std::vector<std::string> FFailures;  // markers whose segment did not parse

  const HuffmanTable* table(bool dcClass, std::uint32_t id) const {
    for (const auto& d : FTables)
      if (dcClass ? d->hasDcTable(id) : d->hasAcTable(id)) return dcClass ? &d->dcTable(id) : &d->acTable(id);
    return nullptr;
  }
};

enum class EScan { Decoded, Undecodable, Broken };

// Decodes the sequential scan whose header begins at `sos`, MCU by MCU, with
// the restart markers in order and EOI after the padding. Undecodable: the
// header asks for what the frame does not have; Broken: the bits went wrong.
EScan decodeSequentialScan(Utils::MemoryDataView& view, JpegByteStream& stream, const Frame& frame,
                           const JpegTest::SegmentAt& sos, std::uint32_t* mcusDecoded = nullptr) {
  const SegmentSOF* sof = frame.FSof.get();
  if (sof == nullptr || sos.FLength < 2) return EScan::Undecodable;
  const std::uint8_t* header = view.data(sos.FBegin + 4, sos.FLength - 2);
  if (header == nullptr) return EScan::Undecodable;
  const std::uint32_t ns = header[0];
  if (ns == 0 || sos.FLength < 2 + 1 + 2 * ns) return EScan::Undecodable;
  std::uint32_t hMax = 1, vMax = 1;
  for (const auto& [id, info] : sof->components()) {
    hMax = std::max(hMax, info.horizontalSamplingFactor);
    vMax = std::max(vMax, info.verticalSamplingFactor);
  }
  struct Unit {
    const HuffmanTable* FDc;
    const HuffmanTable* FAc;
  };
  std::vector<Unit> mcu;
  std::uint64_t mcuCount = 0;
  for (std::uint32_t i = 0; i < ns; ++i) {
    if (!sof->hasComponent(header[1 + 2 * i])) return EScan::Undecodable;
    const SegmentSOF::ComponentInfo& c = sof->component(header[1 + 2 * i]);
    const HuffmanTable* dc = frame.table(true, header[2 + 2 * i] >> 4);
    const HuffmanTable* ac = frame.table(false, header[2 + 2 * i] & 0x0F);
    const std::uint32_t blocks = ns == 1 ? 1 : c.horizontalSamplingFactor * c.verticalSamplingFactor;
    if (dc == nullptr || ac == nullptr || blocks == 0 || blocks > 10) return EScan::Undecodable;
    mcu.insert(mcu.end(), blocks, Unit{dc, ac});
    if (ns == 1)
      mcuCount = std::uint64_t{ceilDiv(ceilDiv(sof->samplesPerLine() * c.horizontalSamplingFactor, hMax), 8)} *
                 ceilDiv(ceilDiv(sof->numberOfLines() * c.verticalSamplingFactor, vMax), 8);
  }
  if (ns > 1)
    mcuCount = std::uint64_t{ceilDiv(sof->samplesPerLine(), 8 * hMax)} * ceilDiv(sof->numberOfLines(), 8 * vMax);

  stream.setPosition(sos.FBegin + 2 + sos.FLength);
  JpegBitStream bits(stream);
  ScanWalker walker(bits);
  const std::uint32_t interval = frame.FRestartInterval;
  for (std::uint64_t m = 0; m < mcuCount; ++m) {
    if (mcusDecoded != nullptr) *mcusDecoded = static_cast<std::uint32_t>(m);
    if (interval != 0 && m != 0 && m % interval == 0 && walker.marker() != 0xD0 + (m / interval - 1) % 8)
      return EScan::Broken;
    for (const Unit& u : mcu)
      if (!walker.block(*u.FDc, *u.FAc)) return EScan::Broken;
  }
  return walker.marker() == 0xD9 ? EScan::Decoded : EScan::Broken;
}

// Walks the file and parses its frame header and tables; decodes its first
// scan when the frame is sequential (and then parses no further).
EScan exercise(const Bytes& bytes, Frame& frame, std::vector<JpegTest::SegmentAt>& segments) {
  Utils::MemoryDataView view(bytes);
  JpegByteStream stream(view, 0, JpegByteStream::kToEnd);
  JpegContainer container(0);
  segments = JpegTest::walkSegments(stream);
  for (const JpegTest::SegmentAt& s : segments) {
    if (isSofMarker(s.FMarker)) {
      frame.FSof = std::make_unique<SegmentSOF>(s.FMarker, s.FBegin, s.FBegin, s.FLength);
      if (!frame.FSof->parseSegment(stream, container)) frame.FFailures.push_back("SOF");
    } else if (s.FMarker == 0xC4) {
      frame.FTables.push_back(std::make_unique<SegmentDHT>(s.FBegin, s.FBegin, s.FLength));
      if (!frame.FTables.back()->parseSegment(stream, container)) frame.FFailures.push_back("DHT");
    } else if (s.FMarker == 0xDD) {
      const std::uint8_t* interval = view.data(s.FBegin + 4, 2);
      if (interval != nullptr) frame.FRestartInterval = std::uint32_t{interval[0]} << 8 | interval[1];
    } else if (s.FMarker == 0xDA && frame.FSof != nullptr && frame.FSof->marker() == 0xC0) {
      return decodeSequentialScan(view, stream, frame, s);
    }
  }
  return EScan::Undecodable;
}

// Sequential scans decode code by code with the file's own tables, through
// stuffed bytes, restart markers (in order) and the padding before EOI.
TEST(JpegRealFilesTest, SequentialScansDecodeToTheirEnd) {
  int scans = 0;
  for (const Expected& e : readExpected()) {
    if (e.FFrameMarker != "0xc0") continue;
    SCOPED_TRACE(e.FFile);
    Frame frame;
    std::vector<JpegTest::SegmentAt> segments;
    EXPECT_EQ(exercise(readJpeg(e.FFile), frame, segments), EScan::Decoded);
    EXPECT_TRUE(frame.FFailures.empty());
    ++scans;
  }
  EXPECT_GE(scans, 45);
}

// Quiet while thousands of damaged variants are logged about.
struct QuietLog {
  QuietLog() : FLevel(Log::globalLevel) { Log::globalLevel = Log::llError + 1; }
  ~QuietLog() { Log::globalLevel = FLevel; }
  int FLevel;
};

const char* const kDamaged[] = {"baseline.jpg", "optimize.jpg", "progressive.jpg", "restart.jpg",
                                "gray.jpg",     "samples/Canon.jpg", "samples/NikonD70.jpg"};

// Cut short anywhere, inside a marker too: every parse ends with an answer
// and never reads outside the data (run under the sanitizer build too). A
// frame header or table cut short fails its parse, and a scan cut short
// never decodes to its end.
TEST(JpegRealFilesTest, FilesCutShortFailTheSegmentTheyCut) {
  QuietLog quiet;
  for (const char* name : kDamaged) {
    SCOPED_TRACE(name);
    const Bytes whole = readJpeg(name);
    Frame full;
    std::vector<JpegTest::SegmentAt> fullSegments;
    exercise(whole, full, fullSegments);
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
      Frame frame;
      std::vector<JpegTest::SegmentAt> segments;
      const EScan scan = exercise(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)), frame,
                                  segments);
      EXPECT_NE(scan, EScan::Decoded) << cut;
      for (const JpegTest::SegmentAt& s : fullSegments) {
        const bool cutInside = cut > s.FBegin + 4 && cut < s.FBegin + 2 + s.FLength;
        if (!cutInside) continue;
        if (s.FMarker == 0xC4) {
          EXPECT_FALSE(frame.FFailures.empty()) << "DHT cut at " << cut;
        }
        // Bytes after the last component entry are not read.
        if (isSofMarker(s.FMarker) && cut < s.FBegin + 10 + 3 * std::size_t{whole[s.FBegin + 9]}) {
          EXPECT_FALSE(frame.FFailures.empty()) << "SOF cut at " << cut;
        }
      }
    }
  }
}

// Every bit of the frame header and of the table heads flipped in turn, one
// bit of each table symbol and of every seventh byte of scan data: each
// variant ends with an answer, within the data.
TEST(JpegRealFilesTest, BitFlippedHeadersAndScansEndWithAnAnswer) {
  QuietLog quiet;
  for (const char* name : kDamaged) {
    SCOPED_TRACE(name);
    const Bytes whole = readJpeg(name);
    Frame full;
    std::vector<JpegTest::SegmentAt> segments;
    exercise(whole, full, segments);
    // (position, bit)
    std::vector<std::pair<std::size_t, int>> flips;
    const auto allBits = [&](std::size_t from, std::size_t to) {
      for (std::size_t p = from; p < to && p < whole.size(); ++p)
        for (int bit = 0; bit < 8; ++bit) flips.emplace_back(p, bit);
    };
    for (const JpegTest::SegmentAt& s : segments) {
      const std::size_t end = s.FBegin + 2 + s.FLength;
      if (isSofMarker(s.FMarker)) allBits(s.FBegin, end);
      if (s.FMarker == 0xC4) {
        allBits(s.FBegin, s.FBegin + 4 + 17);
        for (std::size_t p = s.FBegin + 4 + 17; p < end; ++p) flips.emplace_back(p, static_cast<int>(p % 8));
      }
      if (s.FMarker == 0xDA)
        for (std::size_t p = end; p < whole.size(); p += 7) flips.emplace_back(p, static_cast<int>(p % 8));
    }
    std::size_t broken = 0;
    for (const auto& [p, bit] : flips) {
      Bytes damaged = whole;
      damaged[p] ^= static_cast<std::uint8_t>(1u << bit);
      Frame frame;
      std::vector<JpegTest::SegmentAt> found;
      if (exercise(damaged, frame, found) != EScan::Decoded) ++broken;
      // A first table's class made 2 or more, or its destination 4 or more.
      const bool badHead = (bit == 2 || bit == 3 || bit >= 5) &&
                           std::any_of(segments.begin(), segments.end(), [&, p = p](const JpegTest::SegmentAt& s) {
                             return s.FMarker == 0xC4 && s.FBegin + 4 == p;
                           });
      if (badHead) {
        EXPECT_EQ(frame.FFailures, std::vector<std::string>{"DHT"}) << p << " bit " << bit;
      }
    }
    EXPECT_GT(broken, 0u);
  }
}

}  // namespace
}  // namespace JpegRealFilesTestFile

}  // namespace ContentRecognition::Jpeg
