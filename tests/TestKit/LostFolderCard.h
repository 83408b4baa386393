#pragma once

// A camera card for tests of folders whose first sector is lost, made at
// test time by mkfs.vfat and filled by mtools: DCIM with 100CANON and
// 101CANON of real photos (IMG_1001.JPG ...), then 20 8.3 pictures in DCIM
// itself (the first twelve share DCIM's first sector with its dot entries
// and its two folders); MISC with five long-named letters; 20 8.3 files in
// the root (the first fourteen share its first sector with DCIM and MISC).
// It says where a folder's first sector lies and where each file should come
// back once that sector is lost: a scan that keeps what survives puts a
// folder whose entry lay there into "<folder>/Lost folders/<its first
// cluster>" and loses only the files whose own entries lay there.

#include "TestKit/FatImage.h"
#include "TestKit/FatVolume.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace TestKit {

struct LostFolderCard {
  std::unique_ptr<FatImage> Image;
  FatGeometry Geometry;
  std::map<std::string, std::vector<std::uint8_t>> Files;  // by path, "/" separated

  // The byte offset of the first sector of `folder` ("" for the root; else
  // a folder of the root, found by its 8.3 entry in the root's first
  // sector) in `image`, a copy of the card's bytes from before any damage.
  std::uint64_t firstSectorOf(const std::vector<std::uint8_t>& image, const std::string& folder) const;
  // Each file's path once that sector is lost, by its path; the files whose
  // entries lay there are left out.
  std::map<std::string, std::string> pathsAfterLosing(const std::vector<std::uint8_t>& image,
                                                      const std::string& folder) const;
};

// Fails the current test when the tools refuse; Geometry.BytesPerCluster is
// 0 then.
std::unique_ptr<LostFolderCard> makeLostFolderCard(const FatFormat& format);

// The first cluster that the 8.3 entry named `name` ("IMG_1001.JPG", "DCIM")
// in the 512 bytes at `sector` names; nothing when it is not there.
std::optional<std::uint32_t> shortEntryCluster(const std::vector<std::uint8_t>& image, std::uint64_t sector,
                                               const std::string& name);

}  // namespace TestKit
