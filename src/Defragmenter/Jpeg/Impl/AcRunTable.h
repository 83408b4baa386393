#pragma once

#include <array>
#include <cstdint>

namespace ContentRecognition::Jpeg {

class HuffmanTable;

// The scan check only counts coefficient positions, so a run of AC codes can
// be taken in one step: for every kBits-bit pattern of entropy-coded data,
// the codes of an AC table that lie wholly in it, each with its extra bits
// (the last one's may reach past the pattern), summed as the bits they take
// and the positions they move on. An end of block closes a run; a run stops
// before its positions would pass 63. The same answers as the table's
// lookup, code by code. Built from a finished table, read-only afterwards.
class AcRunTable {
 public:
  static constexpr std::uint32_t kBits = 13;
  // Added to a run's advance when an end of block closes it.
  static constexpr std::uint8_t kEndOfBlock = 0x80;
  // The advance where no code ends in the pattern: past any last position.
  static constexpr std::uint8_t kNoRun = 0xFF;
  // Bits a run takes at most: its last code ends in the pattern, and up to
  // 15 extra bits follow.
  static constexpr std::uint32_t kLongestRun = kBits + 15;

  struct Entry {
    // Bits the run takes; 0 when no code ends inside the pattern (a longer
    // code, or none): the table's lookup then answers.
    std::uint8_t bits = 0;
    // Positions the run's codes move on (at most 63), plus kEndOfBlock;
    // kNoRun without a run.
    std::uint8_t advance = 0;
    // The same for the run's first code alone.
    std::uint8_t firstBits = 0;
    std::uint8_t firstAdvance = 0;
  };

  explicit AcRunTable(const HuffmanTable& table);

  // Indexed by the next kBits bits of data, the first one highest.
  const Entry* entries() const { return FEntries.data(); }

 private:
  std::array<Entry, std::size_t{1} << kBits> FEntries{};
};

}  // namespace ContentRecognition::Jpeg
