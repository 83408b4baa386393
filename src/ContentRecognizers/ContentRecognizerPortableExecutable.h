#pragma once

#include "ContentAnalysis/ContentRecognizer.h"

namespace ContentRecognition {

// Windows programs and DLLs, typed (EXE or DLL) and measured by
// FileInf::PortableExecutableParser: the end of the furthest section data or
// certificate table. "MZ" is two bytes: a candidate without "PE" and two NULs at
// its e_lfanew is dropped before any parser is built.
class ContentRecognizerPortableExecutable final : public ContentRecognizer {
 public:
  explicit ContentRecognizerPortableExecutable(Utils::DataView* view);
  static ContentRecognizer* create(Utils::DataView* view);

 protected:
  ErrorCodes::EResult doAnalyze() override;
};

}  // namespace ContentRecognition
