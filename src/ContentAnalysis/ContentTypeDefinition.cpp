#include "ContentAnalysis/ContentTypeDefinition.h"

#include "Foundation/Log.h"

namespace ContentRecognition {

void ContentTypeDefinition::log(Log::ObjectLogger& logger) const {
  Log::logField(logger, "Name", Name);
  // Numbers, not characters: an 8-bit field would stream as a character.
  Log::logField(logger, "Priority", static_cast<std::uint32_t>(Priority));
  Log::logField(logger, "ValidationMethod", static_cast<std::uint32_t>(ValidationMethod));
  Log::logField(logger, "SizeCalculationMethod", static_cast<std::uint32_t>(SizeCalculationMethod));
  Log::logField(logger, "ScanFlags", ScanFlags);
  Log::logField(logger, "MinAllowedSize", MinAllowedSize);
  Log::logField(logger, "MaxAllowedSize", MaxAllowedSize);
}

std::size_t signatureCount(const ContentTypeDefinition& definition) {
  std::size_t n = 0;
  while (n < maxSignatures && definition.Signatures[n].Length != 0) ++n;
  return n;
}

std::size_t fileTypeCount(const ContentTypeDefinition& definition) {
  std::size_t n = 0;
  while (n < maxFileTypes && definition.FileTypes[n] != 0) ++n;
  return n;
}

std::size_t searchPatternCount(const ContentTypeDefinition& definition) {
  std::size_t n = 0;
  while (n < maxSearchPatterns && definition.SearchPatterns[n].Length != 0) ++n;
  return n;
}

}  // namespace ContentRecognition
