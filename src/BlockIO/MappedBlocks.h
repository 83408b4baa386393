#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Utils {

// Bytes of a file lent without a copy: a private, read-only mapping of a
// stretch of it, unmapped when the object goes. Empty (data() null) when
// nothing is lent.
//
// A mapped file can still be cut short by someone else while it is mapped;
// reading a page past the new end would then raise SIGBUS. Every mapping made
// here is registered with a SIGBUS handler of the process: a fault inside one
// replaces the rest of that mapping with zero pages and marks it faulted, so
// the reader sees zeros instead of the program dying, and the owner can tell
// (faulted()) that those bytes were not what the file held. Faults anywhere
// else go on to the handler that was there before.
//
// It may also lend bytes that another reader keeps in memory (shared()):
// they stay while it lives, and never fault.
class MappedBlocks {
 public:
  MappedBlocks() = default;
  MappedBlocks(MappedBlocks&& other) noexcept { *this = static_cast<MappedBlocks&&>(other); }
  MappedBlocks& operator=(MappedBlocks&& other) noexcept;
  ~MappedBlocks() { reset(); }
  MappedBlocks(const MappedBlocks&) = delete;
  MappedBlocks& operator=(const MappedBlocks&) = delete;

  // Maps `length` bytes of the open file `descriptor` from `offset` and
  // faults every page in now (MADV_POPULATE_READ), so that a read error or a
  // stretch past the file's end shows here as an empty result, never later as
  // a signal. Empty as well when the mapping, the population or the
  // registration with the fault handler fails: the caller reads instead.
  static MappedBlocks map(int descriptor, std::uint64_t offset, std::size_t length);
  // The `length` bytes at `data`, which `owner` keeps alive; empty when
  // either is null.
  static MappedBlocks shared(std::shared_ptr<const void> owner, const std::uint8_t* data, std::size_t length);

  const std::uint8_t* data() const { return FData; }
  std::size_t size() const { return FSize; }
  explicit operator bool() const { return FData != nullptr; }
  // True when a page of it faulted since it was made (the file was cut
  // short): from that page on it reads zeros.
  bool faulted() const;
  // Unmaps (or lets the shared bytes go) now.
  void reset();

 private:
  void* FBase = nullptr;
  std::size_t FMapLength = 0;
  const std::uint8_t* FData = nullptr;
  std::size_t FSize = 0;
  // Index of its entry among the fault handler's mappings.
  std::size_t FSlot = 0;
  // Keeps shared bytes alive; null for a mapping.
  std::shared_ptr<const void> FOwner;
};

}  // namespace Utils
