#pragma once

// The reference of the scan check's fast road, shared by its tests and its
// fuzz target: one data unit decoded the code-by-code way.

#include "Defragmenter/Jpeg/Impl/HuffmanTable.h"
#include "Defragmenter/Jpeg/Impl/JpegBitStream.h"

#include <cstdint>

namespace JpegTest {

// Each code by the trie walk, its extra bits by bit reads (a marker right
// after the last bit asked for completes a read, as in the scan's own
// decoding); true when the unit ends at an end of block or the 63rd position.
inline bool decodeUnitByCodes(ContentRecognition::Jpeg::JpegBitStream& bits,
                              const ContentRecognition::Jpeg::HuffmanTable& dc,
                              const ContentRecognition::Jpeg::HuffmanTable& ac) {
  using namespace ContentRecognition::Jpeg;
  const auto value = [&](const HuffmanTable& table, std::uint16_t& symbol) {
    if (table.extractCode(bits, symbol) != ECodeRead::Symbol) return false;
    const std::uint32_t size = symbol & 0x0F;
    if (size == 0) return true;
    std::uint32_t raw = 0;
    std::uint32_t read = 0;
    const EBitRead status = bits.read(size, raw, read);
    return status == EBitRead::Complete || (status == EBitRead::Marker && read == size);
  };
  std::uint16_t symbol = 0;
  if (!value(dc, symbol)) return false;
  std::uint32_t k = 0;
  while (k < 63) {
    if (!value(ac, symbol)) return false;
    if (symbol == 0) return true;
    k += ((symbol >> 4) & 0x0F) + 1u;
  }
  return k == 63;
}

}  // namespace JpegTest
