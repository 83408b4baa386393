#pragma once

#include "Defragmenter/QuickTime/Impl/AtomHeaders.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace ContentRecognition::QuickTime {

// What the mdat-anchored search of one scan learnt about each movie index
// it tried ("moov", or an "ftyp" and the atoms after it): where its atom
// list ended and what its sample tables cover. Every media data without its
// index searches the same candidates behind it; without this each one parsed
// every later index again, and the work grew with the square of such files
// on a disk. Built onto a file without an index, tracks or samples, an atom
// list and its sample tables depend only on the device's bytes, the search's
// form, and the file's atom types and length before (which decide where the
// list ends and where it places the media data): the key. Shared by the
// QuickTime analyzers of one reassembly run, scan thread only; so are the
// headers of the candidates.
class IndexVerdicts {
 public:
  struct Key {
    std::uint64_t position = 0;  // the index's device offset
    bool head = false;
    std::uint64_t fileLength = 0;
    std::vector<std::uint32_t> fileTypes;

    bool operator<(const Key& other) const {
      return std::tie(position, head, fileLength, fileTypes) <
             std::tie(other.position, other.head, other.fileLength, other.fileTypes);
    }
  };
  struct Verdict {
    std::uint64_t listEnd = 0;      // device offset
    bool hasSamples = false;        // the rest holds only then
    std::uint64_t fileLength = 0;   // the file's logical length with the list
    std::uint64_t coveredLength = 0;
    std::uint64_t beginOfSamples = 0;
    std::uint64_t endOfSamples = 0;
  };

  const Verdict* find(const Key& key) const {
    const auto found = FVerdicts.find(key);
    return found == FVerdicts.end() ? nullptr : &found->second;
  }
  void add(const Key& key, const Verdict& verdict) { FVerdicts[key] = verdict; }

  // The atom header at a candidate's device offset. Every media data
  // without its index reads the same candidates' headers behind it, far
  // from the scan, where each read costs a whole chunk of the read cache.
  const Atom64* findHeader(std::uint64_t position) const {
    const auto found = FHeaders.find(position);
    return found == FHeaders.end() ? nullptr : &found->second;
  }
  // Beyond this many the headers are read each time: a device full of the
  // patterns (a hostile one) would otherwise fill memory with them.
  static constexpr std::size_t kMaxHeaders = std::size_t{1} << 18;
  void addHeader(std::uint64_t position, const Atom64& header) {
    if (FHeaders.size() < kMaxHeaders) FHeaders[position] = header;
  }

 private:
  std::map<Key, Verdict> FVerdicts;
  std::unordered_map<std::uint64_t, Atom64> FHeaders;
};

}  // namespace ContentRecognition::QuickTime
