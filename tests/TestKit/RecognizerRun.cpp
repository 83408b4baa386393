#include "TestKit/RecognizerRun.h"

#include "BlockIO/DataAccessError.h"
#include "BlockIO/SubsetDataView.h"
#include "ContentAnalysis/ContentAnalyzer.h"
#include "ContentAnalysis/ContentType.h"
#include "ContentAnalysis/ContentTypeDefinition.h"
#include "ContentAnalysis/RecognizedFile.h"
#include "ContentRecognizers/ContentTypeRegistrations.h"

#include <algorithm>
#include <memory>

namespace TestKit {

namespace {

FoundFile describe(const std::string& contentType, FileInf::EFileType fileType, const Utils::ExtentList& extents) {
  FoundFile file{contentType, fileType, {}};
  for (const Utils::Extent& e : extents) file.extents.emplace_back(e.begin(), e.end());
  return file;
}

}  // namespace

RecognizerOutcome runRecognizer(RecognizerFactory create, Utils::DataView& view, std::uint64_t position,
                                std::uint64_t scanEnd) {
  RecognizerOutcome outcome;
  const std::uint64_t viewSize = view.byteSize();
  Utils::SubsetDataView scanView(view, position, std::min(scanEnd, viewSize));
  const std::unique_ptr<ContentRecognition::ContentRecognizer> recognizer(create(&scanView));
  const ContentRecognition::ContentTypeDefinition& definition = *recognizer->definition();

  try {
    if (definition.ValidationMethod == ContentRecognition::vmRecognizer) {
      bool ok = false;
      (void)recognizer->recognize(ok);  // always resOK: ok is the answer
      if (!ok) return outcome;
    }
    outcome.validated = true;
    outcome.analyzeResult = recognizer->analyze();
  } catch (const Utils::DataAccessError&) {
    outcome.dataAccessError = true;
    // A failed validation drops the candidate; files added before a failed
    // analysis are still delivered.
    if (!outcome.validated) return outcome;
  }

  for (std::size_t i = 0; i < recognizer->fileCount(); ++i) {
    const ContentRecognition::ContentRecognizer::RecognizedFile& file = recognizer->file(i);
    const std::uint64_t size = file.Extents.sum();
    outcome.reportedSizes.push_back(size);
    outcome.verified.push_back(file.Verified);
    if (size < definition.MinAllowedSize || size > definition.MaxAllowedSize) {
      outcome.refusedSizes.push_back(size);
      continue;
    }
    Utils::ExtentList placed;
    for (const Utils::Extent& e : file.Extents) {
      const std::uint64_t begin = position + e.begin();
      if (begin >= viewSize) continue;
      placed.append(begin, std::min(position + e.end(), viewSize));
    }
    if (placed.empty()) continue;
    outcome.files.push_back(describe(definition.Name, file.FileType, placed));
  }
  return outcome;
}

ScanOutcome scanView(Utils::DataView& view, const ScanOptions& options) {
  ScanOutcome outcome;
  ContentRecognition::ContentAnalyzer analyzer(options.types != nullptr ? *options.types
                                                                        : ContentRecognition::defaultContentTypeRegister());
  for (unsigned i = 0; i < analyzer.contentTypeCount(); ++i) {
    ContentRecognition::ContentType* type = analyzer.contentType(i);
    const bool wanted = options.contentTypes.empty() ||
                        std::find(options.contentTypes.begin(), options.contentTypes.end(), type->name()) !=
                            options.contentTypes.end();
    type->setEnabled(wanted);
  }
  (void)analyzer.setScanRecognizedData(options.scanRecognizedData);  // idle: always taken
  outcome.result = analyzer.beginScan(view, 0, view.blockCount(), options.firstOffset, options.endOffset);
  if (outcome.result != ErrorCodes::resOK) return outcome;
  while (!analyzer.isFinished()) {
    outcome.result = analyzer.scanNextBlock();
    ContentRecognition::RecognizedFile file;
    while (analyzer.popRecognizedFile(file))
      outcome.files.push_back(
          describe(file.contentType != nullptr ? file.contentType->name() : "", file.fileType, file.extents));
    if (outcome.result != ErrorCodes::resOK) break;
  }
  (void)analyzer.endScan();  // the scan began, so the end is taken
  return outcome;
}

}  // namespace TestKit
