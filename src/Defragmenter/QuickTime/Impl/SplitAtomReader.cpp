#include "Defragmenter/QuickTime/Impl/SplitAtomReader.h"

#include "BlockIO/DataView.h"
#include "Defragmenter/QuickTime/Impl/AtomInformation.h"
#include "Defragmenter/QuickTime/Impl/AtomTypes.h"
#include "Foundation/ByteOrder.h"

#include <algorithm>
#include <cstring>
#include <exception>

namespace ContentRecognition::QuickTime {

namespace {

// The tables whose entries say whether a gap was placed right.
constexpr std::uint32_t kStsz = qtType("stsz");
constexpr std::uint32_t kStco = qtType("stco");
constexpr std::uint32_t kCo64 = qtType("co64");
constexpr std::uint32_t kStss = qtType("stss");
constexpr std::uint32_t kStsc = qtType("stsc");
constexpr std::uint32_t kStts = qtType("stts");

bool isCheckedTable(std::uint32_t type) {
  return type == kStsz || type == kStco || type == kCo64 || type == kStss || type == kStsc || type == kStts;
}

// No sample of a movie a card holds is this large; random bytes read as a
// size are larger nearly always.
constexpr std::uint32_t kMaxSampleSize = std::uint32_t{1} << 26;
// Gap starts tried after one break: a table of 1 MiB at 4 KiB units.
constexpr std::size_t kMaxGapStarts = 256;

std::uint32_t be32(const std::vector<std::uint8_t>& bytes, std::uint64_t at) { return Utils::loadBE32(&bytes[at]); }

// The full box's entries as the table type lays them out: true when they
// read as a movie's (counts within the table, sizes and offsets in order).
bool tableReads(std::uint32_t type, const std::vector<std::uint8_t>& bytes) {
  // Header 8, version and flags 4.
  if (bytes.size() < 16) return false;
  const std::uint64_t length = bytes.size();
  if (type == kStsz) {
    if (length < 20) return false;
    if (be32(bytes, 12) != 0) return true;
    const std::uint64_t count = std::min<std::uint64_t>(be32(bytes, 16), (length - 20) / 4);
    for (std::uint64_t i = 0; i < count; ++i)
      if (be32(bytes, 20 + 4 * i) > kMaxSampleSize) return false;
    return true;
  }
  const std::uint64_t stated = be32(bytes, 12);
  const std::uint64_t entryBytes = type == kCo64 ? 8 : type == kStsc ? 12 : type == kStts ? 8 : 4;
  if (stated > (length - 16) / entryBytes) return false;
  std::uint64_t previous = 0;
  for (std::uint64_t i = 0; i < stated; ++i) {
    const std::uint64_t at = 16 + entryBytes * i;
    if (type == kStts) {
      if (be32(bytes, at) == 0) return false;
      continue;
    }
    if (type == kStsc) {
      const std::uint32_t first = be32(bytes, at);
      if (first <= previous || be32(bytes, at + 4) == 0) return false;
      previous = first;
      continue;
    }
    const std::uint64_t value = type == kCo64 ? std::uint64_t{be32(bytes, at)} << 32 | be32(bytes, at + 4) : be32(bytes, at);
    // Chunk offsets and sync samples only grow.
    if (i > 0 && value <= previous) return false;
    previous = value;
  }
  return true;
}

}  // namespace

SplitAtomReader::SplitAtomReader(Utils::DataView& view, std::uint64_t origin, std::uint32_t unit,
                                 std::uint64_t maxGap)
    : FView(view), FOrigin(origin), FUnit(std::max<std::uint32_t>(unit, 512)), FMaxGap(maxGap) {}

std::optional<SplitAtom> SplitAtomReader::read(std::uint64_t position) {
  FWalks = 0;
  try {
    const Atom64 header = readAtomHeader(FView, position);
    if (!isContainerAtomType(atomType(header))) return std::nullopt;
    FSize = atomSize(header);
    FHeaderLength = atomHeaderLength(header);
    if (FSize <= FHeaderLength || FSize > kMaxAtomBytes) return std::nullopt;
  } catch (const Utils::DataAccessError&) {
    return std::nullopt;
  }
  std::vector<Piece> pieces{{0, position}};
  const Walk whole = walk(pieces);
  if (whole.FOk) return std::nullopt;
  std::vector<Choice> choices;
  if (!search(pieces, whole.FFailAt, choices)) return std::nullopt;

  SplitAtom result;
  result.FCertain = chooseAmongAlternatives(pieces, choices);
  result.FBytes.resize(FSize);
  if (!readBytes(pieces, 0, static_cast<std::uint32_t>(FSize), result.FBytes.data())) return std::nullopt;
  const Piece& last = pieces.back();
  result.FSection = FileLayoutSection::createWithGaps(position, last.FSource + (FSize - last.FLogical), 0, FSize);
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    const std::uint64_t begin = sourceOf({pieces.begin(), pieces.begin() + static_cast<std::ptrdiff_t>(i)},
                                         pieces[i].FLogical);
    if (!result.FSection.addGap(FileLayoutSectionGap(pieces[i].FSource - begin, begin, begin))) return std::nullopt;
  }
  result.FSection.setGapAlignment(result.FSection.compatibleGapAlignment(static_cast<std::uint32_t>(FUnit)));
  return result;
}

