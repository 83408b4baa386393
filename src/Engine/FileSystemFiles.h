#pragma once

// What the file-system scan and the merged scan share about the files a
// volume analysis found: safe names and folder paths, the record a named
// file is offered with, and the list of files to hand over (every name with
// data, in device order; the names of another's data and the overlapping
// ones marked). Internal to the engine.

#include "Engine/EngineTypes.h"
#include "Engine/RecoveredFileInfoImpl.h"
#include "FileSystems/Volume/VolumeObject.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace FileSystems {
struct FileSystemInfo;
class VolumeAnalyzer;
}
namespace Utils {
class DataView;
}

namespace VX {

using DeviceRuns = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

// A name from the device as one harmless part of a path: "/" and control
// characters become "_", and "." or ".." (which would name the folder itself
// or its parent) become "_" or "_.". A file system's names come from the
// device, and a damaged or hostile one must not reach outside the folder the
// files are written to.
std::string defusedName(const char* name);

// The folders above the file, each defused and followed by "/".
std::string folderPath(const FileSystems::VolumeObject& file);

// One file of a volume: the view offset of its first byte (the hand-over's
// order), a hash of its extents (to find entries that name the same data),
// its volume (index into the analyzer's volumes) and its place in the walk;
// and, for cross-linked names, how its data stands to another file's (that
// file's object in FRelated; null with relNone).
struct FileSystemFile {
  std::uint64_t FKey;
  std::uint64_t FHash;
  const FileSystems::VolumeObject* FObject;
  std::uint32_t FVolume;
  std::uint32_t FOrder;
  const FileSystems::VolumeObject* FRelated = nullptr;
  // The sectors its volume spans (0: not known): of two volumes that name
  // the same data, one inside the other, the inner one names it.
  std::uint64_t FVolumeSectors = 0;
  ERelation FRelation = relNone;
  // A deleted file whose data a live file's overlaps (listed only); the
  // merged scan leaves this to its ledger. (Last, with FRelation: a volume
  // holds one of these a file, 56 bytes so packed.)
  bool FOverwritten = false;
};

std::uint64_t extentsHash(const DeviceRuns& extents);

// "<folders><name>" of a file, as a record names it (defused).
std::string namedPath(const FileSystems::VolumeObject& file);

// The file's relation and the other file's path and name, for its record.
void describeRelation(const FileSystemFile& file, RecoveredFileInfoImpl::Named& named);

// What a named file is offered with (live or deleted as its entry says);
// its content plan (Scan::namedContent) is the caller's to add.
RecoveredFileInfoImpl::Named namedFileInfo(const FileSystems::VolumeObject& file, std::uint32_t volume,
                                           const FileSystems::FileSystemInfo& fileSystem, const std::string& label);
// The byte offset of the file system on the device.
std::uint64_t volumeByteOffset(const FileSystems::FileSystemInfo& fileSystem);
// Each volume's label, defused as a name.
std::vector<std::string> volumeLabels(Utils::DataView& view, FileSystems::VolumeAnalyzer& volumes);

// Entries whose data is the very same bytes (a damaged or hostile folder of
// 20,000 entries naming one file, a second live entry on the same clusters,
// a volume inside another whose entry names the inner one's file) give one
// file to write, not 20,000 copies: a live one before a deleted one; among
// those, the one of the innermost volume (the smallest FVolumeSectors: its
// bounds hold the data, and the outer volume's entry is a cross-link into
// it), else the first one met. Each other one stays in `files`, marked
// relSameData with the kept one as FRelated: listed, never written. Returns
// the bytes the kept files write; leaves `files` in no particular order.
template <typename ExtentsOf>
std::uint64_t markSharedData(std::vector<FileSystemFile>& files, ExtentsOf extentsOf) {
  std::sort(files.begin(), files.end(), [](const FileSystemFile& a, const FileSystemFile& b) {
    return a.FHash != b.FHash ? a.FHash < b.FHash : a.FOrder < b.FOrder;
  });
  std::uint64_t total = 0;
  DeviceRuns first;
  DeviceRuns other;
  std::vector<std::size_t> same;
  for (std::size_t begin = 0; begin < files.size();) {
    std::size_t end = begin + 1;
    while (end < files.size() && files[end].FHash == files[begin].FHash) ++end;
    // Equal hashes almost always mean equal extents; compared whole anyway.
    for (std::size_t i = begin; i < end; ++i) {
      if (files[i].FRelation == relSameData) continue;  // one of an earlier file's
      const std::uint64_t size = extentsOf(files[i], first);
      same.assign(1, i);
      for (std::size_t j = i + 1; j < end; ++j) {
        if (files[j].FRelation == relSameData) continue;
        extentsOf(files[j], other);
        if (other == first) same.push_back(j);
      }
      std::size_t kept = i;
      const auto inner = [&](std::size_t a, std::size_t b) {
        return files[a].FVolumeSectors != 0 &&
               (files[b].FVolumeSectors == 0 || files[a].FVolumeSectors < files[b].FVolumeSectors);
      };
      for (const std::size_t j : same) {
        const bool live = !files[j].FObject->isDeleted();
        const bool keptLive = !files[kept].FObject->isDeleted();
        if ((live && !keptLive) || (live == keptLive && inner(j, kept))) kept = j;
      }
      for (const std::size_t j : same) {
        if (j == kept) continue;
        files[j].FRelation = relSameData;
        files[j].FRelated = files[kept].FObject;
      }
      total += size;
    }
    begin = end;
  }
  return total;
}

}  // namespace VX
