#include "Engine/SharedChunkReader.h"

#include <cstring>
#include <new>
#include <utility>

namespace VX {

namespace {

// Spare buffers kept for the next reads; more go back to the system.
constexpr std::size_t kMostSpare = 16;

// Whether every byte is zero: each compared with the one 64 bytes before it
// once the first 64 are, a vector register at a time.
bool allZeros(const std::uint8_t* bytes, std::size_t size) {
  constexpr std::size_t head = 64;
  static const std::uint8_t zeros[head] = {};
  if (size <= head) return std::memcmp(bytes, zeros, size) == 0;
  return std::memcmp(bytes, zeros, head) == 0 && std::memcmp(bytes, bytes + head, size - head) == 0;
}

}  // namespace

struct SharedChunkReader::Chunk {
  enum class State { Reading, Ready, Failed };
  State FState = State::Reading;
  // Its own bytes; none when it shows the zero buffer.
  DeviceUtils::ChunkBuffer FBuffer;
  std::shared_ptr<DeviceUtils::ChunkBuffer> FZeros;
  const std::uint8_t* FBytes = nullptr;
  // Its place in FOrder while in FChunks.
  std::list<std::uint64_t>::iterator FOrderEntry;
};

SharedChunkReader::SharedChunkReader(std::shared_ptr<Utils::BlockReader> reader, std::uint32_t chunkSize)
    : FReader(std::move(reader)), FChunkSize(chunkSize) {}

SharedChunkReader::~SharedChunkReader() = default;

void SharedChunkReader::setLending(std::uint64_t budgetBytes) {
  std::lock_guard<std::mutex> lock(FMutex);
  FBudget = budgetBytes;
  if (budgetBytes != 0) return;
  // Chunks a cache still holds (or a read still fills) stay with it.
  FChunks.clear();
  FOrder.clear();
  FSpare.clear();
}

Utils::MappedBlocks SharedChunkReader::lendOf(const std::shared_ptr<Chunk>& chunk, std::uint32_t size) {
  return Utils::MappedBlocks::shared(chunk, chunk->FBytes, size);
}

Utils::MappedBlocks SharedChunkReader::lend(std::uint64_t firstBlock, std::uint32_t count) {
  const std::uint32_t unit = FReader->blockSize();
  if (FBudget.load(std::memory_order_relaxed) == 0 || unit == 0 || std::uint64_t{count} * unit != FChunkSize ||
      firstBlock % count != 0 || firstBlock + count > FReader->blockCount())
    return FReader->lend(firstBlock, count);
  std::unique_lock<std::mutex> lock(FMutex);
  if (const auto it = FChunks.find(firstBlock); it != FChunks.end()) {
    const std::shared_ptr<Chunk> chunk = it->second;
    FReadDone.wait(lock, [&chunk] { return chunk->FState != Chunk::State::Reading; });
    if (chunk->FState != Chunk::State::Ready) return {};
    if (const auto again = FChunks.find(firstBlock); again != FChunks.end() && again->second == chunk)
      FOrder.splice(FOrder.end(), FOrder, chunk->FOrderEntry);
    return lendOf(chunk, FChunkSize);
  }
  auto chunk = std::make_shared<Chunk>();
  if (!FSpare.empty()) {
    chunk->FBuffer = std::move(FSpare.back());
    FSpare.pop_back();
  }
  // Listed only once nothing more can throw here: a chunk listed as being
  // read and never read would hold every cache that asks for it.
  chunk->FOrderEntry = FOrder.insert(FOrder.end(), firstBlock);
  try {
    FChunks.emplace(firstBlock, chunk);
  } catch (...) {
    FOrder.erase(chunk->FOrderEntry);
    throw;
  }
  lock.unlock();
  // Read with no lock held: the caches of other ranges read beside it.
  bool read = false;
  try {
    read = readChunk(*chunk, firstBlock, count);
  } catch (const std::bad_alloc&) {
    read = false;  // no buffer: the cache reads it, or reports that it could not
  }
  lock.lock();
  chunk->FState = read ? Chunk::State::Ready : Chunk::State::Failed;
  FReadDone.notify_all();
  const auto it = FChunks.find(firstBlock);
  const bool listed = it != FChunks.end() && it->second == chunk;
  if (!read) {
    if (chunk->FBuffer && FSpare.size() < kMostSpare) FSpare.push_back(std::move(chunk->FBuffer));
    if (listed) {
      FOrder.erase(chunk->FOrderEntry);
      FChunks.erase(it);
    }
    return {};
  }
  if (listed) trim();
  return lendOf(chunk, FChunkSize);
}

bool SharedChunkReader::readChunk(Chunk& chunk, std::uint64_t firstBlock, std::uint32_t count) {
  // A hole of a sparse image is the cache's own zero chunk, never read.
  if (FReader->readsAsZeros(firstBlock, count)) return false;
  if (!chunk.FBuffer) chunk.FBuffer = DeviceUtils::makeChunkBuffer(FChunkSize);
  if (FReader->read(firstBlock, count, chunk.FBuffer.get()) != ErrorCodes::resOK) return false;
  ++FLendingReads;
  if (!allZeros(chunk.FBuffer.get(), FChunkSize)) {
    chunk.FBytes = chunk.FBuffer.get();
    return true;
  }
  // Zeros written to the device: one buffer shows them all, and this one
  // serves the next read.
  std::lock_guard<std::mutex> lock(FMutex);
  if (!FZeros) FZeros = std::make_shared<DeviceUtils::ChunkBuffer>(DeviceUtils::makeChunkBuffer(FChunkSize, false));
  chunk.FZeros = FZeros;
  chunk.FBytes = FZeros->get();
  if (FSpare.size() < kMostSpare) FSpare.push_back(std::move(chunk.FBuffer));
  chunk.FBuffer.reset();
  return true;
}

void SharedChunkReader::trim() {
  const std::uint64_t budget = FBudget.load(std::memory_order_relaxed);
  // A chunk of zeros counts as one of data: it takes no buffer, but a disk
  // of zeros would otherwise fill the map with them.
  const auto released = [](const std::shared_ptr<Chunk>& chunk) { return chunk.use_count() == 1; };
  std::uint64_t bytes = 0;
  for (const auto& entry : FChunks)
    if (released(entry.second)) bytes += FChunkSize;
  for (auto entry = FOrder.begin(); entry != FOrder.end() && bytes > budget;) {
    const auto it = FChunks.find(*entry);
    // Held by a cache, or lent right now: it stays shared.
    if (it == FChunks.end() || !released(it->second)) {
      ++entry;
      continue;
    }
    if (it->second->FBuffer && FSpare.size() < kMostSpare) FSpare.push_back(std::move(it->second->FBuffer));
    FChunks.erase(it);
    entry = FOrder.erase(entry);
    bytes -= FChunkSize;
  }
}

}  // namespace VX
