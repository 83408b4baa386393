#pragma once

#include "Defragmenter/Jpeg/Impl/HuffmanTable.h"
#include "Defragmenter/Jpeg/Impl/Segment.h"

#include <array>
#include <cstdint>

namespace ContentRecognition::Jpeg {

// A Huffman table segment (FF C4): up to four DC and four AC tables, each
// built into a trie by the parse. A table that cannot be built fails the
// segment, and with it the candidate: the checks tell a JPEG from garbage.
class SegmentDHT : public Segment {
 public:
  SegmentDHT(std::uint64_t parentBegin, std::uint64_t sourceBegin, std::uint16_t segmentLength)
      : Segment(0xC4, parentBegin, sourceBegin, std::uint32_t{segmentLength} + 2) {}

  // Reads the tables back to back from the section's start + 4; true when
  // they end exactly at the section's end. The container is not used.
  [[nodiscard]] bool parseSegment(JpegByteStream& stream, JpegContainer& container) override;
  // One table head and its symbols, none of them at or past segmentEnd.
  [[nodiscard]] bool readTable(JpegByteStream& stream, std::uint64_t segmentEnd);
  // Also sets every table's switch.
  void setVerboseDebug(bool verbose) override;

  // False for an id above 3 or a table without codes.
  bool hasDcTable(std::uint32_t id) const { return id <= 3 && !FDcTables[id].empty(); }
  bool hasAcTable(std::uint32_t id) const { return id <= 3 && !FAcTables[id].empty(); }
  // Throw std::out_of_range for an id above 3; ask hasDcTable / hasAcTable first.
  const HuffmanTable& dcTable(std::uint32_t id) const { return FDcTables.at(id); }
  const HuffmanTable& acTable(std::uint32_t id) const { return FAcTables.at(id); }

 private:
  std::array<HuffmanTable, 4> FAcTables;
  std::array<HuffmanTable, 4> FDcTables;
};

}  // namespace ContentRecognition::Jpeg
