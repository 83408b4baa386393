#pragma once

#include "Defragmenter/FileLayoutSection.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Log {
class ObjectLogger;
}

namespace Utils {
class Extent;
class ExtentList;
}  // namespace Utils

namespace ContentRecognition {

// The reassembly plan of one file: its sections in logical-file order, with
// the lowest source begin, highest source end and summed logical length of
// the sections as they were inserted (unset positions compare above every
// set one, so one open section leaves the end unset). A plain value used by
// one thread at a time.
class FileLayout {
 public:
  static constexpr std::uint64_t kUnset = FileLayoutSection::kUnset;

  FileLayout() = default;

  // Removes the sections; the three positions stay until the next insert.
  void clear() { FSections.clear(); }
  // An index past the count appends.
  void insertSection(std::size_t index, const FileLayoutSection& section);
  void appendSection(const FileLayoutSection& section) { insertSection(FSections.size(), section); }

  std::size_t sectionCount() const { return FSections.size(); }
  // Throws std::out_of_range for an index not below the count.
  const FileLayoutSection& section(std::size_t index) const { return FSections.at(index); }

  std::uint64_t sourceBegin() const { return FSourceBegin; }
  std::uint64_t sourceEnd() const { return FSourceEnd; }
  std::uint64_t logicalLength() const { return FLogicalLength; }

  // Every section contiguous or with all its gaps fixed (true when empty).
  bool isComplete() const;

  // Each clears the list, then adds base to every offset it writes.
  // The file's extents; nothing while incomplete.
  void extents(std::uint64_t base, Utils::ExtentList& list) const;
  // The bytes that are the file's wherever the gaps lie; nothing when complete.
  void certainExtents(std::uint64_t base, Utils::ExtentList& list) const;
  // Candidate `index` (mixed radix, the first section with several
  // placements fastest); completeness is not tested.
  void permutationExtents(std::uint64_t base, Utils::ExtentList& list, std::uint64_t index) const;

  // Product of the sections' counts; all bits set at 0xFFFFFF or more.
  std::uint64_t permutationCount() const;

  // Offers the extent to every section whose span it overlaps (an unset
  // section end lies beyond every extent). True when any fixed a gap.
  [[nodiscard]] bool fixGapsFromAllocation(const Utils::Extent& allocation);
  void fixGapsAtEarliestOffset();

  void log(Log::ObjectLogger& logger) const;

 private:
  std::vector<FileLayoutSection> FSections;
  std::uint64_t FSourceBegin = kUnset;
  std::uint64_t FSourceEnd = kUnset;
  std::uint64_t FLogicalLength = 0;
};

}  // namespace ContentRecognition
