#pragma once

// The sample images of the engine tests, built once per test program (mkfs
// and mtools take a moment) in a folder removed at exit.

#include "SampleImage.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace EngineTest {

// defaultSamples() on a 40 MiB image of that kind, defaultDeletedSamples()
// deleted again.
const SampleImage& sharedImage(ImageKind kind);
// The same image's bytes.
std::shared_ptr<const std::vector<std::uint8_t>> sharedImageBytes(ImageKind kind);

}  // namespace EngineTest
