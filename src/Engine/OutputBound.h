#pragma once

#include <cstdint>

namespace VX {

// The most a scan writes for the files it finds, tied to the device it reads:
// the device once, and a little more for tiny devices. Every road counts
// against it (the file systems' files, the content scan's, reassembly's).
// Names without data of their own (overwritten entries, a second name of the
// same data) write nothing; carved files and cross-linked names that overlap
// may still give a little more than the device, but not much: past it,
// damaged entries that name the same data again and again, or headers whose
// sizes claim far more than is there, would fill the destination.
inline constexpr std::uint64_t outputBoundFactor = 1;
inline constexpr std::uint64_t outputBoundExtra = 64ull << 20;

// deviceBytes * outputBoundFactor + outputBoundExtra, at most 2^64 - 1.
std::uint64_t outputBound(std::uint64_t deviceBytes);

// What one scan's files would have written against the bound. Files past the
// bound are skipped, in the order they were found; a file that does not fit
// does not stop a smaller one after it.
struct OutputBoundReport {
  std::uint64_t deviceBytes = 0;
  std::uint64_t bound = 0;
  std::uint64_t foundBytes = 0;  // every file offered to the bound
  std::uint64_t keptBytes = 0;   // those that fit
  std::uint64_t skippedFiles = 0;
  std::uint64_t skippedBytes = 0;

  bool reached() const { return skippedFiles != 0; }
};

// The running account of one scan. Thread: the scan's.
class OutputBudget {
 public:
  OutputBudget() = default;
  explicit OutputBudget(std::uint64_t deviceBytes);

  // True when a file of `size` bytes still fits (it is counted as kept),
  // false when it is past the bound (counted as skipped).
  [[nodiscard]] bool take(std::uint64_t size);
  // A file taken and then not written after all (its handler declined it):
  // its bytes no longer count.
  void giveBack(std::uint64_t size);
  std::uint64_t bound() const { return FReport.bound; }
  const OutputBoundReport& report() const { return FReport; }

 private:
  OutputBoundReport FReport;
};

}  // namespace VX
