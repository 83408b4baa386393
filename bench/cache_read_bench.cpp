// Sequential read of an image file through the read cache and its data view,
// with the engine's settings (1 MiB chunks, 4 chunks of read-ahead), against
// plain read() of the same file into a buffer, in the same run. Both passes
// consume every byte (a 64-bit XOR), and both read from the page cache.
// Every cache pass starts in memory the process has not used before, as a
// scan does: glibc would otherwise hand the second pass the heap the first
// one freed, and the figures would leave out the page faults.
//
// A last pass reads the file as an image-file device does, the cache holding
// chunks the reader lends (mapped) instead of copies.
//
//   cache_read_bench [--size-mib N] [--dir DIR] [--rounds N]

#include "BlockIO/BlockReaderCacheNew.h"
#include "BlockIO/BlockReaderCacheViewNew.h"
#include "BlockIO/HandleBlockReader.h"
#include "BlockIO/RandomAccessStreamBlockReader.h"
#include "Foundation/File.h"
#include "Foundation/Log.h"

#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kChunk = 0x100000;
constexpr std::uint32_t kReadAhead = 0x400000;
constexpr std::uint32_t kBlock = 512;

double seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

std::uint64_t fold(const std::uint8_t* p, std::size_t n) {
  std::uint64_t x = 0;
  for (std::size_t i = 0; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + i, 8);
    x ^= w;
  }
  return x;
}

bool makeImage(const std::string& path, std::uint64_t bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  std::vector<std::uint64_t> block(kChunk / 8);
  std::uint64_t s = 0x9E3779B97F4A7C15ull;
  for (std::uint64_t done = 0; done < bytes; done += kChunk) {
    for (auto& w : block) {
      s ^= s << 13, s ^= s >> 7, s ^= s << 17;
      w = s;
    }
    if (::write(fd, block.data(), kChunk) != static_cast<ssize_t>(kChunk)) {
      ::close(fd);
      return false;
    }
  }
  ::close(fd);
  return true;
}

// Per thread of this process: nanoseconds on a processor and runnable but
// waiting for one (the kernel's schedstat). On a shared machine the second
// tells how much of a pass the load took.
struct ThreadTimes {
  std::uint64_t FRunning = 0;
  std::uint64_t FWaiting = 0;
};

std::map<std::string, ThreadTimes> threadTimes() {
  std::map<std::string, ThreadTimes> out;
  DIR* tasks = ::opendir("/proc/self/task");
  if (!tasks) return out;
  while (const dirent* entry = ::readdir(tasks)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream stat(std::string("/proc/self/task/") + entry->d_name + "/schedstat");
    ThreadTimes times;
    if (stat >> times.FRunning >> times.FWaiting) out[entry->d_name] = times;
  }
  ::closedir(tasks);
  return out;
}

// The reader (this thread) and the cache's threads during one pass, in ms.
struct PassTimes {
  double FReaderRunning = 0, FReaderWaiting = 0, FCacheRunning = 0, FCacheWaiting = 0;
};

PassTimes passTimes(const std::map<std::string, ThreadTimes>& before, const std::map<std::string, ThreadTimes>& after) {
  PassTimes out;
  const std::string self = std::to_string(::gettid());
  for (const auto& [tid, times] : after) {
    const auto old = before.find(tid);
    const ThreadTimes base = old == before.end() ? ThreadTimes{} : old->second;
    const double running = (times.FRunning - base.FRunning) / 1e6, waiting = (times.FWaiting - base.FWaiting) / 1e6;
    if (tid == self) {
      out.FReaderRunning += running;
      out.FReaderWaiting += waiting;
    } else {
      out.FCacheRunning += running;
      out.FCacheWaiting += waiting;
    }
  }
  return out;
}

PassTimes gPlainTimes;

