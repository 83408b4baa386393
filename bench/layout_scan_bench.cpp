// Full-scan layout analysis (level 2) against plain read() of the same image.
//
// Makes a FAT32 image with mkfs.vfat (4 KiB clusters) and fills it with
// mtools: folders in two levels, each holding a few files of random bytes,
// about three quarters of the volume. Then zeroes the boot sector and its
// backup, so that the analysis has to rebuild the file system from its tables
// and directories, and in one run: reads the image with read() in 1 MiB
// pieces (cached by then), and runs the level-2 analysis through the read
// cache as the engine sets it up (1 MiB chunks, 128 MiB, 4 MiB read-ahead).
// Everything lives in a temporary folder removed at the end.
//
//   layout_scan_bench [--size-mib N] [--dir DIR] [--folders N]
//   layout_scan_bench --image IMAGE
//
// With --image, analyses that image as it is (nothing built, nothing zeroed),
// e.g. the dense image of vx5-scan whose boot sector is intact.

#include "BlockIO/BlockReaderCacheNew.h"
#include "BlockIO/BlockReaderCacheViewNew.h"
#include "BlockIO/HandleBlockReader.h"
#include "FileSystems/LayoutAnalyzer.h"
#include "Foundation/Log.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr std::size_t kChunk = 1 << 20;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double threadCpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Runs a tool with an argv array (no shell) and answers its exit code.
int run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Random {
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  std::uint64_t next() {
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 0x2545F4914F6CDD1Dull;
  }
};