std::uint64_t SplitAtomReader::sourceOf(const std::vector<Piece>& pieces, std::uint64_t logical) const {
  auto it = std::upper_bound(pieces.begin(), pieces.end(), logical,
                             [](std::uint64_t value, const Piece& piece) { return value < piece.FLogical; });
  --it;  // the first piece is at logical 0
  return it->FSource + (logical - it->FLogical);
}

bool SplitAtomReader::readBytes(const std::vector<Piece>& pieces, std::uint64_t logical, std::uint32_t length,
                                std::uint8_t* out) {
  if (logical > FSize || length > FSize - logical) return false;
  while (length > 0) {
    auto it = std::upper_bound(pieces.begin(), pieces.end(), logical,
                               [](std::uint64_t value, const Piece& piece) { return value < piece.FLogical; });
    const std::uint64_t pieceEnd = it == pieces.end() ? FSize : it->FLogical;
    --it;
    const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(length, pieceEnd - logical));
    const std::uint8_t* bytes = FView.getData(it->FSource + (logical - it->FLogical), n);
    if (bytes == nullptr) return false;
    std::memcpy(out, bytes, n);
    out += n;
    logical += n;
    length -= n;
  }
  return true;
}

SplitAtomReader::Walk SplitAtomReader::walk(const std::vector<Piece>& pieces) {
  ++FWalks;
  FTables.clear();
  Walk result;
  result.FOk = walkChildren(pieces, FHeaderLength, FSize, 0, result);
  return result;
}

bool SplitAtomReader::walkChildren(const std::vector<Piece>& pieces, std::uint64_t begin, std::uint64_t end,
                                   unsigned depth, Walk& result) {
  std::uint64_t position = begin;
  const auto fail = [&] {
    result.FFailAt = position;
    return false;
  };
  if (depth >= AtomInformation::kMaxNestingDepth) return fail();
  while (position < end) {
    const std::uint64_t left = end - position;
    std::uint8_t bytes[16] = {};
    // Four zero bytes may close a list, and only as its last bytes here:
    // inside a list they are more likely another file's.
    const std::uint32_t first = left >= 4 && readBytes(pieces, position, 4, bytes) ? Utils::loadBE32(bytes) : 1;
    if (first == 0 && left <= 8) return true;
    if (left < 8 || !readBytes(pieces, position, 8, bytes)) return fail();
    Atom64 header{};
    std::memcpy(&header, bytes, 8);
    if (hasExtendedSize(header)) {
      if (left < 16 || !readBytes(pieces, position, 16, bytes)) return fail();
      std::memcpy(&header, bytes, 16);
    }
    const std::uint64_t size = atomSize(header);
    if (!isValidFourCC(reinterpret_cast<const char*>(header.typeBytes())) || size < atomHeaderLength(header) ||
        size > left)
      return fail();
    const std::uint32_t type = atomType(header);
    if (isContainerAtomType(type)) {
      if (!walkChildren(pieces, position + atomHeaderLength(header), position + size, depth + 1, result))
        return false;
    } else if (isCheckedTable(type)) {
      FTables.push_back({type, position, size});
    }
    position += size;
  }
  return true;
}

