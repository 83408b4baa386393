#pragma once

#include "FileInfo/FileTypes.h"

#include <cstdint>
#include <map>
#include <string>

namespace Log {
class ObjectLogger;
}

namespace FileInf {

class TiffParser;
class TiffTag;

// Decides which TIFF-based type (TIFF, DNG, CR2, NEF, ARW, ORF, RW2, ...) a
// parsed structure is and where the file ends, following each maker's habit
// of appending data the structure does not describe (JPEG previews, trailers,
// maker blocks). The analysis runs in the constructor; the parser must have
// parsed successfully and outlive the analyzer.
//
// fileSize is an offset from the TIFF header (the parser's start). Sizes are
// 64-bit: sums and roundings never wrap to a small size. No exception leaves
// the analysis: a read that fails ends the size rule as the rule says, or
// makes it fail (hasSize false).
class TiffAnalyzer {
 public:
  TiffAnalyzer(TiffParser& parser, bool classify);

  bool hasType() const { return FHasType; }
  bool hasSize() const { return FHasSize; }
  bool allOK() const { return FHasType && FHasSize; }
  EFileType fileType() const { return FFileType; }
  std::uint64_t fileSize() const { return FFileSize; }
  // Where the file's last part begins when the size rule counted it from the
  // picture's dimensions alone (Panasonic's raw data): nothing describes
  // those bytes, so nothing can confirm them. 0 when the rule took the
  // size from the structure or from data it found.
  std::uint64_t dimensionSizedFrom() const { return FDimensionSizedFrom; }
  const std::string& make() const { return FMake; }
  const std::string& model() const { return FModel; }
  const std::string& software() const { return FSoftware; }
  const std::string& normalizedMake() const { return FNormalizedMake; }

  // The maker's name in one fixed form ("Nikon", "Eastman Kodak Company"), or
  // "UNHANDLED: " and the trimmed lower-case text.
  static std::string normalizeMake(const std::string& make);
  // Decision paths ("NoDNGVersion::C5D8", ...) and the types they decide.
  static const std::map<std::string, EFileType>& decisionTable();

  void log(Log::ObjectLogger& logger) const;

 private:
  const TiffTag* topTag(std::uint16_t number) const;
  std::string tagText(std::uint16_t number) const;

  [[nodiscard]] bool findTiffType();
  [[nodiscard]] bool findTypeByDecisionPath();
  std::string decisionToken(int level) const;
  [[nodiscard]] bool findTiffSize();
  void extendToTrailer(std::uint64_t start, std::uint32_t window);
  // Extends the file size over up to `count` JPEG images that follow, each
  // searched within `window` bytes of the last end; a caller that must know
  // whether any did compares the size. stopAtSectorStart: a JPEG that starts
  // at a multiple of 512 bytes from the header ends the chain untaken.
  void appendJpegImages(std::uint64_t start, std::uint32_t window, std::uint32_t count,
                        bool stopAtSectorStart = false);
  std::int64_t search(const void* pattern, std::uint32_t length, std::uint64_t from, std::uint64_t window);

  void tiffRule();
  void cr2Rule();
  [[nodiscard]] bool sonyRule();
  void kdcRule();
  void dcrRule();
  void threeFRRule();
  void orfRule();
  [[nodiscard]] bool panasonicRule();
  // The strip of the largest end among the image's IFDs whose compression is
  // `compression`; false when a read fails.
  [[nodiscard]] bool chooseStrip(std::uint32_t compression, std::uint64_t& offset, std::uint64_t& count);
  void fFirst();

  TiffParser& FParser;
  bool FHasType = false;
  bool FHasSize = false;
  EFileType FFileType = ftTIFF;
  std::uint64_t FFileSize = 0;
  std::uint64_t FDimensionSizedFrom = 0;
  bool FTrueTIFFHeader = false;
  std::string FMake;
  std::string FModel;
  std::string FSoftware;
  std::string FNormalizedMake;
};

}  // namespace FileInf
