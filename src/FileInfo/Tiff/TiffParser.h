#pragma once

#include "BlockIO/DataView.h"
#include "FileInfo/FileInformation.h"
#include "FileInfo/ParseResult.h"
#include "FileInfo/Tiff/TiffFile.h"

#include <cstdint>
#include <memory>
#include <set>
#include <unordered_set>
#include <vector>

namespace FileInf {

class TiffIFD;
class TiffTag;

// Reads a TIFF structure (a TIFF file, a TIFF-based raw, the Exif block of a
// JPEG, a maker note with its own header) starting at `startOffset` of a view
// into a tree of TiffFile/TiffIFD/TiffTag nodes, and measures how far the
// structure and its image data reach.
//
// The parser is itself a view whose offset 0 is the structure's origin, so tag
// values are read through it (TiffTag::rawdata(parser, ...)). The parent view
// is not owned and must outlive the parser; one thread at a time.
//
// Damaged input: every IFD is read at most once per parser, chains stop at a
// link seen before, maker notes and pointer tags nest at most
// maxNestingDepth levels, and one walk reads at most maxEntries entries in
// all, so a hostile structure ends quickly with what could be read.
class TiffParser : public Utils::DataView {
 public:
  static constexpr int maxNestingDepth = 64;
  static constexpr std::uint64_t maxEntries = 1u << 18;

  TiffParser(Utils::DataView& parent, std::uint64_t startOffset);
  ~TiffParser() override;

  // NotMine: no TIFF structure starts here; CutShort: the view ends (or cannot
  // be read) before the structure could be read; Parsed: read without fault;
  // Partial: read, but some entries were implausible or some sub-structure
  // unreadable. A failed read never escapes (other exceptions are bugs and
  // do); a second call parses afresh.
  ParseResult parse();

  // The root, or null before a parse and after a parse that failed for want of
  // a signature or readable data. After a parse that succeeded the root holds
  // at least one IFD (IFD0 first).
  const TiffFile* tiff() const { return FRoot.get(); }
  TiffFile* tiff() { return FRoot.get(); }

  std::uint64_t startOffset() const { return FStartOfFileOffset; }
  EByteOrder byteOrder() const { return FByteOrder; }
  bool lsb() const { return FByteOrder == boLSB; }
  std::uint16_t tohost(const std::uint16_t& raw) const;
  std::uint32_t tohost(const std::uint32_t& raw) const;

  // Positions from the structure's origin, in 64 bits (a sum never wraps to a
  // small size). Call only after a parse that succeeded.
  // The end of every IFD and every out-of-entry tag value, nested ones included.
  std::uint64_t getEndOfStructures() const;
  // Ends of the strips, tiles and JPEG interchange stream of the image's own
  // IFDs (not maker notes); 0 when there is none. An end beyond 4 GiB cannot
  // belong to a classic TIFF and is not counted.
  std::uint64_t getEndOfStrips();
  std::uint64_t getEndOfTiles();
  std::uint64_t getEndOfJPEGInterchangeFormat();
  std::uint64_t getEndOfImageData();
  // The structure's size: the larger of the image data end and the structure
  // end, plus the 4 bytes of a terminating zero link that ends there.
  std::uint64_t getEndOfFile();

  std::uint64_t absoluteOffset(std::uint64_t offset) const override;
  void rangeHint(std::uint64_t value) override;
  std::uint32_t blockSize() const override;
  std::uint64_t blockCount() const override;
  std::uint32_t segmentLength() const override;
  std::int64_t segmentBegin(std::uint64_t offset) const override;
  void log(Log::ObjectLogger& logger) const override;
  const std::uint8_t* getData(std::uint64_t offset, std::uint32_t length) override;

 private:
  // Shared by a parser and the parsers it nests for maker notes and embedded
  // JPEGs: the limits hold for the whole walk.
  struct WalkContext {
    std::uint64_t entries = 0;
    std::set<std::uint64_t> nestedOrigins;  // absolute offsets already parsed as nested structures
    bool budgetLogged = false;
  };
  struct ImageDataEnds {
    std::uint64_t strips = 0;
    std::uint64_t tiles = 0;
    std::uint64_t jpeg = 0;
  };

  TiffParser(Utils::DataView& parent, std::uint64_t startOffset, WalkContext& context, int depth);

  void clear();
  [[nodiscard]] bool readSignature(ETiffSignature& signature, EByteOrder& order, std::uint32_t& firstIFD);
  ParseResult readStructure(ETiffSignature signature, EByteOrder order, std::uint32_t firstIFD);
  ParseResult parseIFDLinkedList(std::uint64_t offset, TiffNode& parent, bool precheck, int depth);
  ParseResult readIFD(TiffIFD& ifd);
  bool looksLikeIFD(std::uint64_t offset);
  bool isSeen(std::uint64_t offset) const;
  ParseResult dispatchTag(TiffTag& tag, int depth);
  ParseResult parseIFDPointers(TiffTag& tag, bool precheck, int depth);
  ParseResult parseExifMakerNoteTagIFDs(TiffTag& tag, int depth);
  ParseResult parseJPEGTag(TiffTag& tag, int depth);
  ParseResult parseNested(TiffTag& tag, std::uint64_t nestedStart, int depth, bool headerless);

  std::uint64_t structureEnd(const TiffNode& node) const;
  ImageDataEnds imageDataEnds(const std::vector<const TiffIFD*>& ifds);
  std::uint64_t pairEnd(const TiffTag& offsets, const TiffTag& counts);
  static std::uint64_t maxOf(const ImageDataEnds& ends);
  std::vector<const TiffIFD*> imageIFDs() const;

  Utils::DataView& FParent;
  std::uint64_t FStartOfFileOffset;
  EByteOrder FByteOrder = boUnknown;
  std::unique_ptr<TiffFile> FRoot;
  std::set<std::uint32_t> FSeenIFDOffsets;
  std::uint64_t FEndOfTerminatedIFDChain = 0;
  std::unordered_set<const TiffIFD*> FDispatched;  // IFDs whose tags were followed
  WalkContext FOwnContext;
  WalkContext& FContext;
  int FDepth = 0;
};

}  // namespace FileInf
