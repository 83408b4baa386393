#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace VXApp {

// A set of texts kept only as their 128-bit digests (MD5) in one flat table,
// probed in a line and at most three quarters full: about 21 bytes a text
// where a set of the texts took some 170 for a destination path (the node,
// its bucket and the path's own allocation). Two texts of one digest count
// as one; for a million texts that has a chance of about 2^-88. Not
// thread-safe.
class TextDigestSet {
 public:
  // False, nothing changed, when the text is in the set already.
  bool insert(std::string_view text);
  std::size_t size() const { return FSize; }
  // Lets go of the table too.
  void clear();

 private:
  struct Digest {
    std::uint64_t FLow = 0;
    std::uint64_t FHigh = 0;  // {0, 0}: a free slot
    bool operator==(const Digest&) const = default;
  };
  static Digest digestOf(std::string_view text);
  void grow();
  std::size_t mask() const { return FCapacity - 1; }

  std::unique_ptr<Digest[]> FSlots;
  std::size_t FCapacity = 0;  // a power of two, or 0
  std::size_t FSize = 0;
};

}  // namespace VXApp
