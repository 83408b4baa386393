#pragma once

#include "FileInfo/Parser.h"

#include <cstdint>

namespace FileInf {

// The 16 bytes at the start of every R3D atom, decoded from the stored bytes.
struct R3DChunkHeader {
  std::uint32_t size = 0;  // big-endian at 0: the atom's bytes
  char name[4] = {};       // at 4
  char signature[2] = {};  // at 10: "R2" in every atom

  static R3DChunkHeader from(const std::uint8_t* bytes);
};

// A Redcode R3D file: a chain of atoms from offset 0, each at a multiple of
// 4096 bytes, the first a "RED2" atom smaller than 4096 bytes. The walk ends
// at the first atom header that cannot be read or fails the atom test (the
// "R2" signature, a size from 1 up to the bytes left, a known or R-patterned
// name), or at a further "RED2" atom (the next file). Parsed with type R3D and the end of the last atom, rounded up to
// 4096 and clipped to the end of the data; NotMine when the data does not
// begin with a valid "RED2" atom. Reads no metadata.
class R3DParser : public Parser {
 public:
  static constexpr std::uint64_t atomAlignment = 4096;

  using Parser::Parser;
  ~R3DParser() override;

 protected:
  ParseResult doParse() override;
  void reset() override {}

 private:
  [[nodiscard]] bool readHeader(std::uint64_t offset, R3DChunkHeader& header);
  bool isValidAtom(const R3DChunkHeader& header, std::uint64_t limit);
  void processAtom(const R3DChunkHeader& header);

  std::uint64_t FPosition = 0;
  std::uint64_t FDataLength = 0;
};

}  // namespace FileInf
