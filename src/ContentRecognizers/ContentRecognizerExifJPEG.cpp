#include "ContentRecognizers/ContentRecognizerExifJPEG.h"

#include "BlockIO/DataAccessError.h"
#include "ContentAnalysis/ContentTypeTable.h"
#include "FileInfo/Jpeg/JPEGParser.h"
#include "FileInfo/Tiff/TiffAnalyzer.h"
#include "FileInfo/Tiff/TiffParser.h"
#include "Foundation/ByteOrder.h"
#include "Foundation/Log.h"
#include "Foundation/SaturatingMath.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

namespace ContentRecognition {

namespace {

// The first bytes of a segment: marker prefix and code, length (counting
// itself, not the marker) and the identifier. Read whole: a segment that
// starts less than 14 bytes before the end of the data is not taken.
struct ExifJPEGSegmentHeader {
  std::uint8_t bytes[14];

  std::uint8_t prefix() const { return bytes[0]; }
  std::uint8_t code() const { return bytes[1]; }
  std::uint16_t length() const { return Utils::loadBE16(bytes + 2); }
  // The prefix byte plays no part in this test.
  bool isExif() const { return code() == 0xE1 && std::memcmp(bytes + 4, "Exif", 4) == 0; }
  bool isApplication() const { return prefix() == 0xFF && code() >= 0xE0 && code() <= 0xEF; }
};

// From the Exif segment's marker to its TIFF header: marker, length, "Exif\0\0".
constexpr std::uint64_t kTiffHeaderOffset = 10;
// Search patterns of the definition.
constexpr std::uint8_t kTrailerPattern = 0;     // "cbipcbbl"
constexpr std::uint8_t kEndOfImagePattern = 1;  // FF D9
constexpr std::uint64_t kTrailerWindow = 4096;
constexpr std::uint64_t kDynaxWindow = 0x20000;
// Where a multi-picture file may place its next picture, tried in this order.
constexpr std::uint32_t kEmbeddedAlignments[] = {64, 512};

// Cameras that store raw data right behind the Exif segment, and the size
// that follows it. The first row whose text occurs in the model wins, so
// "DiMAGE G530" comes before "DiMAGE G5".
struct ModelRule {
  const char* model;
  std::uint64_t dataSize;
  std::uint64_t alignBack;  // rounded: end of the Exif segment minus this
};
constexpr ModelRule kModelRules[] = {
    {"KD-510Z", 0x9CA200, 0},   {"KD-400Z", 0x7A0C00, 2},   {"DiMAGE G4", 0x78A800, 0},
    {"DiMAGE G530", 0x9F8400, 0}, {"DiMAGE G5", 0x9CA200, 0}, {"DiMAGE G6", 0xB9A600, 0},
};

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The Exif block's TIFF structure, parsed at most once: a second parse of the
// same bytes gives the same tree.
class ExifTiff {
 public:
  ExifTiff(Utils::DataView& view, std::uint64_t tiffHeader) : FParser(view, tiffHeader) {}

  bool parsed() {
    if (!FResult) FResult = FParser.parse();
    return succeeded(*FResult);
  }
  // The Model tag of the top-level directories, trimmed; empty without one.
  std::string model() { return parsed() ? FileInf::TiffAnalyzer(FParser, false).model() : std::string(); }
  FileInf::TiffParser& parser() { return FParser; }

