// The types sized by one length field of their header alone: SMAF ("MMMD",
// big-endian length of what follows 8 bytes), Adobe Director compressed
// resources ("XFIR", little-endian, likewise) and cabinets ("MSCF", the
// little-endian size of the whole file at offset 8).
#include "ContentRecognizers/ContentRecognizerAdobeDirectorCompressedResource.h"
#include "ContentRecognizers/ContentRecognizerCabinet.h"
#include "ContentRecognizers/ContentRecognizerSyntheticmusicMobileApplicationFormat.h"

#include "BlockIO/MemoryDataView.h"
#include "TestKit/ByteConcat.h"
#include "TestKit/ByteWriters.h"
#include "TestKit/RecognizerRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ContentRecognizerLengthHeaderTestFile {

using namespace ContentRecognition;
using Bytes = std::vector<std::uint8_t>;

namespace {

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }
using TestKit::be32;
using TestKit::le32;

Bytes smaf(std::uint32_t n) { return text("MMMD") + be32(n); }
Bytes director(std::uint32_t n) { return text("XFIR") + le32(n) + text("MV93"); }
Bytes cabinet(std::uint32_t s) { return text("MSCF") + le32(0) + le32(s); }

constexpr std::uint64_t kGiB = 1ULL << 30;

}  // namespace

TEST(ContentRecognizerLengthHeader, SizeFromTheLengthField) {
  struct Case {
    const char* name;
    TestKit::RecognizerFactory create;
    Bytes header;
    std::uint64_t reported;  // 0: no file
    bool kept;               // within the type's size limits
  };
  const Case cases[] = {
      {"SmafSmallest", &ContentRecognizerSyntheticmusicMobileApplicationFormat::create, smaf(504), 512, true},
      {"SmafBelowSmallest", &ContentRecognizerSyntheticmusicMobileApplicationFormat::create, smaf(503), 511, false},
      {"SmafEmpty", &ContentRecognizerSyntheticmusicMobileApplicationFormat::create, smaf(0), 8, false},
      {"SmafLargest", &ContentRecognizerSyntheticmusicMobileApplicationFormat::create, smaf(268435448), 268435456,
       true},
      {"SmafAboveLargest", &ContentRecognizerSyntheticmusicMobileApplicationFormat::create, smaf(268435449),
       268435457, false},
      // Lengths near 2^32 give huge sizes, not sizes wrapped to 0 to 7 bytes.
      {"SmafLengthNear4GiB", &ContentRecognizerSyntheticmusicMobileApplicationFormat::create, smaf(0xFFFFFFF8),
       4 * kGiB, false},
      {"SmafLengthAllOnes", &ContentRecognizerSyntheticmusicMobileApplicationFormat::create, smaf(0xFFFFFFFF),
       4 * kGiB + 7, false},
      // The length counts what follows the signature and the length field.
      {"DirectorSmallest", &ContentRecognizerAdobeDirectorCompressedResource::create, director(504), 512, true},
      {"DirectorEmpty", &ContentRecognizerAdobeDirectorCompressedResource::create, director(0), 8, false},
      {"DirectorLargest", &ContentRecognizerAdobeDirectorCompressedResource::create, director(134217720),
       134217728, true},
      {"DirectorAboveLargest", &ContentRecognizerAdobeDirectorCompressedResource::create, director(134217721),
       134217729, false},
      {"DirectorLengthAllOnes", &ContentRecognizerAdobeDirectorCompressedResource::create, director(0xFFFFFFFF),
       4 * kGiB + 7, false},
      {"CabinetSmallest", &ContentRecognizerCabinet::create, cabinet(512), 512, true},
      {"CabinetBelowSmallest", &ContentRecognizerCabinet::create, cabinet(511), 511, false},
      {"CabinetEmpty", &ContentRecognizerCabinet::create, cabinet(0), 0, false},
      {"CabinetLargest", &ContentRecognizerCabinet::create, cabinet(1 << 30), kGiB, true},
      {"CabinetAboveLargest", &ContentRecognizerCabinet::create, cabinet((1 << 30) + 1), kGiB + 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Less data than the sizes announce: what the data holds is delivered.
    const Bytes bytes = c.header + Bytes(1024, 0x5A);
    Utils::MemoryDataView view(bytes);
    const TestKit::RecognizerOutcome outcome = TestKit::runRecognizer(c.create, view);
    EXPECT_FALSE(outcome.dataAccessError);
    if (c.reported == 0) {
      EXPECT_FALSE(outcome.claimed());
      continue;
    }
    EXPECT_EQ(outcome.reportedSizes, std::vector<std::uint64_t>{c.reported});
    ASSERT_EQ(outcome.files.size(), c.kept ? 1u : 0u);
    if (c.kept) {
      EXPECT_EQ(outcome.files[0].size(), std::min<std::uint64_t>(c.reported, bytes.size()));
    }
  }
}

TEST(ContentRecognizerLengthHeader, LengthFieldCutByTheDataIsNoFile) {
  struct Case {
    const char* name;
    TestKit::RecognizerFactory create;
    Bytes bytes;
  };
  const Case cases[] = {
      {"Smaf", &ContentRecognizerSyntheticmusicMobileApplicationFormat::create, text("MMMD") + Bytes{0, 0, 2}},
      {"Director", &ContentRecognizerAdobeDirectorCompressedResource::create, text("XFIR") + Bytes{0, 2, 0}},
      {"Cabinet", &ContentRecognizerCabinet::create, text("MSCF") + le32(0) + Bytes{0, 2, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Utils::MemoryDataView view(c.bytes);
    const TestKit::RecognizerOutcome outcome = TestKit::runRecognizer(c.create, view);
    EXPECT_TRUE(outcome.dataAccessError);
    EXPECT_FALSE(outcome.claimed());
  }
}

}  // namespace ContentRecognizerLengthHeaderTestFile
