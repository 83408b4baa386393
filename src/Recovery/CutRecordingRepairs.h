#pragma once

#include "Foundation/FileOwner.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Utils {
class RandomAccessStream;
}

namespace VXApp {

// Why a recording cut before its index got no repaired copy.
enum class ECutRecordingProblem {
  None,        // repaired
  NoDonor,     // no finished movie of the same camera to take the settings from
  NoPictures,  // no whole picture in its media data
  WriteFailed  // the copy could not be written (the reason in FWriteFailure)
};

// A recording cut before its index (see QuickTime::findCutRecording) among
// the files looked at, and what became of it.
struct CutRecordingRepairOutcome {
  std::string FCutPath;       // as the caller named it
  std::string FRepairedPath;  // as the writer named it, "" when none was written
  std::size_t FPictures = 0;
  bool FAudioLeftOut = false;  // the media data held audio, left unindexed
  ECutRecordingProblem FProblem = ECutRecordingProblem::None;
  std::string FWriteFailure;
};

// "Videos/File003.mp4" -> "Videos/File003 (repaired).mp4": beside the exact
// bytes, the name without its extension.
std::string repairedRecordingPath(const std::string& path);

// Writes the repaired copy of the cut file named `cutPath`: the pieces one
// after the other. Returns the name it wrote, or "" with `failure` set.
using RepairedCopyWriter = std::function<std::string(
    const std::string& cutPath, std::span<const std::span<const std::uint8_t>> pieces, std::string& failure)>;

// Writes the copy at repairedRecordingPath(cutPath) (folder + "/" + cut path
// when a folder is given) by exclusive create, never following a link and
// never replacing a name that exists; handed to `owner`. A copy cut short
// is removed again.
RepairedCopyWriter exclusiveRepairedCopyWriter(std::string folder, Files::FileOwner owner = {});

// A donor that is no file: a found file still on the scanned device, opened
// only when a cut recording needs donors.
using DonorBytes = std::function<std::unique_ptr<Utils::RandomAccessStream>()>;

// A donor read through a stream is read whole into memory: a larger one
// is left out (a camera's short clip is far below it).
inline constexpr std::uint64_t maxStreamDonorBytes = 64ull << 20;

// Every file of `files` that is a recording cut before its index is rebuilt
// with the set-up of a finished movie among `files`, `donorsOnly` and
// `donorStreams` (the same camera: see QuickTime::sameCamera) and handed to
// `write`. Paths are below `folder` when it is not empty, else whole. Reads
// the files named, and the donor streams only once a cut recording was
// found; the exact bytes stay as they are. Stops between files when `stop`
// is set.
std::vector<CutRecordingRepairOutcome> repairCutRecordings(const std::string& folder,
                                                           const std::vector<std::string>& files,
                                                           const std::vector<std::string>& donorsOnly,
                                                           const RepairedCopyWriter& write,
                                                           const std::atomic<int>& stop,
                                                           const std::vector<DonorBytes>& donorStreams = {});

}  // namespace VXApp