std::vector<std::uint64_t> SplitAtomReader::gapStarts(const std::vector<Piece>& pieces, std::uint64_t failAt) const {
  const Piece& last = pieces.back();
  std::vector<std::uint64_t> starts;
  // The header at failAt may itself be split: a boundary up to its last byte.
  const std::uint64_t limit = std::min(FSize, failAt + 8);
  // The first unit boundary of the device after the piece's first byte.
  const std::uint64_t absolute = FOrigin + last.FSource + 1;
  const std::uint64_t boundary = (absolute + FUnit - 1) / FUnit * FUnit;
  for (std::uint64_t logical = last.FLogical + (boundary - FOrigin - last.FSource); logical < limit;
       logical += FUnit) {
    // A gap inside the atom's own header would change its size.
    if (logical >= FHeaderLength) starts.push_back(logical);
  }
  std::reverse(starts.begin(), starts.end());
  if (starts.size() > kMaxGapStarts) starts.resize(kMaxGapStarts);
  return starts;
}

bool SplitAtomReader::search(std::vector<Piece>& pieces, std::uint64_t failAt, std::vector<Choice>& choices) {
  if (pieces.size() > kMaxGaps) return false;
  const std::vector<std::uint64_t> starts = gapStarts(pieces, failAt);
  if (starts.empty()) return false;
  const std::uint64_t viewSize = FView.byteSize();
  for (std::uint64_t gap = FUnit; gap <= FMaxGap; gap += FUnit) {
    for (const std::uint64_t logical : starts) {
      if (FWalks >= kMaxWalks) return false;
      const std::uint64_t source = sourceOf(pieces, logical);
      // The rest of the atom must lie in the view after the gap.
      if (source > viewSize || gap > viewSize - source || FSize - logical > viewSize - source - gap) continue;
      pieces.push_back({logical, source + gap});
      const Walk walked = walk(pieces);
      if (walked.FOk || (walked.FFailAt > failAt && search(pieces, walked.FFailAt, choices))) {
        choices.push_back({pieces.size() - 1, starts});
        return true;
      }
      pieces.pop_back();
    }
  }
  return false;
}

std::size_t SplitAtomReader::implausibleTables(const std::vector<Piece>& pieces) {
  std::size_t count = 0;
  std::vector<std::uint8_t> bytes;
  for (const Table& table : FTables) {
    bytes.resize(table.FLength);
    if (!readBytes(pieces, table.FLogical, static_cast<std::uint32_t>(table.FLength), bytes.data()) ||
        !tableReads(table.FType, bytes))
      ++count;
  }
  return count;
}

bool SplitAtomReader::chooseAmongAlternatives(std::vector<Piece>& pieces, const std::vector<Choice>& choices) {
  bool certain = true;
  for (const Choice& choice : choices) {
    const std::size_t index = choice.FPiece;
    const Piece chosen = pieces[index];
    const std::uint64_t gap = chosen.FSource - sourceOf({pieces.begin(), pieces.begin() + static_cast<std::ptrdiff_t>(index)},
                                                        chosen.FLogical);
    const std::uint64_t lower = pieces[index - 1].FLogical;
    const std::uint64_t upper = index + 1 < pieces.size() ? pieces[index + 1].FLogical : FSize;
    std::size_t best = ~std::size_t{0};
    std::size_t atBest = 0;
    Piece bestPiece = chosen;
    for (const std::uint64_t logical : choice.FLogicals) {
      if (logical <= lower || logical >= upper) continue;
      // Past the budget the first placement that read stands, not certain.
      if (FWalks >= 2 * kMaxWalks) {
        atBest = 2;
        break;
      }
      const std::uint64_t before =
          pieces[index - 1].FSource + (logical - pieces[index - 1].FLogical);
      pieces[index] = {logical, before + gap};
      if (!walk(pieces).FOk) continue;
      const std::size_t score = implausibleTables(pieces);
      if (score < best) {
        best = score;
        atBest = 1;
        bestPiece = pieces[index];
      } else if (score == best) {
        ++atBest;
      }
    }
    pieces[index] = bestPiece;
    certain = certain && best == 0 && atBest == 1;
  }
  return certain;
}

}  // namespace ContentRecognition::QuickTime
