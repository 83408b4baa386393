#pragma once

// A FAT card whose free space looks like directories, made at test time the
// way bench/make-directory-like-image.py makes the big ones: mkfs.vfat and
// mtools put real photos into DCIM/100CANON, then every cluster the first
// allocation-table copy marks free gets a copy of one directory cluster:
// "." naming that cluster, ".." naming the root, and short entries
// IMG_0001.JPG ... to the cluster's end, which point in turn
//   at a real photo's data, with its size (a copy of 100CANON),
//   at a cluster past the volume's last one,
//   inside the volume, with a size of 4 GiB - 1 bytes,
//   at a cluster of their own (the copy's cluster plus the slot), one to
//   three clusters long: plausible, and no two alike.
// A card kept for years keeps such clusters from folders of a life before
// its last quick format; a hostile image has nothing else.

#include "TestKit/FatImage.h"
#include "TestKit/FatVolume.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace TestKit {

struct DirectoryLikeCard {
  std::unique_ptr<FatImage> Image;  // its file holds the filled card
  FatGeometry Geometry;
  // The real photos by path ("DCIM/100CANON/IMG_0001.JPG").
  std::map<std::string, std::vector<std::uint8_t>> Files;
  // The directory-like clusters, ascending.
  std::vector<std::uint32_t> Filled;
};

// What else happens to the card.
struct DirectoryLikeFill {
  // At most this many free clusters are filled (the lowest); 0: all.
  std::size_t MaxClusters = 0;
  // Each filled cluster becomes a one-cluster chain of its own in every
  // table copy, which no entry names (else it stays free).
  bool Chained = false;
};

// Fails the current test when the tools refuse (Geometry.BytesPerCluster is
// 0 then). `photos` real samples, each with a line of its own appended.
std::unique_ptr<DirectoryLikeCard> makeDirectoryLikeCard(const FatFormat& format, unsigned photos,
                                                         const DirectoryLikeFill& fill);

// Fills the free clusters of the FAT16 or FAT32 volume in `image` as above;
// `real` holds the first cluster and size of each real file. Returns the
// clusters filled.
std::vector<std::uint32_t> fillFreeClustersWithDirectories(std::vector<std::uint8_t>& image, const FatGeometry& g,
                                                           const std::vector<std::pair<std::uint32_t, std::uint32_t>>& real,
                                                           const DirectoryLikeFill& fill);

}  // namespace TestKit
