#pragma once

#include "ContentAnalysis/ContentType.h"

#include <map>
#include <string>
#include <vector>

namespace ContentRecognition {

class ContentRecognizer;
class ContentTypeEnableListener;
struct ContentTypeDefinition;

// A content type over one static definition: the enabled flag and the option
// values, which persist across scans. Created by the analyzer for every
// registration of the content-type register, in registration order.
class ContentTypeImpl final : public ContentType {
 public:
  // Enabled; copies the definition's file types (up to the first 0) and its
  // non-empty options (a later equal key overwrites an earlier one). The
  // listener (the owning analyzer, may be null) is not owned.
  ContentTypeImpl(const ContentTypeDefinition* definition, ContentTypeEnableListener* analyzer);

  const char* name() const override;
  unsigned fileTypeCount() const override;
  FileInf::EFileType fileType(unsigned index) const override;
  // Tells the listener only when the flag really changes.
  void setEnabled(bool enabled) override;
  bool isEnabled() const override { return FEnabled; }
  std::uint64_t maxAllowedSize() const override;
  std::uint64_t minAllowedSize() const override;
  std::uint8_t priority() const override;
  bool hasOption(const char* key) const override;
  bool option(const char* key, char* buffer, std::uint32_t size) const override;
  [[nodiscard]] bool setOption(const char* key, const char* value) override;

  const ContentTypeDefinition* definition() const { return FDefinition; }
  // The enabled flag and the option values of another type of the same
  // definition (an analyzer's for one range of a scan).
  void copySettingsFrom(const ContentTypeImpl& other);
  // Hands the current option values to a newly created recognizer.
  void applyOptions(ContentRecognizer* recognizer) const;

 private:
  const ContentTypeDefinition* FDefinition;
  ContentTypeEnableListener* FAnalyzer;
  bool FEnabled = true;
  std::vector<FileInf::EFileType> FFileTypes;
  std::map<std::string, std::string> FOptions;
};

}  // namespace ContentRecognition
