// Saving found files: the save thread moves a set of work files (1 GiB by
// default, sizes between 256 KiB and 8 MiB like camera pictures and short
// clips) into a destination folder, once by rename (work folder and
// destination on one volume) and once by copy (every rename answered EXDEV,
// as across volumes: a new file reserved with posix_fallocate, copied,
// flushed with fdatasync, then the work file deleted). The GUI side is
// played by this thread, popping the events as the base controller's timer
// does. Prints files/s and MB/s per road; everything made is deleted.
//
//   save_bench [--size-mib N] [--dir DIR]

#include "Foundation/Log.h"
#include "Recovery/SaveThread.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t MiB = 1ULL << 20;

class CrossVolume : public VXApp::SaveFileOperations {
 public:
  int renameNoReplace(const std::string&, const std::string&) override { return EXDEV; }
};

struct WorkFile {
  std::string FPath;
  std::uint64_t FSize;
};

std::uint64_t nextRandom(std::uint64_t& state) {
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return state;
}

bool writeFile(const std::string& path, std::uint64_t size, std::uint64_t& state) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  std::vector<std::uint64_t> block(MiB / 8);
  for (std::uint64_t done = 0; done < size;) {
    for (auto& word : block) word = nextRandom(state);
    const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(MiB, size - done));
    if (::write(fd, block.data(), piece) != static_cast<ssize_t>(piece)) {
      ::close(fd);
      return false;
    }
    done += piece;
  }
  return ::close(fd) == 0;
}

// The work files of one road, on the disk before the clock starts.
std::vector<WorkFile> makeWorkFiles(const std::string& folder, std::uint64_t total) {
  std::vector<WorkFile> files;
  std::uint64_t state = 0x9E3779B97F4A7C15ULL;
  std::uint64_t made = 0;
  for (int n = 0; made < total; ++n) {
    std::uint64_t size = 256 * 1024 + nextRandom(state) % (8 * MiB - 256 * 1024);
    size = std::min(size, total - made);
    char name[32];
    std::snprintf(name, sizeof name, "/VX%016X", static_cast<unsigned>(n));
    const std::string path = folder + name;
    if (!writeFile(path, size, state)) {
      std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), std::strerror(errno));
      return {};
    }
    files.push_back({path, size});
    made += size;
  }
  ::sync();
  return files;
}

bool runRoad(const char* road, const std::string& root, std::uint64_t total, VXApp::SaveFileOperations* operations) {
  const std::string work = root + "/work";
  const std::string destination = root + "/Recovered";
  fs::create_directories(work);
  fs::create_directories(destination);
  const std::vector<WorkFile> files = makeWorkFiles(work, total);
  if (files.empty()) return false;

  VXApp::SaveThread thread(false, operations);
  const auto start = std::chrono::steady_clock::now();
  if (!thread.start()) return false;
  for (std::size_t i = 0; i < files.size(); ++i)
    thread.queueSave(files[i].FPath, destination + "/File" + std::to_string(i) + ".jpg");
  std::size_t ended = 0;
  std::size_t failed = 0;
  while (ended < files.size()) {
    const auto [taken, event] = thread.events().pop(50);
    if (!taken) continue;
    if (event->type() == VXApp::SaveThreadEvent::completed) ++ended;
    if (event->type() == VXApp::SaveThreadEvent::failed) {
      ++ended;
      ++failed;
    }
    delete event;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%-7s %zu files, %.0f MiB in %.2f s: %.0f files/s, %.1f MB/s%s\n", road, files.size(),
              static_cast<double>(total) / MiB, seconds, static_cast<double>(files.size()) / seconds,
              static_cast<double>(total) / 1e6 / seconds, failed > 0 ? " (some failed)" : "");
  std::error_code error;
  fs::remove_all(work, error);
  fs::remove_all(destination, error);
  return failed == 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t sizeMiB = 1024;
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = tmp != nullptr ? tmp : "/tmp";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--size-mib")
      sizeMiB = std::strtoull(argv[i + 1], nullptr, 10);
    else if (option == "--dir")
      dir = argv[i + 1];
    else {
      std::fprintf(stderr, "usage: save_bench [--size-mib N] [--dir DIR]\n");
      return 2;
    }
  }
  Log::globalLevel = Log::llError;
  const std::string root = dir + "/save_bench." + std::to_string(::getpid());
  if (!fs::create_directory(root)) {
    std::fprintf(stderr, "cannot make %s\n", root.c_str());
    return 1;
  }
  CrossVolume crossVolume;
  bool ok = runRoad("rename", root, sizeMiB * MiB, nullptr);
  ok = runRoad("copy", root, sizeMiB * MiB, &crossVolume) && ok;
  std::error_code error;
  fs::remove_all(root, error);
  return ok ? 0 : 1;
}
