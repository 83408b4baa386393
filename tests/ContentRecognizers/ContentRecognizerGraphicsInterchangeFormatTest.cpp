// GIF pictures: the version signature validates, the block walk measures up
// to the trailer, skipping colour tables and data by their lengths.
#include "ContentRecognizers/ContentRecognizerGraphicsInterchangeFormat.h"

#include "BlockIO/MemoryDataView.h"
#include "Foundation/Log.h"
#include "TestKit/ByteConcat.h"
#include "TestKit/GeneratedDataView.h"
#include "TestKit/LogCapture.h"
#include "TestKit/RecognizerRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ContentRecognizerGraphicsInterchangeFormatTestFile {

using namespace ContentRecognition;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Signature and screen descriptor with the packed byte, then the global
// colour table it announces (filled with 0x3B: never read).
Bytes header(std::uint8_t packed, const std::string& version = "GIF89a") {
  Bytes b(version.begin(), version.end());
  b = b + Bytes{10, 0, 10, 0, packed, 0, 0};
  if (packed & 0x80) b.resize(b.size() + (3u << ((packed & 7) + 1)), 0x3B);
  return b;
}

// A chain of sub-blocks of the given lengths (data bytes 0x21 and 0x3B).
Bytes chain(const std::vector<std::uint8_t>& lengths) {
  Bytes b;
  for (std::uint8_t n : lengths) {
    b.push_back(n);
    for (std::uint8_t i = 0; i < n; ++i) b.push_back(i % 2 ? 0x21 : 0x3B);
  }
  b.push_back(0);
  return b;
}

Bytes image(std::uint8_t packed, const std::vector<std::uint8_t>& lengths) {
  Bytes b{0x2C, 0, 0, 0, 0, 10, 0, 10, 0, packed};
  if (packed & 0x80) b.resize(b.size() + (3u << ((packed & 7) + 1)), 0x2C);
  b.push_back(8);  // LZW minimum code size
  return b + chain(lengths);
}

Bytes extension(const std::vector<std::uint8_t>& lengths) { return Bytes{0x21, 0xF9} + chain(lengths); }

const Bytes kTrailer{0x3B};

TestKit::RecognizerOutcome recognize(const Bytes& bytes) {
  Utils::MemoryDataView view(bytes);
  return TestKit::runRecognizer(&ContentRecognizerGraphicsInterchangeFormat::create, view);
}

}  // namespace

TEST(ContentRecognizerGraphicsInterchangeFormat, ValidatesTheVersionOnly) {
  const Bytes body = image(0, {200}) + kTrailer;
  struct Case {
    const char* version;
    bool valid;
  };
  for (const Case& c : {Case{"GIF87a", true}, Case{"GIF89a", true}, Case{"GIF88a", false}, Case{"GIF89A", false}}) {
    SCOPED_TRACE(c.version);
    const TestKit::RecognizerOutcome outcome = recognize(header(0, c.version) + body);
    EXPECT_EQ(outcome.validated, c.valid);
    EXPECT_EQ(outcome.files.size(), c.valid ? 1u : 0u);
  }
  // Too short to hold the version: dropped.
  const TestKit::RecognizerOutcome cut = recognize(Bytes{'G', 'I', 'F', '8', '9'});
  EXPECT_TRUE(cut.dataAccessError);
  EXPECT_FALSE(cut.validated);
}

