#pragma once

// The set-ups that the content-scan tests of real files share: files laid at
// sector starts of an image, a FAT32 volume holding them (some deleted), two
// copies back to back, a file cut by the end of the image, and the check that
// each comes back byte for byte with its types. A test file keeps the table of
// its own files and cases and runs them through these. Link vx_recognizers
// (through RecognizerRun) and vx_blockio.

#include "FileInfo/FileTypes.h"
#include "TestKit/FoundFile.h"
#include "TestKit/ImageBuilder.h"
#include "TestKit/RecognizerRun.h"

#include <cstdint>
#include <functional>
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

// The content types whose files a scenario judges; empty: every type. A scan
// may also find files of other types in random bytes or a volume's own
// structures, which are not the scenario's business.
using JudgedTypes = std::vector<std::string>;

// Where a scenario lays its files and what fills the image around them.
struct Layout {
  std::uint64_t firstSector = 3;  // where the first file begins
  std::uint64_t gapSectors = 3;  // behind the sector that a file ends in
  std::uint64_t imageSize = 0;  // 0: what the files need, and slackSectors more
  std::uint64_t slackSectors = 8;
  bool zeros = false;  // zeros instead of seeded random bytes
  // Changes the image once the files lie at `at`, before the scan.
  std::function<void(ImageBuilder& image, const std::vector<KnownFile>& files, const std::vector<std::uint64_t>& at)>
      prepare = nullptr;
};

// An image of a scenario, where its files lie, and what the program's scan
// delivered of it.
struct ScannedImage {
  ImageBuilder image;
  std::vector<std::uint64_t> at;
  ScanOutcome outcome;
};

// The files laid at sector starts as `layout` says, and the image scanned.
ScannedImage scanLaidOut(const std::vector<KnownFile>& files, const Layout& layout = {});

// The scan of the files laid out succeeds and delivers exactly them, in
// order, each where it lies with its types and its own bytes.
void expectFoundAsLaid(const std::vector<KnownFile>& files, const Layout& layout = {});

// For each file alone: two copies of it, the second at the first sector start
// behind the first (the layout's gap is ignored), are both found whole.
void expectEachTwiceBackToBack(const std::vector<KnownFile>& files, Layout layout);

// The files on a FAT32 volume as fat32VolumeWith stores them: each is found
// once with its own bytes and types, and no other file of the judged types.
void expectFoundOnFat32(const std::vector<KnownFile>& files, const JudgedTypes& judged = {});

// A seeded random image that ends `kept` bytes behind `at` and holds there
// the file's first `kept` bytes (all of it when it is shorter), scanned; the
// scan's result is checked.
ScannedImage scanCutByImageEnd(const KnownFile& file, std::uint64_t kept, std::uint64_t at = 16 * kScanSector);

// As scanCutByImageEnd: of the judged types, exactly one file of the file's
// types is found, [at, at + delivered) holding its bytes, or none when
// `delivered` is 0.
void expectCutByImageEnd(const KnownFile& file, std::uint64_t kept, std::uint64_t delivered,
                         const JudgedTypes& judged = {}, std::uint64_t at = 16 * kScanSector);

// The file's last sector is the image's last (its tail filled with random
// bytes): it is found whole.
void expectEndingWithImage(const KnownFile& file, const JudgedTypes& judged = {});

}  // namespace TestKit
