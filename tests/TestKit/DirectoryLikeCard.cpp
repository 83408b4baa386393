#include "TestKit/DirectoryLikeCard.h"

#include "TestKit/ByteWriters.h"
#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace TestKit {

namespace {

constexpr std::uint16_t kDosDate = (44 << 9) | (6 << 5) | 1;  // 2024-06-01
constexpr std::uint16_t kDosTime = 12 << 11;

void putShortEntry(std::vector<std::uint8_t>& image, std::uint64_t at, const std::string& name11,
                   std::uint8_t attributes, std::uint32_t first, std::uint32_t size) {
  for (std::size_t i = 0; i < 11; ++i) image[at + i] = static_cast<std::uint8_t>(i < name11.size() ? name11[i] : ' ');
  image[at + 11] = attributes;
  putLE16(image, at + 14, kDosTime);
  putLE16(image, at + 16, kDosDate);
  putLE16(image, at + 18, kDosDate);
  putLE16(image, at + 20, first >> 16);
  putLE16(image, at + 22, kDosTime);
  putLE16(image, at + 24, kDosDate);
  putLE16(image, at + 26, first & 0xFFFF);
  putLE32(image, at + 28, size);
}

std::uint32_t tableEntry(const std::vector<std::uint8_t>& image, const FatGeometry& g, std::uint32_t cluster) {
  const std::uint64_t at = g.FirstFatByte + std::uint64_t{cluster} * (g.FatBits / 8);
  if (g.FatBits == 16) return image[at] | image[at + 1] << 8;
  return (image[at] | image[at + 1] << 8 | image[at + 2] << 16 | static_cast<std::uint32_t>(image[at + 3]) << 24) &
         0x0FFFFFFF;
}

}  // namespace

std::vector<std::uint32_t> fillFreeClustersWithDirectories(std::vector<std::uint8_t>& image, const FatGeometry& g,
                                                           const std::vector<std::pair<std::uint32_t, std::uint32_t>>& real,
                                                           const DirectoryLikeFill& fill) {
  std::vector<std::uint32_t> filled;
  if (g.FatBits != 16 && g.FatBits != 32) {
    ADD_FAILURE() << "FAT16 or FAT32 only, not FAT" << g.FatBits;
    return filled;
  }
  if (real.empty() || g.BytesPerCluster < 512) {
    ADD_FAILURE() << "no real files, or no geometry";
    return filled;
  }
  const auto clusters = static_cast<std::uint32_t>(g.DataClusters);
  const std::uint32_t slots = g.BytesPerCluster / 32 - 2;
  for (std::uint32_t c = 2; c < clusters + 2; ++c) {
    if (fill.MaxClusters != 0 && filled.size() >= fill.MaxClusters) break;
    if (tableEntry(image, g, c) != 0) continue;
    const std::uint64_t at = g.DataByte + std::uint64_t{c - 2} * g.BytesPerCluster;
    if (at + g.BytesPerCluster > image.size()) break;
    std::fill_n(image.begin() + static_cast<std::ptrdiff_t>(at), g.BytesPerCluster, 0);
    putShortEntry(image, at, ".", 0x10, c, 0);
    putShortEntry(image, at + 32, "..", 0x10, 0, 0);
    for (std::uint32_t k = 0; k < slots; ++k) {
      char name[12];
      std::snprintf(name, sizeof name, "IMG_%04uJPG", (k + 1) % 10000);
      std::uint32_t first = 0;
      std::uint32_t size = 0;
      switch (k % 4) {
        case 0: first = real[k / 4 % real.size()].first, size = real[k / 4 % real.size()].second; break;
        case 1: first = clusters + 3 + k, size = g.BytesPerCluster; break;
        case 2: first = 2 + (c + k) % clusters, size = 0xFFFFFFFFu; break;
        default: first = 2 + (c + k) % clusters, size = g.BytesPerCluster * (1 + k % 3); break;
      }
      putShortEntry(image, at + 64 + 32 * std::uint64_t{k}, name, 0x20, first, size);
    }
    if (fill.Chained) {
      for (std::uint32_t copy = 0; copy < g.FatCount; ++copy) {
        const std::uint64_t entry = g.FirstFatByte + copy * g.BytesPerFat + std::uint64_t{c} * (g.FatBits / 8);
        putLE(image, entry, g.FatBits == 16 ? 0xFFFF : 0x0FFFFFFF, static_cast<int>(g.FatBits / 8));
      }
    }
    filled.push_back(c);
  }
  return filled;
}

std::unique_ptr<DirectoryLikeCard> makeDirectoryLikeCard(const FatFormat& format, unsigned photos,
                                                         const DirectoryLikeFill& fill) {
  auto card = std::make_unique<DirectoryLikeCard>();
  card->Image = std::make_unique<FatImage>(format);
  if (!card->Image->makeDirectory("DCIM") || !card->Image->makeDirectory("DCIM/100CANON")) return card;
  const char* sources[] = {"Canon.jpg", "Nikon.jpg", "Apple.jpg", "Casio.jpg"};
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
  for (unsigned i = 0; i < photos; ++i) {
    std::vector<std::uint8_t> bytes = readFileBytes(samplePath(sources[i % std::size(sources)]));
    const std::string tail = "\n#" + std::to_string(i + 1) + "\n";
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    char name[20];
    std::snprintf(name, sizeof name, "IMG_%04u.JPG", (i + 1) % 10000);
    files.emplace_back(name, bytes);
    card->Files["DCIM/100CANON/" + std::string(name)] = bytes;
  }
  if (!card->Image->addFiles("DCIM/100CANON", files)) return card;
  const FatGeometry g = fsckFatGeometry(card->Image->path());
  std::vector<std::pair<std::uint32_t, std::uint32_t>> real;
  for (const auto& [path, bytes] : card->Files) {
    const auto runs = card->Image->clusterRuns(path);
    if (runs.empty()) return card;
    real.emplace_back(static_cast<std::uint32_t>((runs.front().first - g.DataByte) / g.BytesPerCluster + 2),
                      static_cast<std::uint32_t>(bytes.size()));
  }
  std::vector<std::uint8_t> image = card->Image->bytes();
  card->Filled = fillFreeClustersWithDirectories(image, g, real, fill);
  std::ofstream out(card->Image->path(), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  out.close();
  EXPECT_TRUE(out.good()) << "cannot write " << card->Image->path();
  card->Geometry = g;
  return card;
}

}  // namespace TestKit
