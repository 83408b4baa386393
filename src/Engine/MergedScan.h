#pragma once

#include "ContentAnalysis/RecognizedFile.h"
#include "Engine/EngineTypes.h"
#include "Engine/FileSystemFiles.h"
#include "Engine/MergeLedger.h"
#include "Engine/RecoveredFileInfoImpl.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ContentRecognition {
class KnownFileData;
}
namespace FileSystems {
class VolumeObject;
}

namespace VX {

struct NamedFileContent;

// What each named file is handed over with, kept compact from the file
// systems' walk until the file's turn: names in a few large text blocks,
// each folder's path and each volume's fields once, the rare extras (a
// content plan, a related file's name) apart. A million files cost some 90
// bytes each here, where a record apiece cost over 200. Filled and read on
// the scan's thread.
class NamedDescriptions {
 public:
  // A volume's fields, before any of its files (`volume`: its index).
  void setVolume(std::uint32_t volume, const char* fileSystem, std::string label, std::uint64_t volumeOffset);
  // Describes `file` of `volume` (a `relation` to `related`, a content
  // plan where its bytes are not just its runs); returns its index.
  std::uint32_t add(const FileSystems::VolumeObject& file, std::uint32_t volume, ERelation relation,
                    const FileSystems::VolumeObject* related, std::shared_ptr<const NamedFileContent> content);
  // The file system's objects are about to go: what remembers them is let go.
  void forgetObjects();
  // The description, built now; its content plan is handed over with it
  // (a second call gives none).
  RecoveredFileInfoImpl::Named take(std::uint32_t index);
  ERecoveredState state(std::uint32_t index) const { return FRecords.at(index).FState; }
  // Room for `count` files, so that a million are not copied as the list grows.
  void reserve(std::size_t count) { FRecords.reserve(count); }
  std::size_t size() const { return FRecords.size(); }

 private:
  // Blocks of NUL-terminated texts, addressed by block << 32 | offset.
  std::uint64_t keep(std::string_view text);
  const char* text(std::uint64_t at) const;

  struct Record {
    std::uint64_t FName;
    Utils::SystemTime FModified;
    Utils::SystemTime FCreated;
    Utils::SystemTime FAccessed;
    std::uint32_t FFolder;
    std::uint32_t FVolume;
    std::uint32_t FExtra;  // index into FExtras; ~0 when none
    ERecoveredState FState;
  };
  struct Extra {
    std::uint64_t FEntryNumber = ~std::uint64_t{0};  // NTFS's record number
    ERelation FRelation = relNone;
    std::string FRelatedName;
    std::shared_ptr<const NamedFileContent> FContent;
    bool FEncrypted = false;
  };
  struct VolumeFields {
    const char* FFileSystem = nullptr;
    std::string FLabel;
    std::uint64_t FOffset = 0;
  };
  std::vector<Record> FRecords;
  std::vector<Extra> FExtras;
  std::vector<VolumeFields> FVolumes;
  std::vector<std::uint64_t> FFolders;  // each folder's path, in the texts
  std::unordered_map<const FileSystems::VolumeObject*, std::uint32_t> FFolderOf;
  std::vector<std::unique_ptr<char[]>> FBlocks;
  std::uint32_t FBlockIndex = 0;  // the block small texts fill
  std::uint32_t FBlockUsed = 0;
  std::uint32_t FBlockRoom = 0;
};

// A merged scan's named files (Scan::FMerge): taken from the file systems
// before the content pass, handed over as it passes them or judged by the
// ledger after it.
class MergedScan {
 public:
  struct Named {
    // The entry; only while the file systems' objects live (the set-up).
    const FileSystems::VolumeObject* FObject = nullptr;
    // Its runs: FRunCount of FRunPool from FRunsAt (at least one, but for
    // the listed names without a byte on the device).
    std::uint64_t FRunsAt = 0;
    std::uint32_t FRunCount = 0;
    // What the file is handed over with: its index in FDescriptions, built
    // at its turn.
    std::uint32_t FDescription = 0;
    std::uint64_t FSize = 0;
    EFileType FContentType = FileInf::ftUnknown;
  };

  // Every named file's runs, one after another: a vector apiece cost a
  // million files 56 bytes each.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> FRunPool;
  // Keeps `runs` in the pool as `named`'s.
  void keepRuns(Named& named, const DeviceRuns& runs);
  DeviceRuns runsOf(const Named& named) const;
  std::uint64_t firstByte(const Named& named) const { return FRunPool[named.FRunsAt].first; }
  NamedDescriptions FDescriptions;

  // Taken on the file systems' word, in device order of their first byte;
  // handed over as the content scan passes them, and let go from the front
  // then: a million files held 56 bytes each here until the scan's end,
  // beside their found items.
  std::deque<Named> FTrusted;
  // The first byte of each, in the same order: a map of them cost 40 bytes
  // a file.
  std::deque<std::uint64_t> FTrustedStarts;
  // Takes the front file out of both lists.
  Named popTrusted();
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
  // chunks (and those of the entries judged after it) are kept for the
  // writer until it is handed over; ~0 when none. The caller bounds how far
  // behind the analysis that holds the cache.
  std::uint64_t nextEntryStart(std::uint64_t base);
};

}  // namespace VX
