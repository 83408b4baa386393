#include "TestKit/LostFolderCard.h"

#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace TestKit {

namespace {

using Bytes = std::vector<std::uint8_t>;
using Files = std::vector<std::pair<std::string, Bytes>>;

Bytes sample(const std::string& name) { return readFileBytes(samplePath(name)); }

std::uint32_t le16(const Bytes& b, std::uint64_t at) { return b[at] | b[at + 1] << 8; }

}  // namespace

std::optional<std::uint32_t> shortEntryCluster(const Bytes& image, std::uint64_t sector, const std::string& name) {
  const std::size_t dot = name.find('.');
  std::string name11 = name.substr(0, dot);
  name11.resize(8, ' ');
  if (dot != std::string::npos) name11 += name.substr(dot + 1);
  name11.resize(11, ' ');
  for (std::uint64_t at = sector; at + 32 <= std::min<std::uint64_t>(sector + 512, image.size()); at += 32)
    if (std::equal(name11.begin(), name11.end(), image.begin() + static_cast<std::ptrdiff_t>(at)))
      return le16(image, at + 26) | le16(image, at + 20) << 16;
  return std::nullopt;
}

std::unique_ptr<LostFolderCard> makeLostFolderCard(const FatFormat& format) {
  auto card = std::make_unique<LostFolderCard>();
  card->Image = std::make_unique<FatImage>(format);
  FatImage& image = *card->Image;
  card->Geometry = fsckFatGeometry(image.path());
  const char* photos[] = {"Canon.jpg", "Nikon.jpg", "Pentax.jpg", "Sony.jpg", "Olympus.jpg", "Kodak.jpg"};
  auto put = [&](const std::string& folder, const Files& files) {
    for (const auto& [name, data] : files) card->Files[(folder.empty() ? "" : folder + "/") + name] = data;
    EXPECT_TRUE(image.addFiles(folder, files));
  };
  for (const char* folder : {"DCIM", "MISC", "DCIM/100CANON", "DCIM/101CANON"}) EXPECT_TRUE(image.makeDirectory(folder));
  for (int roll = 0; roll < 2; ++roll) {
    Files files;
    for (int i = 1; i <= 9; ++i)
      files.emplace_back("IMG_" + std::to_string(1000 + 100 * roll + i) + ".JPG", sample(photos[(i + roll) % 6]));
    put(roll == 0 ? "DCIM/100CANON" : "DCIM/101CANON", files);
  }
  Files dcim, misc, root;
  for (int i = 10; i < 30; ++i) dcim.emplace_back("DSC000" + std::to_string(i) + ".JPG", sample(photos[i % 6]));
  for (int i = 1; i <= 5; ++i) misc.emplace_back("Holiday letter number " + std::to_string(i) + ".rtf", sample("RTF.rtf"));
  for (int i = 10; i < 30; ++i) root.emplace_back("ROOT" + std::to_string(i) + ".TXT", sample("Text1.txt"));
  put("DCIM", dcim);
  put("MISC", misc);
  put("", root);
  return card;
}

std::uint64_t LostFolderCard::firstSectorOf(const Bytes& image, const std::string& folder) const {
  const FatGeometry& g = Geometry;
  const std::uint64_t root = g.FatBits == 32 ? g.DataByte : g.RootDirByte;  // FAT32: the root is cluster 2
  if (folder.empty()) return root;
  const std::optional<std::uint32_t> cluster = shortEntryCluster(image, root, folder);
  if (!cluster || *cluster < 2) {
    ADD_FAILURE() << folder << " is not in the root's first sector";
    return 0;
  }
  return g.DataByte + std::uint64_t{*cluster - 2} * g.BytesPerCluster;
}

std::map<std::string, std::string> LostFolderCard::pathsAfterLosing(const Bytes& image,
                                                                    const std::string& folder) const {
  const std::uint64_t sector = firstSectorOf(image, folder);
  const std::string prefix = folder.empty() ? "" : folder + "/";
  std::map<std::string, std::string> paths;
  for (const auto& [path, data] : Files) {
    const std::string rest = path.rfind(prefix, 0) == 0 ? path.substr(prefix.size()) : "";
    const std::string first = rest.substr(0, rest.find('/'));
    const std::optional<std::uint32_t> cluster = rest.empty() ? std::nullopt : shortEntryCluster(image, sector, first);
    if (!cluster) paths[path] = path;
    else if (first != rest) paths[path] = prefix + "Lost folders/" + std::to_string(*cluster) + rest.substr(first.size());
  }
  return paths;
}

}  // namespace TestKit
