#pragma once

#include "BlockIO/ExtentSet.h"

#include <cstdint>
#include <vector>

namespace ContentRecognition {

// The data of files a scan knows before it begins (a file system's files
// taken on its word), in the analyzed view's offsets. Neither the content
// scan nor reassembly begins a file inside it except at a known file's first
// byte: whatever began there would be that file's own data, which the file
// system already gives whole. Filled before the scan, read-only during it
// (any thread).
class KnownFileData {
 public:
  // One file's runs, in file order; empty runs are ignored.
  void add(const std::vector<Utils::Extent>& runs);
  bool empty() const { return FData.size() == 0; }
  // Whether a known file's data holds the byte.
  bool holds(std::uint64_t position) const;
  // Whether a known file begins at the byte.
  bool isFirstByte(std::uint64_t position) const;

  // Where a search for file headers that has reached `position` goes on:
  // `position` itself outside known data and at a known file's first byte;
  // inside, the end of the known data that holds it or the next known
  // file's first byte, whichever comes first.
  std::uint64_t resumeAt(std::uint64_t position) const;
  // The first byte of known data at or after `position`; ~0 when none.
  std::uint64_t nextHeld(std::uint64_t position) const;

 private:
  Utils::ExtentSet FData;
  std::vector<std::uint64_t> FStarts;  // sorted
};

// Positions met in ascending order, and where passing over known data from
// each ends; one lookup for a stretch without known data, however long.
class KnownDataWalk {
 public:
  explicit KnownDataWalk(const KnownFileData* known = nullptr) : FKnown(known) {}
  // The position itself when it must be looked at (outside known data, or a
  // known file's first byte); else resumeAt's answer.
  std::uint64_t passFrom(std::uint64_t position);

 private:
  const KnownFileData* FKnown;
  std::uint64_t FPlainBefore = 0;  // from the last position asked, no known byte before it
};

}  // namespace ContentRecognition
