#include "ContentRecognizers/ContentRecognizerPDF.h"

#include "ContentAnalysis/ContentTypeTable.h"
#include "ContentRecognizers/ParserBackedRecognition.h"
#include "FileInfo/Documents/PDFParser.h"

namespace ContentRecognition {

ContentRecognizerPDF::ContentRecognizerPDF(Utils::DataView* view)
    : ContentRecognizer(view, &contentTypeTable[ctrPDF]) {}

ContentRecognizer* ContentRecognizerPDF::create(Utils::DataView* view) { return new ContentRecognizerPDF(view); }

ErrorCodes::EResult ContentRecognizerPDF::doAnalyze() {
  // The parser sets its type whatever the flags.
  if (const auto found = measureWithParser<FileInf::PDFParser>(*view(), FileInf::Parser::flagFileSize,
                                                               ParserAcceptance::anySuccess,
                                                               definition()->MaxAllowedSize))
    addRecognizedFile(found->fileType, found->size, "");
  return ErrorCodes::resOK;
}

}  // namespace ContentRecognition
