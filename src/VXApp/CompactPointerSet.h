#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace VXApp {

// A set of pointers found by what their objects say of themselves (Hash and
// Equal take the object, and Equal a key besides), in two flat arrays: the
// pointers and 32 bits of each one's hash, probed in a line, at most three
// quarters full. About 20 bytes an entry where a node set took 40 to 48 (a
// node of three words and its bucket): a scan result keeps two such indexes
// over every found file. A hash is computed once per insert, find and erase,
// never again on growth. Not thread-safe.
template <typename T, typename Hash, typename Equal>
class CompactPointerSet {
 public:
  CompactPointerSet() = default;
  CompactPointerSet(const CompactPointerSet&) = delete;
  CompactPointerSet& operator=(const CompactPointerSet&) = delete;

  std::size_t size() const { return FSize; }
  bool empty() const { return FSize == 0; }
  // Lets go of the arrays too.
  void clear() {
    FSlots.reset();
    FHashes.reset();
    FSize = 0;
    FBits = 0;
  }

  // False, nothing changed, when an equal object is in the set already.
  bool insert(T* item) {
    const std::uint32_t hash = fold(Hash{}(item));
    if (findSlot(hash, [item](const T* there) { return there == item || Equal{}(there, item); }) != npos) return false;
    if ((FSize + 1) * 4 > capacity() * 3) grow();
    std::size_t slot = home(hash);
    while (FSlots[slot] != nullptr) slot = (slot + 1) & mask();
    FSlots[slot] = item;
    FHashes[slot] = hash;
    ++FSize;
    return true;
  }

  // The object equal to the key; null when none is.
  template <typename Key>
  T* find(const Key& key) const {
    const std::size_t slot = findSlot(fold(Hash{}(key)), [&key](const T* there) { return Equal{}(key, there); });
    return slot != npos ? FSlots[slot] : nullptr;
  }

  // Takes out this very object (found by its own hash, which must not have
  // changed since it went in); false when it is not in the set.
  bool erase(const T* item) {
    const std::size_t slot = findSlot(fold(Hash{}(item)), [item](const T* there) { return there == item; });
    if (slot == npos) return false;
    removeAt(slot);
    return true;
  }
  // Takes out the object equal to the key; false when none is.
  template <typename Key>
  bool eraseKey(const Key& key) {
    const std::size_t slot = findSlot(fold(Hash{}(key)), [&key](const T* there) { return Equal{}(key, there); });
    if (slot == npos) return false;
    removeAt(slot);
    return true;
  }

 private:
  static constexpr std::size_t npos = ~std::size_t{0};

  std::size_t capacity() const { return FBits == 0 ? 0 : std::size_t{1} << FBits; }
  std::size_t mask() const { return capacity() - 1; }
  static std::uint32_t fold(std::size_t hash) {
    const auto wide = static_cast<std::uint64_t>(hash);
    return static_cast<std::uint32_t>(wide ^ (wide >> 32));
  }
  // Fibonacci hashing: the top bits of the product, so a hash whose low
  // bits repeat still spreads.
  std::size_t home(std::uint32_t hash) const {
    return static_cast<std::size_t>((static_cast<std::uint64_t>(hash) * 0x9E3779B97F4A7C15ull) >> (64 - FBits));
  }

  template <typename Match>
  std::size_t findSlot(std::uint32_t hash, Match match) const {
    if (FSize == 0) return npos;
    for (std::size_t slot = home(hash);; slot = (slot + 1) & mask()) {
      const T* there = FSlots[slot];
      if (there == nullptr) return npos;
      if (FHashes[slot] == hash && match(there)) return slot;
    }
  }

  void grow() {
    const unsigned bits = FBits == 0 ? 4 : FBits + 1;
    const std::size_t newCapacity = std::size_t{1} << bits;
    // Both made before anything changes: a failed allocation leaves the set
    // as it was.
    auto slots = std::make_unique<T*[]>(newCapacity);
    auto hashes = std::make_unique_for_overwrite<std::uint32_t[]>(newCapacity);
    const std::size_t oldCapacity = capacity();
    std::swap(FSlots, slots);
    std::swap(FHashes, hashes);
    FBits = bits;
    for (std::size_t old = 0; old < oldCapacity; ++old) {
      if (slots[old] == nullptr) continue;
      std::size_t slot = home(hashes[old]);
      while (FSlots[slot] != nullptr) slot = (slot + 1) & mask();
      FSlots[slot] = slots[old];
      FHashes[slot] = hashes[old];
    }
  }

  // Linear probing's deletion without markers: each later entry of the run
  // whose home is not between the hole and itself moves back into the hole.
  void removeAt(std::size_t hole) {
    for (std::size_t next = (hole + 1) & mask(); FSlots[next] != nullptr; next = (next + 1) & mask()) {
      const std::size_t want = home(FHashes[next]);
      // Distances along the probe line, wrapping.
      const std::size_t fromWantToNext = (next - want) & mask();
      const std::size_t fromHoleToNext = (next - hole) & mask();
      if (fromWantToNext >= fromHoleToNext) {
        FSlots[hole] = FSlots[next];
        FHashes[hole] = FHashes[next];
        hole = next;
      }
    }
    FSlots[hole] = nullptr;
    --FSize;
  }

  std::unique_ptr<T*[]> FSlots;
  std::unique_ptr<std::uint32_t[]> FHashes;
  std::size_t FSize = 0;
  unsigned FBits = 0;
};

}  // namespace VXApp
