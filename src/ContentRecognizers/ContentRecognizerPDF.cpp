#include "ContentRecognizers/ContentRecognizerPDF.h"

#include "ContentAnalysis/ContentTypeTable.h"
#include "ContentAnalysis/ScanMemo.h"
#include "FileInfo/Documents/PDFParser.h"

namespace ContentRecognition {

ContentRecognizerPDF::ContentRecognizerPDF(Utils::DataView* view)
    : ContentRecognizer(view, &contentTypeTable[ctrPDF]) {}

ContentRecognizer* ContentRecognizerPDF::create(Utils::DataView* view) { return new ContentRecognizerPDF(view); }

ErrorCodes::EResult ContentRecognizerPDF::doAnalyze() {
  // Heads of a scan share their end-marker walks: many PostScript heads walk
  // to the same next PDF. The parser sets its type whatever the flags.
  FileInf::PDFParser parser(*view(), 0, definition()->MaxAllowedSize);
  if (ScanMemo* memo = scanMemo()) parser.shareWalks(&memo->pdfMarkers);
  if (FileInf::succeeded(parser.parse(FileInf::Parser::flagFileSize)))
    addRecognizedFile(parser.fileType(), parser.fileSize(), "");
  return ErrorCodes::resOK;
}

}  // namespace ContentRecognition
