#pragma once

#include "FileInfo/Documents/OLERecords.h"
#include "FileInfo/Parser.h"

#include <cstdint>
#include <vector>

namespace FileInf {

// Measures an OLE2 compound file (Word, Excel, PowerPoint, Publisher and
// Ichitaro documents) and tells the writing application from the names of its
// directory entries. The size is the header sector plus sectors 0 to the
// highest sector that the header, the mini stream or the FAT references.
// Reads no metadata: the parse flags change nothing. The signature is left to
// the caller. Results: Parsed, NotMine (inconsistent header counts, a broken or
// cyclic chain, a sector size outside 128 bytes to 64 KiB), CutShort (a needed
// sector lies outside the data).
class OLEStreamParser : public Parser {
 public:
  using Parser::Parser;
  ~OLEStreamParser() override;

  std::uint32_t sectorSize() const { return FSectorSize; }

 protected:
  ParseResult doParse() override;
  void reset() override;

 private:
  // The `FSectorSize` bytes of sector n, at (n + 1) × sector size; throws
  // Utils::DataAccessError when they are not all in the view.
  const std::uint8_t* sectorData(std::uint32_t sector);
  // Appends the chain from `start` (not its ending negative value) to `out`;
  // false for a negative start, a cycle or a sector beyond the FAT.
  [[nodiscard]] bool readSectorChain(std::int32_t start, std::vector<std::int32_t>& out);
  // Reads the FAT sector list from the header and the DIFAT sectors.
  ParseResult readFatSectors(const OLEHeader& header);

  std::uint32_t FSectorSize = 0;
  std::int32_t FMiniStreamStart = -2;
  std::vector<std::int32_t> FFatSectors;
  std::vector<std::int32_t> FMiniFatChain;
  std::vector<std::int32_t> FMiniStreamChain;
};

}  // namespace FileInf
