#include "ContentRecognizers/ContentRecognizerPDF.h"

#include "ContentAnalysis/ContentTypeTable.h"
#include "ContentAnalysis/ScanMemo.h"
#include "FileInfo/Documents/PDFParser.h"

#include <cstring>

namespace ContentRecognition {

ContentRecognizerPDF::ContentRecognizerPDF(Utils::DataView* view)
    : ContentRecognizer(view, &contentTypeTable[ctrPDF]) {}

ContentRecognizer* ContentRecognizerPDF::create(Utils::DataView* view) { return new ContentRecognizerPDF(view); }

ErrorCodes::EResult ContentRecognizerPDF::doAnalyze() {
  // A Type 1 font shares the PostScript head but ends with "cleartomark",
  // never an end marker: the walk would read up to the type's maximum, or
  // take the next document's marker as the font's end. The font type has
  // the head to itself.
  static constexpr char kFontHead[] = "%!PS-AdobeFont";
  constexpr std::uint32_t kFontHeadLength = sizeof kFontHead - 1;
  const std::uint8_t* head = view()->atpnothrow<std::uint8_t>(0, kFontHeadLength);
  if (head != nullptr && std::memcmp(head, kFontHead, kFontHeadLength) == 0) return ErrorCodes::resOK;
  // Heads of a scan share their end-marker walks: many PostScript heads walk
  // to the same next PDF. The parser sets its type whatever the flags.
  FileInf::PDFParser parser(*view(), 0, definition()->MaxAllowedSize);
  if (ScanMemo* memo = scanMemo()) parser.shareWalks(&memo->pdfMarkers);
  if (FileInf::succeeded(parser.parse(FileInf::Parser::flagFileSize)))
    addRecognizedFile(parser.fileType(), parser.fileSize(), "");
  return ErrorCodes::resOK;
}

}  // namespace ContentRecognition
