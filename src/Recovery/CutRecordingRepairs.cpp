#include "Recovery/CutRecordingRepairs.h"

#include "Defragmenter/QuickTime/CutRecordingRepair.h"
#include "Foundation/Log.h"
#include "Foundation/RandomAccessStream.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <optional>

namespace VXApp {

namespace {

namespace QT = ContentRecognition::QuickTime;

// Finished movies looked at for their set-up: a card holds a few cameras.
constexpr std::size_t maxRecordingDonors = 256;

// A file mapped read-only, not following a link at its last name.
class MappedRecording {
 public:
  explicit MappedRecording(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
      void* at = ::mmap(nullptr, static_cast<std::size_t>(status.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
      if (at != MAP_FAILED) {
        FData = static_cast<const std::uint8_t*>(at);
        FSize = static_cast<std::size_t>(status.st_size);
      }
    }
    ::close(fd);
  }
  ~MappedRecording() {
    if (FData != nullptr) ::munmap(const_cast<std::uint8_t*>(FData), FSize);
  }
  MappedRecording(const MappedRecording&) = delete;
  MappedRecording& operator=(const MappedRecording&) = delete;

  std::span<const std::uint8_t> bytes() const { return {FData, FSize}; }
  bool startsWithFileType() const { return FSize >= 8 && std::memcmp(FData + 4, "ftyp", 4) == 0; }

 private:
  const std::uint8_t* FData = nullptr;
  std::size_t FSize = 0;
};

std::string underFolder(const std::string& folder, const std::string& path) {
  return folder.empty() ? path : folder + "/" + path;
}

[[nodiscard]] bool writeAll(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t done = ::write(fd, bytes.data(), bytes.size());
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    bytes = bytes.subspan(static_cast<std::size_t>(done));
  }
  return true;
}

}  // namespace

std::string repairedRecordingPath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  // A name that starts with its only dot (".hidden") has no extension.
  const std::size_t nameBegin = slash == std::string::npos ? 0 : slash + 1;
  const bool hasExtension = dot != std::string::npos && dot > nameBegin;
  return (hasExtension ? path.substr(0, dot) : path) + " (repaired).mp4";
}

RepairedCopyWriter exclusiveRepairedCopyWriter(std::string folder, Files::FileOwner owner) {
  return [folder = std::move(folder), owner = std::move(owner)](
             const std::string& cutPath, std::span<const std::span<const std::uint8_t>> pieces,
             std::string& failure) -> std::string {
    const std::string name = repairedRecordingPath(cutPath);
    const std::string path = underFolder(folder, name);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      failure = "cannot create " + name + ": " + std::strerror(errno);
      return {};
    }
    int error = owner.giveTo(fd);
    for (const auto piece : pieces)
      if (error == 0 && !writeAll(fd, piece)) error = errno != 0 ? errno : EIO;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
      // Only the name this call created: nothing else had it.
      ::unlink(path.c_str());
      failure = "cannot write " + name + ": " + std::strerror(error);
      return {};
    }
    return name;
  };
}

std::vector<CutRecordingRepairOutcome> repairCutRecordings(const std::string& folder,
                                                           const std::vector<std::string>& files,
                                                           const std::vector<std::string>& donorsOnly,
                                                           const RepairedCopyWriter& write,
                                                           const std::atomic<int>& stop,
                                                           const std::vector<DonorBytes>& donorStreams) {
  std::vector<CutRecordingRepairOutcome> outcomes;
  std::vector<const std::string*> cuts;
  std::vector<const std::string*> finished;
  // Finding a cut reads a few box headers; a donor's set-up reads its whole
  // movie index. A run with no cut recording (the usual one) reads no index.
  for (const auto& path : files) {
    if (stop != 0) return outcomes;
    if (path.empty()) continue;
    const MappedRecording file(underFolder(folder, path));
    if (!file.startsWithFileType()) continue;
    (QT::findCutRecording(file.bytes()) ? cuts : finished).push_back(&path);
  }
  if (cuts.empty()) return outcomes;
  std::vector<QT::MovieSetup> donors;
  const auto takeDonor = [&](const std::string& path) {
    const MappedRecording file(underFolder(folder, path));
    if (!file.startsWithFileType() || QT::findCutRecording(file.bytes())) return;
    if (auto setup = QT::readMovieSetup(file.bytes())) donors.push_back(std::move(*setup));
  };
  for (const std::string* path : finished) {
    if (stop != 0) return outcomes;
    if (donors.size() >= maxRecordingDonors) break;
    takeDonor(*path);
  }
  for (const auto& path : donorsOnly) {
    if (stop != 0) return outcomes;
    if (donors.size() >= maxRecordingDonors) break;
    if (!path.empty()) takeDonor(path);
  }
  for (const DonorBytes& open : donorStreams) {
    if (stop != 0) return outcomes;
    if (donors.size() >= maxRecordingDonors) break;
    std::unique_ptr<Utils::RandomAccessStream> stream = open ? open() : nullptr;
    if (stream == nullptr) continue;
    const std::int64_t size = stream->size();
    if (size < 8 || static_cast<std::uint64_t>(size) > maxStreamDonorBytes) continue;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    std::size_t done = 0;
    while (done < bytes.size()) {
      const std::uint32_t got = stream->read(bytes.data() + done, static_cast<std::uint32_t>(std::min<std::size_t>(
                                                                   bytes.size() - done, 1u << 20)));
      if (got == 0) break;
      done += got;
    }
    if (done != bytes.size() || std::memcmp(bytes.data() + 4, "ftyp", 4) != 0) continue;
    if (QT::findCutRecording(bytes)) continue;
    if (auto setup = QT::readMovieSetup(bytes)) donors.push_back(std::move(*setup));
  }
  for (const std::string* path : cuts) {
    if (stop != 0) break;
    const MappedRecording file(underFolder(folder, *path));
    CutRecordingRepairOutcome outcome;
    outcome.FCutPath = *path;
    const QT::CutRepair repair = QT::repairCutRecording(file.bytes(), donors);
    switch (repair.verdict) {
      case QT::ECutRepairVerdict::Repaired: {
        outcome.FPictures = repair.walk.samples.size();
        outcome.FAudioLeftOut = repair.walk.skippedBytes != 0;
        const std::span<const std::uint8_t> pieces[] = {
            repair.head, file.bytes().subspan(repair.mediaBegin, repair.mediaEnd - repair.mediaBegin), repair.index};
        outcome.FRepairedPath = write(*path, pieces, outcome.FWriteFailure);
        if (outcome.FRepairedPath.empty()) {
          outcome.FProblem = ECutRecordingProblem::WriteFailed;
          if (outcome.FWriteFailure.empty()) outcome.FWriteFailure = "cannot write " + repairedRecordingPath(*path);
        }
        break;
      }
      case QT::ECutRepairVerdict::NotCut: continue;
      case QT::ECutRepairVerdict::NoDonor: outcome.FProblem = ECutRecordingProblem::NoDonor; break;
      case QT::ECutRepairVerdict::NoPictures: outcome.FProblem = ECutRecordingProblem::NoPictures; break;
    }
    LOGG_INFO << "Cut recording " << outcome.FCutPath << ": "
              << (outcome.FRepairedPath.empty() ? "not repaired" : "repaired as " + outcome.FRepairedPath);
    outcomes.push_back(std::move(outcome));
  }
  return outcomes;
}

}  // namespace VXApp
