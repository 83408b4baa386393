#include "TestKit/ScanScenarios.h"

#include "TestKit/FatImage.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace TestKit {

FoundFile foundAt(const KnownFile& file, std::uint64_t at) {
  return {file.contentType, file.fileType, {{at, at + file.found()}}};
}

bool sameContent(const std::vector<std::uint8_t>& delivered, const KnownFile& file) {
  if (delivered.size() != file.found()) return false;
  const std::size_t shared = std::min<std::size_t>(delivered.size(), file.bytes.size());
  return std::equal(file.bytes.begin(), file.bytes.begin() + static_cast<std::ptrdiff_t>(shared), delivered.begin());
}

std::vector<std::uint64_t> layAtSectorStarts(ImageBuilder& image, const std::vector<KnownFile>& files,
                                             std::uint64_t first, std::uint64_t gapSectors) {
  std::vector<std::uint64_t> offsets;
  std::uint64_t at = first;
  for (const KnownFile& file : files) {
    image.place(at, file.bytes);
    offsets.push_back(at);
    at = roundUpToSector(at + file.bytes.size()) + gapSectors * kScanSector;
  }
  return offsets;
}

std::uint64_t sectorStartsImageSize(const std::vector<KnownFile>& files, std::uint64_t first, std::uint64_t gapSectors,
                                    std::uint64_t slackSectors) {
  std::uint64_t at = first;
  for (const KnownFile& file : files) at = roundUpToSector(at + file.bytes.size()) + gapSectors * kScanSector;
  return at + slackSectors * kScanSector;
}

ImageBuilder fat32VolumeWith(const std::vector<KnownFile>& files, std::uint32_t kibibytes) {
  FatImage volume(kibibytes);
  for (std::size_t n = 0; n < files.size(); ++n)
    EXPECT_TRUE(volume.add("F" + std::to_string(n) + ".BIN", files[n].bytes)) << files[n].name;
  for (std::size_t n = 1; n < files.size(); n += 3)
    EXPECT_TRUE(volume.remove("F" + std::to_string(n) + ".BIN")) << files[n].name;
  return ImageBuilder::fromBytes(volume.bytes());
}

std::vector<bool> expectEachFoundByContent(const ImageBuilder& image, const std::vector<FoundFile>& delivered,
                                           const std::vector<KnownFile>& files) {
  std::vector<std::vector<std::uint8_t>> contents;
  contents.reserve(delivered.size());
  for (const FoundFile& f : delivered) contents.push_back(image.bytesOf(f));
  std::vector<bool> matched(delivered.size(), false);
  for (const KnownFile& file : files) {
    SCOPED_TRACE(file.name);
    std::size_t i = 0;
    while (i < delivered.size() && (matched[i] || !sameContent(contents[i], file))) ++i;
    if (i == delivered.size()) {
      ADD_FAILURE() << "not found";
      continue;
    }
    EXPECT_EQ(delivered[i].contentType, file.contentType);
    EXPECT_EQ(delivered[i].fileType, file.fileType);
    matched[i] = true;
  }
  return matched;
}

}  // namespace TestKit