// Plain read() in 1 MiB pieces; answers MB/s.
double plainRead(const std::string& path, std::uint64_t bytes, std::uint64_t& sum) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  std::vector<std::uint8_t> buffer(kChunk);
  const auto before = threadTimes();
  const auto start = std::chrono::steady_clock::now();
  std::uint64_t total = 0;
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got <= 0) break;
    sum ^= fold(buffer.data(), static_cast<std::size_t>(got));
    total += static_cast<std::uint64_t>(got);
  }
  const double t = seconds(start);
  gPlainTimes = passTimes(before, threadTimes());
  ::close(fd);
  return total == bytes ? bytes / t / 1e6 : 0;
}

// The same bytes through a cache over a descriptor reader and one view. With
// `tellPosition` the reader tells the cache where it is, as the engine's scan
// does, and the cache reuses the chunks behind it.
// Times the reader waited for a chunk in the latest pass; not timed, so the
// hand-over between reader and worker shows even on a machine under load.
std::uint64_t gWaits = 0;
PassTimes gTimes;

// `lend`: the image file's reader lends the cache its chunks mapped (which
// the engine's image-file devices no longer ask for); otherwise through a
// descriptor's reader, as a disk and an image file are read (every chunk
// copied).
double cacheRead(const std::string& path, std::uint64_t bytes, std::uint32_t maxMemory, bool tellPosition,
                 std::uint64_t& sum, bool lend = false) {
  Files::File file(path);
  const auto before = threadTimes();
  const auto start = std::chrono::steady_clock::now();
  std::shared_ptr<Utils::BlockReader> reader;
  if (lend) {
    if (!file.open(false)) return 0;
    auto lending = std::make_shared<Utils::RandomAccessStreamBlockReader>(file, kBlock, kChunk / kBlock, 0, bytes,
                                                                          file.descriptor());
    lending->setLendMapped(true);
    reader = lending;
  } else {
    reader = std::make_shared<Utils::HandleBlockReader>(::open(path.c_str(), O_RDONLY), kBlock, bytes / kBlock,
                                                        kChunk / kBlock);
  }
  DeviceUtils::BlockReaderCacheNew cache(reader, kChunk);
  cache.setMaxReadAheadBytes(kReadAhead);
  cache.setMaxMemory(maxMemory);
  DeviceUtils::BlockReaderCacheViewNew view(cache);
  std::uint64_t total = 0;
  for (std::uint64_t offset = 0; offset < bytes; offset += kChunk) {
    if (tellPosition) cache.setReadPosition(offset);
    const std::uint8_t* p = view.data(offset, kChunk);
    if (!p) break;
    sum ^= fold(p, kChunk);
    total += kChunk;
  }
  const double t = seconds(start);
  gWaits = cache.totalStatistics().FWaits.load();
  gTimes = passTimes(before, threadTimes());  // while the cache's threads live
  return total == bytes ? bytes / t / 1e6 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t sizeMiB = 1024;
  std::string dir = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
  int rounds = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string opt = argv[i];
    if (opt == "--size-mib") sizeMiB = std::strtoull(argv[i + 1], nullptr, 10);
    else if (opt == "--dir") dir = argv[i + 1];
    else if (opt == "--rounds") rounds = std::max(1, std::atoi(argv[i + 1]));
  }
  const std::uint64_t bytes = sizeMiB << 20;
  // The cache maps each chunk buffer on its own; a fixed threshold gives
  // plain read()'s buffer fresh memory each pass too (glibc's own threshold
  // rises to 1 MiB after the first such buffer is freed and keeps freed ones
  // in the heap).
  ::mallopt(M_MMAP_THRESHOLD, static_cast<int>(kChunk / 2));
  Log::globalLevel = Log::llWarning;  // the cache's statistics lines are trace
  const std::string path = dir + "/vx5_cache_read_bench_" + std::to_string(::getpid()) + ".img";
  if (!makeImage(path, bytes)) {
    std::fprintf(stderr, "cannot create %s\n", path.c_str());
    return 1;
  }
  std::uint64_t warm = 0;
  plainRead(path, bytes, warm);  // into the page cache

  // The engine keeps up to 1 GiB of chunks, so a first pass puts every chunk
  // into fresh memory; with a small limit the buffers are recycled.
  constexpr std::uint32_t kEngineMemory = 0x40000000;
  constexpr std::uint32_t kSmallMemory = 8u << 20;
  double bestPlain = 0, bestEngine = 0, bestPosition = 0, bestSmall = 0, bestLent = 0;
  bool same = true;
  for (int r = 0; r < rounds; ++r) {
    std::uint64_t a = 0, b = 0, c = 0, d = 0;
    const double plain = plainRead(path, bytes, a);
    const PassTimes plainTimes = gPlainTimes;
    const double engine = cacheRead(path, bytes, kEngineMemory, false, b);
    const double position = cacheRead(path, bytes, kEngineMemory, true, d);
    const std::uint64_t positionWaits = gWaits;
    const PassTimes positionTimes = gTimes;
    const double small = cacheRead(path, bytes, kSmallMemory, false, c);
    std::uint64_t e = 0;
    const double lent = cacheRead(path, bytes, kEngineMemory, true, e, true);
    const PassTimes lentTimes = gTimes;
    same = same && a == b && a == c && a == d && a == e;
    std::printf("round %d: plain read() %.0f MB/s, cache view %.0f MB/s (1 GiB limit), %.0f MB/s (1 GiB limit, "
                "read position told; the reader waited %llu times for %llu chunks), %.0f MB/s (8 MiB limit)\n",
                r + 1, plain, engine, position, static_cast<unsigned long long>(positionWaits),
                static_cast<unsigned long long>(bytes / kChunk), small);
    std::printf("  ms on a processor / runnable but waiting for one: plain read() %.0f / %.0f; position told: "
                "reader %.0f / %.0f, cache's threads %.0f / %.0f\n",
                plainTimes.FReaderRunning, plainTimes.FReaderWaiting, positionTimes.FReaderRunning,
                positionTimes.FReaderWaiting, positionTimes.FCacheRunning, positionTimes.FCacheWaiting);
    std::printf("  image file (chunks lent, 1 GiB limit, position told): %.0f MB/s; reader %.0f / %.0f ms, "
                "cache's threads %.0f / %.0f ms\n",
                lent, lentTimes.FReaderRunning, lentTimes.FReaderWaiting, lentTimes.FCacheRunning,
                lentTimes.FCacheWaiting);
    bestLent = std::max(bestLent, lent);
    bestPlain = std::max(bestPlain, plain);
    bestEngine = std::max(bestEngine, engine);
    bestPosition = std::max(bestPosition, position);
    bestSmall = std::max(bestSmall, small);
  }
  ::unlink(path.c_str());
  if (!same) {
    std::fprintf(stderr, "checksums differ: the cache view read other bytes\n");
    return 1;
  }
  std::printf("%llu MiB, best of %d: plain read() %.0f MB/s\n", static_cast<unsigned long long>(sizeMiB), rounds,
              bestPlain);
  std::printf("  cache view, 1 GiB memory limit: %.0f MB/s, ratio %.2f\n", bestEngine, bestEngine / bestPlain);
  std::printf("  cache view, 1 GiB memory limit, read position told: %.0f MB/s, ratio %.2f (goal >= 0.70)\n",
              bestPosition, bestPosition / bestPlain);
  std::printf("  cache view, 8 MiB memory limit: %.0f MB/s, ratio %.2f\n", bestSmall, bestSmall / bestPlain);
  std::printf("  cache view over the image file as the engine reads it (chunks lent), 1 GiB memory limit, read "
              "position told: %.0f MB/s, ratio %.2f (goal >= 0.70)\n",
              bestLent, bestLent / bestPlain);
  return 0;
}
