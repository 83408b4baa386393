#pragma once

// The set-ups that the content-scan tests of real files share: files laid at
// sector starts of an image, a FAT32 volume holding them (some deleted), and
// the check that each comes back byte for byte with its types. Link
// vx_recognizers (through RecognizerRun) and vx_blockio.

#include "FileInfo/FileTypes.h"
#include "TestKit/FoundFile.h"
#include "TestKit/ImageBuilder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace TestKit {

inline constexpr std::uint64_t kScanSector = 512;

constexpr std::uint64_t roundUpToSector(std::uint64_t v) { return (v + kScanSector - 1) / kScanSector * kScanSector; }

// A file the scan must find, and what it must deliver of it.
struct KnownFile {
  std::string name;  // for messages
  std::vector<std::uint8_t> bytes;  // as laid in the image
  std::string contentType;
  FileInf::EFileType fileType = FileInf::ftNotSet;
  // The size found when it is not the file's own: less for a file whose tail
  // belongs to no structure, more for a type that rounds up to whole sectors.
  std::uint64_t foundSize = 0;

  std::uint64_t found() const { return foundSize != 0 ? foundSize : bytes.size(); }
};

// What the scan delivers of the file laid at `at`.
FoundFile foundAt(const KnownFile& file, std::uint64_t at);

// The bytes the scan delivered for the file are its own: the first found()
// bytes of it, or all of it and whatever the image holds behind it up to
// found() bytes.
bool sameContent(const std::vector<std::uint8_t>& delivered, const KnownFile& file);

// Lays the files one after another at sector starts from `first`, each
// followed by `gapSectors` sectors of what the image holds; answers where
// each begins. Fails the test (through ImageBuilder::place) when they do not fit.
std::vector<std::uint64_t> layAtSectorStarts(ImageBuilder& image, const std::vector<KnownFile>& files,
                                             std::uint64_t first, std::uint64_t gapSectors);

// The image size that layAtSectorStarts needs for the files, with `slackSectors` more.
std::uint64_t sectorStartsImageSize(const std::vector<KnownFile>& files, std::uint64_t first, std::uint64_t gapSectors,
                                    std::uint64_t slackSectors = 8);

// A fresh FAT32 volume of `kibibytes` KiB (mkfs.vfat, mtools) holding the
// files in order as "F<n>.BIN", with every third one from the second deleted
// (mdel: the bytes stay where they were); its whole image.
ImageBuilder fat32VolumeWith(const std::vector<KnownFile>& files, std::uint32_t kibibytes = 40000);

// Each known file is among the delivered ones once with its own bytes and
// its content and file types (test failures name it otherwise); answers, per
// delivered file, whether it was one of them, for the caller to judge the rest.
std::vector<bool> expectEachFoundByContent(const ImageBuilder& image, const std::vector<FoundFile>& delivered,
                                           const std::vector<KnownFile>& files);

}  // namespace TestKit
