#pragma once

// The register check's corpus: for every row of the content-type table, the
// real file that shows its type finds files whole, or why it has none. Files
// come from the shared samples or from tests/fixtures (made by the Debian
// tools of tools/fixtures). Laid at sector starts of random data, or copied
// to a FAT32 volume with some deleted, each must be found at its place, whole,
// with its type; a type sized until the next file ends where the next file
// begins (or at its type's largest size). Link vx_recognizers (through RecognizerRun) and vx_blockio.

#include <cstdint>
#include <vector>

#include "ContentAnalysis/ContentTypeTable.h"
#include "FileInfo/FileTypes.h"
#include "TestKit/FoundFile.h"
#include "TestKit/ImageBuilder.h"
#include "TestKit/ScanScenarios.h"

namespace TestKit {

enum class CorpusState {
  File,           // registered: `file` is found whole with `fileType`
  NoRealFile,     // registered, but there is no real file of it: `reason`
  NotRegistered,  // not in the program's register: `reason`
};

struct CorpusRow {
  ContentRecognition::EContentTypeRow row;
  CorpusState state = CorpusState::File;
  // "samples/NAME" (the shared samples) or a path under tests/fixtures.
  const char* file = "";
  FileInf::EFileType fileType = FileInf::ftNotSet;
  // Only part of the file is one of the type: `length` bytes from `from`
  // (0: to the end); then filled up with zeros to `padTo` bytes.
  std::uint64_t from = 0;
  std::uint64_t length = 0;
  std::uint64_t padTo = 0;
  // The size found when it is not the bytes laid (see KnownFile::foundSize);
  // kWholeSectors: rounded up to whole sectors.
  std::uint64_t found = 0;
  // Why there is no file, or why a file is special.
  const char* reason = "";
};

inline constexpr std::uint64_t kWholeSectors = ~std::uint64_t{0};

// One row per row of the content-type table, in its order.
const std::vector<CorpusRow>& contentTypeCorpus();

// The bytes that a File row lays (fails the test naming a missing file).
std::vector<std::uint8_t> corpusBytes(const CorpusRow& row);

// The type is sized until the next file (its row's sizing method).
bool sizedUntilNextFile(const CorpusRow& row);

// The File rows as they are laid: those sized until the next file first, so
// that each is followed by another file that ends it.
struct CorpusFile {
  const CorpusRow* row;
  KnownFile known;  // found() is the size of a measured type only
};
std::vector<CorpusFile> corpusFiles();

// An image holding every corpus file and what the content scan must find in
// it: each file at its place with its type, in the order of the image.
struct CorpusImage {
  ImageBuilder image;
  std::vector<FoundFile> expected;
  std::vector<const CorpusRow*> rows;  // the row of each expected file
};

// The files at sector starts of random data, a few random sectors between.
CorpusImage corpusInRandomData();
// The files copied to a fresh FAT32 volume, every third from the second
// deleted again (TestKit::fat32VolumeWith).
CorpusImage corpusOnFat32Volume();

}  // namespace TestKit