 private:
  FileInf::TiffParser FParser;
  std::optional<FileInf::ParseResult> FResult;
};

}  // namespace

ContentRecognizerExifJPEG::ContentRecognizerExifJPEG(Utils::DataView* view)
    : ContentRecognizer(view, &contentTypeTable[ctrExifJPEG]) {}

ContentRecognizer* ContentRecognizerExifJPEG::create(Utils::DataView* view) {
  return new ContentRecognizerExifJPEG(view);
}

ErrorCodes::EResult ContentRecognizerExifJPEG::doAnalyze() {
  // Nothing beyond the largest file the type accepts is walked: whatever lies
  // there could only make a file the scan refuses.
  const std::uint64_t limit = definition()->MaxAllowedSize;

  // Application segments from behind SOI up to the Exif segment; any other
  // segment first means this is no camera picture. Each step advances by at
  // least 2 bytes, and a read past the data ends the analysis by exception.
  std::uint64_t exifStart = 2;
  ExifJPEGSegmentHeader segment{};
  for (;;) {
    if (exifStart >= limit) return ErrorCodes::resOK;
    segment = at<ExifJPEGSegmentHeader>(exifStart);
    if (segment.isExif()) break;
    if (!segment.isApplication()) return ErrorCodes::resOK;
    exifStart += std::uint64_t{segment.length()} + 2;
  }
  const std::uint64_t exifEnd = exifStart + segment.length() + 2;
  std::uint64_t end = exifEnd;
  FileInf::EFileType fileType = FileInf::ftExifJPEG;
  ExifTiff tiff(*view(), exifStart + kTiffHeaderOffset);
  std::string model;

  // A marker right behind the Exif segment means an ordinary picture; anything
  // else may be one of the cameras that store raw data there.
  if (at<std::uint8_t>(exifEnd) != 0xFF) {
    model = tiff.model();
    LOG_DEBUG << "Model " << model;
    for (const ModelRule& rule : kModelRules) {
      if (!contains(model, rule.model)) continue;
      addRecognizedFile(FileInf::ftExifJPEG, Utils::roundUp(exifEnd - rule.alignBack, 16) + rule.dataSize,
                        "");
      return ErrorCodes::resOK;
    }
  }

  // The marker walk over the picture and any pictures chained right behind it.
  {
    FileInf::JPEGParser jpeg(*view(), 0, std::min(view()->byteSize(), limit));
    if (failed(jpeg.parse(FileInf::Parser::flagMetaInfo | FileInf::Parser::flagFileType | FileInf::Parser::flagFileSize)))
      return ErrorCodes::resOK;
    fileType = jpeg.fileType();
    end = jpeg.fileSize();
    if (end == 0) return ErrorCodes::resOK;  // no end-of-image marker reached
  }

  if (tiff.parsed()) {
    const FileInf::TiffAnalyzer analyzer(tiff.parser(), true);
    if (!analyzer.model().empty()) model = analyzer.model();
    // Exif data that reaches beyond the picture (a preview stored after it)
    // belongs to the file when it ends like a JPEG.
    if (analyzer.hasSize()) {
      const std::uint64_t tiffEnd = exifStart + kTiffHeaderOffset + analyzer.fileSize();
      if (tiffEnd > end) {
        try {
          if (at<std::uint8_t>(tiffEnd - 1) == 0xD9) end = tiffEnd;
        } catch (const Utils::DataAccessError&) {
          // Not in the data: the picture ends where the walk said.
        }
      }
    }
  }

  // A multi-picture file whose next picture starts at an aligned offset.
  if (fileType == FileInf::ftMPO) {
    std::optional<std::uint64_t> embedded;
    for (const std::uint32_t alignment : kEmbeddedAlignments) {
      const std::uint64_t candidate = Utils::roundUp(end, alignment);
      try {
        if (at<std::uint8_t>(candidate) == 0xFF && at<std::uint8_t>(candidate + 1) == 0xD8) {
          embedded = candidate;
          break;
        }
      } catch (const Utils::DataAccessError&) {
        // Past the data: try the next alignment.
      }
    }
    if (embedded && *embedded < limit) {
      FileInf::JPEGParser second(*view(), *embedded, std::min(view()->byteSize(), limit));
      if (succeeded(second.parse(FileInf::Parser::flagMetaInfo | FileInf::Parser::flagFileType |
                       FileInf::Parser::flagFileSize))) {
        if (second.fileType() == FileInf::ftMPO) {
          end = *embedded + second.fileSize();
        } else if (second.fileType() == FileInf::ftExifJPEG) {
          end = *embedded + second.fileSize();
          fileType = FileInf::ftExifJPEG;
        }
      }
    }
  }

  // Trailers some programs and cameras append behind the picture.
  const std::uint64_t trailer = findSearchPattern(kTrailerPattern, end, end + kTrailerWindow);
  if (trailer != notFound) {
    addRecognizedFile(fileType, trailer + 8, "");
    return ErrorCodes::resOK;
  }
  if (contains(model, "DYNAX 5D")) {
    try {
      const std::uint64_t start = Utils::roundUp(end, 1024) + 4;
      const std::uint8_t* bytes = at<std::uint8_t>(start, 2);
      if (bytes[0] == 0xD8 && bytes[1] == 0xFF) {
        const std::uint64_t eoi = findSearchPattern(kEndOfImagePattern, start, start + kDynaxWindow);
        if (eoi != notFound) {
          addRecognizedFile(fileType, eoi + 2, "");
          return ErrorCodes::resOK;
        }
      }
    } catch (const Utils::DataAccessError&) {
      // No such block: the picture ends where the walk said.
    }
  }
  addRecognizedFile(fileType, end, "");
  return ErrorCodes::resOK;
}

}  // namespace ContentRecognition
