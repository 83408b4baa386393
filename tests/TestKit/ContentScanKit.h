#pragma once

// A small register of controllable content types for content-scan tests.
//
// Each test type occupies a slot; its recognizer reads what to report from
// the planted header itself: at offset 16 + 8 * slot two little-endian u32,
// the sizes of a first and a second file [0, size) (0: none). Two sizes have
// a meaning of their own: kFail makes the analysis answer resNotImplemented,
// kReadPast makes it read far past the view (a DataAccessError). A type with
// `claims` set reports one file instead, of the first size, verified over
// the second (kAllVerified: all of it). kThrow makes the analysis throw a
// std::runtime_error ("planted failure"), kThrowOther an int.

#include "BlockIO/MemoryDataView.h"
#include "ContentAnalysis/ContentAnalyzer.h"
#include "ContentAnalysis/ContentTypeDefinition.h"
#include "ContentAnalysis/ContentTypeRegister.h"
#include "FileInfo/FileTypes.h"
#include "Foundation/ErrorCodes.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace ContentScanKit {

constexpr int kSlots = 48;
constexpr std::uint32_t kFail = 0xFFFFFFFF;
constexpr std::uint32_t kReadPast = 0xFFFFFFFE;
constexpr std::uint32_t kAllVerified = 0xFFFFFFFD;
constexpr std::uint32_t kThrow = 0xFFFFFFFC;
constexpr std::uint32_t kThrowOther = 0xFFFFFFFB;
constexpr std::uint32_t kBlockSize = 512;

// Slots whose analysis ran, in order; cleared by every TypeRegister. Read it
// once no other thread analyzes any more (after endScan).
extern std::vector<int> gAnalyses;
// Analyses run on another thread than the one that made the TypeRegister.
int analysesElsewhere();

struct Signature {
  std::uint32_t offset;
  std::string bytes;
};

struct TypeRow {
  const char* name;
  std::uint8_t priority = 100;
  ContentRecognition::EValidationMethod validation = ContentRecognition::vmSignatureOnly;
  ContentRecognition::ESizeCalculationMethod sizing = ContentRecognition::scmRecognizer;
  std::uint32_t flags = 0;
  std::uint64_t minSize = 8;
  std::uint64_t maxSize = 1 << 20;
  std::vector<Signature> signatures;
  FileInf::EFileType fileType = FileInf::ftBMP;
  bool claims = false;
};

// A register of test types; the slot of a type is its content type index.
// One at a time: slots are process-wide.
class TypeRegister {
 public:
  TypeRegister();
  ~TypeRegister();
  TypeRegister(const TypeRegister&) = delete;
  TypeRegister& operator=(const TypeRegister&) = delete;

  // Registers the type in the next slot and answers the slot.
  int add(const TypeRow& row);
  // A type whose factory makes no recognizer.
  int addWithoutRecognizer(const TypeRow& row);
  ContentRecognition::ContentTypeRegister& reg() { return FRegister; }

 private:
  ContentRecognition::ContentTypeRegister FRegister;
};

// Zero-filled sectors with planted headers.
class Image {
 public:
  explicit Image(std::size_t sectors) : FBytes(sectors * kBlockSize, 0) {}
  std::vector<std::uint8_t>& bytes() { return FBytes; }
  void put(std::uint64_t offset, const std::string& text);
  // What the recognizer of `slot` reports for a header at `header`.
  void setSizes(std::uint64_t header, int slot, std::uint32_t first, std::uint32_t second = 0);
  Utils::MemoryDataView view() const { return Utils::MemoryDataView(FBytes, kBlockSize); }

 private:
  std::vector<std::uint8_t> FBytes;
};

struct Found {
  std::string type;  // the content type's name; "" for a file without one
  FileInf::EFileType fileType;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> extents;
  bool operator==(const Found&) const = default;
};
void PrintTo(const Found& found, std::ostream* out);

Found describe(const ContentRecognition::RecognizedFile& file);

struct ScanOutcome {
  ErrorCodes::EResult result = ErrorCodes::resOK;
  std::vector<Found> files;
};

// beginScan over all blocks of the view at the given offsets of each block,
// scanNextBlock until finished or failed, draining the ready list after
// every block; endScan.
ScanOutcome scanAll(ContentRecognition::ContentAnalyzer& analyzer, Utils::DataView& view,
                    std::uint32_t firstOffset = 0, std::uint32_t endOffset = kBlockSize);

}  // namespace ContentScanKit
