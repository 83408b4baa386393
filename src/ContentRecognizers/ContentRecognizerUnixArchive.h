#pragma once

#include "ContentAnalysis/ContentRecognizer.h"

namespace ContentRecognition {

// ar archives and Debian packages, measured and typed (AR or DEB) by
// FileInf::UnixArchiveParser: the end of the last complete member, also when
// it ends less than a member header before the end of the device.
class ContentRecognizerUnixArchive final : public ContentRecognizer {
 public:
  explicit ContentRecognizerUnixArchive(Utils::DataView* view);
  static ContentRecognizer* create(Utils::DataView* view);

 protected:
  ErrorCodes::EResult doAnalyze() override;
};

}  // namespace ContentRecognition
