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
// entropy-coded data into symbols, and beside it a table of every 9-bit prefix
// that answers the short codes (most of a scan's) in one step, and for each
// prefix that begins longer codes a table of the 7 bits after it that answers
// those in one more. Filled by its DHT segment's parse, read-only afterwards;
// scan thread only.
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
  [[nodiscard]] bool define(std::uint16_t bitCount, std::uint16_t bitString, std::uint8_t code);
  // Decodes one symbol from the stream into out, or the marker (0xFFxx) that
  // ends the data before a complete code. Moves the stream by the bits of the
  // decoded code or of the padding before the marker; a failure leaves it.
  ECodeRead extractCode(JpegBitStream& stream, std::uint16_t& out) const;
  // The code at the start of 16 bits (the first one highest), as the walk of
  // extractCode finds it when those bits lie before any marker. False when
  // they begin no code: extractCode then tells why.
  bool lookup(std::uint32_t bits, std::uint32_t& length, std::uint16_t& symbol) const {
    if (FPrefixes.empty()) return false;
    const PrefixEntry& entry = FPrefixes[bits >> (16 - kPrefixBits)];
    if (entry.length != 0) {
      length = entry.length;
      symbol = entry.symbol;
      return true;
    }
    if (entry.longCodes == 0) return false;
    const LongCode& code = FLongCodes[(entry.longCodes - 1) * kLongCodeEntries + (bits & (kLongCodeEntries - 1))];
    if (code.length == 0) return false;
    length = code.length;
    symbol = code.symbol;
    return true;
  }

  // A code of at most kShortCodeBits bits, as lookup finds it, with the
  // bits it takes together with its extra bits (length + the symbol's low 4
  // bits); length 0 when the first kShortCodeBits bits begin a longer code
  // or none. Indexed by those bits; null for a table without codes. The
  // scan decoding's one step for most values.
  struct ShortCode {
    std::uint8_t length = 0;
    std::uint8_t withExtraBits = 0;
    std::uint16_t symbol = 0;
  };
  static constexpr std::uint32_t kShortCodeBits = 9;
  const ShortCode* shortCodes() const { return FShortCodes.empty() ? nullptr : FShortCodes.data(); }

  bool empty() const { return FNodes.empty(); }
  bool verboseDebug() const { return FVerboseDebug; }
  void setVerboseDebug(bool verbose) { FVerboseDebug = verbose; }
  // No fields: in log lines a table shows only its type name.
  void log(Log::ObjectLogger&) const {}

 private:
  static constexpr std::uint32_t kPrefixBits = kShortCodeBits;
  // Codes are at most 16 bits long: the bits after the prefix index a long
  // code's table.
  static constexpr std::uint32_t kLongCodeEntries = std::uint32_t{1} << (16 - kPrefixBits);
  // A code of at most kPrefixBits bits (length, symbol), or the number of
  // the long codes' table for the prefix, counted from 1 (length 0), or
  // neither (all 0).
  struct PrefixEntry {
    std::uint32_t longCodes = 0;
    std::uint16_t symbol = 0;
    std::uint8_t length = 0;
  };
  // A code longer than kPrefixBits bits; length 0 where the bits begin none.
  struct LongCode {
    std::uint16_t symbol = 0;
    std::uint8_t length = 0;
  };

  std::vector<TrieNode> FNodes;
  // Indexed by the first kPrefixBits bits; empty until the first code.
  std::vector<PrefixEntry> FPrefixes;
  // kLongCodeEntries entries for each prefix that begins longer codes: the
  // one-step answer where the trie walk took up to seven more steps (cameras'
  // standard tables hold 16-bit codes for large coefficients).
  std::vector<LongCode> FLongCodes;
  // FPrefixes' short codes, packed for the scan decoding.
  std::vector<ShortCode> FShortCodes;
  bool FVerboseDebug = false;
};

}  // namespace ContentRecognition::Jpeg
