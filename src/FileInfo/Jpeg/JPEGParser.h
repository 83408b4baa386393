#pragma once

#include "FileInfo/Parser.h"

#include <cstdint>
#include <string>

namespace FileInf {

// Options of a JPEG walk; flag f is bit 1 << f.
enum EJPEGParseFlag : std::uint32_t {
  jpfRequireSOI = 0,  // the stream must begin with SOI
};

// Walks the marker segments of a JPEG stream without decoding its scans:
// decides whether the bytes are a JPEG, where the file ends (the chain of
// images each starting right after the previous EOI), its kind (generic,
// JFIF, Exif, multi-picture), the first image's size and bits per pixel, and
// where its JFIF, Exif and MPF segments lie.
//
// parse results: Parsed, an EOI not followed by SOI was reached (fileSize just
// past it); Partial, the walk stopped short (fileSize past the last EOI passed,
// or 0); NotMine, not a JPEG (no SOI when required, an unexpected marker);
// CutShort, a segment header cut off by the range's end. Positions are 64-bit, so a range of 4 GiB or more is walked to its end.
class JPEGParser : public Parser {
 public:
  // The range [begin, min(end, view's byte size)); end all ones reaches the end.
  JPEGParser(Utils::DataView& view, std::uint64_t begin, std::uint64_t end);
  ~JPEGParser() override;

  void setParseFlag(EJPEGParseFlag flag, bool on);
  bool getParseFlag(EJPEGParseFlag flag) const;

  // C0-C7, C9-CF, D0-DF, E0-EF and F0-FE name markers; 00-BF, C8 and FF do not.
  static bool isValidMarker(std::uint8_t code);
  // "SOF2 (C2)", "APP1 (E1)", "??? (C8)": the marker's name and its code.
  static std::string markerName(std::uint8_t code);

  std::uint32_t width() const { return FWidth; }
  std::uint32_t height() const { return FHeight; }
  std::uint32_t bpp() const { return FBpp; }
  // Offsets from the range's start of the FF byte of the first image's last
  // APP1 "Exif", APP0 "JFIF" and APP2 "MPF\0" segments; 0 when none.
  std::uint64_t exifOffset() const { return FExifOffset; }
  std::uint64_t jfifOffset() const { return FJfifOffset; }
  std::uint64_t mpOffset() const { return FMpOffset; }

 protected:
  ParseResult doParse() override;
  void reset() override;

 private:
  [[nodiscard]] bool readMarker(std::uint8_t& code);
  void skipSegment();
  bool identifierIs(const char* text, std::uint32_t length);
  // After SOS: steps over the entropy-coded data to the next marker; false
  // when no 0xFF is left in the range.
  [[nodiscard]] bool skipScanData();
  // At the byte after an EOI: true, at an SOI, when another image of the
  // file follows (fill bytes allowed, but none at or past the next start of
  // a 512-byte sector from the range's start).
  [[nodiscard]] bool imageFollows();

  std::uint32_t FParseOptions = 1u << jpfRequireSOI;
  std::uint64_t FPosition = 0;
  std::uint32_t FWidth = 0;
  std::uint32_t FHeight = 0;
  std::uint32_t FBpp = 0;
  std::uint64_t FExifOffset = 0;
  std::uint64_t FJfifOffset = 0;
  std::uint64_t FMpOffset = 0;
  bool FEmbedded = false;
};

}  // namespace FileInf
