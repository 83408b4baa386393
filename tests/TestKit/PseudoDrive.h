#pragma once

// libburn "stdio:" pseudo-drives as the disc-recording layer's recorders: each
// disc is written into an image file, which xorriso reads back.

#include "discrec/DiscRecPlatform.h"
#include "TestKit/TempDir.h"
#include "linux/discrec/LibBurnDiscRec.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace TestKit {

// A pseudo-drive that writes its disc into `image`, with room for
// `capacityBlocks` blocks of 2048 bytes; `id` is its recorder id.
inline DiscRec::LibBurn::RecorderSpec pseudoDrive(const std::string& image, std::uint64_t capacityBlocks,
                                                  const std::string& id) {
  return {"stdio:" + image, id, "VX5", "Pseudo Writer", "1.0", capacityBlocks};
}
// ... named after its image ("pseudo:" + image).
inline DiscRec::LibBurn::RecorderSpec pseudoDrive(const std::string& image, std::uint64_t capacityBlocks) {
  return pseudoDrive(image, capacityBlocks, "pseudo:" + image);
}

// The libburn backend over `recorders` is the disc-recording layer's platform
// while this lives; the previous one comes back after.
// Header only: the test kit does not link the recording layer, its users do.
class ScopedLibBurn {
 public:
  explicit ScopedLibBurn(std::vector<DiscRec::LibBurn::RecorderSpec> recorders)
      : FPrevious(DiscRec::setPlatform(std::make_shared<DiscRec::LibBurnDiscRec>(std::move(recorders)))) {}
  ~ScopedLibBurn() { DiscRec::setPlatform(FPrevious); }
  ScopedLibBurn(const ScopedLibBurn&) = delete;
  ScopedLibBurn& operator=(const ScopedLibBurn&) = delete;

 private:
  std::shared_ptr<DiscRec::Platform> FPrevious;
};

// The one recorder of a test that burns through the whole stack: a
// pseudo-drive with the id `pseudoWriterId`.
inline const std::string pseudoWriterId = "pseudo:writer";
class PseudoWriter : public ScopedLibBurn {
 public:
  PseudoWriter(const std::string& image, std::uint64_t capacityBlocks)
      : ScopedLibBurn({pseudoDrive(image, capacityBlocks, pseudoWriterId)}) {}
};

// Every file of the image's Joliet tree, by its path, with its bytes,
// extracted by xorriso into `dir` (names as UTF-8 whatever the test's locale).
// A failed extraction fails the current test.
std::map<std::string, std::vector<std::uint8_t>> jolietFiles(const std::string& iso, const TempDir& dir);

}  // namespace TestKit
