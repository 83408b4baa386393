#include "Defragmenter/Jpeg/Impl/AcRunTable.h"

#include "Defragmenter/Jpeg/Impl/HuffmanTable.h"

namespace ContentRecognition::Jpeg {

namespace {

constexpr std::uint32_t kMaxRunAdvance = 63;

}  // namespace

AcRunTable::AcRunTable(const HuffmanTable& table) {
  constexpr std::uint32_t mask = (std::uint32_t{1} << kBits) - 1;
  for (std::uint32_t pattern = 0; pattern <= mask; ++pattern) {
    Entry& entry = FEntries[pattern];
    std::uint32_t used = 0;
    std::uint32_t advance = 0;
    while (used < kBits) {
      // The pattern's bits from `used` on, zeros after them: a code found
      // within the pattern's bits does not depend on the zeros.
      const std::uint32_t bits = ((pattern << used) & mask) << (16 - kBits);
      std::uint32_t length = 0;
      std::uint16_t symbol = 0;
      if (!table.lookup(bits, length, symbol) || length > kBits - used) break;
      const std::uint32_t taken = length + (symbol & 0x0F);
      const bool endOfBlock = symbol == 0;
      const std::uint32_t step = endOfBlock ? 0 : ((symbol >> 4) & 0x0F) + 1u;
      if (used == 0) {
        entry.firstBits = static_cast<std::uint8_t>(taken);
        entry.firstAdvance = static_cast<std::uint8_t>(endOfBlock ? kEndOfBlock : step);
      } else if (advance + step > kMaxRunAdvance) {
        break;
      }
      used += taken;
      advance += step;
      if (endOfBlock) {
        advance |= kEndOfBlock;
        break;
      }
    }
    entry.bits = static_cast<std::uint8_t>(used);
    entry.advance = used == 0 ? kNoRun : static_cast<std::uint8_t>(advance);
  }
}

}  // namespace ContentRecognition::Jpeg
