// RIFF and RIFX headers: byte order from the fourth letter, size field + 8,
// file type from the form type.
#include "ContentRecognizers/ContentRecognizerResourceInterchangeFileFormat.h"

#include "BlockIO/MemoryDataView.h"
#include "Foundation/Log.h"
#include "TestKit/ByteWriters.h"
#include "TestKit/Fixtures.h"
#include "TestKit/LogCapture.h"
#include "TestKit/RecognizerRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

namespace ContentRecognizerResourceInterchangeFileFormatTestFile {

using namespace ContentRecognition;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Letters, size field as stored, form type; then zeros up to `total` bytes.
Bytes riff(const std::string& letters, Bytes sizeField, const std::string& form, std::size_t total = 5000) {
  Bytes b(letters.begin(), letters.end());
  b.insert(b.end(), sizeField.begin(), sizeField.end());
  b.insert(b.end(), form.begin(), form.end());
  b.resize(std::max(total, b.size()), 0);
  return b;
}

TestKit::RecognizerOutcome recognize(const Bytes& bytes) {
  Utils::MemoryDataView view(bytes);
  return TestKit::runRecognizer(&ContentRecognizerResourceInterchangeFileFormat::create, view);
}

}  // namespace

TEST(ContentRecognizerResourceInterchangeFileFormat, SizeAndTypeFromTheHeader) {
  struct Case {
    const char* name;
    Bytes bytes;
    std::uint64_t size;  // reported; 0: no file
    FileInf::EFileType fileType;
  };
  const Case cases[] = {
      {"LittleEndianWave", riff("RIFF", {0xE8, 0x03, 0, 0}, "WAVE"), 1008, FileInf::ftWAV},
      {"BigEndianAvi", riff("RIFX", {0, 0, 0x10, 0}, "AVI "), 4104, FileInf::ftAVI},
      {"CorelTemplate", riff("RIFF", {0, 4, 0, 0}, "CDRB"), 1032, FileInf::ftCDT},
      {"CorelPattern", riff("RIFF", {0, 4, 0, 0}, "CDR9"), 1032, FileInf::ftPAT},
      {"WebP", riff("RIFF", {0, 4, 0, 0}, "WEBP"), 1032, FileInf::ftWEBP},
      {"QualcommVoice", riff("RIFF", {0, 4, 0, 0}, "QLCM"), 1032, FileInf::ftQCP},
      {"AviExtension", riff("RIFF", {0, 4, 0, 0}, "AVIX"), 1032, FileInf::ftRIFF},
      {"LowerCaseAvi", riff("RIFF", {0, 4, 0, 0}, "avi "), 1032, FileInf::ftRIFF},
      {"OtherLetter", riff("RIFZ", {0, 4, 0, 0}, "WAVE"), 0, FileInf::ftNotSet},
      {"LowerCaseLetter", riff("RIFf", {0, 4, 0, 0}, "WAVE"), 0, FileInf::ftNotSet},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TestKit::RecognizerOutcome outcome = recognize(c.bytes);
    EXPECT_FALSE(outcome.dataAccessError);
    if (c.size == 0) {
      EXPECT_FALSE(outcome.claimed());
      continue;
    }
    EXPECT_EQ(outcome.reportedSizes, std::vector<std::uint64_t>{c.size});
    ASSERT_EQ(outcome.files.size(), 1u);
    EXPECT_EQ(outcome.files[0].fileType, c.fileType);
    EXPECT_EQ(outcome.files[0].contentType, "Resource Interchange File Format");
  }
}