// `folders` top folders of 16 subfolders each; the files of a subfolder
// share out `bytesPerFolder` bytes.
bool writeTree(const std::filesystem::path& root, unsigned folders, std::uint64_t bytesPerFolder) {
  Random random;
  std::vector<std::uint8_t> buffer;
  for (unsigned top = 0; top < folders; ++top) {
    for (unsigned sub = 0; sub < 16; ++sub) {
      char name[64];
      std::snprintf(name, sizeof name, "DIR%04u/SUB%02u", top, sub);
      const std::filesystem::path folder = root / name;
      std::filesystem::create_directories(folder);
      const unsigned files = 6;
      for (unsigned f = 0; f < files; ++f) {
        buffer.resize(static_cast<std::size_t>(bytesPerFolder / files));
        for (std::size_t i = 0; i + 8 <= buffer.size(); i += 8) {
          const std::uint64_t word = random.next();
          std::memcpy(buffer.data() + i, &word, 8);
        }
        std::snprintf(name, sizeof name, "IMG_%04u.JPG", f);
        std::ofstream out(folder / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(buffer.data()), static_cast<std::streamsize>(buffer.size()));
        if (!out) return false;
      }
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

struct Figures {
  double seconds = 0;
  double cpuSeconds = 0;
  ErrorCodes::EResult result = ErrorCodes::resOK;
  std::vector<FileSystems::FileSystemInfo> records;
};

Figures analyze(const std::string& path, std::uint64_t size) {
  Figures figures;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    figures.result = ErrorCodes::resNotFound;
    return figures;
  }
  auto reader = std::make_shared<Utils::HandleBlockReader>(fd, 512, size / 512, 2048);
  DeviceUtils::BlockReaderCacheNew cache(reader, 1 << 20);
  cache.setMaxMemory(128u << 20);
  cache.setMaxReadAheadBytes(4u << 20);
  DeviceUtils::BlockReaderCacheViewNew view(cache);

  FileSystems::LayoutAnalyzer analyzer(&view);
  analyzer.setOption(FileSystems::laoMode, 2);
  analyzer.setOption(FileSystems::laoInitialSectors, 0);
  analyzer.setOption(FileSystems::laoSectorsAfterFileSystem, 0);
  const Clock::time_point start = Clock::now();
  const double cpuStart = threadCpuSeconds();
  figures.result = analyzer.prepare();
  while (figures.result == ErrorCodes::resOK && analyzer.state() == FileSystems::lasRunning)
    figures.result = analyzer.step();
  figures.seconds = secondsSince(start);
  figures.cpuSeconds = threadCpuSeconds() - cpuStart;
  for (unsigned i = 0; i < analyzer.fileSystemCount(); ++i) figures.records.push_back(analyzer.fileSystemInfo(i));
  return figures;
}

void report(double readMBps, std::uint64_t size, const Figures& f) {
  const double scanMBps = static_cast<double>(size) / 1e6 / f.seconds;
  std::printf("plain read(), 1 MiB pieces: %.0f MB/s\n", readMBps);
  std::printf("layout analysis, level 2, through the read cache: %.0f MB/s (%.2f s, analyzing thread's CPU %.2f s, "
              "result %s) = %.0f%% of read()\n",
              scanMBps, f.seconds, f.cpuSeconds, ErrorCodes::resultAsString(f.result),
              readMBps > 0 ? 100.0 * scanMBps / readMBps : 0.0);
  for (const FileSystems::FileSystemInfo& info : f.records)
    std::printf("  found: %s FirstSector %llu DataStart %llu ClusterSize %u Score %.3f Directories %llu sectors\n",
                FileSystems::fileSystemName(info.FileSystem), static_cast<unsigned long long>(info.FirstSector),
                static_cast<unsigned long long>(info.FirstSector + info.RelativeDataSector), info.BlockSize,
                static_cast<double>(info.Score), static_cast<unsigned long long>(info.SR.sum()));
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t sizeMiB = 1024;
  unsigned folders = 0;
  std::string dir = std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "/tmp";
  std::string given;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--size-mib") sizeMiB = std::strtoull(argv[i + 1], nullptr, 10);
    else if (option == "--dir") dir = argv[i + 1];
    else if (option == "--folders") folders = static_cast<unsigned>(std::strtoul(argv[i + 1], nullptr, 10));
    else if (option == "--image") given = argv[i + 1];
  }
  Log::globalLevel = Log::llWarning;  // the candidates' debug lines would measure the log
  if (!given.empty()) {
    std::error_code error;
    const std::uint64_t size = std::filesystem::file_size(given, error);
    if (error) {
      std::fprintf(stderr, "%s: %s\n", given.c_str(), error.message().c_str());
      return 1;
    }
    plainReadMBps(given, size);  // into the page cache
    report(plainReadMBps(given, size), size, analyze(given, size));
    return 0;
  }
  if (sizeMiB < 300) {
    std::fprintf(stderr, "FAT32 with 4 KiB clusters needs 300 MiB or more\n");
    return 2;
  }
  if (folders == 0) folders = static_cast<unsigned>(sizeMiB / 16);  // 64 per GiB: 1,024 subfolders

  std::string work = dir + "/vx5-layout-bench-XXXXXX";
  if (::mkdtemp(work.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string image = work + "/fat32.img";
  const std::uint64_t size = sizeMiB << 20;
  int status = 0;
  const Clock::time_point buildStart = Clock::now();
  if (run({"mkfs.vfat", "-C", "-F", "32", "-s", "8", "-i", "1234ABCD", image, std::to_string(sizeMiB * 1024)}) != 0) {
    std::fprintf(stderr, "mkfs.vfat failed\n");
    status = 1;
  }
  // Three quarters of the volume in files.
  const std::uint64_t bytesPerFolder = size * 3 / 4 / (std::uint64_t{folders} * 16);
  if (status == 0 && !writeTree(work + "/tree", folders, bytesPerFolder)) status = 1;
  if (status == 0) {
    std::vector<std::string> copy{"mcopy", "-s", "-i", image};
    for (const auto& entry : std::filesystem::directory_iterator(work + "/tree")) copy.push_back(entry.path().string());
    copy.push_back("::/");
    if (::setenv("MTOOLS_SKIP_CHECK", "1", 1) != 0 || run(copy) != 0) {
      std::fprintf(stderr, "mcopy failed\n");
      status = 1;
    }
  }
  std::filesystem::remove_all(work + "/tree");
  if (status == 0) {
    // The boot sector and its backup (sector 6) gone.
    std::fstream file(image, std::ios::binary | std::ios::in | std::ios::out);
    const std::vector<char> zeros(512, 0);
    file.seekp(0);
    file.write(zeros.data(), 512);
    file.seekp(6 * 512);
    file.write(zeros.data(), 512);
    if (!file) status = 1;
  }
  if (status == 0) {
    std::printf("image: %llu MiB FAT32, 4 KiB clusters, %u folders of 16 subfolders of 6 files, boot sectors zeroed "
                "(built in %.1f s)\n",
                static_cast<unsigned long long>(sizeMiB), folders, secondsSince(buildStart));
    plainReadMBps(image, size);  // once to bring it into the page cache
    const double readMBps = plainReadMBps(image, size);
    report(readMBps, size, analyze(image, size));
  }
  std::filesystem::remove_all(work);
  return status;
}
