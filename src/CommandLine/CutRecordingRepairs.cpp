#include "CommandLine/CutRecordingRepairs.h"

#include "CommandLine/OutputFileWriter.h"
#include "Defragmenter/QuickTime/CutRecordingRepair.h"
#include "Foundation/Log.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>

namespace CommandLine {

namespace {

namespace QT = ContentRecognition::QuickTime;

// Finished movies looked at for their set-up: a card holds a few cameras.
constexpr std::size_t maxRecordingDonors = 256;
constexpr std::uint32_t repairWriteChunk = 1u << 20;

// A written file mapped read-only, not following a link at its last name.
class MappedOutputFile {
 public:
  MappedOutputFile(const std::string& folder, const std::string& relative) {
    if (relative.empty() || relative.front() == '/' || relative == ".." || relative.starts_with("../") ||
        relative.ends_with("/..") || relative.find("/../") != std::string::npos)
      return;
    const int fd = ::open((folder + "/" + relative).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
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
  ~MappedOutputFile() {
    if (FData != nullptr) ::munmap(const_cast<std::uint8_t*>(FData), FSize);
  }
  MappedOutputFile(const MappedOutputFile&) = delete;
  MappedOutputFile& operator=(const MappedOutputFile&) = delete;

  std::span<const std::uint8_t> bytes() const { return {FData, FSize}; }
  bool startsWithFileType() const { return FSize >= 8 && std::memcmp(FData + 4, "ftyp", 4) == 0; }

 private:
  const std::uint8_t* FData = nullptr;
  std::size_t FSize = 0;
};

[[nodiscard]] bool writeRepairPiece(OutputFileWriter& writer, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const auto length = static_cast<std::uint32_t>(std::min<std::size_t>(bytes.size(), repairWriteChunk));
    if (!writer.write(bytes.data(), length)) return false;
    bytes = bytes.subspan(length);
  }
  return true;
}

void writeRepairedCopy(const std::string& folder, std::span<const std::uint8_t> cut, const QT::CutRepair& repair,
                       HashChoice hashes, CutRecordingRepairOutcome& outcome) {
  const std::string path = repairedRecordingPath(outcome.FCutPath);
  OutputFileWriter::Target target;
  target.folder = folder;
  std::size_t from = 0;
  for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', from)) {
    target.subfolders.push_back(path.substr(from, slash - from));
    from = slash + 1;
  }
  target.name = path.substr(from);
  target.hashes = hashes;
  std::atomic<bool> createFailed{false};
  OutputFileWriter writer(target, createFailed);
  const bool written = writeRepairPiece(writer, repair.head) &&
                       writeRepairPiece(writer, cut.subspan(repair.mediaBegin, repair.mediaEnd - repair.mediaBegin)) &&
                       writeRepairPiece(writer, repair.index);
  if (!written) {
    writer.abort();
    outcome.FProblem = writer.failure().empty() ? "cannot write " + path : writer.failure();
    return;
  }
  writer.finish();
  if (!writer.saved()) {
    outcome.FProblem = writer.failure().empty() ? "cannot write " + path : writer.failure();
    return;
  }
  outcome.FRepairedPath = writer.relativePath();
  outcome.FRecord.FOutputPath = outcome.FRepairedPath;
  outcome.FRecord.FSize = repair.head.size() + (repair.mediaEnd - repair.mediaBegin) + repair.index.size();
  outcome.FRecord.FSha256 = writer.sha256();
  outcome.FRecord.FMd5 = writer.md5();
  outcome.FRecord.FSha1 = writer.sha1();
}

}  // namespace

std::string repairedRecordingPath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  return (hasExtension ? path.substr(0, dot) : path) + " (repaired).mp4";
}

std::vector<CutRecordingRepairOutcome> repairCutRecordings(const std::string& folder,
                                                           const std::vector<FoundFileRecord>& records,
                                                           HashChoice hashes, const std::atomic<int>& stop) {
  std::vector<CutRecordingRepairOutcome> outcomes;
  if (folder.empty()) return outcomes;
  std::vector<QT::MovieSetup> donors;
  std::vector<const FoundFileRecord*> cuts;
  for (const auto& record : records) {
    if (stop != 0) return outcomes;
    if (record.FOutputPath.empty()) continue;
    const MappedOutputFile file(folder, record.FOutputPath);
    if (!file.startsWithFileType()) continue;
    if (QT::findCutRecording(file.bytes())) {
      cuts.push_back(&record);
    } else if (donors.size() < maxRecordingDonors) {
      if (auto setup = QT::readMovieSetup(file.bytes())) donors.push_back(std::move(*setup));
    }
  }
  for (const FoundFileRecord* record : cuts) {
    if (stop != 0) break;
    const MappedOutputFile file(folder, record->FOutputPath);
    CutRecordingRepairOutcome outcome;
    outcome.FCutPath = record->FOutputPath;
    outcome.FRecord.FState = record->FState;
    outcome.FRecord.FTypeName = record->FTypeName;
    outcome.FRecord.FVolumeLabel = record->FVolumeLabel;
    outcome.FRecord.FVolumeIndex = record->FVolumeIndex;
    outcome.FRecord.FFileSystem = record->FFileSystem;
    outcome.FRecord.FVolumeOffset = record->FVolumeOffset;
    const QT::CutRepair repair = QT::repairCutRecording(file.bytes(), donors);
    switch (repair.verdict) {
      case QT::ECutRepairVerdict::Repaired:
        outcome.FPictures = repair.walk.samples.size();
        outcome.FAudioLeftOut = repair.walk.skippedBytes != 0;
        writeRepairedCopy(folder, file.bytes(), repair, hashes, outcome);
        break;
      case QT::ECutRepairVerdict::NotCut: continue;
      case QT::ECutRepairVerdict::NoDonor:
        outcome.FProblem = "no finished movie of the same camera was found to take its settings from";
        break;
      case QT::ECutRepairVerdict::NoPictures:
        outcome.FProblem = "no whole picture was found in its media data";
        break;
    }
    LOGG_INFO << "Cut recording " << outcome.FCutPath << ": "
              << (outcome.FRepairedPath.empty() ? outcome.FProblem : "repaired as " + outcome.FRepairedPath);
    outcomes.push_back(std::move(outcome));
  }
  return outcomes;
}

std::string cutRecordingSummary(const std::vector<CutRecordingRepairOutcome>& outcomes) {
  std::string text;
  for (const auto& outcome : outcomes) {
    if (outcome.FRepairedPath.empty()) {
      text += "not repaired: " + outcome.FCutPath + " (cut before its index): " + outcome.FProblem + "\n";
      continue;
    }
    text += "repaired: " + outcome.FCutPath + " (cut before its index) as " + outcome.FRepairedPath + " (" +
            std::to_string(outcome.FPictures) + (outcome.FPictures == 1 ? " picture" : " pictures") +
            (outcome.FAudioLeftOut ? "; the sound is left out" : "") + ")\n";
  }
  return text;
}

}  // namespace CommandLine
