#pragma once

#include "ContentAnalysis/RecognizedFile.h"
#include "Engine/EngineTypes.h"
#include "Engine/FileSystemFiles.h"
#include "Engine/MergeLedger.h"
#include "Engine/RecoveredFileInfoImpl.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace ContentRecognition {
class KnownFileData;
}
namespace FileSystems {
class VolumeObject;
}

namespace VX {

// A merged scan's named files (Scan::FMerge): taken from the file systems
// before the content pass, handed over as it passes them or judged by the
// ledger after it.
class MergedScan {
 public:
  struct Named {
    // The entry; only while the file systems' objects live (the set-up).
    const FileSystems::VolumeObject* FObject;
    DeviceRuns FRuns;
    std::uint64_t FSize;
    // What the file is handed over with, taken before the file systems'
    // objects are let go; null once handed over.
    std::unique_ptr<RecoveredFileInfoImpl::Named> FInfo;
    EFileType FContentType = FileInf::ftUnknown;
  };

  // Taken on the file systems' word, in device order of their first byte;
  // handed over as the content scan passes them.
  std::vector<Named> FTrusted;
  std::size_t FNextTrusted = 0;
  // The first byte of each, in the same order: a handed-over file's runs are
  // let go, and a map of them cost 40 bytes a file.
  std::vector<std::uint64_t> FTrustedStarts;
  // The ledger's entries, by its index.
  std::vector<Named> FEntries;
  // Per entry: judged overwritten (its second names are so too).
  std::vector<bool> FOverwritten;
  // The content files held for them, by the ledger's index.
  std::vector<ContentRecognition::RecognizedFile> FHeld;
  MergeLedger FLedger;
  // Names of the very data another name writes: listed only, at the end,
  // overwritten when that name's entry is judged so (FEntry, its ledger
  // index; -1 when it was taken as it is).
  struct Listed {
    Named FNamed;
    const FileSystems::VolumeObject* FKept;  // only during the set-up
    std::ptrdiff_t FEntry = -1;
  };
  std::vector<Listed> FListed;

  // With the live files and the second names taken: the deleted files read
  // along a chain go in as they are where their data is nobody else's, or
  // else wait in the ledger as the guessed ones do (`known`: the families
  // of the types the content scan looks for). Then the file systems'
  // objects are forgotten, and the files taken as they are sorted by their
  // first byte.
  void settle(std::vector<Named> chainedDeleted, std::vector<Named> guessed, const std::set<std::string>& known);
  // The data of the files taken as they are, as view offsets (`base`: the
  // device offset of the view's first byte; cut at `viewSize`): what the
  // content scan finds inside is theirs.
  std::shared_ptr<ContentRecognition::KnownFileData> knownData(std::uint64_t base, std::uint64_t viewSize) const;
  // The view offset of the next file taken as it is still to be offered
  // (~0 when none): the cache keeps its chunks for the writer until then.
  std::uint64_t nextStart(std::uint64_t base) const;
  // The view offset of the next entry the ledger has still to judge, whose
  // chunks are kept for the writer until it is handed over; ~0 when none,
  // or when its data reaches further than `reach` (kept that long it would
  // hold the cache, and its writer reads it again anyway).
  std::uint64_t nextEntryStart(std::uint64_t base, std::uint64_t reach);
};

}  // namespace VX
