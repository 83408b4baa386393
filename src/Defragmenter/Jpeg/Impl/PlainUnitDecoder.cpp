#include "Defragmenter/Jpeg/Impl/PlainUnitDecoder.h"

#include "Defragmenter/Jpeg/Impl/AcRunTable.h"
#include "Defragmenter/Jpeg/Impl/HuffmanTable.h"
#include "Defragmenter/Jpeg/Impl/JpegBitStream.h"

#include <cstdint>

namespace ContentRecognition::Jpeg {

namespace {

constexpr std::uint32_t kLastPosition = 63;
// A code of up to 16 bits with up to 15 extra bits; a run of the AC run
// table takes fewer.
constexpr std::uint32_t kLongestValue = 31;
// More than an MCU of ten data units takes even at 31 bits a coefficient.
constexpr std::uint32_t kWindowAhead = 4096;

// The code-by-code road looks at up to 32 bits from a code's start (16 for
// the code, its extra bits, the token after them) and fails where those
// meet the data's end or a marker it does not know, even past a complete
// code. The fast road decodes a code only where that many data bits follow
// its start, so that it never decodes what that road would refuse.
constexpr std::uint32_t kCodeLook = 32;

// The data bits of the loaded window from the stream's position on, in a
// 64-bit buffer, the first one highest (the bits below count() are zeros):
// four bytes at a time where the eight from the next one hold no FF, byte
// by byte over stuffed FF 00 pairs, never past a marker, fill bytes or the
// window's end. ahead() data bytes are known to follow the buffer's bits,
// up to the four that kCodeLook asks for; fewer are all there are before a
// marker, fill bytes or the window's end.
class DataBits {
 public:
  DataBits(const std::uint8_t* bytes, std::uint32_t available) : FBytes(bytes), FAvailable(available) {}

  std::uint64_t buffer() const { return FBuffer; }
  std::uint32_t count() const { return FCount; }
  // At most count() bits.
  void consume(std::uint32_t bits) {
    FBuffer <<= bits;
    FCount -= bits;
  }
  // Data bits taken since the start.
  std::uint32_t consumed() const { return FLoaded * 8 - FCount; }

  std::uint32_t ahead() const { return FAhead; }
  // Fewer than kCodeLook data bits follow the buffer's.
  bool isShort() const { return FAhead < kCodeLook / 8; }

  // With count() at most 32: 32 bits more, fewer where the data ends.
  // Inlined: the decoding keeps the buffer in registers.
  __attribute__((always_inline)) void refill() {
    std::uint64_t word = 0;
    if (FAvailable >= 8 && FNext <= FAvailable - 8 && JpegBitStream::loadPlainWord(FBytes + FNext, word)) {
      // Four bytes taken, four more known to be data.
      FBuffer |= (word & 0xFFFFFFFF00000000u) >> FCount;
      FNext += 4;
      FLoaded += 4;
      FCount += 32;
      FAhead = 4;
      return;
    }
    *this = refilledByBytes(*this);
  }

  // The window offset where data byte `index` begins; index is at most the
  // number of data bytes loaded.
  std::uint32_t offsetOf(std::uint32_t index) const {
    const std::uint32_t after = FLoaded - index;
    // No stuffed pair among the last `after` data bytes: one byte each.
    if (FNext - FPlainFrom >= after) return FNext - after;
    // Walking back, 00 after FF is a stuffed pair: no loaded byte is a lone FF.
    std::uint32_t at = FNext;
    for (std::uint32_t i = 0; i < after; ++i) at -= at >= 2 && FBytes[at - 1] == 0x00 && FBytes[at - 2] == 0xFF ? 2 : 1;
    return at;
  }

