#pragma once

#include "BlockIO/ExtentSet.h"
#include "Engine/EngineTypes.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace VX {

// The decisions of a merged scan, without devices, threads or handlers: the
// device bytes the file systems' trusted files own, the named entries whose
// data waits for the content scan's word, the content files held back for
// them, and the verdicts at the end. Offsets are device bytes; every run
// list is non-empty and in file order. Used by the scan thread only.
//
// A content file that begins inside a trusted file's data is that file's
// (dropped); one that begins inside an entry's runs is held until the end;
// any other is a file of its own at once. At the end each entry, in device
// order, is judged by what begins at its first byte:
// - a held file of its kind: the entry is good (live or deleted as it says),
//   with the held file's runs when reassembly rebuilt it from pieces and the
//   entry's runs were a guess, else its own runs; the held files beginning
//   inside those runs are its bytes and dropped;
// - a held file of another kind, or nothing where the entry's kind is one
//   the content scan looks for: overwritten;
// - nothing, of a kind the content scan cannot recognize: good, unless its
//   runs reach into a trusted file's data.
// An entry whose first byte lies in a trusted file, or in the data of an
// entry judged good by its content before, is overwritten; so is one whose
// runs reach into trusted data (when the held file does not show other runs).
class MergeLedger {
 public:
  using Runs = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

  // A named file whose data is not taken on the file system's word alone.
  struct Entry {
    Runs FRuns;              // the data the entry names, cut to its size
    std::string FFamily;     // its extension's type family; "" when none
    bool FKnowable = false;  // the content scan looks for that family
    // The runs come from a chain or the entry's own run (else one run
    // guessed from the first cluster).
    bool FChained = false;
    bool FLive = false;          // the entry is not marked deleted
    std::uint64_t FModified = 0; // of two entries at one place the newer is tried first
  };
  // A file the content scan found.
  struct Found {
    Runs FRuns;
    std::string FFamily;  // its type's family
  };
  enum ERoute { mrDrop, mrHold, mrOffer };
  struct Verdict {
    std::size_t FEntry;      // its index (the order entries were added in)
    ERecoveredState FState;  // rsLive, rsDeleted or rsOverwritten
    Runs FRuns;              // what to write
    // The held file that is the entry's data (index as route gave it);
    // -1 when none.
    std::ptrdiff_t FFound = -1;
  };

  // One run of one of several files' data (`FFile` its index).
  struct Piece {
    std::uint64_t FOffset;
    std::uint64_t FLength;
    std::size_t FFile;
  };
  // Cross-linked names: for each of `fileCount` files, the index of another
  // file whose runs share at least one byte with its own, else -1. Every file
  // that shares a byte with another gets one (the first met in device order);
  // files of the very same runs are given as overlapping too (a caller that
  // tells the same data apart drops those first). Empty runs share nothing;
  // a run reaching past 2^64 ends there.
  static std::vector<std::ptrdiff_t> overlapping(std::vector<Piece> pieces, std::size_t fileCount);

  // Whose data a run list shares bytes with, among a set of files (the live
  // ones): built once, asked per file, each in logarithmic time.
  class Owners {
   public:
    explicit Owners(std::vector<Piece> pieces);
    // A file (FFile) whose pieces share a byte with the runs, else -1.
    std::ptrdiff_t sharing(const Runs& runs) const;

   private:
    std::vector<Piece> FPieces;  // by offset, none empty
    // Per piece: the furthest end of it and those before it, and whose.
    std::vector<std::uint64_t> FReach;
    std::vector<std::size_t> FReacher;
  };

  // Data of a file taken on the file system's word.
  void addTrusted(const Runs& runs);
  bool overlapsTrusted(const Runs& runs) const;
  // Answers the entry's index. All entries come before the first route.
  std::size_t addEntry(Entry entry);
  std::size_t entryCount() const { return FEntries.size(); }
  // Where a content file goes. A held one is kept under the index `held`
  // receives (counting from 0 in the order they were held).
  ERoute route(Found found, std::size_t* held = nullptr);
  // One verdict per entry, in device order; `unclaimed` receives the held
  // files that are files of their own, in device order. Entries judged
  // before (decideBefore) are not judged again.
  std::vector<Verdict> decide(std::vector<std::size_t>& unclaimed);
  // The verdicts, in the same order, of the next entries whose data, and
  // that of the held file each would take, ends at or before `frontier`:
  // every content file that begins there was routed, so each verdict is the
  // one decide would give. The content scan hands them over while it still
  // holds their bytes. Stops at the first entry that reaches further. A
  // file routed afterwards that begins in the data of an entry judged good
  // is that entry's (dropped), as decide would have it.
  std::vector<Verdict> decideBefore(std::uint64_t frontier);
  // The first byte of the next entry still to be judged, and how far its
  // data reaches from there (~0 and 0 when none is left).
  std::pair<std::uint64_t, std::uint64_t> nextUndecided();

 private:
  static bool overlaps(const Utils::ExtentSet& set, const Runs& runs);
  static bool holds(const Utils::ExtentSet& set, std::uint64_t offset);
  static void insert(Utils::ExtentSet& set, const Runs& runs);
  // Sorts the entries into judging order at the first verdict asked for.
  void order();
  // The next entry's verdict; false (nothing changed) when its data or the
  // held file it takes reaches past `frontier`.
  bool judgeNext(std::uint64_t frontier, Verdict& verdict);

  Utils::ExtentSet FTrusted;
  Utils::ExtentSet FPending;  // every entry's runs
  std::vector<Entry> FEntries;
  std::vector<Found> FHeld;
  std::multimap<std::uint64_t, std::size_t> FHeldByStart;
  // The judging: the entries by first byte (the newer first at one place),
  // how many were judged, the held files taken, the data of the entries
  // their content confirmed.
  std::vector<std::size_t> FOrder;
  bool FOrdered = false;
  std::size_t FJudged = 0;
  std::vector<bool> FUsed;
  Utils::ExtentSet FConfirmed;
};

}  // namespace VX