TEST(ContentRecognizerResourceInterchangeFileFormat, SizesAtTheLimitsOf32Bits) {
  struct Case {
    const char* name;
    Bytes sizeField;  // little-endian
    std::uint64_t reported;
    bool delivered;
  };
  const Case cases[] = {
      {"Empty", {0, 0, 0, 0}, 8, false},
      // Exactly 4 GiB, the largest size kept; delivered cut at the data's end.
      {"FourGiB", {0xF8, 0xFF, 0xFF, 0xFF}, 0x100000000ULL, true},
      // Would wrap to 0 to 7 bytes in 32 bits.
      {"PastFourGiB", {0xF9, 0xFF, 0xFF, 0xFF}, 0x100000001ULL, false},
      {"Largest", {0xFF, 0xFF, 0xFF, 0xFF}, 0x100000007ULL, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = riff("RIFF", c.sizeField, "WAVE", 2048);
    const TestKit::RecognizerOutcome outcome = recognize(bytes);
    EXPECT_EQ(outcome.reportedSizes, std::vector<std::uint64_t>{c.reported});
    if (c.delivered) {
      ASSERT_EQ(outcome.files.size(), 1u);
      EXPECT_EQ(outcome.files[0].size(), bytes.size());
    } else {
      EXPECT_TRUE(outcome.files.empty());
    }
  }
}

TEST(ContentRecognizerResourceInterchangeFileFormat, UnknownFormTypeIsLogged) {
  TestKit::LogCapture capture;
  const int level = Log::globalLevel;
  Log::globalLevel = Log::llDebug;
  recognize(riff("RIFF", {0, 4, 0, 0}, std::string("AB\0D", 4)));
  recognize(riff("RIFF", {0, 4, 0, 0}, "WAVE"));
  Log::globalLevel = level;
  std::vector<std::string> found;
  for (const std::string& m : capture.messages())
    if (m.find("Unrecognized RIFF content") != std::string::npos) found.push_back(m);
  ASSERT_EQ(found.size(), 1u);
  // Up to the first zero byte; the instance names the recognizer.
  EXPECT_NE(found[0].find("ContentRecognizerResourceInterchangeFileFormat"), std::string::npos) << found[0];
  EXPECT_EQ(found[0].substr(found[0].size() - 29), "Unrecognized RIFF content: AB");
}

TEST(ContentRecognizerResourceInterchangeFileFormat, HeaderCutByTheDataIsNoFile) {
  const Bytes bytes = riff("RIFF", {0, 4, 0, 0}, "WAV", 11);
  const TestKit::RecognizerOutcome outcome = recognize(bytes);
  EXPECT_TRUE(outcome.dataAccessError);
  EXPECT_FALSE(outcome.claimed());
}

namespace {

using ContentRecognition::ContentRecognizer;

using TestKit::putLE32;

// A chunk: id, little-endian size, data of that size (the pad byte not added).
Bytes chunk(const std::string& id, std::uint32_t size) {
  Bytes b(id.begin(), id.end());
  b.resize(8 + size, 0x11);
  putLE32(b, 4, size);
  return b;
}

Bytes join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

Bytes riffOf(const Bytes& body, std::uint32_t sizeField) {
  Bytes b = riff("RIFF", {0, 0, 0, 0}, "WAVE", 12);
  putLE32(b, 4, sizeField);
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

}  // namespace

TEST(ContentRecognizerResourceInterchangeFileFormat, RealFilesAreVerifiedToTheirEnd) {
  for (const std::string& path :
       {TestKit::fixturePath("recognizers/clip.avi"), TestKit::fixturePath("recognizers/sine.wav"),
        TestKit::fixturePath("recognizers/rifx.wav"), TestKit::fixturePath("recognizers/picture.webp"),
        TestKit::samplePath("RIFF.webp")}) {
    SCOPED_TRACE(path);
    Bytes bytes = TestKit::readFileBytes(path);
    const std::size_t size = bytes.size();
    bytes.resize(size + 4096, 0);  // zeros behind it, as on a wiped disk
    const TestKit::RecognizerOutcome outcome = recognize(bytes);
    EXPECT_EQ(outcome.reportedSizes, std::vector<std::uint64_t>{size});
    EXPECT_EQ(outcome.verified, std::vector<std::uint64_t>{ContentRecognizer::verifiedAll});
  }
}

TEST(ContentRecognizerResourceInterchangeFileFormat, ChunksThatStopShortOfTheClaimVerifyOnlyThemselves) {
  const Bytes fmt = chunk("fmt ", 16);
  const Bytes data = chunk("data", 100);
  const Bytes odd = chunk("data", 101);
  struct Case {
    const char* name;
    Bytes bytes;
    std::uint64_t verified;
    std::size_t viewSize = 0;  // the view ends here (0: with the bytes)
  };
  // The header is 12 bytes; fmt ends at 36, data at 144.
  Bytes claimsMore = riffOf(join({fmt, data}), 0x7FFFFFF8);
  claimsMore.resize(8192, 0);
  Bytes randomBehind = riffOf(join({fmt, data}), 1 << 20);
  for (std::size_t i = randomBehind.size(); i < 8192; ++i) randomBehind.push_back(static_cast<std::uint8_t>(i * 7919 >> 3));
  const Case cases[] = {
      {"the chunks fill the claim", riffOf(join({fmt, data}), 136), ContentRecognizer::verifiedAll},
      {"an odd last chunk without its pad byte", riffOf(join({fmt, odd}), 137), ContentRecognizer::verifiedAll},
      {"an odd chunk with its pad byte", riffOf(join({fmt, odd, Bytes{0}, fmt}), 162), ContentRecognizer::verifiedAll},
      {"a claim of 2 GiB over zeros", claimsMore, 144},
      {"a claim of 1 MiB over other bytes", randomBehind, 144},
      {"a chunk that runs past the claim", riffOf(join({fmt, data}), 130), 36},
      {"a RIFF header inside", riffOf(join({fmt, riff("RIFF", {100, 0, 0, 0}, "WAVE", 108)}), 1 << 20), 36},
      {"an id that is no text", riffOf(join({fmt, chunk(std::string("d\0ta", 4), 4)}), 1 << 20), 36},
      {"no chunk at all", riffOf(Bytes(4096, 0), 1 << 20), 12},
      {"the view ends inside a chunk's header", riffOf(join({fmt, data, Bytes(4, 'x')}), 1 << 20),
       ContentRecognizer::verifiedAll},
      // A camera's WAVE whose size field (200) falls 16 bytes short of its
      // chunks: its second LIST runs past the claim.
      {"a size field short of the chunks", TestKit::readFileBytes(TestKit::samplePath("RIFF.wav")), 68},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TestKit::RecognizerOutcome outcome = recognize(c.bytes);
    ASSERT_EQ(outcome.verified.size(), 1u);
    EXPECT_EQ(outcome.verified[0], c.verified);
  }
}

}  // namespace ContentRecognizerResourceInterchangeFileFormatTestFile
