// The JPEG scan check's fast road against the code-by-code road. The input
// begins with a DC and an AC table as a DHT segment lists them (16 code
// counts, then the symbols); the rest is entropy-coded data. From each of
// its first bit positions one data unit is decoded by the fast road with
// and without the AC run table, and by the code-by-code road: where the
// fast road decodes the unit, both of its ways and the code-by-code road
// must end at the same bit.

#include "BlockIO/MemoryDataView.h"
#include "Defragmenter/Jpeg/Impl/AcRunTable.h"
#include "Defragmenter/Jpeg/Impl/JpegBitStream.h"
#include "Defragmenter/Jpeg/Impl/JpegByteStream.h"
#include "Defragmenter/Jpeg/Impl/JpegContainer.h"
#include "Defragmenter/Jpeg/Impl/PlainUnitDecoder.h"
#include "Defragmenter/Jpeg/Impl/SegmentDHT.h"
#include "Defragmenter/Jpeg/JpegUnitByCodes.h"
#include "Fuzz/FuzzKit.h"

#include <cstdlib>
#include <vector>

namespace {

using namespace ContentRecognition::Jpeg;

// One table's counts and symbols from the input, behind its class byte; 0
// when the input ends first.
std::size_t takeTable(const std::uint8_t* data, std::size_t size, std::uint8_t tableClass,
                      std::vector<std::uint8_t>& payload) {
  if (size < 16) return 0;
  std::size_t symbols = 0;
  for (std::size_t i = 0; i < 16; ++i) symbols += data[i];
  if (symbols > 256 || size - 16 < symbols) return 0;
  payload.push_back(tableClass);
  payload.insert(payload.end(), data, data + 16 + symbols);
  return 16 + symbols;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzKit::silenceLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> payload;
  const std::size_t dcBytes = takeTable(data, size, 0x00, payload);
  if (dcBytes == 0) return 0;
  const std::size_t acBytes = takeTable(data + dcBytes, size - dcBytes, 0x10, payload);
  if (acBytes == 0) return 0;
  const auto length = static_cast<std::uint16_t>(payload.size() + 2);
  std::vector<std::uint8_t> segment = {0xFF, 0xC4, static_cast<std::uint8_t>(length >> 8),
                                       static_cast<std::uint8_t>(length)};
  segment.insert(segment.end(), payload.begin(), payload.end());
  Utils::MemoryDataView segmentView(segment);
  JpegByteStream segmentStream(segmentView, 0, JpegByteStream::kToEnd);
  JpegContainer container(0);
  SegmentDHT dht(0, 0, length);
  if (!dht.parseSegment(segmentStream, container) || !dht.hasDcTable(0) || !dht.hasAcTable(0)) return 0;
  const HuffmanTable& dc = dht.dcTable(0);
  const HuffmanTable& ac = dht.acTable(0);
  const AcRunTable runs(ac);
  const UnitTables single{&dc, &ac, nullptr};
  const UnitTables withRuns{&dc, &ac, &runs};

  const std::vector<std::uint8_t> scan(data + dcBytes + acBytes, data + size);
  if (scan.empty()) return 0;
  Utils::MemoryDataView view(scan);
  JpegByteStream fastBytes(view, 0, JpegByteStream::kToEnd);
  JpegByteStream slowBytes(view, 0, JpegByteStream::kToEnd);
  JpegBitStream fast(fastBytes);
  JpegBitStream slow(slowBytes);
  const std::uint64_t positions = std::min<std::uint64_t>(8 * scan.size(), 512);
  for (std::uint64_t position = 0; position < positions; ++position) {
    fast.seek(position);
    const std::size_t singleDecoded = decodePlainUnits(fast, &single, 1);
    const std::uint64_t singleEnd = fast.position();
    fast.seek(position);
    const std::size_t runsDecoded = decodePlainUnits(fast, &withRuns, 1);
    if (runsDecoded != singleDecoded) std::abort();
    if (singleDecoded == 0) continue;
    if (fast.position() != singleEnd) std::abort();
    slow.seek(position);
    if (!JpegTest::decodeUnitByCodes(slow, dc, ac) || slow.position() != singleEnd) std::abort();
  }
  return 0;
}
