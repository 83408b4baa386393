#pragma once

#include "Defragmenter/DefragContentAnalyzer.h"
#include "Defragmenter/Heif/HeifItems.h"
#include "Defragmenter/Heif/HeifUnitCheck.h"

#include <cstdint>
#include <vector>

namespace ContentRecognition::Heif {

// One candidate HEIF picture (HEIC, AVIF) at an ftyp naming an image brand.
// assembleFile reads the ftyp and the meta atom behind it (both must lie
// whole in the file's first bytes), then checks every unit of the coded
// items' data (primary image, grid tiles, thumbnails) and the Exif item where
// the item locations put them. Where a unit fails, the foreign data before it
// is searched for as movies search it before a failing sample: gap lengths in
// steps of the reassembly unit until the unit and the next ones check. A
// picture whose units all check where they stand is left to the plain scan
// (answer 2), as is one whose meta cannot be read or whose gap is not found.
// Scan thread only; nothing leaves assembleFile as an exception.
class DefragContentAnalyzerHeif : public DefragContentAnalyzer {
 public:
  using DefragContentAnalyzer::DefragContentAnalyzer;

  std::uint8_t assembleFile() override;
  // HEIC, or AVIF by the major brand; meaningful after assembleFile.
  FileInf::EFileType fileType() const override { return FFileType; }

  // The most unit checks one picture's gap searches may make.
  static constexpr std::uint64_t kMaxChecks = 1u << 18;
  static constexpr std::size_t kMaxGaps = 64;
  // Units of the next items that must check behind a gap length.
  static constexpr unsigned kConfirmUnits = 3;

 private:
  struct Segment {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
    const HeifItem* item = nullptr;
  };
  struct Cursor {
    std::size_t segment = 0;
    std::uint64_t position = 0;  // logical
  };

  std::uint8_t assemble();
  bool readHead(std::vector<std::uint8_t>& meta, std::uint64_t& metaEnd);
  // The unit at the cursor read `shift` bytes further on; length 0 when it fails.
  HeifUnit checkAt(const Cursor& cursor, std::uint64_t shift);
  void advance(Cursor& cursor, std::uint64_t length) const;
  bool atEnd(const Cursor& cursor) const { return cursor.segment >= FSegments.size(); }
  // Whether the unit at the cursor and up to kConfirmUnits behind it check
  // with the data `shift` bytes further on.
  bool confirms(Cursor cursor, std::uint64_t shift);

  FileInf::EFileType FFileType = FileInf::ftHEIC;
  HeifMeta FMeta;
  std::vector<Segment> FSegments;
  std::uint64_t FChecks = 0;
};

}  // namespace ContentRecognition::Heif
