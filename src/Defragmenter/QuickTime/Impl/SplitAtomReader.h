#pragma once

#include "Defragmenter/FileLayoutSection.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace Utils {
class DataView;
}

namespace ContentRecognition::QuickTime {

// A top-level container atom (a moov) whose bytes other files' clusters
// interrupt, as when a camera writes two files by turns: where its own
// clusters go on, and its bytes in order.
struct SplitAtom {
  // [position, source end) with every gap fixed; placed at 0 (callers place it).
  FileLayoutSection FSection;
  // The atom's own bytes, the gaps left out.
  std::vector<std::uint8_t> FBytes;
  // No other placement of a gap gave an atom whose tables read as well.
  bool FCertain = true;
};

// Follows the atom tree (moov > trak > mdia > minf > stbl ...) from the
// header at a position: where a child's header is not one, a cluster of
// another file began somewhere since the last piece's start, and the atom
// goes on at the nearest place, one reassembly unit after another, whose
// bytes make that header and the ones after it valid children again. Gaps
// begin at unit boundaries of the device. Which boundary inside a table the
// gap began at is chosen by how well the tables then read (increasing chunk
// offsets, sample sizes of a movie); when several read alike the atom is not
// certain. Bounded: at most kMaxGaps gaps, gaps no longer than the caller's
// bound, and kMaxWalks walks of the tree in all. Scan thread only; nothing
// throws (a read the view cannot serve ends that placement).
class SplitAtomReader {
 public:
  static constexpr std::size_t kMaxGaps = 64;
  static constexpr std::uint64_t kMaxWalks = 4096;
  // A moov larger than this is not stitched: the copy is held in memory.
  static constexpr std::uint64_t kMaxAtomBytes = std::uint64_t{64} << 20;

  // `origin` is the device offset of the view's byte 0, `unit` the
  // reassembly unit (a power of two), `maxGap` the longest gap tried.
  SplitAtomReader(Utils::DataView& view, std::uint64_t origin, std::uint32_t unit, std::uint64_t maxGap);

  // Nothing when the atom at `position` is no container, is whole (its tree
  // reads without a gap: the caller parses it as it is), or no placement of
  // gaps within the bounds makes its tree read.
  std::optional<SplitAtom> read(std::uint64_t position);

  // Walks of the tree the last read took.
  std::uint64_t walks() const { return FWalks; }

 private:
  struct Piece {
    std::uint64_t FLogical;
    std::uint64_t FSource;
  };
  struct Table {
    std::uint32_t FType;
    std::uint64_t FLogical;
    std::uint64_t FLength;
  };
  struct Walk {
    bool FOk = false;
    // The logical offset of the first header that is not a valid child.
    std::uint64_t FFailAt = 0;
  };
  // One gap of a placement that reads: the boundaries where it may begin.
  struct Choice {
    std::size_t FPiece;
    std::vector<std::uint64_t> FLogicals;
  };

  Walk walk(const std::vector<Piece>& pieces);
  bool walkChildren(const std::vector<Piece>& pieces, std::uint64_t begin, std::uint64_t end, unsigned depth,
                    Walk& result);
  bool readBytes(const std::vector<Piece>& pieces, std::uint64_t logical, std::uint32_t length,
                 std::uint8_t* out);
  bool search(std::vector<Piece>& pieces, std::uint64_t failAt, std::vector<Choice>& choices);
  // Boundaries where a gap after the last piece may begin, latest first.
  std::vector<std::uint64_t> gapStarts(const std::vector<Piece>& pieces, std::uint64_t failAt) const;
  std::uint64_t sourceOf(const std::vector<Piece>& pieces, std::uint64_t logical) const;
  // Tables that do not read as a movie's, in the placement's bytes.
  std::size_t implausibleTables(const std::vector<Piece>& pieces);
  bool chooseAmongAlternatives(std::vector<Piece>& pieces, const std::vector<Choice>& choices);

  Utils::DataView& FView;
  std::uint64_t FOrigin;
  std::uint64_t FUnit;
  std::uint64_t FMaxGap;
  std::uint64_t FSize = 0;
  std::uint64_t FHeaderLength = 8;
  std::uint64_t FWalks = 0;
  std::vector<Table> FTables;
};

}  // namespace ContentRecognition::QuickTime
