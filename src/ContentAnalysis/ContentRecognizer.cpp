#include "ContentAnalysis/ContentRecognizer.h"

#include "ContentAnalysis/ContentAnalyzerScanView.h"
#include "ContentAnalysis/ContentTypeDefinition.h"
#include "Foundation/Log.h"

namespace ContentRecognition {

namespace {

std::uint64_t fromViewFind(std::int64_t found) {
  return found < 0 ? ContentRecognizer::notFound : static_cast<std::uint64_t>(found);
}

}  // namespace

ContentRecognizer::ContentRecognizer(Utils::DataView* view, const ContentTypeDefinition* definition)
    : FView(view), FDefinition(definition) {}

ContentRecognizer::~ContentRecognizer() = default;

ScanMemo* ContentRecognizer::scanMemo() const {
  const auto* scanView = dynamic_cast<const ContentAnalyzerScanView*>(FView);
  return scanView != nullptr ? scanView->memo() : nullptr;
}

void ContentRecognizer::log(Log::ObjectLogger& logger) const {
  Log::logField(logger, "FAnalyzed", FAnalyzed);
  Log::logField(logger, "FAnalyzeResult", FAnalyzeResult);
  Log::logField(logger, "FDefinition", FDefinition);
  Log::logField(logger, "FView", static_cast<const void*>(FView));
}

ErrorCodes::EResult ContentRecognizer::recognize(bool& ok) {
  ok = doRecognize();
  return ErrorCodes::resOK;
}

ErrorCodes::EResult ContentRecognizer::analyze() {
  if (FAnalyzed) return FAnalyzeResult;
  // Set first: a read past the view that throws out of doAnalyze must not make
  // a second call run the analysis again.
  FAnalyzed = true;
  FAnalyzeResult = doAnalyze();
  return FAnalyzeResult;
}

bool ContentRecognizer::doRecognize() {
  // What analyze answers is kept in the recognizer; whether it found a file is
  // the answer here.
  (void)analyze();
  return fileCount() > 0;
}

ErrorCodes::EResult ContentRecognizer::doAnalyze() { return ErrorCodes::resNotImplemented; }

void ContentRecognizer::addRecognizedFile(FileInf::EFileType fileType, std::uint64_t size,
                                          const std::string& name) {
  if (size == 0) return;
  RecognizedFile file{{}, fileType, name, verifiedAll};
  file.Extents.append(0, size);
  FFiles.push_back(std::move(file));
}

void ContentRecognizer::addClaimedFile(FileInf::EFileType fileType, std::uint64_t size, std::uint64_t verified,
                                       const std::string& name) {
  if (size == 0) return;
  RecognizedFile file{{}, fileType, name, verified};
  file.Extents.append(0, size);
  FFiles.push_back(std::move(file));
}

void ContentRecognizer::addRecognizedFile(FileInf::EFileType fileType, const Utils::ExtentList& extents,
                                          const std::string& name) {
  FFiles.push_back(RecognizedFile{extents, fileType, name, verifiedAll});
}

std::uint64_t ContentRecognizer::findSearchPattern(std::uint8_t index, std::uint64_t from, std::uint64_t to) {
  // Only numbers inside the definition's list name a pattern; anything else
  // would search for stale or empty bytes (an empty pattern matches at once).
  if (index >= searchPatternCount(*FDefinition)) return notFound;
  const ContentSearchPattern& pattern = FDefinition->SearchPatterns[index];
  return fromViewFind(FView->find(pattern.Bytes, pattern.Length, from, to));
}

std::uint64_t ContentRecognizer::find(const void* pattern, std::uint32_t length, std::uint64_t from,
                                      std::uint64_t to) {
  return fromViewFind(FView->find(pattern, length, from, to));
}

}  // namespace ContentRecognition
