#pragma once

// Disk images for the engine's end-to-end tests, built at test time by the
// Debian tools a user's camera card would meet: a FAT32 file system from
// mkfs.vfat filled with mcopy and thinned with mdel, or an exFAT one from
// mkfs.exfat filled through TestKit::ExfatImage. The files are real samples.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace EngineTest {

enum class ImageKind { Fat32, Exfat };

struct PlacedSample {
  std::string FSample;               // name in the shared samples folder
  std::vector<std::uint8_t> FBytes;  // its content
  std::uint64_t FOffset = 0;         // where its data lies in the image
  bool FDeleted = false;
};

struct SampleImage {
  std::string FPath;
  std::vector<PlacedSample> FPlaced;
};

// Builds the image at path (sizeMiB large) holding the samples in this order,
// then deletes those named in `deleted`. Adds a test failure when a tool fails.
SampleImage buildSampleImage(ImageKind kind, const std::string& path, std::uint32_t sizeMiB,
                             const std::vector<std::string>& samples, const std::set<std::string>& deleted);

// Samples of many formats, and the ones deleted again, for end-to-end scans.
const std::vector<std::string>& defaultSamples();
const std::set<std::string>& defaultDeletedSamples();

// How the content types the program registers today find this file, judged
// from its leading bytes the way the signature scan does.
enum class Recognition { None, Measured, UntilNextFile };
Recognition expectedRecognition(const std::vector<std::uint8_t>& bytes);

// What a scan should give back of a placed sample: how its type finds it and
// the bytes a recovered file must equal (Measured) or begin with
// (UntilNextFile). Most samples come back whole; a few are cut short, carry
// bytes no structure describes, or are no file for their recognizer.
struct ExpectedRecovery {
  Recognition FRecognition = Recognition::None;
  std::vector<std::uint8_t> FBytes;
};
ExpectedRecovery expectedRecovery(const PlacedSample& sample);

}  // namespace EngineTest
