#pragma once

#include "BlockIO/Extent.h"
#include "Defragmenter/DefragBlockSize.h"
#include "Defragmenter/Jpeg/Impl/AcRunTable.h"
#include "Defragmenter/Jpeg/Impl/PlainUnitDecoder.h"
#include "Defragmenter/Jpeg/Impl/Segment.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ContentRecognition::Jpeg {

class HuffmanTable;
class JpegBitStream;
class SegmentDHT;

// The start-of-scan segment (FF DA) and the entropy-coded data behind it. Its
// parse checks the scan header against the container's frame header and
// Huffman tables, then Huffman-decodes the scan MCU by MCU, counting
// coefficient positions only, to prove every data unit decodes; the byte
// after the last MCU ends the section. Where an MCU does not decode and a
// maximum gap is set, it searches the smallest number of reassembly units of
// foreign data whose removal lets decoding go on for 200 MCUs, and records
// each such gap, fixed, in its section. Wiped space and cluster slack decode
// as data units, so a search also tries gaps where such zeros begin, and
// keeps the one that decodes furthest.
//
// Work is bounded: a gap search stops at the maximum gap, at the end of the
// data, and once the searches of the segment have decoded kMaxSearchMcus MCUs.
class SegmentSOS : public Segment {
 public:
  struct ComponentInfo {
    std::uint32_t componentId = 0;
    std::uint32_t horizontalSamplingFactor = 0;
    std::uint32_t verticalSamplingFactor = 0;
    std::uint32_t dataUnitCount = 0;
    std::uint32_t dcTableId = 0;
    std::uint32_t acTableId = 0;
  };

  // What decodeValue answers.
  enum class EDecode : std::uint32_t { Decoded = 0, Failed = 1, Marker = 2 };
  // The value of symbol 0 (end of block).
  static constexpr std::int32_t noValueMark = static_cast<std::int32_t>(0x80000000u);
  // MCUs that the trial decodes of all gap searches of one scan may take.
  static constexpr std::uint64_t kMaxSearchMcus = std::uint64_t{1} << 21;
  // Units before the failing one in which a gap search also looks for wiped
  // space to begin a gap at: units that end in kZeroTail zero bytes.
  static constexpr std::uint64_t kZeroSearchUnits = 32;
  static constexpr std::uint64_t kZeroTail = 256;
  // Gap sizes in units below kCoarseStep are tried one unit apart up to this
  // length past the least size, then kCoarseStep apart.
  static constexpr std::uint64_t kFineGapSpan = 256 * 1024;
  static constexpr std::uint64_t kCoarseStep = 4096;
  // Data units from which a scan's decoding takes AC codes in runs: below,
  // building the run tables costs more than they save.
  static constexpr std::uint64_t kRunTableUnits = 16384;
  // MCUs the fast road decodes in one call.
  static constexpr std::size_t kMcuBatch = 64;

  // An open-ended section at sourceBegin, placed at parentBegin, whose gaps
  // are searched in steps of the scan's reassembly unit.
  SegmentSOS(std::uint64_t parentBegin, std::uint64_t sourceBegin, DefragBlockSize unit);

  [[nodiscard]] bool parseSegment(JpegByteStream& stream, JpegContainer& container) override;
  // Rounded down to the reassembly unit; 0 disables the gap search.
  void setMaxGapLength(std::uint64_t length);
  std::uint64_t maxGapLength() const { return FMaxGapLength; }

  const std::vector<ComponentInfo>& components() const { return FComponents; }
  // Work done by the last parse: MCUs decoded (trials included) and gap sizes tried.
  std::uint64_t decodedMcuCount() const { return FDecodedMcus; }
  std::uint64_t triedGapCount() const { return FTriedGaps; }
  // Gaps of the last parse that the section refused (each logged with its
  // offset): their bytes stay in the rebuilt picture's data.
  std::uint64_t refusedGapCount() const { return FRefusedGaps; }

