#pragma once

#include "Foundation/Sha256.h"

namespace CommandLine {

// The sum of the bytes written; the image's bad-sector map uses it too, so it
// lives in Foundation.
using Sha256 = Utils::Sha256;

// Which sums of each written file's bytes are taken (--hash); SHA-256 alone
// unless asked.
struct HashChoice {
  bool FMd5 = false;
  bool FSha1 = false;
  bool FSha256 = true;
};

}  // namespace CommandLine
