#pragma once

// The virtual folders and files of one disc, and their ISO 9660 + Joliet
// image made by libisofs. A file's bytes come from its producer, asked only
// while the image is written; sizes are asked when the image is laid out.

#include "discrec/DiscRecPlatform.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace burn {
struct burn_source;
}

namespace DiscRec::LibBurn {

struct VirtualNode : PlatformObject {
  std::string name;
  bool folder = false;
  std::uint32_t mask = 0;
  FileProducer producer = nullptr;
  void* context = nullptr;
  std::vector<ObjectRef> children;  // in the order they were added
};

// Shared by the file streams of one image and the burn that writes it, on
// different threads: `failed` is set by a stream whose producer failed (size
// or data); `stop` asks every stream to fail its next read, which ends the
// image.
struct ProductionState {
  std::atomic<bool> failed{false};
  std::atomic<bool> stop{false};
};

// One laid-out image. Owns its burn source; the destructor cancels an image
// whose production is still running and frees it.
class IsoImage {
public:
  ~IsoImage();
  IsoImage(const IsoImage&) = delete;
  IsoImage& operator=(const IsoImage&) = delete;

  // Lays out the tree under `root` as volume "ROOT". With `sizeOnly` no data
  // is produced (the image only tells its size). Null, with the reason
  // logged, when a name is refused or libisofs fails.
  static std::unique_ptr<IsoImage> build(const ObjectRef& root, bool sizeOnly);

  std::uint64_t sizeBytes() const { return FSize; }
  burn::burn_source* source() const { return FSource; }
  const std::shared_ptr<ProductionState>& production() const { return FProduction; }

private:
  IsoImage() = default;

  burn::burn_source* FSource = nullptr;
  std::uint64_t FSize = 0;
  std::shared_ptr<ProductionState> FProduction = std::make_shared<ProductionState>();
};

}  // namespace DiscRec::LibBurn
