#pragma once

#include <cstdint>

namespace ContentRecognition {

// Names signature number `signatureIndex` (0 to 11) of the definition of
// content type `contentType` (the content type index). A default one names
// nothing.
struct ScanSignatureID {
  std::uint32_t contentType = 0xFFFFFFFF;
  std::uint32_t signatureIndex = 0xFFFFFFFF;
};

}  // namespace ContentRecognition