 private:
  // Eight bytes with an FF among them, or the window's last few. Taken and
  // given by value, so that the decoding's state never leaves registers.
  __attribute__((noinline)) static DataBits refilledByBytes(DataBits in) {
    while (in.FCount <= 56 && in.FNext < in.FAvailable) {
      const std::uint8_t byte = in.FBytes[in.FNext];
      if (byte != 0xFF) {
        in.FNext += 1;
      } else if (in.FNext + 1 < in.FAvailable && in.FBytes[in.FNext + 1] == 0x00) {
        in.FNext += 2;
        in.FPlainFrom = in.FNext;
      } else {
        break;
      }
      in.FBuffer |= std::uint64_t{byte} << (56 - in.FCount);
      in.FCount += 8;
      ++in.FLoaded;
    }
    // Four data bytes after those loaded, or short.
    std::uint32_t at = in.FNext;
    std::uint32_t following = 0;
    while (following < kCodeLook / 8 && at < in.FAvailable) {
      if (in.FBytes[at] != 0xFF) {
        at += 1;
      } else if (at + 1 < in.FAvailable && in.FBytes[at + 1] == 0x00) {
        at += 2;
      } else {
        break;
      }
      ++following;
    }
    in.FAhead = following;
    return in;
  }

  const std::uint8_t* FBytes;
  std::uint32_t FAvailable;
  std::uint64_t FBuffer = 0;
  std::uint32_t FCount = 0;
  // The window offset of the next byte to load.
  std::uint32_t FNext = 0;
  std::uint32_t FLoaded = 0;
  // The window offset right after the last stuffed pair loaded.
  std::uint32_t FPlainFrom = 0;
  std::uint32_t FAhead = 0;
};

// One code and its extra bits.
__attribute__((always_inline)) inline bool takeValue(DataBits& in, const HuffmanTable& table,
                                                     const HuffmanTable::ShortCode* shortCodes,
                                                     std::uint16_t& symbol) {
  if (in.count() < kLongestValue) in.refill();
  if (in.count() + 8 * in.ahead() < kCodeLook) return false;
  const std::uint64_t bits = in.buffer();
  const HuffmanTable::ShortCode& code = shortCodes[bits >> (64 - HuffmanTable::kShortCodeBits)];
  std::uint32_t taken = code.withExtraBits;
  symbol = code.symbol;
  if (code.length == 0) {
    std::uint32_t length = 0;
    if (!table.lookup(static_cast<std::uint32_t>(bits >> 48), length, symbol)) return false;
    taken = length + (symbol & 0x0Fu);
  }
  if (taken > in.count()) return false;
  in.consume(taken);
  return true;
}

std::uint32_t coefficientStep(std::uint16_t symbol) { return ((symbol >> 4) & 0x0Fu) + 1; }

// A refill below kLongestRun bits adds 32 unless the data ends.
static_assert(AcRunTable::kLongestRun <= 32);

enum class EStep { Go, Closed, Failed };

// A run, loaded whole, that may close the unit or pass its last position,
// or no run: what the codes say, one at a time where needed.
__attribute__((always_inline)) inline EStep closingRun(DataBits& in, const AcRunTable::Entry run, std::uint32_t& k,
                                                      const HuffmanTable& table,
                                                      const HuffmanTable::ShortCode* shortCodes) {
  if (run.bits == 0) {
    std::uint16_t symbol = 0;
    if (!takeValue(in, table, shortCodes, symbol)) return EStep::Failed;
    if (symbol == 0) return EStep::Closed;
    k += coefficientStep(symbol);
  } else {
    const std::uint32_t next = k + run.advance;
    if (next < kLastPosition) {
      in.consume(run.bits);
      k = next;
      return EStep::Go;
    }
    // An end of block reached before the last position closes the unit.
    if (next >= AcRunTable::kEndOfBlock && next < AcRunTable::kEndOfBlock + kLastPosition) {
      in.consume(run.bits);
      return EStep::Closed;
    }
    // The run would pass the last position: its first code alone, which is
    // no end of block (a run that begins with one closes above).
    in.consume(run.firstBits);
    k += run.firstAdvance;
  }
  if (k >= kLastPosition) return k == kLastPosition ? EStep::Closed : EStep::Failed;
  return EStep::Go;
}

// A data unit's DC code, then AC codes up to an end of block or the 63rd
// position; false, leaving the unit to the code-by-code road, where it
// cannot tell.
__attribute__((always_inline)) inline bool decodeUnit(DataBits& in, const UnitTables& tables) {
  const HuffmanTable::ShortCode* dcShort = tables.dc->shortCodes();
  const HuffmanTable::ShortCode* acShort = tables.ac->shortCodes();
  // A table without codes decodes nothing.
  if (dcShort == nullptr || acShort == nullptr) return false;
  std::uint16_t symbol = 0;
  if (!takeValue(in, *tables.dc, dcShort, symbol)) return false;
  std::uint32_t k = 0;
  if (tables.acRuns == nullptr) {
    while (k < kLastPosition) {
      if (!takeValue(in, *tables.ac, acShort, symbol)) return false;
      if (symbol == 0) return true;
      k += coefficientStep(symbol);
    }
    return k == kLastPosition;
  }
  const AcRunTable::Entry* runs = tables.acRuns->entries();
  // A run's codes start within its first kBits bits and take at most
  // kLongestRun: unless the buffer is short, kCodeLook data bits follow each.
  while (!in.isShort()) {
    if (in.count() < AcRunTable::kLongestRun) {
      in.refill();
      if (in.count() < AcRunTable::kLongestRun || in.isShort()) break;
    }
    const AcRunTable::Entry run = runs[in.buffer() >> (64 - AcRunTable::kBits)];
    const std::uint32_t next = k + run.advance;
    if (next >= kLastPosition) {
      const EStep step = closingRun(in, run, k, *tables.ac, acShort);
      if (step != EStep::Go) return step == EStep::Closed;
      continue;
    }
    in.consume(run.bits);
    k = next;
  }
  // Near the end of the data: code by code, each with kCodeLook bits.
  while (true) {
    if (!takeValue(in, *tables.ac, acShort, symbol)) return false;
    if (symbol == 0) return true;
    k += coefficientStep(symbol);
    if (k >= kLastPosition) return k == kLastPosition;
  }
}

}  // namespace

std::size_t decodePlainUnits(JpegBitStream& bits, const UnitTables* units, std::size_t count) {
  bits.slideWindow(kWindowAhead);
  std::uint32_t available = 0;
  const std::uint8_t* bytes = bits.windowFromPosition(available);
  if (bytes == nullptr) return 0;
  DataBits in(bytes, available);
  in.refill();
  const std::uint32_t skip = bits.bitPosition();
  if (in.count() <= skip) return 0;
  in.consume(skip);
  std::uint32_t done = 0;
  std::size_t decoded = 0;
  for (; decoded < count; ++decoded) {
    if (!decodeUnit(in, units[decoded])) break;
    // The stream must stand on a data byte of the window after the move.
    if (in.count() == 0) in.refill();
    if (in.count() == 0) break;
    done = in.consumed();
  }
  if (decoded > 0) bits.moveInWindow(in.offsetOf(done / 8), done % 8);
  return decoded;
}

}  // namespace ContentRecognition::Jpeg

