// vx5-scan IMAGE OUTDIR [--types NAME,NAME...] [--defrag] [--cache-mib N] [--verbose]
//
// Development tool: runs the engine's content scan over a disk image with the
// engine's default settings and writes every file it finds into OUTDIR
// (f000001.jpg, f000002.lnk, ...; existing files are never overwritten), then
// prints how many files and bytes it recovered, the seconds the scan took and
// the image's scan rate in MB/s (10^6 bytes).
//   --types    recover only these file types (names as the engine lists
//              them, e.g. ExifJPEG,PNG); all by default
//   --defrag   reassemble fragmented files
//   --cache-mib  the read cache's memory limit (the engine's default: 1024;
//              the application sets 128)
//   --verbose  log at debug level (slow: one line per file and more)

#include "Engine/Device.h"
#include "Engine/EventHandler.h"
#include "Engine/FileTypeFunctions.h"
#include "Engine/FileWriter.h"
#include "Engine/Korvex.h"
#include "Engine/RecoveredFileInfo.h"
#include "Foundation/ErrorCodes.h"
#include "Foundation/LogDispatcher.h"
#include "Foundation/LogLevel.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One found file, written straight into its own new file in the output folder.
// The file is created on the first write (or at finish, for an empty file),
// that is on the engine's writer thread: creating 40,000 files on the scan
// thread cost it a tenth of its time.
class OutputFileWriter : public VX::FileWriter {
 public:
  OutputFileWriter(std::string path, std::atomic<bool>& createFailed)
      : FPath(std::move(path)), FCreateFailed(createFailed) {}
  ~OutputFileWriter() override { closeFile(); }

  bool write(const void* data, std::uint32_t length) override {
    if (!create()) return false;
    const auto* bytes = static_cast<const char*>(data);
    while (length > 0) {
      const ssize_t written = ::write(FFd, bytes, length);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return false;
      bytes += written;
      length -= static_cast<std::uint32_t>(written);
    }
    return true;
  }
  void abort() override {
    const bool created = FCreated;
    closeFile();
    // Only a file this writer made is removed, never one that was there.
    if (created) ::unlink(FPath.c_str());
  }
  void finish() override {
    create();
    closeFile();
  }

 private:
  bool create() {
    if (FFd >= 0) return true;
    if (FTried) return false;
    FTried = true;
    FFd = ::open(FPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (FFd < 0) {
      std::fprintf(stderr, "cannot create %s: %s\n", FPath.c_str(), std::strerror(errno));
      FCreateFailed = true;
      return false;
    }
    FCreated = true;
    return true;
  }
  void closeFile() {
    if (FFd >= 0) ::close(FFd);
    FFd = -1;
  }
  std::string FPath;
  std::atomic<bool>& FCreateFailed;
  int FFd = -1;
  bool FTried = false;
  bool FCreated = false;
};

class OutputHandler : public VX::EventHandler {
 public:
  explicit OutputHandler(std::string folder) : FFolder(std::move(folder)) {}

  bool handleProgressEvent(std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t) override { return true; }
  bool handleDefectEvent(std::uint64_t firstBlock, std::uint32_t blockCount) override {
    std::fprintf(stderr, "unreadable: blocks %llu..%llu\n", static_cast<unsigned long long>(firstBlock),
                 static_cast<unsigned long long>(firstBlock + blockCount - 1));
    return true;
  }
  bool handleReadCompletedEvent(std::uint64_t, std::uint32_t) override { return true; }
  bool handleFileRecoverableEvent(VX::RecoveredFileInfo* info, VX::FileWriter*& writer) override {
    // Stop rather than lose files silently once a file could not be created.
    if (FCreateFailed) return false;
    char name[32];
    std::snprintf(name, sizeof name, "f%06llu.", static_cast<unsigned long long>(++FOffered));
    writer = new OutputFileWriter(FFolder + "/" + name + VX::fileTypeExtension(info->getFileType()), FCreateFailed);
    return true;
  }
  bool handleFileRecoveryCompletedEvent(VX::RecoveredFileInfo* info, VX::FileWriter* writer) override {
    ++FFiles;
    FBytes += info->getSize();
    delete writer;
    return true;
  }
  bool handleFileRecoveryCanceledEvent(VX::RecoveredFileInfo*, VX::FileWriter* writer) override {
    ++FCanceled;
    delete writer;
    return true;
  }

