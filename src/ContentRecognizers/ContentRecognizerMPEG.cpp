#include "ContentRecognizers/ContentRecognizerMPEG.h"

#include "ContentAnalysis/ContentTypeTable.h"
#include "ContentRecognizers/ParserBackedRecognition.h"
#include "FileInfo/Video/MPEGPSParser.h"

namespace ContentRecognition {

ContentRecognizerMPEG::ContentRecognizerMPEG(Utils::DataView* view)
    : ContentRecognizer(view, &contentTypeTable[ctrMPEG]) {}

ContentRecognizer* ContentRecognizerMPEG::create(Utils::DataView* view) { return new ContentRecognizerMPEG(view); }

ErrorCodes::EResult ContentRecognizerMPEG::doAnalyze() {
  // Partial counts: the stream ends before the packet that failed.
  if (const auto found = measureWithParser<FileInf::MPEGPSParser>(
          *view(), FileInf::Parser::flagFileType | FileInf::Parser::flagFileSize))
    addRecognizedFile(found->fileType, found->size, "");
  return ErrorCodes::resOK;
}

}  // namespace ContentRecognition