namespace ContentRecognition::Jpeg {

std::size_t decodePlainMcus(JpegBitStream& bits, const UnitTables* units, std::size_t unitsPerMcu,
                            std::size_t maxMcus, std::uint64_t* ends) {
  bits.slideWindow(kWindowAhead);
  std::uint32_t available = 0;
  const std::uint8_t* bytes = bits.windowFromPosition(available);
  if (bytes == nullptr || unitsPerMcu == 0) return 0;
  DataBits in(bytes, available);
  in.refill();
  const std::uint32_t skip = bits.bitPosition();
  if (in.count() <= skip) return 0;
  in.consume(skip);
  const std::uint64_t base = bits.bytePosition();
  std::uint32_t done = 0;
  std::size_t mcus = 0;
  // An MCU that reaches past the window is left to the MCU-wise road, which
  // slides the window first.
  while (mcus < maxMcus) {
    std::size_t unit = 0;
    while (unit < unitsPerMcu && decodeUnit(in, units[unit])) ++unit;
    if (unit < unitsPerMcu) break;
    if (in.count() == 0) in.refill();
    if (in.count() == 0) break;
    done = in.consumed();
    ends[mcus++] = (base + in.offsetOf(done / 8)) * 8 + done % 8;
  }
  if (mcus > 0) bits.moveInWindow(in.offsetOf(done / 8), done % 8);
  return mcus;
}

}  // namespace ContentRecognition::Jpeg
