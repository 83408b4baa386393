#pragma once

#include "BlockIO/DataAccessError.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>

namespace Log {
class ObjectLogger;
}

namespace Utils {

class DataViewSearchDb;

// Random-access byte view with 64-bit offsets; every parser reads through one.
//
// getData answers a pointer to `length` contiguous bytes or null; the pointer
// stays valid only until the next access to the same view (views hand out
// pointers into windows they refill). Bytes are as stored, unaligned.
// A view is used by one thread at a time.
//
// Offsets come from hostile data: every implementation must refuse a range
// whose end does not fit in 64 bits instead of wrapping around.
class DataView {
 public:
  DataView() = default;
  virtual ~DataView();
  DataView& operator=(const DataView&) = delete;

  // Offset of the same byte in the outermost view.
  virtual std::uint64_t absoluteOffset(std::uint64_t offset) const = 0;
  // No meaning is attached to the hint: data views ignore it, wrappers pass it on.
  virtual void rangeHint(std::uint64_t value) = 0;
  virtual std::uint32_t blockSize() const = 0;
  virtual std::uint64_t blockCount() const = 0;
  // Unit in which the data is best fetched (cache chunk, half a stream window).
  virtual std::uint32_t segmentLength() const = 0;
  // Start of the segment holding `offset` in this view's coordinates; negative
  // when it starts before this view's offset 0.
  virtual std::int64_t segmentBegin(std::uint64_t offset) const = 0;
  // First offset in [begin, end) where the whole pattern lies, -1 when none or
  // when bytes on the way cannot be read. Uses the attached search cache.
  virtual std::int64_t find(const void* pattern, std::uint32_t length, std::uint64_t begin,
                            std::uint64_t end);
  virtual bool hasFailed() const;
  // Reads turned down since the last call because their bytes were not in
  // memory yet: a view for a thread that works ahead of a scan serves only
  // what is already read and never reads the device itself. 0 for a view
  // that reads whatever it is asked.
  virtual std::uint64_t takeDeclinedReads() { return 0; }
  // The end of the bytes from offset on, up to limit, that read as zeros
  // without being read (a hole of a sparse image file): a scan passes them
  // in one step. Never reads and never fails; offset when none are known,
  // which is every view's answer that cannot tell.
  virtual std::uint64_t knownZerosEnd(std::uint64_t offset, std::uint64_t /*limit*/) { return offset; }
  virtual void log(Log::ObjectLogger& logger) const;
  virtual const std::uint8_t* getData(std::uint64_t offset, std::uint32_t length) = 0;

  const std::uint8_t* data(std::uint64_t offset, std::uint32_t length) { return getData(offset, length); }

  // As data, but throws DataAccessError(offset, length) instead of answering null.
  const std::uint8_t* datathrow(std::uint64_t offset, std::uint32_t length);

  // The value stored at `offset`, copied out (no alignment needed, no byte-order
  // conversion: the caller converts). Throws DataAccessError.
  template <typename T>
  T at(std::uint64_t offset) {
    static_assert(std::is_trivially_copyable_v<T>);
    T value;
    std::memcpy(&value, datathrow(offset, sizeof(T)), sizeof(T));
    return value;
  }

  // Pointer to `count` consecutive T. Only for byte-sized element types: the
  // bytes are unaligned, so wider values are read with at<T> or decoded from
  // bytes. A count whose byte length does not fit 32 bits fails like any range
  // the view cannot supply.
  template <typename T>
  const T* atp(std::uint64_t offset, std::uint32_t count) {
    static_assert(alignof(T) == 1 && std::is_trivially_copyable_v<T>,
                  "atp hands out unaligned memory: use at<T> or decode bytes");
    const std::uint64_t bytes = std::uint64_t{count} * sizeof(T);
    if (bytes > std::numeric_limits<std::uint32_t>::max())
      throw DataAccessError(offset, std::numeric_limits<std::uint32_t>::max());
    return reinterpret_cast<const T*>(datathrow(offset, static_cast<std::uint32_t>(bytes)));
  }

  template <typename T>
  const T* atpnothrow(std::uint64_t offset, std::uint32_t count) {
    static_assert(alignof(T) == 1 && std::is_trivially_copyable_v<T>,
                  "atpnothrow hands out unaligned memory: use at<T> or decode bytes");
    const std::uint64_t bytes = std::uint64_t{count} * sizeof(T);
    if (bytes > std::numeric_limits<std::uint32_t>::max()) return nullptr;
    return reinterpret_cast<const T*>(data(offset, static_cast<std::uint32_t>(bytes)));
  }

  // blockSize × blockCount, saturated at 2^64 - 1.
  std::uint64_t byteSize() const;

  std::shared_ptr<DataViewSearchDb> getSearchDb() const { return FSearchDb; }
  // Detaches the previous cache (it forgets this view) and binds the new one.
  void setSearchDb(std::shared_ptr<DataViewSearchDb> db);

  // Byte-by-byte search reading one segment at a time; what find does without
  // a search cache. An empty pattern matches at begin when begin < end.
  std::int64_t linearFind(const void* pattern, std::uint32_t length, std::uint64_t begin,
                          std::uint64_t end);

  // True when [offset, offset + length) fits inside `size` bytes; no wrap-around.
  static bool rangeFits(std::uint64_t offset, std::uint64_t length, std::uint64_t size) {
    return length <= size && offset <= size - length;
  }

 protected:
  // A copy starts without a search cache: the cache is bound to one view.
  DataView(const DataView&) {}

 private:
  std::shared_ptr<DataViewSearchDb> FSearchDb;
};

}  // namespace Utils
