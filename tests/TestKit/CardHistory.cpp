#include "TestKit/CardHistory.h"

#include "TestKit/Fixtures.h"
#include "TestKit/FatVolume.h"
#include "TestKit/RunTool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace TestKit {

std::unique_ptr<CardHistory> CardHistory::fat32(std::uint32_t kibibytes, std::uint32_t sectorsPerCluster) {
  std::unique_ptr<CardHistory> card(new CardHistory);
  card->FFat = std::make_unique<FatImage>(kibibytes, sectorsPerCluster);
  card->FPath = card->FFat->path();
  return card;
}

std::unique_ptr<CardHistory> CardHistory::exfat(std::uint32_t kibibytes, const std::string& clusterSize,
                                                const std::string& label) {
  std::unique_ptr<CardHistory> card(new CardHistory);
  card->FPath = card->FDir.file("card.img");
  EXPECT_TRUE(formatExfat(card->FPath, kibibytes, clusterSize));
  EXPECT_EQ(runTool({"exfatlabel", card->FPath, label}), 0) << "exfatlabel (exfatprogs) failed";
  card->FExfat = std::make_unique<ExfatImage>(card->FPath);
  EXPECT_TRUE(card->FExfat->ok()) << "no exFAT image at " << card->FPath;
  card->FExfatFolders[""] = card->FExfat->rootCluster();
  return card;
}

void CardHistory::makeFolder(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string parent = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  if (FFat != nullptr) {
    EXPECT_TRUE(FFat->makeDirectory(path));
    return;
  }
  ExfatImage::Entry entry;
  entry.Name = slash == std::string::npos ? path : path.substr(slash + 1);
  const auto dir = FExfatFolders.find(parent);
  EXPECT_NE(dir, FExfatFolders.end()) << "no folder " << parent;
  if (dir == FExfatFolders.end()) return;
  const std::uint32_t cluster = FExfat->makeDirectory(dir->second, entry);
  EXPECT_NE(cluster, 0u) << "cannot make " << path;
  FExfatFolders[path + "/"] = cluster;
}

void CardHistory::write(const std::string& folder, const std::string& name, Bytes data, bool intoHoles) {
  File file{folder, name, std::move(data), false, {}};
  if (FFat != nullptr) {
    if (intoHoles) {
      EXPECT_TRUE(FFat->allocateFromStart());
    }
    EXPECT_TRUE(FFat->add(folder + name, file.Data));
    file.Clusters = FFat->clusterRuns(folder + name);
  } else {
    const auto dir = FExfatFolders.find(folder);
    EXPECT_NE(dir, FExfatFolders.end()) << "no folder " << folder;
    if (dir == FExfatFolders.end()) return;
    ExfatImage::Entry entry;
    entry.Name = name;
    entry.Chained = entry.FirstFree = intoHoles;
    // One second apart, in the order written (2024-01-01 00:00:00 on).
    const std::uint32_t seconds = FExfatSeconds++;
    entry.Timestamp = 44u << 25 | 1u << 21 | 1u << 16 | (seconds / 3600 % 24) << 11 | (seconds / 60 % 60) << 5 |
                      (seconds % 60) / 2;
    entry.TenMilliseconds = static_cast<std::uint8_t>(seconds % 2 * 100);
    EXPECT_NE(FExfat->addFile(dir->second, entry, file.Data), 0u) << "cannot write " << folder << name;
    const std::uint64_t cluster = FExfat->clusterSize();
    for (const std::uint32_t c : FExfat->lastClusters()) {
      const std::uint64_t offset = FExfat->clusterOffset(c);
      if (!file.Clusters.empty() && file.Clusters.back().first + file.Clusters.back().second == offset)
        file.Clusters.back().second += cluster;
      else
        file.Clusters.emplace_back(offset, cluster);
    }
  }
  FFiles.push_back(std::move(file));
}

CardHistory::File& CardHistory::find(const std::string& folder, const std::string& name) {
  for (File& file : FFiles)
    if (file.Folder == folder && file.Name == name && !file.Deleted) return file;
  ADD_FAILURE() << "no file " << folder << name << " on the card";
  static File none;
  return none;
}

void CardHistory::remove(const std::string& folder, const std::string& name) {
  File& file = find(folder, name);
  if (FFat != nullptr) {
    EXPECT_TRUE(FFat->remove(folder + name));
  } else {
    EXPECT_TRUE(FExfat->remove(FExfatFolders[folder], name)) << "cannot delete " << folder << name;
  }
  file.Deleted = true;
}

bool CardHistory::intact(const File& file) const {
  Bytes held;
  for (const auto& [offset, length] : file.Clusters) {
    const Bytes piece = readFileRange(FPath, offset, length);
    held.insert(held.end(), piece.begin(), piece.end());
  }
  return held.size() >= file.Data.size() && std::equal(file.Data.begin(), file.Data.end(), held.begin());
}

std::uint64_t CardHistory::digest() const {
  std::ifstream in(FPath, std::ios::binary);
  EXPECT_TRUE(in.good()) << "cannot read " << FPath;
  std::vector<char> piece(1 << 20);
  std::uint64_t hash = 0xCBF29CE484222325ull;
  while (in.read(piece.data(), static_cast<std::streamsize>(piece.size())) || in.gcount() > 0) {
    const auto count = static_cast<std::size_t>(in.gcount());
    for (std::size_t i = 0; i < count; ++i) hash = (hash ^ static_cast<std::uint8_t>(piece[i])) * 0x100000001B3ull;
  }
  return hash;
}

}  // namespace TestKit
