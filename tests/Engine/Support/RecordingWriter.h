#pragma once

// A VX::FileWriter that keeps what it is given in memory, for tests of the
// writer thread and the engine. It can refuse or throw on a chosen write and
// can hold its first write until the test opens a gate. A writer that reads
// in place keeps what the stream lent it answers, read back to front in
// pieces, so that every seek is tried. Thread-safe.

#include "Engine/FileWriter.h"
#include "Foundation/RandomAccessStream.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <algorithm>
#include <vector>

namespace EngineTest {

class RecordingWriter : public VX::FileWriter {
 public:
  enum class Fault { None, Refuse, Throw };

  // A destination of this many bytes, shared with other writers: a write
  // that does not fit takes nothing and fails with resOutOfSpace, as a
  // full disk answers ENOSPC.
  void setRoom(std::shared_ptr<std::atomic<std::uint64_t>> room) {
    std::lock_guard<std::mutex> lock(FMutex);
    FRoom = std::move(room);
  }
  ErrorCodes::EResult writeError() const override {
    std::lock_guard<std::mutex> lock(FMutex);
    return FError;
  }

  // The write with this index (0 = first) refuses or throws.
  void failWrite(std::size_t index, Fault fault) {
    std::lock_guard<std::mutex> lock(FMutex);
    FFailIndex = index;
    FFault = fault;
  }
  // The first write waits inside the call until release.
  void holdFirstWrite() {
    std::lock_guard<std::mutex> lock(FMutex);
    FHold = true;
  }
  void release() {
    std::lock_guard<std::mutex> lock(FMutex);
    FHold = false;
    FChanged.notify_all();
  }
  // True once a write is being held.
  bool waitUntilHeld(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    std::unique_lock<std::mutex> lock(FMutex);
    return FChanged.wait_for(lock, timeout, [&] { return FHeld; });
  }

  void setReadsInPlace(bool reads) {
    std::lock_guard<std::mutex> lock(FMutex);
    FReadsInPlace = reads;
  }
  bool readsInPlace() const override {
    std::lock_guard<std::mutex> lock(FMutex);
    return FReadsInPlace;
  }
  bool readInPlace(Utils::RandomAccessStream& stream) override {
    std::lock_guard<std::mutex> lock(FMutex);
    const std::int64_t size = stream.size();
    if (size < 0) return false;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    constexpr std::int64_t piece = 100000;
    for (std::int64_t end = size; end > 0; end -= std::min(end, piece)) {
      const std::int64_t begin = end - std::min(end, piece);
      if (stream.seek(begin, Utils::RandomAccessStream::seekBegin) != begin) return false;
      const auto length = static_cast<std::uint32_t>(end - begin);
      if (stream.read(bytes.data() + begin, length) != length) return false;
    }
    FBytes = std::move(bytes);
    ++FReadsInPlaceDone;
    return true;
  }
  int readsInPlaceDone() const {
    std::lock_guard<std::mutex> lock(FMutex);
    return FReadsInPlaceDone;
  }

  bool write(const void* data, std::uint32_t length) override {
    std::unique_lock<std::mutex> lock(FMutex);
    const std::size_t index = FWriteSizes.size();
    FWriteSizes.push_back(length);
    if (FHold && index == 0) {
      FHeld = true;
      FChanged.notify_all();
      FChanged.wait(lock, [&] { return !FHold; });
    }
    if (index == FFailIndex && FFault == Fault::Throw) throw std::runtime_error("disk on fire");
    if (index == FFailIndex && FFault == Fault::Refuse) return false;
    if (FRoom != nullptr) {
      std::uint64_t room = FRoom->load();
      do {
        if (room < length) {
          FError = ErrorCodes::resOutOfSpace;
          return false;
        }
      } while (!FRoom->compare_exchange_weak(room, room - length));
    }
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    FBytes.insert(FBytes.end(), bytes, bytes + length);
    return true;
  }
  void abort() override {
    std::lock_guard<std::mutex> lock(FMutex);
    ++FAborts;
  }
  void finish() override {
    std::lock_guard<std::mutex> lock(FMutex);
    ++FFinishes;
  }

  std::vector<std::uint8_t> bytes() const {
    std::lock_guard<std::mutex> lock(FMutex);
    return FBytes;
  }
  std::vector<std::uint32_t> writeSizes() const {
    std::lock_guard<std::mutex> lock(FMutex);
    return FWriteSizes;
  }
  int aborts() const {
    std::lock_guard<std::mutex> lock(FMutex);
    return FAborts;
  }
  int finishes() const {
    std::lock_guard<std::mutex> lock(FMutex);
    return FFinishes;
  }

 private:
  mutable std::mutex FMutex;
  std::condition_variable FChanged;
  std::vector<std::uint8_t> FBytes;
  std::vector<std::uint32_t> FWriteSizes;
  std::size_t FFailIndex = ~std::size_t{0};
  Fault FFault = Fault::None;
  std::shared_ptr<std::atomic<std::uint64_t>> FRoom;
  ErrorCodes::EResult FError = ErrorCodes::resOK;
  bool FHold = false;
  bool FHeld = false;
  bool FReadsInPlace = false;
  int FReadsInPlaceDone = 0;
  int FAborts = 0;
  int FFinishes = 0;
};

}  // namespace EngineTest
