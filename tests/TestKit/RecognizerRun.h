#pragma once

// Runs content recognizers the way the content scan does, for recognizer
// tests (link vx_recognizers):
// - runRecognizer: one recognizer at one position: validation when its type
//   asks for it, the analysis, a Utils::DataAccessError caught as the scan
//   catches it, each file held against the type's size limits, shifted by the
//   position and cut at the view's end;
// - scanView: the whole content scan with the program's content types (or
//   another register's).

#include "ContentAnalysis/ContentRecognizer.h"
#include "Foundation/ErrorCodes.h"
#include "TestKit/FoundFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Utils {
class DataView;
}
namespace ContentRecognition {
class ContentTypeRegister;
}

namespace TestKit {

using RecognizerFactory = ContentRecognition::ContentRecognizer* (*)(Utils::DataView*);

struct RecognizerOutcome {
  // The candidate passed validation (always, for a type the signature confirms).
  bool validated = false;
  // A Utils::DataAccessError left recognize or analyze.
  bool dataAccessError = false;
  ErrorCodes::EResult analyzeResult = ErrorCodes::resOK;
  // What the scan would deliver, in the order added.
  std::vector<FoundFile> files;
  // Every size the recognizer reported, in order, before the limits and the
  // view's end had their say.
  std::vector<std::uint64_t> reportedSizes;
  // Those of them outside [MinAllowedSize, MaxAllowedSize].
  std::vector<std::uint64_t> refusedSizes;
  // How far the recognizer verified each reported file (verifiedAll: all of it).
  std::vector<std::uint64_t> verified;

  // The recognizer added a file, delivered or refused: the scan then tries no
  // later candidate at the position.
  bool claimed() const { return !reportedSizes.empty(); }
};

// The recognizer that `create` makes, over the view from `position` to
// `scanEnd` (the end of the scanned range; the view's end by default).
RecognizerOutcome runRecognizer(RecognizerFactory create, Utils::DataView& view, std::uint64_t position = 0,
                                std::uint64_t scanEnd = ~std::uint64_t{0});

struct ScanOptions {
  // Byte offsets tried in each block: sector starts by default, as the engine does.
  std::uint32_t firstOffset = 0;
  std::uint32_t endOffset = 1;
  // Also try positions inside files already found (the engine's default).
  bool scanRecognizedData = true;
  // Names of the content types to enable; empty enables every type.
  std::vector<std::string> contentTypes;
  // The content types; null for the program's register.
  ContentRecognition::ContentTypeRegister* types = nullptr;
};

struct ScanOutcome {
  ErrorCodes::EResult result = ErrorCodes::resOK;
  std::vector<FoundFile> files;  // in the order the scan delivered them
};

// The program's content scan over all blocks of the view.
ScanOutcome scanView(Utils::DataView& view, const ScanOptions& options = {});

}  // namespace TestKit
