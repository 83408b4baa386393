#include "ContentAnalysis/ContentTypeImpl.h"

#include "ContentAnalysis/ContentRecognizer.h"
#include "ContentAnalysis/ContentTypeDefinition.h"
#include "ContentAnalysis/ContentTypeEnableListener.h"

#include <cstring>

namespace ContentRecognition {

ContentTypeImpl::ContentTypeImpl(const ContentTypeDefinition* definition, ContentTypeEnableListener* analyzer)
    : FDefinition(definition),
      FAnalyzer(analyzer),
      FFileTypes(definition->FileTypes, definition->FileTypes + ContentRecognition::fileTypeCount(*definition)) {
  for (const ContentTypeOption& option : definition->Options) {
    if (option.Key != nullptr) FOptions[option.Key] = option.Value != nullptr ? option.Value : "";
  }
}

const char* ContentTypeImpl::name() const { return FDefinition->Name; }

unsigned ContentTypeImpl::fileTypeCount() const { return static_cast<unsigned>(FFileTypes.size()); }

FileInf::EFileType ContentTypeImpl::fileType(unsigned index) const {
  return index < FFileTypes.size() ? FFileTypes[index] : FileInf::ftUnknown;
}

void ContentTypeImpl::setEnabled(bool enabled) {
  if (enabled == FEnabled) return;
  FEnabled = enabled;
  if (FAnalyzer != nullptr) FAnalyzer->contentTypeEnabledChanged(this, enabled);
}

std::uint64_t ContentTypeImpl::maxAllowedSize() const { return FDefinition->MaxAllowedSize; }

std::uint64_t ContentTypeImpl::minAllowedSize() const { return FDefinition->MinAllowedSize; }

std::uint8_t ContentTypeImpl::priority() const { return FDefinition->Priority; }

bool ContentTypeImpl::hasOption(const char* key) const {
  return key != nullptr && FOptions.find(key) != FOptions.end();
}

bool ContentTypeImpl::option(const char* key, char* buffer, std::uint32_t size) const {
  if (key == nullptr) return false;
  const auto it = FOptions.find(key);
  if (it == FOptions.end()) return false;
  // A buffer of size 0 cannot even hold the terminator: nothing is written.
  if (buffer == nullptr || size == 0) return false;
  std::strncpy(buffer, it->second.c_str(), size);
  buffer[size - 1] = '\0';
  return true;
}

bool ContentTypeImpl::setOption(const char* key, const char* value) {
  if (key == nullptr) return false;
  const auto it = FOptions.find(key);
  if (it == FOptions.end()) return false;
  it->second = value != nullptr ? value : "";
  return true;
}

void ContentTypeImpl::copySettingsFrom(const ContentTypeImpl& other) {
  setEnabled(other.FEnabled);
  FOptions = other.FOptions;
}

void ContentTypeImpl::applyOptions(ContentRecognizer* recognizer) const { recognizer->applyOptions(FOptions); }

}  // namespace ContentRecognition
