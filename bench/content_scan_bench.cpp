// Content scan speed against plain read() of the same image file.
//
// Builds an image of random data with the real sample files laid at sector
// starts (one every 64 sectors, each cut to its 32 KiB slot), then in one run:
// reads it with read() in 1 MiB pieces, and scans it with every content type
// of the program enabled, at each 512-byte sector start, once through the read
// cache as the engine sets it up (1 MiB chunks, 128 MiB, 4 MiB read-ahead) and
// once through a plain stream view of the file. The image lives in a temporary
// file that is removed at the end. With --fill ff the image is erased flash
// instead: every byte 0xFF, no samples (the one-byte FF signatures of MPEG
// audio and AAC then match at every position).
//
//   content_scan_bench [--size-mib N] [--dir DIR] [--samples DIR] [--fill random|ff] [--disable NAME]...

#include "BlockIO/BlockReaderCacheNew.h"
#include "BlockIO/BlockReaderCacheViewNew.h"
#include "BlockIO/HandleBlockReader.h"
#include "BlockIO/RandomAccessStreamDataView.h"
#include "ContentAnalysis/ContentAnalyzer.h"
#include "ContentAnalysis/ContentType.h"
#include "ContentRecognizers/ContentTypeRegistrations.h"
#include "Foundation/File.h"
#include "Foundation/Log.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifndef VX5_SAMPLES_DIR
#define VX5_SAMPLES_DIR "../shared/fixtures/samples"
#endif

namespace {

constexpr std::uint32_t kSector = 512;
constexpr std::uint64_t kSlotSectors = 64;
constexpr std::size_t kChunk = 1 << 20;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double threadCpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// xorshift64*: fast, fixed, good enough to look like deleted data.
struct Random {
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  std::uint64_t next() {
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 0x2545F4914F6CDD1Dull;
  }
};

std::vector<std::vector<std::uint8_t>> loadSamples(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (entry.is_regular_file()) names.push_back(entry.path().string());
  std::sort(names.begin(), names.end());
  std::vector<std::vector<std::uint8_t>> samples;
  for (const std::string& name : names) {
    std::ifstream in(name, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!bytes.empty()) samples.push_back(std::move(bytes));
  }
  return samples;
}

bool writeImage(int fd, std::uint64_t size, const std::vector<std::vector<std::uint8_t>>& samples,
                std::uint64_t& placed, bool erased) {
  std::vector<std::uint8_t> chunk(kChunk, 0xFF);
  Random random;
  const std::uint64_t slot = kSlotSectors * kSector;
  for (std::uint64_t at = 0; at < size; at += kChunk) {
    for (std::size_t i = 0; i < kChunk && !erased; i += 8) {
      const std::uint64_t word = random.next();
      std::memcpy(chunk.data() + i, &word, 8);
    }
    for (std::uint64_t s = 0; s < kChunk && !samples.empty() && !erased; s += slot) {
      const std::vector<std::uint8_t>& sample = samples[((at + s) / slot) % samples.size()];
      std::memcpy(chunk.data() + s, sample.data(), std::min<std::size_t>(sample.size(), slot));
      ++placed;
    }
    const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, size - at));
    for (std::size_t done = 0; done < length;) {
      const ssize_t n = ::write(fd, chunk.data() + done, length - done);
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
  }
  return true;
}

double plainReadMBps(const std::string& path, std::uint64_t size) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  std::vector<std::uint8_t> buffer(kChunk);
  std::uint64_t total = 0;
  const Clock::time_point start = Clock::now();
  for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) total += static_cast<std::uint64_t>(n);
  const double seconds = secondsSince(start);
  ::close(fd);
  return total == size ? static_cast<double>(total) / 1e6 / seconds : 0;
}

struct ScanFigures {
  double seconds = 0;
  std::uint64_t files = 0;
  ErrorCodes::EResult result = ErrorCodes::resOK;
  unsigned types = 0;
  double cpuSeconds = 0;  // of the thread that scans: what the load of a shared machine does not change
};

// Content types left out of the scans (--disable, by name, repeatable): the
// cost of a group of types is the difference to a scan with all of them.
std::vector<std::string> disabledTypes;

