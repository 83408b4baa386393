#pragma once

#include "FileInfo/Parser.h"

#include <cstdint>
#include <string>

namespace FileInf {

// Matroska and WebM files: an EBML header whose DocType is "matroska" (MKV)
// or "webm" (WEBM), then one Segment. The parser measures the file by its
// structure, never by reading the media:
// - a Segment of known size: its top-level elements (SeekHead, Info, Tracks,
//   Cluster, Cues, Attachments, Chapters, Tags, Void, CRC-32) are walked by
//   their sizes up to the Segment's end, which ends the file;
// - a Segment of unknown size (all size bits set: a live recording, a stream
//   written to a pipe): the same elements are walked until bytes that are not
//   one of them, and the file ends behind the last of them that is not Void.
//   A Cluster of unknown size is walked through its children (SimpleBlock,
//   BlockGroup, Timestamp ...) until the next top-level element.
//
// Results: NotMine for bytes that are no such file (no EBML header, another
// DocType, a damaged header, no Segment behind it); CutShort when the data
// ends inside the header or before the Segment's; Parsed when the walk
// reached the Segment's end (known size) or stopped at foreign bytes
// (unknown size); Partial when a known-size Segment's walk stopped at bytes
// that do not fit it, or the data ended inside it. fileSize is then the
// claimed end, clipped to the data, and verifiedSize what the walk vouches for.
//
// Hostile data: element headers are checked before their sizes are used
// (overflow-safe, against the Segment and the data), every step moves
// forward by at least one element header, the walk stops after
// maxElementsWalked elements, the structure is only three levels deep (no
// recursion), and nothing is allocated from a size field (the DocType is
// compared in place, at most maxDocTypeLength bytes).
class MatroskaParser : public Parser {
 public:
  using Parser::Parser;
  ~MatroskaParser() override;

  static constexpr std::uint32_t idEBML = 0x1A45DFA3;
  static constexpr std::uint32_t idSegment = 0x18538067;
  static constexpr std::uint32_t idCluster = 0x1F43B675;
  // The EBML header's body is a few dozen bytes; a larger one is not a header.
  static constexpr std::uint64_t maxHeaderSize = 4096;
  static constexpr std::uint64_t maxDocTypeLength = 32;
  static constexpr std::uint64_t maxElementsWalked = std::uint64_t{1} << 24;

  const std::string& docType() const { return FDocType; }
  bool unknownSizeSegment() const { return FUnknownSizeSegment; }
  // Bytes from the start that the walk stepped over element by element.
  std::uint64_t verifiedSize() const { return FVerifiedSize; }

 protected:
  ParseResult doParse() override;
  void reset() override;

 private:
  struct ElementHeader {
    std::uint32_t id = 0;
    std::uint64_t size = 0;
    std::uint64_t headerLength = 0;
    bool unknownSize = false;
  };
  enum class EHeaderRead { Read, Invalid, DataEnds };
  enum class EWalkEnd { Reached, Foreign, DataEnds };

  // The element header at `position`: Invalid for bytes that cannot begin
  // one (an ID or size of no valid length, a reserved ID), DataEnds when
  // the data ends inside it.
  EHeaderRead readHeader(std::uint64_t position, ElementHeader& header);
  [[nodiscard]] ParseResult readEBMLHeader(const ElementHeader& header);
  // Walks the Segment's top-level elements in [begin, end); `end` is the
  // data's end for a Segment of unknown size. `walked` ends where the walk
  // stopped, `solid` behind the last element that was not Void or CRC-32.
  EWalkEnd walkSegment(std::uint64_t begin, std::uint64_t end, bool unknownSize, std::uint64_t& walked,
                       std::uint64_t& solid);
  // Walks an unknown-size Cluster's children from `begin`; `walked` ends at
  // the first element that is not a child (Reached when it is a top-level
  // element, the next Cluster say; Foreign otherwise).
  EWalkEnd walkOpenCluster(std::uint64_t begin, std::uint64_t end, std::uint64_t& walked);
  // A Block's or SimpleBlock's body begins with a track number of 1 or more.
  bool isPlausibleBlock(std::uint64_t body, std::uint64_t size);
  [[nodiscard]] bool takeStep();

  std::string FDocType;
  bool FUnknownSizeSegment = false;
  std::uint64_t FVerifiedSize = 0;
  std::uint64_t FSteps = 0;
};

}  // namespace FileInf