  std::uint64_t FOffered = 0;
  std::uint64_t FFiles = 0;
  std::uint64_t FBytes = 0;
  std::uint64_t FCanceled = 0;
  bool createFailed() const { return FCreateFailed; }

 private:
  std::string FFolder;
  std::atomic<bool> FCreateFailed{false};  // set on the writer thread
};

int usage() {
  std::fprintf(stderr, "usage: vx5-scan IMAGE OUTDIR [--types NAME,NAME...] [--defrag] [--cache-mib N] [--verbose]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> positional;
  std::set<std::string> types;
  bool defrag = false;
  bool verbose = false;
  std::uint32_t cacheMiB = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--types" && i + 1 < argc) {
      std::stringstream list(argv[++i]);
      for (std::string name; std::getline(list, name, ',');)
        if (!name.empty()) types.insert(name);
    } else if (arg == "--cache-mib" && i + 1 < argc) {
      cacheMiB = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 10));
      if (cacheMiB == 0 || cacheMiB > 4095) return usage();
    } else if (arg == "--defrag") {
      defrag = true;
    } else if (arg == "--verbose") {
      verbose = true;
    } else if (!arg.empty() && arg[0] == '-') {
      return usage();
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 2) return usage();
  const std::string& image = positional[0];
  const std::string& folder = positional[1];
  Log::globalLevel = verbose ? Log::llDebug : Log::llWarning;

  if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "cannot create %s: %s\n", folder.c_str(), std::strerror(errno));
    return 1;
  }

  VX::Korvex engine;
  ErrorCodes::EResult result = engine.addVirtualDevice(image.c_str(), 512, 0, 0);
  if (result == ErrorCodes::resOK) result = engine.refreshDevices();
  VX::Device* device = engine.virtualDeviceCount() > 0 ? engine.virtualDevice(0) : nullptr;
  if (result != ErrorCodes::resOK || device == nullptr || !device->ready()) {
    std::fprintf(stderr, "cannot open %s as a device (%s)\n", image.c_str(), ErrorCodes::resultAsString(result));
    return 1;
  }
  if (device->isFileOnDevice(folder.c_str())) {
    std::fprintf(stderr, "%s lies on the scanned device: refusing to write there\n", folder.c_str());
    return 1;
  }

  if (!types.empty()) {
    std::set<std::string> known;
    for (std::uint32_t i = 0; i < engine.getFileTypeCount(); ++i) {
      const VX::EFileType type = engine.getFileType(i);
      known.insert(VX::fileTypeName(type));
      engine.setFileTypeEnabled(type, types.count(VX::fileTypeName(type)) != 0);
    }
    for (const std::string& name : types)
      if (!known.count(name)) std::fprintf(stderr, "warning: no recoverable file type is named %s\n", name.c_str());
  }
  engine.setFragmentedEnabled(defrag);
  if (cacheMiB != 0 && engine.setCacheMemoryLimit(cacheMiB * 1024u * 1024u) != ErrorCodes::resOK) return usage();

  OutputHandler handler(folder);
  engine.setEventHandler(&handler);
  const auto start = std::chrono::steady_clock::now();
  result = engine.scan(device);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  engine.setEventHandler(nullptr);

  const double imageBytes = static_cast<double>(device->blockCount()) * device->blockSize();
  std::printf("files %llu bytes %llu seconds %.3f MB/s %.1f\n", static_cast<unsigned long long>(handler.FFiles),
              static_cast<unsigned long long>(handler.FBytes), seconds,
              seconds > 0 ? imageBytes / seconds / 1e6 : 0.0);
  if (handler.FCanceled != 0)
    std::printf("abandoned %llu files\n", static_cast<unsigned long long>(handler.FCanceled));
  if (result != ErrorCodes::resOK) {
    std::fprintf(stderr, "scan ended with %s\n", ErrorCodes::resultAsString(result));
    return 1;
  }
  return handler.createFailed() ? 1 : 0;
}
