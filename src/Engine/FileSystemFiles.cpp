#include "Engine/FileSystemFiles.h"

#include "FileSystems/FileSystemInfo.h"
#include "FileSystems/FileSystemReader.h"
#include "FileSystems/Volume/VolumeAnalyzer.h"

namespace VX {

namespace {

// The unit of a file system's first sector.
constexpr std::uint64_t volumeSectorBytes = 512;

std::uint64_t mixed(std::uint64_t value) {
  value ^= value >> 30;
  value *= 0xBF58476D1CE4E5B9ull;
  value ^= value >> 27;
  value *= 0x94D049BB133111EBull;
  return value ^ (value >> 31);
}

}  // namespace

std::string defusedName(const char* name) {
  if (name == nullptr) return {};
  std::string defused(name);
  for (char& c : defused) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '/' || byte < 0x20 || byte == 0x7F) c = '_';
  }
  if (defused == "." || defused == "..") defused[0] = '_';
  return defused;
}

std::string folderPath(const FileSystems::VolumeObject& file) {
  std::string path;
  for (const FileSystems::VolumeObject* up = file.parent(); up != nullptr; up = up->parent())
    if (up->name() != nullptr) path = defusedName(up->name()) + "/" + path;
  return path;
}

std::uint64_t extentsHash(const DeviceRuns& extents) {
  std::uint64_t hash = extents.size();
  for (const auto& [offset, length] : extents) hash = mixed(hash ^ mixed(offset) ^ mixed(length + 1) * 3);
  return hash;
}

std::string namedPath(const FileSystems::VolumeObject& file) { return folderPath(file) + defusedName(file.name()); }

void describeRelation(const FileSystemFile& file, RecoveredFileInfoImpl::Named& named) {
  named.Relation = file.FRelated != nullptr ? file.FRelation : relNone;
  named.RelatedName = file.FRelated != nullptr ? namedPath(*file.FRelated) : std::string();
}

RecoveredFileInfoImpl::Named namedFileInfo(const FileSystems::VolumeObject& file, std::uint32_t volume,
                                           const FileSystems::FileSystemInfo& fileSystem, const std::string& label) {
  RecoveredFileInfoImpl::Named named;
  named.FileSystem = FileSystems::fileSystemName(fileSystem.FileSystem);
  named.Name = defusedName(file.name());
  named.Path = folderPath(file);
  named.VolumeLabel = label;
  named.VolumeIndex = volume + 1;
  named.State = file.isDeleted() ? rsDeleted : rsLive;
  named.Modified = file.modifyTime();
  named.Created = file.createTime();
  named.Accessed = file.accessTime();
  named.VolumeOffset = volumeByteOffset(fileSystem);
  named.EntryNumber = file.entryNumber();
  named.Encrypted = file.isEncrypted();
  return named;
}

std::uint64_t volumeByteOffset(const FileSystems::FileSystemInfo& fileSystem) {
  return fileSystem.FirstSector * volumeSectorBytes;
}

std::vector<std::string> volumeLabels(Utils::DataView& view, FileSystems::VolumeAnalyzer& volumes) {
  std::vector<std::string> labels(volumes.volumeCount());
  for (unsigned v = 0; v < volumes.volumeCount(); ++v)
    if (const FileSystems::FileSystemReader* reader = volumes.reader(v))
      labels[v] = defusedName(reader->label(view).c_str());
  return labels;
}

}  // namespace VX
