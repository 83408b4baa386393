#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace Log {
class ObjectLogger;
}

namespace ContentRecognition::Jpeg {

class JpegBitStream;

// What a decode of one Huffman code answers.
enum class ECodeRead : std::uint32_t {
  Symbol = 0,      // a symbol was decoded
  NoCode = 1,      // the bits form no code of the table
  ReadFailed = 2,  // the bits could not be read
  Marker = 3,      // a marker stands before a complete code; its bits were padding
};

// One Huffman table as a binary trie of its codes, walked bit by bit to turn
// entropy-coded data into symbols. Filled by its DHT segment's parse, read-only
// afterwards; scan thread only.
class HuffmanTable {
 public:
  struct TrieNode {
    static constexpr std::uint16_t kNoValue = 0xFFFF;
    // The symbol of the code that ends here, kNoValue when none does.
    std::uint16_t value = kNoValue;
    // Node indices for bit 0 and bit 1; 0 is no child (the root is nobody's).
    std::array<std::uint32_t, 2> children{0, 0};
  };

  // What a failed table lookup of the scan decoding answers: a table with no
  // code, which decodes nothing.
  static const HuffmanTable& emptyTable();

  // Adds the code of bitCount bits (most significant first) whose value is
  // bitString. False, logged, when a shorter code of the table is a prefix.
  bool define(std::uint16_t bitCount, std::uint16_t bitString, std::uint8_t code);
  // Decodes one symbol from the stream into out, or the marker (0xFFxx) that
  // ends the data before a complete code. Moves the stream by the bits of the
  // decoded code or of the padding before the marker; a failure leaves it.
  ECodeRead extractCode(JpegBitStream& stream, std::uint16_t& out) const;

  bool empty() const { return FNodes.empty(); }
  bool verboseDebug() const { return FVerboseDebug; }
  void setVerboseDebug(bool verbose) { FVerboseDebug = verbose; }
  // No fields: in log lines a table shows only its type name.
  void log(Log::ObjectLogger&) const {}

 private:
  std::vector<TrieNode> FNodes;
  bool FVerboseDebug = false;
};

}  // namespace ContentRecognition::Jpeg
