// The named files of a file-system scan or pass: every file of the volumes
// with data, in device order, with what it shares with the others (second
// names, overlaps, deleted entries whose data a live file holds now).
#include "Engine/Scan.h"

#include "Engine/FileSystemFiles.h"
#include "Engine/MergeLedger.h"
#include "FileSystems/FileSystemReader.h"
#include "FileSystems/Volume/VolumeAnalyzer.h"
#include "FileSystems/Volume/VolumeImpl.h"
#include "FileSystems/Volume/VolumeObject.h"
#include "Foundation/Log.h"

#include <algorithm>
#include <deque>
#include <vector>

namespace VX {

std::uint64_t Scan::listFileSystemFiles(FileSystems::VolumeAnalyzer& volumes, bool deletedOnly,
                                             std::vector<FileSystemFile>& files) {
  // The files, in walk order; sorted below into device order by the view
  // offset of their first byte, so the cache reads forward. A flat record per
  // file: a volume of 160,000 files held about 27 MB in tree maps.
  files.clear();
  std::size_t objects = 0;
  for (unsigned v = 0; v < volumes.volumeCount(); ++v)
    if (const FileSystems::Volume* volume = volumes.volume(v)) objects += volume->fileCount();
  files.reserve(objects);  // the files the volumes hold: room for all, grown once
  DeviceRuns extents;
  // Files with data but no byte of it on the device (NTFS resident data, or
  // holes only): no overlap or shared-data question concerns them, and none
  // is ever overwritten. Joined to the list at the end.
  std::vector<FileSystemFile> offDevice;
  for (unsigned v = 0; v < volumes.volumeCount(); ++v) {
    const FileSystems::Volume* volume = volumes.volume(v);
    if (volume == nullptr) continue;  // a file system no reader could take
    const FileSystems::FileSystemReader& reader = *volumes.reader(v);
    // Each object owns its children and the volume owns its roots, so the
    // model is a forest: the walk meets every object below a root once.
    std::deque<const FileSystems::VolumeObject*> queue;
    if (volume->rootDirectory() != nullptr) queue.push_back(volume->rootDirectory());
    for (unsigned d = 0; d < volume->detachedDirectoryCount(); ++d) queue.push_back(volume->detachedDirectory(d));
    while (!queue.empty()) {
      const FileSystems::VolumeObject* object = queue.front();
      queue.pop_front();
      if (object->isDirectory()) {
        for (unsigned c = 0; c < object->childCount(); ++c) {
          const FileSystems::VolumeObject* child = object->child(c);
          if (!reader.isDotEntry(*child)) queue.push_back(child);
        }
        continue;
      }
      recoverableExtents(volume->fileSystemInfo(), *object, extents);
      if (extents.empty()) {
        if (object->size() != 0 && (object->isResident() || !object->dataRuns().empty()))
          offDevice.push_back(FileSystemFile{0, 0, object, v, static_cast<std::uint32_t>(files.size())});
        continue;
      }
      files.push_back(FileSystemFile{extents.front().first, extentsHash(extents), object, v,
                                     static_cast<std::uint32_t>(files.size())});
      const FileSystems::FileSystemInfo& bounds = volume->fileSystemInfo();
      files.back().FVolumeSectors = bounds.EndSector > bounds.FirstSector ? bounds.EndSector - bounds.FirstSector : 0;
    }
  }
  const auto extentsOf = [&](const FileSystemFile& file, DeviceRuns& out) {
    return recoverableExtents(volumes.volume(file.FVolume)->fileSystemInfo(), *file.FObject, out);
  };
  // The live files take part also when only deleted ones are listed: a
  // deleted entry of a live file's data is that file's, or overwritten.
  (void)markSharedData(files, extentsOf);
  // Cross-linked names among the files that write their data: each that
  // shares bytes with another says which.
  std::vector<MergeLedger::Piece> livePieces;
  std::vector<MergeLedger::Piece> pieces;
  std::vector<std::size_t> sameDataFiles;
  std::vector<std::size_t> writing;
  std::uint64_t sameData = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (files[i].FRelation == relSameData) {
      ++sameData;
      sameDataFiles.push_back(i);
      LOG_DEBUG << "'" << namedPath(*files[i].FObject) << "' names the data of '" << namedPath(*files[i].FRelated)
                << "': listed, not written again";
      continue;
    }
    extentsOf(files[i], extents);
    for (const auto& [offset, length] : extents) pieces.push_back({offset, length, writing.size()});
    writing.push_back(i);
    if (!files[i].FObject->isDeleted())
      for (const auto& [offset, length] : extents) livePieces.push_back({offset, length, i});
  }
  const std::vector<std::ptrdiff_t> overlaps = MergeLedger::overlapping(std::move(pieces), writing.size());
  std::uint64_t overlapping = 0;
  for (std::size_t w = 0; w < writing.size(); ++w) {
    if (overlaps[w] < 0) continue;
    FileSystemFile& file = files[writing[w]];
    file.FRelation = relOverlaps;
    file.FRelated = files[writing[static_cast<std::size_t>(overlaps[w])]].FObject;
    ++overlapping;
  }
  if (sameData != 0) LOG_WARNING << sameData << " files name the data of another file: listed, not written again";
  if (overlapping != 0) LOG_WARNING << overlapping << " files share some of their data with another file";
  // A deleted entry whose clusters a live file holds now names that file's
  // bytes, not its own: overwritten, listed only, and said to overlap that
  // live file (rather than another entry of the same clusters).
  const MergeLedger::Owners live(std::move(livePieces));
  std::uint64_t total = 0;
  for (const std::size_t i : writing) {
    FileSystemFile& file = files[i];
    const std::uint64_t size = extentsOf(file, extents);
    const std::ptrdiff_t owner = file.FObject->isDeleted() ? live.sharing(extents) : -1;
    file.FOverwritten = owner >= 0;
    if (file.FOverwritten) {
      file.FRelation = relOverlaps;
      file.FRelated = files[static_cast<std::size_t>(owner)].FObject;
    }
    if (!file.FOverwritten && !(deletedOnly && !file.FObject->isDeleted())) total += size;
  }
  // A second name of a deleted file's data is overwritten with it (of a
  // live file's, it names that file's bytes, which are sound).
  for (const std::size_t i : sameDataFiles) {
    FileSystemFile& file = files[i];
    extentsOf(file, extents);
    file.FOverwritten = file.FObject->isDeleted() && file.FRelated->isDeleted() && live.sharing(extents) >= 0;
  }
  for (FileSystemFile& file : offDevice) {
    if (!file.FObject->isEncrypted() && !(deletedOnly && !file.FObject->isDeleted())) total += file.FObject->size();
    files.push_back(file);
  }
  if (deletedOnly)
    std::erase_if(files, [](const FileSystemFile& file) { return !file.FObject->isDeleted(); });
  std::sort(files.begin(), files.end(), [](const FileSystemFile& a, const FileSystemFile& b) {
    return a.FKey != b.FKey ? a.FKey < b.FKey : a.FOrder < b.FOrder;
  });

  return total;
}

}  // namespace VX
