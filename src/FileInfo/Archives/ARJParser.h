#pragma once

#include "FileInfo/Parser.h"

#include <cstdint>

namespace FileInf {

// Walks an ARJ archive from its main header (id 60 EA) through its local
// headers and their data to the 4-byte end header, measuring the archive,
// totalling the compressed and uncompressed sizes, counting files and
// directories and noting encryption (a garbled or secured archive, from the
// main header's flags). The parse flags change nothing; the file type is left
// to the caller. No CRC is checked.
// Results: Parsed (the end header was reached: the size is its end), Partial
// (a position without the header id ended the walk there), NotMine (no id or
// a main header out of range), CutShort (a header cut off by the data's end).
class ARJParser : public Parser {
 public:
  using Parser::Parser;
  ~ARJParser() override;

  bool encrypted() const { return FEncrypted; }
  const std::uint64_t& compressedSize() const { return FCompressedSize; }
  const std::uint64_t& uncompressedSize() const { return FUncompressedSize; }
  std::uint32_t fileCount() const { return FFileCount; }
  std::uint32_t directoryCount() const { return FDirectoryCount; }

 protected:
  ParseResult doParse() override;
  void reset() override;

 private:
  // Offset after the extended-header size field at `offset` and the
  // extended header it announces.
  std::uint64_t skipExtendedHeader(std::uint64_t offset);

  bool FEncrypted = false;
  std::uint64_t FCompressedSize = 0;
  std::uint64_t FUncompressedSize = 0;
  std::uint32_t FFileCount = 0;
  std::uint32_t FDirectoryCount = 0;
};

}  // namespace FileInf
