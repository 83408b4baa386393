#include "Defragmenter/Jpeg/Impl/HuffmanTable.h"

#include "Defragmenter/Jpeg/Impl/JpegBitStream.h"
#include "Foundation/Log.h"

namespace ContentRecognition::Jpeg {

namespace {

using Label = Log::ObjectLogLineLabel;
using Log::kSpace;

// Constructed at program start, only ever read.
const HuffmanTable kEmptyTable;

// Codes are at most 16 bits long: one look-ahead covers every code.
constexpr std::uint32_t kLookAhead = 16;

}  // namespace

const HuffmanTable& HuffmanTable::emptyTable() { return kEmptyTable; }

bool HuffmanTable::define(std::uint16_t bitCount, std::uint16_t bitString, std::uint8_t code) {
  if (FNodes.empty()) FNodes.emplace_back();
  std::uint32_t node = 0;
  // The first kPrefixBits bits of the code.
  std::uint32_t prefix = 0;
  for (std::uint32_t remaining = bitCount; remaining > 0; --remaining) {
    if (FNodes[node].value != TrieNode::kNoValue) {
      LOG_INFO << std::hex << "Failing: Already have code matching bitstring prefix. " << Label("BitCount")
               << remaining << kSpace << Label("BitString") << bitString << kSpace << Label("Code") << std::dec
               << std::uint32_t{code};
      return false;
    }
    // Bits above the 16 of bitString count as 0.
    const std::uint32_t bit = remaining <= 16 ? (std::uint32_t{bitString} >> (remaining - 1)) & 1 : 0;
    std::uint32_t child = FNodes[node].children[bit];
    if (child == 0) {
      child = static_cast<std::uint32_t>(FNodes.size());
      FNodes.emplace_back();
      FNodes[node].children[bit] = child;
    }
    node = child;
    const std::uint32_t depth = bitCount - remaining + 1;
    if (depth <= kPrefixBits) prefix = prefix << 1 | bit;
  }
  FNodes[node].value = code;

  // The walk stops at the first node with a value, so a short code covers
  // every prefix that begins with it, whatever was defined below it before.
  if (FPrefixes.empty()) {
    FPrefixes.resize(std::size_t{1} << kPrefixBits);
    FShortCodes.resize(std::size_t{1} << kPrefixBits);
  }
  if (bitCount == 0) return true;  // the root's value is never reached
  if (bitCount <= kPrefixBits) {
    const std::uint32_t spare = kPrefixBits - bitCount;
    const auto length = static_cast<std::uint8_t>(bitCount);
    for (std::uint32_t i = prefix << spare; i < (prefix + 1) << spare; ++i) {
      FPrefixes[i] = {0, code, length};
      FShortCodes[i] = {length, static_cast<std::uint8_t>(length + (code & 0x0F)), code};
    }
  } else if (bitCount <= kLookAhead) {
    // No shorter code begins this one (the walk above would have refused
    // it), so the prefix's entry holds no short code.
    PrefixEntry& entry = FPrefixes[prefix];
    if (entry.longCodes == 0) {
      FLongCodes.resize(FLongCodes.size() + kLongCodeEntries);
      entry = {static_cast<std::uint32_t>(FLongCodes.size() / kLongCodeEntries), 0, 0};
    }
    FShortCodes[prefix] = {};
    // As for the short codes: this code covers every continuation of its
    // bits, codes defined below it before included.
    const std::uint32_t rest = std::uint32_t{bitString} & ((std::uint32_t{1} << (bitCount - kPrefixBits)) - 1);
    const std::uint32_t spare = kLookAhead - bitCount;
    LongCode* const codes = &FLongCodes[std::size_t{entry.longCodes - 1} * kLongCodeEntries];
    for (std::uint32_t i = rest << spare; i < (rest + 1) << spare; ++i)
      codes[i] = {code, static_cast<std::uint8_t>(bitCount)};
  }
  // A code of more than 16 bits is never found by a 16-bit lookup, nor by
  // the walk of extractCode.
  return true;
}

ECodeRead HuffmanTable::extractCode(JpegBitStream& stream, std::uint16_t& out) const {
  std::uint32_t bits = 0;
  std::uint32_t obtained = 0;
  const EBitRead status = stream.peek(kLookAhead, bits, obtained);
  if (status == EBitRead::Failed) {
    if (FVerboseDebug) LOG_TRACE << std::hex << "Failing: Read failure. " << Label("Stream") << stream;
    return ECodeRead::ReadFailed;
  }
  const bool markerFollows = status == EBitRead::Marker;
  // The bits before a marker that complete no code are padding.
  const auto markerAfterPadding = [&] {
    stream.skip(obtained);
    out = stream.lastEncounteredMarker();
    return ECodeRead::Marker;
  };
  if (markerFollows && obtained == 0) {
    out = stream.lastEncounteredMarker();
    return ECodeRead::Marker;
  }

  std::uint32_t node = 0;
  for (std::uint32_t used = 1; used <= obtained; ++used) {
    const std::uint32_t bit = (bits >> (obtained - used)) & 1;
    // A table without codes has no root: nothing matches.
    const std::uint32_t child = FNodes.empty() ? 0 : FNodes[node].children[bit];
    if (child == 0) {
      if (markerFollows) return markerAfterPadding();
      if (FVerboseDebug) LOG_TRACE << std::hex << "Failing: Cycle in table. " << Label("Stream") << stream;
      return ECodeRead::NoCode;
    }
    if (FNodes[child].value != TrieNode::kNoValue) {
      stream.skip(used);
      out = FNodes[child].value;
      return ECodeRead::Symbol;
    }
    node = child;
  }
  if (markerFollows) return markerAfterPadding();
  // Trace and verbose only, like its sibling lines: the gap search meets this
  // once for every gap length it tries.
  if (FVerboseDebug) LOG_TRACE << std::hex << "Failing: No match. " << Label("Stream") << stream;
  return ECodeRead::NoCode;
}

}  // namespace ContentRecognition::Jpeg
