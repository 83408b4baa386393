#pragma once

#include "Engine/EngineTypes.h"
#include "Foundation/ErrorCodes.h"

#include <cstdint>
#include <optional>
#include <set>

namespace VX {
class Korvex;
}

namespace VXApp {

// How a scan looks for files.
enum EScanMode : int {
  smNone = -1,
  smContentNonOverlapping = 0,
  smContentOverlapping = 1,
  smFileSystemUndelete = 2,
  smFileSystemNormal = 3,
  smFileSystemExtended = 4,
};

// How far the file systems' layout is searched: the quick search (the first
// sectors and what they point to) followed by the full one (every sector)
// when it finds no file system; the quick one alone; the full one.
enum ELayoutSearch : int {
  lsWhenNeeded = 0,
  lsQuick = 1,
  lsFull = 2,
};

// What one scan looks for. The wizard, its benchmark and vx5-scan set the
// engine up through applyScanOptions and nowhere else, so that they scan
// alike.
struct ScanOptions {
  // A content mode, or one of the file-system modes (files by their file
  // system only, at its analysis levels: undelete 1/0, normal 1/1,
  // extended 2/2).
  int FMode = smContentOverlapping;
  // With a content mode: the device's file systems first (names, folders,
  // exact sizes and chains, lost boot sectors near the start: layout and
  // volume level 1), then the content scan, one merged result. Off: the
  // content scan only.
  bool FFileSystems = true;
  // Only files whose entry is marked deleted (file-system modes and the
  // merged scan's named files).
  bool FDeletedOnly = false;
  // With the file systems: how their layout is searched (the extended
  // file-system mode searches fully whatever this says).
  int FLayoutSearch = lsWhenNeeded;
  bool FReassembly = true;
  // Bytes, a power of two; 0: from the card's cluster size, or inferred
  // from where the files found begin where no file system gives one.
  std::uint32_t FReassemblyUnit = 0;
  // Bytes of read cache; 0 leaves the engine's.
  std::uint32_t FCacheBytes = 0;
  // Threads of the content scan, its own included; 0: one per processor.
  std::uint32_t FThreads = 0;
  // With the file systems: a named file is offered only when the type choice
  // asks for it (VX::NamedFileFilter), on every road alike.
  bool FNamedFilesByType = true;
  // The types the content scan looks for; unset leaves the engine's choice.
  std::optional<std::set<VX::EFileType>> FEnabledTypes;
};

// Sets the idle engine up for a scan. Answers the first refusal (resBusy
// while a scan runs); every setting is tried all the same.
[[nodiscard]] ErrorCodes::EResult applyScanOptions(VX::Korvex& engine, const ScanOptions& options);

// Whether the options make the engine merge the file systems' named files
// with the content scan's.
bool isMergedScan(const ScanOptions& options);

}  // namespace VXApp
