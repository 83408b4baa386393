#pragma once

#include <cstddef>
#include <cstdint>

namespace ContentRecognition::Jpeg {

class AcRunTable;
class HuffmanTable;
class JpegBitStream;

// The tables of one data unit of an MCU. acRuns may be null: the AC codes are
// then read one at a time.
struct UnitTables {
  const HuffmanTable* dc = nullptr;
  const HuffmanTable* ac = nullptr;
  const AcRunTable* acRuns = nullptr;
};

// The fast road of the scan check. Decodes data units from the bit stream's
// position, the tables of unit i at units[i], while all their bits lie in
// data bytes of the loaded window (stuffed FF 00 ones too), and moves past
// the units decoded; how many. It stops, before the unit, at a marker, fill
// bytes or the window's end, a bit string that is no code, or more than 64
// coefficients: the code-by-code road then decodes that unit and tells what
// it met. Where it decodes a unit, it ends where that road would.
std::size_t decodePlainUnits(JpegBitStream& bits, const UnitTables* units, std::size_t count);

// The same for whole MCUs of unitsPerMcu units (tables units[0] to
// units[unitsPerMcu - 1]), up to maxMcus, in one go: it stops before an MCU
// that the fast road does not decode whole, or when the window runs short,
// and moves past the MCUs decoded; how many. ends[j] gets the bit position
// (as JpegBitStream::position counts) after MCU j.
std::size_t decodePlainMcus(JpegBitStream& bits, const UnitTables* units, std::size_t unitsPerMcu,
                            std::size_t maxMcus, std::uint64_t* ends);

}  // namespace ContentRecognition::Jpeg
