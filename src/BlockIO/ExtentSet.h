#pragma once

#include "BlockIO/Extent.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <iterator>
#include <iosfwd>
#include <utility>

namespace Log {
class ObjectLogger;
}

namespace Utils {

// Sorted, non-overlapping, non-touching, non-empty extents with their total
// length. Inserting merges with neighbours; erasing splits members. Empty
// extents are ignored by every operation that takes one.
class ExtentSet {
public:
  using Container = std::deque<Extent>;
  using const_iterator = Container::const_iterator;
  using iterator = const_iterator;

  // Hands a sequence of extents out in runs that are each sorted, so that a
  // bulk insert or erase can walk the set forward once per run.
  template <typename It>
  class SortedRange {
  public:
    SortedRange(It first, It last) : FFirst(first), FLast(last), FCurrent(first) {}
    bool hasNext() const { return FCurrent != FLast; }
    std::pair<It, It> next() {
      if (FCurrent == FLast) return {FLast, FLast};
      const It runBegin = FCurrent;
      It previous = FCurrent;
      ++FCurrent;
      while (FCurrent != FLast && !(*FCurrent < *previous)) previous = FCurrent++;
      return {runBegin, FCurrent};
    }

  private:
    It FFirst;
    It FLast;
    It FCurrent;
  };

  ExtentSet() = default;
  ExtentSet(const ExtentSet&) = default;
  ExtentSet& operator=(const ExtentSet&) = default;
  void assign(const ExtentSet& other) { *this = other; }

  void insert(std::uint64_t begin, std::uint64_t end) { insert(Extent(begin, end)); }
  void insert(const Extent& extent);
  template <std::input_iterator It>
  void insert(It first, It last);

  void erase(const Extent& extent);
  template <std::input_iterator It>
  void erase(It first, It last);

  // result becomes this set without every member of other; this set is unchanged.
  void subtract(const ExtentSet& other, ExtentSet& result) const;

  // One member holds the whole (non-empty) extent.
  bool contains(const Extent& extent) const;
  // The member holding position, else the first member after it, else end().
  const_iterator next_or_containing(std::uint64_t position) const;
  // The first member that begins at or after position.
  const_iterator lower_bound(std::uint64_t position) const;
  // Index of the first member not ordered before extent.
  std::size_t lower_bound_index(const Extent& extent) const;

  std::uint64_t sum() const { return FSum; }
  std::size_t size() const { return FExtents.size(); }
  const Extent& at(std::size_t index) const { return FExtents.at(index); }
  const Extent& front() const { return FExtents.front(); }
  const Extent& back() const { return FExtents.back(); }
  const_iterator begin() const { return FExtents.begin(); }
  const_iterator end() const { return FExtents.end(); }
  bool empty() const { return FExtents.empty(); }
  void clear();
  std::uint64_t beginpos() const { return empty() ? 0 : FExtents.front().begin(); }
  std::uint64_t endpos() const { return empty() ? 0 : FExtents.back().end(); }

  bool operator==(const ExtentSet& other) const { return FExtents == other.FExtents; }

  void log(Log::ObjectLogger& logger) const;

private:
  // Index of the member that holds or touches position from below, else of the
  // first member that begins after it (the member count when there is none).
  std::size_t insertionPosition(std::uint64_t position) const;
  // Inserts extent at index i (found by insertionPosition or by walking
  // forward from it) and merges the members that follow.
  void insertAt(std::size_t i, const Extent& extent);
  // Removes extent starting from index i; answers the index to go on from.
  std::size_t eraseAt(std::size_t i, const Extent& extent);
  // Moves i forward past members that end before position.
  std::size_t skipEndingBefore(std::size_t i, std::uint64_t position) const;

  std::uint64_t FSum = 0;
  Container FExtents;
};

template <std::input_iterator It>
void ExtentSet::insert(It first, It last) {
  SortedRange<It> runs(first, last);
  while (runs.hasNext()) {
    const auto [runBegin, runEnd] = runs.next();
    std::size_t i = insertionPosition(runBegin->begin());
    for (It it = runBegin; it != runEnd; ++it) {
      if (it->empty()) continue;
      i = skipEndingBefore(i, it->begin());
      insertAt(i, *it);
    }
  }
}

template <std::input_iterator It>
void ExtentSet::erase(It first, It last) {
  SortedRange<It> runs(first, last);
  while (runs.hasNext()) {
    const auto [runBegin, runEnd] = runs.next();
    std::size_t i = insertionPosition(runBegin->begin());
    for (It it = runBegin; it != runEnd && i < FExtents.size(); ++it) {
      if (it->empty()) continue;
      i = eraseAt(skipEndingBefore(i, it->begin()), *it);
    }
  }
}

// "ExtentSet[" members separated by ", " "]".
std::ostream& operator<<(std::ostream& stream, const ExtentSet& set);

}  // namespace Utils
