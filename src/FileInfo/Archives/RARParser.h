#pragma once

#include "FileInfo/Parser.h"

#include <cstdint>

namespace FileInf {

// Walks the block chain of a RAR archive (marker 52 61 72 21 1A 07 00, the
// format before RAR 5) to measure it, total the packed and unpacked sizes of
// its file blocks, count files and directories and note encryption. The walk
// ends after an end-of-archive block, a second marker or a block of unknown
// type (each counted with its length), at a block shorter than its 7-byte
// header, or at a block whose header (with its additional size, or a file
// block's 32 bytes) the data does not hold. The parse flags change nothing;
// the file type is left to the caller. No CRC is checked.
// Results: Parsed (two or more blocks walked), Partial (the marker alone),
// NotMine (another marker, RAR 5 among them), CutShort (no marker's worth of
// data).
class RARParser : public Parser {
 public:
  using Parser::Parser;
  ~RARParser() override;

  bool encrypted() const { return FEncrypted; }
  const std::uint64_t& compressedSize() const { return FCompressedSize; }
  const std::uint64_t& uncompressedSize() const { return FUncompressedSize; }
  std::uint32_t fileCount() const { return FFileCount; }
  std::uint32_t directoryCount() const { return FDirectoryCount; }

 protected:
  ParseResult doParse() override;
  void reset() override;

 private:
  bool FEncrypted = false;
  std::uint64_t FCompressedSize = 0;
  std::uint64_t FUncompressedSize = 0;
  std::uint32_t FFileCount = 0;
  std::uint32_t FDirectoryCount = 0;
};

}  // namespace FileInf