 private:
  // Where each MCU began (source bit positions), kept from the latest MCU
  // that a gap search may restart at: entries far behind the decoding are
  // dropped, so a frame of 65535 × 65535 samples costs nothing up front.
  class McuStarts {
   public:
    std::uint64_t first() const { return FFirst; }
    std::uint64_t size() const { return FFirst + (FEntries.size() - FHead); }
    std::uint64_t at(std::uint64_t index) const { return FEntries[FHead + (index - FFirst)]; }
    // index is at most size().
    void set(std::uint64_t index, std::uint64_t bitPosition) {
      if (index < size()) FEntries[FHead + (index - FFirst)] = bitPosition;
      else FEntries.push_back(bitPosition);
    }
    // Drops entries while the next one also starts before bytePosition.
    void dropBefore(std::uint64_t bytePosition) {
      while (FEntries.size() - FHead > 1 && FEntries[FHead + 1] / 8 < bytePosition) {
        ++FHead;
        ++FFirst;
      }
      if (FHead >= kCompactFrom && FHead * 2 >= FEntries.size()) compact();
    }

   private:
    // Dropped entries stay in front of FHead until they are most of the
    // vector: one move for many drops, set and dropBefore stay inline.
    static constexpr std::size_t kCompactFrom = 256;
    void compact();

    std::vector<std::uint64_t> FEntries;
    std::size_t FHead = 0;
    std::uint64_t FFirst = 0;
  };

  [[nodiscard]] bool readHeader(JpegByteStream& stream, JpegContainer& container);
  [[nodiscard]] bool parseMcu(JpegBitStream& bits);
  // From data unit firstUnit of the component on.
  [[nodiscard]] bool parseComponent(JpegBitStream& bits, const ComponentInfo& component, const UnitTables& tables,
                                    std::uint32_t firstUnit);
  // An AC run table for each AC table the components use.
  void buildRunTables();
  EDecode decodeValue(JpegBitStream& bits, const HuffmanTable& table, std::int32_t& value, std::uint32_t& runLength);
  // The stream holds no trial gap when it is called. zerosOnly: only gaps
  // that begin at wiped space before the position.
  [[nodiscard]] bool determineGap(JpegByteStream& stream, JpegBitStream& bits, std::uint64_t& mcuIndex,
                                  McuStarts& mcuStarts, Utils::Extent& gap, bool zerosOnly = false);
  // Tries gaps beginning at gapBegin, leastSize long first and one unit
  // longer each time; an earlier gap ending there grows instead. A trial
  // decodes 200 MCUs, past the failing one mcuIndex when pastFailure.
  [[nodiscard]] bool searchGapAt(JpegBitStream& bits, std::uint64_t gapBegin, std::uint64_t leastSize, bool pastFailure,
                                 std::uint64_t& mcuIndex, McuStarts& mcuStarts, Utils::Extent& gap);
  // Decodes on from mcuIndex, searching one more gap where that fails:
  // complete when every MCU of the scan decodes and a marker follows, reach
  // the byte where decoding stopped.
  void measureReach(JpegBitStream& bits, McuStarts starts, std::uint64_t mcuIndex, bool& complete,
                    std::uint64_t& reach);
  // At a marker once the bits of the current byte are skipped; moves nothing.
  static bool markerFollows(JpegBitStream& bits);
  // The runs of units ending in zero bytes among the units before `before`,
  // back to `lowest`, nearest first.
  std::vector<Utils::Extent> zeroRuns(JpegByteStream& stream, std::uint64_t lowest, std::uint64_t before) const;
  const HuffmanTable& dcTable(std::uint32_t selector) const;
  const HuffmanTable& acTable(std::uint32_t selector) const;

  std::vector<std::shared_ptr<SegmentDHT>> FHuffmanSegments;
  std::vector<ComponentInfo> FComponents;
  // A component's tables, looked up once from the segments the scan sees.
  std::vector<UnitTables> FComponentTables;
  std::vector<std::unique_ptr<AcRunTable>> FAcRunTables;
  // The tables of each data unit of an MCU, in scan order.
  std::vector<UnitTables> FUnitTables;
  const DefragBlockSize FUnit;
  std::uint64_t FMaxGapLength = 0;
  std::uint64_t FTotalMcus = 0;
  std::uint64_t FMcusPerLine = 0;
  std::uint64_t FStreamLength = 0;
  // The gaps found, merged where one ends where the next begins.
  std::vector<Utils::Extent> FGaps;
  std::uint64_t FDecodedMcus = 0;
  std::uint64_t FSearchMcus = 0;
  std::uint64_t FTriedGaps = 0;
  std::uint64_t FRefusedGaps = 0;
};

// The container's scan segment; empty when it has none. The assembler makes
// each segment's class from its marker, which the cast relies on.
std::shared_ptr<SegmentSOS> findSOS(const JpegContainer& container);

}  // namespace ContentRecognition::Jpeg
