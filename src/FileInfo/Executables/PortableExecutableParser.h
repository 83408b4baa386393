#pragma once

#include "FileInfo/Parser.h"

namespace FileInf {

// Windows executables in the Portable Executable format: an MS-DOS header
// ("MZ") whose e_lfanew points to "PE\0\0", a COFF file header marking an
// executable image, and a section table. Tells a DLL from a program and
// measures the file as the furthest end of section data or of the
// certificate table of a signed file; data appended after both (and a COFF
// symbol table) is not counted. Offsets are 64-bit. The parse flags change
// nothing.
// Results: Parsed, NotMine (a header test failed), CutShort (a header or
// section header outside the data).
class PortableExecutableParser : public Parser {
 public:
  using Parser::Parser;
  ~PortableExecutableParser() override;

 protected:
  ParseResult doParse() override;
  void reset() override;

 private:
  // End of the certificate table (data directory 4) named by the optional
  // header at `optional` of `size` bytes; 0 when it names none.
  std::uint64_t certificateTableEnd(std::uint64_t optional, std::uint16_t size);
};

}  // namespace FileInf