TEST(ContentRecognizerGraphicsInterchangeFormat, WalksTheBlocksToTheTrailer) {
  struct Case {
    const char* name;
    Bytes bytes;  // the picture; the size is all of it
  };
  const Case cases[] = {
      {"Smallest", header(0) + kTrailer},
      {"LargestGlobalTable", header(0x87) + image(0, {100}) + kTrailer},
      {"SmallestGlobalTable", header(0x80) + image(0, {100}) + kTrailer},
      {"LocalTable", header(0) + image(0x81, {255, 255, 3}) + kTrailer},
      {"ExtensionsAndImages", header(0xF2) + extension({4}) + image(0, {255, 40}) + extension({11, 3}) +
                                  image(0x80, {7}) + kTrailer},
      {"StrayPaddingBytes", header(0) + Bytes{0x01, 0x01} + image(0, {255, 255}) + Bytes{0x01} + kTrailer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // What follows the trailer is not part of the picture.
    const TestKit::RecognizerOutcome outcome = recognize(c.bytes + image(0, {9}) + Bytes(600, 0x2C));
    EXPECT_FALSE(outcome.dataAccessError);
    EXPECT_EQ(outcome.reportedSizes, std::vector<std::uint64_t>{c.bytes.size()});
    EXPECT_EQ(outcome.files.size(), c.bytes.size() >= 32 ? 1u : 0u);
  }
}

TEST(ContentRecognizerGraphicsInterchangeFormat, UnknownIntroducerOrCutPictureIsNoFile) {
  TestKit::LogCapture capture;
  const int level = Log::globalLevel;
  Log::globalLevel = Log::llDebug;
  const TestKit::RecognizerOutcome stray = recognize(header(0) + image(0, {255}) + Bytes{0x00} + kTrailer);
  Log::globalLevel = level;
  EXPECT_TRUE(stray.validated);
  EXPECT_FALSE(stray.claimed());
  bool logged = false;
  for (const std::string& m : capture.messages())
    logged = logged || m.find("Unexpected GIF tag 0") != std::string::npos;
  EXPECT_TRUE(logged);

  const Bytes whole = header(0x80) + image(0, {255, 255, 255}) + kTrailer;
  for (std::size_t kept : std::vector<std::size_t>{12, 19, 30, 300, whole.size() - 2, whole.size() - 1}) {
    SCOPED_TRACE(kept);
    const TestKit::RecognizerOutcome cut = recognize(Bytes(whole.begin(), whole.begin() + kept));
    EXPECT_FALSE(cut.claimed());
  }
}

TEST(ContentRecognizerGraphicsInterchangeFormat, WalkEndsAtTheLargestSize) {
  // A header, then a chain of 255-byte sub-blocks; the trailer at a chosen
  // offset behind the chain's end.
  constexpr std::uint64_t kMax = 2097152;
  auto pictureWithTrailerAt = [](std::uint64_t trailer) {
    return [trailer](std::uint64_t x) -> std::uint8_t {
      static const Bytes head = header(0) + Bytes{0x2C, 0, 0, 0, 0, 10, 0, 10, 0, 0, 8};
      if (x < head.size()) return head[x];
      const std::uint64_t chainEnd = trailer - 1;  // the zero length byte
      if (x == chainEnd) return 0;
      if (x == trailer) return 0x3B;
      if (x > trailer) return 0x2C;
      // Length bytes every 256 bytes; the last sub-block is shorter.
      const std::uint64_t r = (x - head.size()) % 256;
      if (r != 0) return 0x3B;
      const std::uint64_t left = chainEnd - x - 1;
      return static_cast<std::uint8_t>(left < 255 ? left : 255);
    };
  };
  struct Case {
    const char* name;
    std::uint64_t trailer;
    std::uint64_t size;  // 0: no file
  };
  const Case cases[] = {
      {"TrailerIsTheLastByteAllowed", kMax - 1, kMax},
      {"TrailerOneBytePastIt", kMax, 0},
      {"NoTrailerForMegabytes", 12u << 20, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestKit::GeneratedDataView view(16u << 20, pictureWithTrailerAt(c.trailer));
    const TestKit::RecognizerOutcome outcome =
        TestKit::runRecognizer(&ContentRecognizerGraphicsInterchangeFormat::create, view);
    EXPECT_FALSE(outcome.dataAccessError);
    if (c.size == 0) {
      EXPECT_FALSE(outcome.claimed());
    } else {
      EXPECT_EQ(outcome.reportedSizes, std::vector<std::uint64_t>{c.size});
    }
  }
}

}  // namespace ContentRecognizerGraphicsInterchangeFormatTestFile
