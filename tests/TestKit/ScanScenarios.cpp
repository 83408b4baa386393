#include "TestKit/ScanScenarios.h"

#include "BlockIO/MemoryDataView.h"
#include "TestKit/FatImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>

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

namespace {

std::vector<FoundFile> ofJudgedTypes(const std::vector<FoundFile>& delivered, const JudgedTypes& judged) {
  std::vector<FoundFile> kept;
  for (const FoundFile& f : delivered)
    if (judged.empty() || std::find(judged.begin(), judged.end(), f.contentType) != judged.end()) kept.push_back(f);
  return kept;
}

}  // namespace

ScannedImage scanLaidOut(const std::vector<KnownFile>& files, const Layout& layout) {
  const std::uint64_t first = layout.firstSector * kScanSector;
  const std::uint64_t needed = sectorStartsImageSize(files, first, layout.gapSectors, layout.slackSectors);
  const std::uint64_t size = layout.imageSize != 0 ? layout.imageSize : needed;
  ScannedImage scanned{layout.zeros ? ImageBuilder::zeros(size) : ImageBuilder(size), {}, {}};
  scanned.at = layAtSectorStarts(scanned.image, files, first, layout.gapSectors);
  if (layout.prepare) layout.prepare(scanned.image, files, scanned.at);
  Utils::MemoryDataView view = scanned.image.view();
  scanned.outcome = scanView(view);
  return scanned;
}

void expectFoundAsLaid(const std::vector<KnownFile>& files, const Layout& layout) {
  const ScannedImage scanned = scanLaidOut(files, layout);
  std::vector<FoundFile> expected;
  for (std::size_t i = 0; i < files.size(); ++i) expected.push_back(foundAt(files[i], scanned.at[i]));
  EXPECT_EQ(scanned.outcome.result, ErrorCodes::resOK);
  EXPECT_EQ(scanned.outcome.files, expected);
  for (std::size_t i = 0; i < std::min(scanned.outcome.files.size(), files.size()); ++i)
    EXPECT_TRUE(sameContent(scanned.image.bytesOf(scanned.outcome.files[i]), files[i])) << files[i].name;
}

void expectEachTwiceBackToBack(const std::vector<KnownFile>& files, Layout layout) {
  layout.gapSectors = 0;
  for (const KnownFile& file : files) {
    SCOPED_TRACE(file.name + " twice");
    expectFoundAsLaid({file, file}, layout);
  }
}

void expectFoundOnFat32(const std::vector<KnownFile>& files, const JudgedTypes& judged) {
  const ImageBuilder image = fat32VolumeWith(files);
  Utils::MemoryDataView view = image.view();
  const ScanOutcome outcome = scanView(view);
  EXPECT_EQ(outcome.result, ErrorCodes::resOK);
  const std::vector<bool> matched = expectEachFoundByContent(image, outcome.files, files);
  std::vector<FoundFile> others;
  for (std::size_t i = 0; i < outcome.files.size(); ++i)
    if (!matched[i]) others.push_back(outcome.files[i]);
  for (const FoundFile& f : ofJudgedTypes(others, judged)) ADD_FAILURE() << "unexpected " << ::testing::PrintToString(f);
}

ScannedImage scanCutByImageEnd(const KnownFile& file, std::uint64_t kept, std::uint64_t at) {
  ScannedImage scanned{ImageBuilder(at + kept), {at}, {}};
  scanned.image.place(at, std::span(file.bytes).first(std::min<std::size_t>(kept, file.bytes.size())));
  Utils::MemoryDataView view = scanned.image.view();
  scanned.outcome = scanView(view);
  EXPECT_EQ(scanned.outcome.result, ErrorCodes::resOK);
  return scanned;
}

void expectCutByImageEnd(const KnownFile& file, std::uint64_t kept, std::uint64_t delivered, const JudgedTypes& judged,
                         std::uint64_t at) {
  SCOPED_TRACE(file.name + " cut to " + std::to_string(kept));
  const ScannedImage scanned = scanCutByImageEnd(file, kept, at);
  const std::vector<FoundFile> found = ofJudgedTypes(scanned.outcome.files, judged);
  std::vector<FoundFile> expected;
  if (delivered != 0) expected.push_back({file.contentType, file.fileType, {{at, at + delivered}}});
  EXPECT_EQ(found, expected);
  if (found.size() != 1) return;
  // As far as the image holds it, what is delivered is the file's own.
  const std::vector<std::uint8_t> bytes = scanned.image.bytesOf(found[0]);
  const std::size_t shared = std::min({bytes.size(), file.bytes.size(), static_cast<std::size_t>(kept)});
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(shared), file.bytes.begin()));
}

void expectEndingWithImage(const KnownFile& file, const JudgedTypes& judged) {
  expectCutByImageEnd(file, roundUpToSector(file.bytes.size()), file.found(), judged, 4 * kScanSector);
}

}  // namespace TestKit
