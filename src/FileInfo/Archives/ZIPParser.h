#pragma once

#include "FileInfo/Archives/ZIPRecords.h"
#include "FileInfo/Parser.h"

#include <cstdint>

namespace FileInf {

// Measures a ZIP archive from its first local file header: the local
// headers, then the central directory, then the end record (with its
// comment), whose end is the archive's length. Counts files and directories,
// sums the sizes the local headers give, notes encryption, and tells Word,
// PowerPoint and Excel Open XML documents, StarOffice spreadsheets and Java
// archives from plain archives by a known member name. The parse flags
// change nothing; searches end at the parser's own end.
// Results: Parsed (the end record was found), Partial (members were walked
// but the central directory or its end record is not where the walk ends,
// or the data ends first: the size is where the walk stopped, within the
// data), NotMine or CutShort (no local header at offset 0).
class ZIPParser : public Parser {
 public:
  using Parser::Parser;
  ~ZIPParser() override;

  bool encrypted() const { return FEncrypted; }
  const std::uint64_t& compressedSize() const { return FCompressedSize; }
  const std::uint64_t& uncompressedSize() const { return FUncompressedSize; }
  std::uint32_t fileCount() const { return FFileCount; }
  std::uint32_t directoryCount() const { return FDirectoryCount; }

 protected:
  ParseResult doParse() override;
  void reset() override;

 private:
  enum class MimeType { none, spreadsheet, other };
  // What a stored "mimetype" member's text says; none when it cannot be read.
  MimeType readMimeType(const LocalFileHeader& header, std::uint64_t dataStart);
  // Walks the local headers from offset 0; answers where the walk ended.
  std::uint64_t walkLocalHeaders();
  // The first local or central header signature at or after `from` whose
  // four bytes lie before the parser's end; -1 when there is none, or when
  // the data before one cannot be read.
  std::int64_t nextHeaderSignature(std::uint64_t from);
  // Whether a data descriptor ends just before `end` whose compressed size
  // is that of the member data from `dataStart` to it.
  bool descriptorEndsMember(std::uint64_t dataStart, std::uint64_t end);

  bool FEncrypted = false;
  std::uint64_t FCompressedSize = 0;
  std::uint64_t FUncompressedSize = 0;
  std::uint32_t FFileCount = 0;
  std::uint32_t FDirectoryCount = 0;
};

}  // namespace FileInf
