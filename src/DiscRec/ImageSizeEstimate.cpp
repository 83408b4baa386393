#include "DiscRec/ImageSizeEstimate.h"

#include "DiscRec/DiscPath.h"

#include <algorithm>
#include <vector>

namespace DiscRec {

namespace {

constexpr std::uint64_t sectorBytes = 2048;
// System area and the primary, Joliet and terminating volume descriptors.
constexpr std::uint64_t headerSectors = 16 + 3;
// The service leaves one sector between the last directory and the data.
constexpr std::uint64_t gapSectors = 1;
// "." and ".." in every directory of both trees.
constexpr std::uint64_t dotRecordBytes = 34;
// ISO 9660 level 3 names are cut to 31 characters and may be changed to
// keep them apart, so every record is counted at its largest: 33 bytes, the
// name and ";1" for a file, the name alone for a folder.
constexpr std::uint64_t isoFileRecordBytes = 33 + 31 + 2;
constexpr std::uint64_t isoFolderRecordBytes = 33 + 31;
constexpr std::uint64_t isoPathEntryBytes = 8 + 31 + 1;
constexpr std::uint64_t rootPathEntryBytes = 8 + 1 + 1;
// Joliet keeps the name in UTF-16, up to 103 units for a folder and 104 plus
// ";1" for a file; a file without an extension gets a ".". A few units more
// cover a name changed to set it apart from another.
constexpr std::uint64_t jolietFolderUnits = 103;
constexpr std::uint64_t jolietFileUnits = 104;
constexpr std::uint64_t renameUnits = 3;
// A file of level 3 is stored in extents of at most this many bytes, each
// with its own directory record.
constexpr std::uint64_t extentBytes = 0xFFFFF800;

std::uint64_t sectorsOf(std::uint64_t bytes) { return bytes / sectorBytes + (bytes % sectorBytes != 0 ? 1 : 0); }

// UTF-16 units of a UTF-8 name; a byte that is not a continuation byte
// starts a character, and one of four bytes needs two units.
std::uint64_t utf16Units(const std::string& name) {
  std::uint64_t units = 0;
  for (unsigned char c : name) {
    if ((c & 0xC0) != 0x80) ++units;
    if (c >= 0xF0) ++units;
  }
  return units;
}

std::uint64_t evenRecord(std::uint64_t bytes) { return bytes + (bytes % 2); }

std::uint64_t jolietFileRecord(const std::string& name) {
  const std::uint64_t units = std::min(utf16Units(name) + 1 + renameUnits, jolietFileUnits) + 2;
  return evenRecord(33 + 2 * units);
}

std::uint64_t folderUnits(const std::string& name) {
  return std::min(utf16Units(name) + renameUnits, jolietFolderUnits);
}

}  // namespace

void ImageSizeEstimate::Directory::add(std::uint64_t record, std::uint64_t count) {
  bytes += record * count;
  longest = std::max(longest, record);
}

// Every sector but the last is closed only when the next record does not fit,
// so it holds more than 2048 minus the longest record.
std::uint64_t ImageSizeEstimate::Directory::sectors() const {
  if (bytes <= sectorBytes) return 1;
  return bytes / (sectorBytes + 1 - longest) + 1;
}

std::uint64_t ImageSizeEstimate::Totals::sectors() const {
  const std::uint64_t metadata = headerSectors + 2 * sectorsOf(isoPathTable) + 2 * sectorsOf(jolietPathTable) +
                                 directorySectors + gapSectors;
  return std::max(metadata, firstDataSector) + fileSectors;
}

ImageSizeEstimate::Folder ImageSizeEstimate::emptyFolder() {
  Folder folder;
  folder.iso.add(dotRecordBytes, 2);
  folder.joliet.add(dotRecordBytes, 2);
  return folder;
}

ImageSizeEstimate::ImageSizeEstimate() {
  const Folder root = emptyFolder();
  FFolders.emplace("", root);
  FTotals.isoPathTable = rootPathEntryBytes;
  FTotals.jolietPathTable = rootPathEntryBytes;
  FTotals.directorySectors = root.iso.sectors() + root.joliet.sectors();
}

std::uint64_t ImageSizeEstimate::sectors() const { return FTotals.sectors(); }

std::uint64_t ImageSizeEstimate::sectorsWith(const std::string& discPath, std::uint64_t size) const {
  std::map<std::string, Folder> changed;
  return with(discPath, size, changed).sectors();
}

void ImageSizeEstimate::addFile(const std::string& discPath, std::uint64_t size) {
  std::map<std::string, Folder> changed;
  FTotals = with(discPath, size, changed);
  for (auto& [path, folder] : changed) FFolders[path] = folder;
}

ImageSizeEstimate::Totals ImageSizeEstimate::with(const std::string& discPath, std::uint64_t size,
                                                  std::map<std::string, Folder>& changed) const {
  Totals totals = FTotals;
  auto folderAt = [&](const std::string& path) -> Folder* {
    if (auto it = changed.find(path); it != changed.end()) return &it->second;
    if (auto it = FFolders.find(path); it != FFolders.end()) return &changed.emplace(path, it->second).first->second;
    return nullptr;
  };
  // Keeps the directory total right around a change of one folder.
  auto change = [&](Folder& folder, auto&& edit) {
    totals.directorySectors -= folder.iso.sectors() + folder.joliet.sectors();
    edit(folder);
    totals.directorySectors += folder.iso.sectors() + folder.joliet.sectors();
  };

  const std::vector<std::string> elements = splitDiscPath(discPath);
  std::string parentPath;
  Folder* parent = folderAt(parentPath);
  for (std::size_t i = 0; i + 1 < elements.size(); ++i) {
    const std::string& name = elements[i];
    const std::string path = i == 0 ? name : parentPath + "/" + name;
    Folder* folder = folderAt(path);
    if (!folder) {
      const std::uint64_t units = folderUnits(name);
      change(*parent, [&](Folder& f) {
        f.iso.add(isoFolderRecordBytes);
        f.joliet.add(evenRecord(33 + 2 * units));
      });
      folder = &changed.emplace(path, emptyFolder()).first->second;
      totals.directorySectors += folder->iso.sectors() + folder->joliet.sectors();
      totals.isoPathTable += isoPathEntryBytes;
      totals.jolietPathTable += 8 + 2 * units;
    }
    parentPath = path;
    parent = folder;
  }
  const std::uint64_t extents = size == 0 ? 1 : (size - 1) / extentBytes + 1;
  const std::uint64_t jolietRecord = jolietFileRecord(elements.back());
  change(*parent, [&](Folder& f) {
    f.iso.add(isoFileRecordBytes, extents);
    f.joliet.add(jolietRecord, extents);
  });
  totals.fileSectors += sectorsOf(size);
  return totals;
}

}  // namespace DiscRec
