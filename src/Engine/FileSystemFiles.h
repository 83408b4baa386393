#pragma once

// What the file-system scan and the merged scan share about the files a
// volume analysis found: safe names and folder paths, the record a named
// file is offered with, and the list of files to hand over (one per piece
// of data, in device order). Internal to the engine.

#include "FileSystems/Volume/VolumeObject.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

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
// its volume (index into the analyzer's volumes) and its place in the walk.
struct FileSystemFile {
  std::uint64_t FKey;
  std::uint64_t FHash;
  const FileSystems::VolumeObject* FObject;
  std::uint32_t FVolume;
  std::uint32_t FOrder;
};

std::uint64_t extentsHash(const DeviceRuns& extents);

// Entries whose data is the very same bytes (a damaged or hostile folder of
// 20,000 entries naming one file) give one file, not 20,000 copies: the first
// live one, else the first one met, in the place of the first one met.
// `skipped` hears of each entry dropped and the one kept for it. Returns the
// bytes the files left would write; leaves `files` in no particular order.
template <typename ExtentsOf, typename Skipped>
std::uint64_t dropSharedData(std::vector<FileSystemFile>& files, ExtentsOf extentsOf, Skipped skipped) {
  std::sort(files.begin(), files.end(), [](const FileSystemFile& a, const FileSystemFile& b) {
    return a.FHash != b.FHash ? a.FHash < b.FHash : a.FOrder < b.FOrder;
  });
  std::uint64_t total = 0;
  DeviceRuns first;
  DeviceRuns other;
  for (std::size_t begin = 0; begin < files.size();) {
    std::size_t end = begin + 1;
    while (end < files.size() && files[end].FHash == files[begin].FHash) ++end;
    // Equal hashes almost always mean equal extents; compared whole anyway.
    for (std::size_t i = begin; i < end; ++i) {
      FileSystemFile& kept = files[i];
      if (kept.FObject == nullptr) continue;  // the same data as an earlier one
      total += extentsOf(kept, first);
      for (std::size_t j = i + 1; j < end; ++j) {
        FileSystemFile& file = files[j];
        if (file.FObject == nullptr) continue;
        extentsOf(file, other);
        if (other != first) continue;
        skipped(*file.FObject, *kept.FObject);
        if (kept.FObject->isDeleted() && !file.FObject->isDeleted()) {
          kept.FObject = file.FObject;
          kept.FVolume = file.FVolume;
        }
        file.FObject = nullptr;
      }
    }
    begin = end;
  }
  files.erase(std::remove_if(files.begin(), files.end(),
                             [](const FileSystemFile& file) { return file.FObject == nullptr; }),
              files.end());
  return total;
}

}  // namespace VX
