#include "CommandLine/CutRecordingRepairs.h"

#include "CommandLine/OutputFileWriter.h"

#include <algorithm>
#include <span>

namespace CommandLine {

namespace {

constexpr std::uint32_t repairWriteChunk = 1u << 20;

// A path the run wrote: below the output folder, never above it.
bool isBelowFolder(const std::string& relative) {
  return !relative.empty() && relative.front() != '/' && relative != ".." && !relative.starts_with("../") &&
         !relative.ends_with("/..") && relative.find("/../") == std::string::npos;
}

[[nodiscard]] bool writeRepairPiece(OutputFileWriter& writer, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const auto length = static_cast<std::uint32_t>(std::min<std::size_t>(bytes.size(), repairWriteChunk));
    if (!writer.write(bytes.data(), length)) return false;
    bytes = bytes.subspan(length);
  }
  return true;
}

std::string problemText(const VXApp::CutRecordingRepairOutcome& repair) {
  switch (repair.FProblem) {
    case VXApp::ECutRecordingProblem::None: return {};
    case VXApp::ECutRecordingProblem::NoDonor:
      return "no finished movie of the same camera was found to take its settings from";
    case VXApp::ECutRecordingProblem::NoPictures: return "no whole picture was found in its media data";
    case VXApp::ECutRecordingProblem::WriteFailed: return repair.FWriteFailure;
  }
  return {};
}

}  // namespace

std::vector<CutRecordingRepairOutcome> repairCutRecordings(const std::string& folder,
                                                           const std::vector<FoundFileRecord>& records,
                                                           HashChoice hashes, const std::atomic<int>& stop) {
  std::vector<CutRecordingRepairOutcome> outcomes;
  if (folder.empty()) return outcomes;
  std::vector<std::string> written;
  std::vector<const FoundFileRecord*> writtenRecords;
  // Only files that begin with a file-type box can be cut recordings or
  // donors: the others are not opened again (a million photos took the
  // run's end some 45 minutes of opening and mapping each).
  for (const auto& record : records) {
    if (!record.FFileTypeBox || !isBelowFolder(record.FOutputPath)) continue;
    written.push_back(record.FOutputPath);
    writtenRecords.push_back(&record);
  }
  // The copy goes through the run's own writer: under a temporary name until
  // whole, exclusive create, hashed for the report.
  std::vector<FoundFileRecord> copies;
  const VXApp::RepairedCopyWriter write = [&](const std::string& cutPath,
                                              std::span<const std::span<const std::uint8_t>> pieces,
                                              std::string& failure) -> std::string {
    const std::string path = repairedRecordingPath(cutPath);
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
    std::uint64_t size = 0;
    for (const auto piece : pieces) {
      if (!writeRepairPiece(writer, piece)) {
        writer.abort();
        failure = writer.failure().empty() ? "cannot write " + path : writer.failure();
        return {};
      }
      size += piece.size();
    }
    writer.finish();
    if (!writer.saved()) {
      failure = writer.failure().empty() ? "cannot write " + path : writer.failure();
      return {};
    }
    FoundFileRecord copy;
    copy.FOutputPath = writer.relativePath();
    copy.FSize = size;
    copy.FSha256 = writer.sha256();
    copy.FMd5 = writer.md5();
    copy.FSha1 = writer.sha1();
    copies.push_back(std::move(copy));
    return copies.back().FOutputPath;
  };
  const auto repairs = VXApp::repairCutRecordings(folder, written, {}, write, stop);
  for (const auto& repair : repairs) {
    CutRecordingRepairOutcome outcome;
    outcome.FCutPath = repair.FCutPath;
    outcome.FRepairedPath = repair.FRepairedPath;
    outcome.FPictures = repair.FPictures;
    outcome.FAudioLeftOut = repair.FAudioLeftOut;
    outcome.FProblem = problemText(repair);
    for (const auto& copy : copies)
      if (!repair.FRepairedPath.empty() && copy.FOutputPath == repair.FRepairedPath) outcome.FRecord = copy;
    for (std::size_t i = 0; i < written.size(); ++i) {
      if (written[i] != repair.FCutPath) continue;
      const FoundFileRecord& record = *writtenRecords[i];
      outcome.FRecord.FState = record.FState;
      outcome.FRecord.FTypeName = record.FTypeName;
      outcome.FRecord.FVolumeLabel = record.FVolumeLabel;
      outcome.FRecord.FVolumeIndex = record.FVolumeIndex;
      outcome.FRecord.FFileSystem = record.FFileSystem;
      outcome.FRecord.FVolumeOffset = record.FVolumeOffset;
      break;
    }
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