ScanFigures scan(Utils::DataView& view) {
  ContentRecognition::ContentAnalyzer analyzer(ContentRecognition::defaultContentTypeRegister());
  ScanFigures figures;
  for (unsigned i = 0; i < analyzer.contentTypeCount(); ++i) {
    ContentRecognition::ContentType* type = analyzer.contentType(i);
    const bool enabled =
        std::find(disabledTypes.begin(), disabledTypes.end(), type->name()) == disabledTypes.end();
    type->setEnabled(enabled);
    if (enabled) ++figures.types;
  }
  const Clock::time_point start = Clock::now();
  const double cpuStart = threadCpuSeconds();
  figures.result = analyzer.beginScan(view, 0, view.blockCount(), 0, 1);
  while (figures.result == ErrorCodes::resOK && !analyzer.isFinished()) {
    figures.result = analyzer.scanNextBlock();
    ContentRecognition::RecognizedFile recognized;
    while (analyzer.popRecognizedFile(recognized)) ++figures.files;
  }
  figures.seconds = secondsSince(start);
  figures.cpuSeconds = threadCpuSeconds() - cpuStart;
  (void)analyzer.endScan();  // the scan ran, so the end is taken
  return figures;
}

ScanFigures scanThroughCache(const std::string& path, std::uint64_t size) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {0, 0, ErrorCodes::resNotFound, 0};
  auto reader = std::make_shared<Utils::HandleBlockReader>(fd, kSector, size / kSector, 2048);
  DeviceUtils::BlockReaderCacheNew cache(reader, 1 << 20);
  cache.setMaxMemory(128u << 20);
  cache.setMaxReadAheadBytes(4u << 20);
  DeviceUtils::BlockReaderCacheViewNew view(cache);
  return scan(view);
}

ScanFigures scanThroughStream(const std::string& path) {
  Files::File file(path);
  if (!file.open(false)) return {0, 0, ErrorCodes::resNotFound, 0};
  Utils::RandomAccessStreamDataView view(file, kSector);
  return scan(view);
}

void report(const char* how, const ScanFigures& f, std::uint64_t size) {
  std::printf("content scan, %u types, every sector start, %s: %.0f MB/s (%.2f s, scanning thread's CPU %.2f s, "
              "result %s, %llu files)\n",
              f.types, how, static_cast<double>(size) / 1e6 / f.seconds, f.seconds, f.cpuSeconds,
              ErrorCodes::resultAsString(f.result), static_cast<unsigned long long>(f.files));
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t sizeMiB = 1024;
  std::string dir = std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "/tmp";
  std::string samplesDir = VX5_SAMPLES_DIR;
  bool erased = false;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--size-mib") sizeMiB = std::strtoull(argv[i + 1], nullptr, 10);
    else if (option == "--dir") dir = argv[i + 1];
    else if (option == "--samples") samplesDir = argv[i + 1];
    else if (option == "--disable") disabledTypes.push_back(argv[i + 1]);
    else if (option == "--fill") erased = std::string(argv[i + 1]) == "ff";
  }
  if (sizeMiB == 0) return 2;
  Log::globalLevel = Log::llWarning;  // one debug line per found file would measure the log

  const std::vector<std::vector<std::uint8_t>> samples = loadSamples(samplesDir);
  const std::uint64_t size = sizeMiB << 20;
  std::string path = dir + "/vx5-scan-bench-XXXXXX";
  const int fd = ::mkstemp(path.data());
  if (fd < 0) {
    std::perror("mkstemp");
    return 1;
  }
  std::uint64_t placed = 0;
  const bool written = writeImage(fd, size, samples, placed, erased);
  ::close(fd);
  if (!written) {
    std::perror("write");
    ::unlink(path.c_str());
    return 1;
  }
  if (erased)
    std::printf("image: %llu MiB of 0xFF bytes\n", static_cast<unsigned long long>(sizeMiB));
  else
    std::printf("image: %llu MiB, %zu samples, %llu placed at sector starts\n",
                static_cast<unsigned long long>(sizeMiB), samples.size(), static_cast<unsigned long long>(placed));

  const double readFirst = plainReadMBps(path, size);
  const double readSecond = plainReadMBps(path, size);

  const ScanFigures cached = scanThroughCache(path, size);
  const ScanFigures streamed = scanThroughStream(path);
  ::unlink(path.c_str());

  std::printf("plain read(), 1 MiB pieces: %.0f MB/s (first pass), %.0f MB/s (second pass)\n", readFirst,
              readSecond);
  report("read cache", cached, size);
  report("stream view", streamed, size);
  const bool ok = cached.result == ErrorCodes::resOK && streamed.result == ErrorCodes::resOK;
  return ok ? 0 : 1;
}
