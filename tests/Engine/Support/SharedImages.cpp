#include "SharedImages.h"

#include "TestKit/Fixtures.h"
#include "TestKit/TempDir.h"

#include <map>
#include <mutex>

namespace EngineTest {

namespace {

struct Built {
  SampleImage FImage;
  std::shared_ptr<const std::vector<std::uint8_t>> FBytes;
};

std::mutex& mutex() {
  static std::mutex m;
  return m;
}

Built& built(ImageKind kind) {
  static TestKit::TempDir folder;
  static std::map<ImageKind, Built> images;
  std::lock_guard<std::mutex> lock(mutex());
  auto it = images.find(kind);
  if (it == images.end()) {
    Built b;
    b.FImage = buildSampleImage(kind, folder.file(kind == ImageKind::Fat32 ? "fat32.img" : "exfat.img"), 40,
                                defaultSamples(), defaultDeletedSamples());
    b.FBytes = std::make_shared<const std::vector<std::uint8_t>>(TestKit::readFileBytes(b.FImage.FPath));
    it = images.emplace(kind, std::move(b)).first;
  }
  return it->second;
}

}  // namespace

const SampleImage& sharedImage(ImageKind kind) { return built(kind).FImage; }

std::shared_ptr<const std::vector<std::uint8_t>> sharedImageBytes(ImageKind kind) { return built(kind).FBytes; }

}  // namespace EngineTest
