#pragma once

#include <cstdint>

namespace Log {
class ObjectLogger;
}

namespace FileSystems {

// How far a volume scan may guess folders. A folder is guessed when no live
// entry of a folder reached from the root names it: found by the search
// through the data area or among chains no entry names, named by a deleted
// entry, or named from within another guessed folder. Card data that looks
// like directories (old folders after a quick format, copies of a folder,
// hostile images) can hold one per cluster, each naming dozens of files; a
// real card's lost and deleted folders stay far below these limits.
struct LostFolderLimits {
  // Guessed folders read.
  std::uint64_t Folders = 20000;
  // Entries kept from guessed folders, at most one per EntryBytes bytes of
  // the volume (0: no such share): what the search names stays small beside
  // the volume, and so does the report that lists it.
  std::uint64_t Entries = 100000;
  std::uint64_t EntryBytes = 4096;
};

// What the guessing did on one volume, carried by the volume for the
// scan's callers ("the lost-folder search stopped after N folders").
struct LostFolderNote {
  // A guessed folder was left unread, or entries of one left out, because a
  // limit was reached.
  bool Stopped = false;
  std::uint64_t Folders = 0;
  std::uint64_t Entries = 0;
  // Files of lost folders left out at the end: the same data as one met
  // before in a lost folder.
  std::uint64_t Duplicates = 0;
  // Entries of guessed folders not kept: their data outside the volume, or
  // a size the volume cannot hold.
  std::uint64_t Outside = 0;
  std::uint64_t Implausible = 0;
};

// The running account of one volume scan's guessing. Thread: the scan's.
class LostFolderBudget {
 public:
  enum EEntry : unsigned { keep, outside, implausible, overLimit };

  // Starts a scan's account; the entry limit is the smaller of the limits'
  // Entries and one per EntryBytes of `volumeBytes`.
  void reset(const LostFolderLimits& limits, std::uint64_t volumeBytes);

  // Whether a guessed folder may still be read; the first refusal stops the
  // search (logged once).
  [[nodiscard]] bool mayReadFolder();
  // A guessed folder was read and is kept.
  void countFolder() { ++FNote.Folders; }
  // Whether an entry of a guessed folder is kept: `inside` false when its
  // data lies outside the volume, `plausible` false for a size the volume
  // cannot hold; past the entry limit none is (and the search stops).
  EEntry admitEntry(bool inside, bool plausible);
  // A file of a lost folder left out as the same data as another.
  void countDuplicate() { ++FNote.Duplicates; }

  bool stopped() const { return FNote.Stopped; }
  std::uint64_t entryLimit() const { return FEntryLimit; }
  const LostFolderNote& note() const { return FNote; }
  void log(Log::ObjectLogger& logger) const;

 private:
  void stop();

  LostFolderLimits FLimits;
  std::uint64_t FEntryLimit = 0;
  LostFolderNote FNote;
};

}  // namespace FileSystems
