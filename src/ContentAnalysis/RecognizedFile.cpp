#include "ContentAnalysis/RecognizedFile.h"

#include <algorithm>
#include <cstring>

namespace ContentRecognition {

void RecognizedFile::setName(std::string_view text) {
  const std::size_t n = std::min(text.size(), nameCapacity - 1);
  std::memset(name, 0, nameCapacity);
  std::memcpy(name, text.data(), n);
}

}  // namespace ContentRecognition
