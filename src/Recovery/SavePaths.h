#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace VXApp {

// Where a file a file system names is saved below the session folder:
// <volume folder>/<its own folders>/<name>. Every component comes from the
// scanned device and is hostile: each is made one name the destination takes,
// so that the joined path never leaves the session folder. Pure functions;
// any thread.

// A folder tree deeper than this many bytes (the components and their "/")
// keeps only its leading folders that fit: the destination's paths end at
// 4096 bytes, and the session folder and the volume folder come in front.
constexpr std::size_t maxSavedFolderBytes = 2048;

// The folders of a file-system path ("DCIM/100CANON/", any leading or doubled
// "/"): each component as destinationFolderName (TargetNames.h) makes it;
// empty components are dropped; deeper folders beyond maxSavedFolderBytes are
// left out.
std::vector<std::string> destinationFolders(const std::string& path);

// The folders joined with "/"; "" for none.
std::string joinFolders(const std::vector<std::string>& folders);

// Whether a volume label says nothing: empty, blank, or the "NO NAME" that
// FAT formatters write in place of a label.
bool isBlankVolumeLabel(const std::string& label);

// The folders of the volumes a scan found: a volume is saved under its label,
// or under the unnamed text ("Volume 2") when it has none; a volume whose name
// an earlier volume already has (letter case aside, two cards labelled
// "CANON") gets " (N)" added, N its index. Indices are 1-based.
class VolumeFolders {
 public:
  // The text for a volume without a label, given its index.
  using UnnamedText = std::function<std::string(std::uint32_t index)>;

  explicit VolumeFolders(UnnamedText unnamed) : FUnnamed(std::move(unnamed)) {}

  // The first label given for an index counts.
  void add(std::uint32_t index, const std::string& label);
  // The folder of a volume; one never added is named as if unlabelled.
  std::string folder(std::uint32_t index) const;

 private:
  std::string preferred(std::uint32_t index, const std::string& label) const;
  void assign();

  UnnamedText FUnnamed;
  std::map<std::uint32_t, std::string> FLabels;
  std::map<std::uint32_t, std::string> FFolders;
};

}  // namespace VXApp
