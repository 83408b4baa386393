#pragma once

#include "Foundation/Sha256.h"

namespace CommandLine {

// The sum of the bytes written; the image's bad-sector map uses it too, so it
// lives in Foundation.
using Sha256 = Utils::Sha256;

}  // namespace CommandLine
