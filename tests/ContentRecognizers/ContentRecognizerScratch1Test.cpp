// Scratch 1 projects: the object table behind the skipped section is walked
// field by field; the file ends at its end rounded up to 512 bytes.
#include "ContentRecognizers/ContentRecognizerScratch1.h"

#include "BlockIO/MemoryDataView.h"
#include "Foundation/Log.h"
#include "TestKit/ByteConcat.h"
#include "TestKit/ByteWriters.h"
#include "TestKit/Fixtures.h"
#include "TestKit/LogCapture.h"
#include "TestKit/RecognizerRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ContentRecognizerScratch1TestFile {

using namespace ContentRecognition;
using Bytes = std::vector<std::uint8_t>;

namespace {

using TestKit::be32;

// File header, a section of `section` bytes, the table header for `count`
// top-level fields, then the fields.
Bytes project(std::uint32_t count, const Bytes& fields, std::uint32_t section = 0) {
  const std::string magic("ScratchV02");
  const std::string table("ObjS\x01Stch\x01", 10);
  return Bytes(magic.begin(), magic.end()) + be32(section) + Bytes(section, 0xEE) +
         Bytes(table.begin(), table.end()) + be32(count) + fields;
}

// A byte string field (code 9) of n bytes.
Bytes string9(std::uint32_t n) { return Bytes{9} + be32(n) + Bytes(n, 'a'); }

TestKit::RecognizerOutcome recognize(const Bytes& bytes) {
  Utils::MemoryDataView view(bytes);
  return TestKit::runRecognizer(&ContentRecognizerScratch1::create, view);
}

}  // namespace

TEST(ContentRecognizerScratch1, WalksTheObjectTable) {
  struct Case {
    const char* name;
    Bytes bytes;
    std::uint64_t size;  // 0: no file
  };
  const Case cases[] = {
      {"EmptyTable", project(0, {}), 512},
      // 28 bytes of headers; a string of 991 bytes ends the walk at 1024.
      {"EndsAt1024", project(1, string9(1024 - 28 - 5)), 1024},
      {"EndsAt1025", project(1, string9(1025 - 28 - 5)), 1536},
      {"SectionSkipped", project(1, Bytes{1}, 600), 1024},
      {"FixedSizes",
       project(9, Bytes{1, 2, 3, 4, 0, 0, 0, 0, 5, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 31, 0, 0, 0, 0, 0, 99, 0, 0, 0,
                        30, 0, 0, 0, 0}),
       512},
      {"Arrays", project(2, Bytes{12} + be32(3) + Bytes(6, 0) + Bytes{13} + be32(2) + Bytes(8, 0)), 512},
      // A user-class object with no fields is 3 bytes, whatever its second.
      {"UserClassWithoutFields", project(2, Bytes{100, 0xFF, 0, 255, 7, 1, 1}), 512},
      // Codes 24 and 25 count pairs; 32 to 35 carry 2, 4, 5 and 6 fields.
      {"Pairs", project(1, Bytes{24} + be32(2) + Bytes{1, 2, 3, 1}), 512},
      {"FixedNesting", project(4, Bytes{32, 1, 1, 33, 1, 1, 1, 1, 34, 1, 1, 1, 1, 1, 35, 1, 1, 1, 1, 1, 1}), 512},
      {"Collections", project(1, Bytes{20} + be32(2) + Bytes{21} + be32(1) + Bytes{1} + Bytes{99, 0, 0, 1}), 512},
      {"WrongMagic",
       [] {
         Bytes b = project(0, {});
         b[14 + 9] = 0x02;
         return b;
       }(),
       0},
      {"PairWithBadSecond", project(1, Bytes{24} + be32(2) + Bytes{1, 2, 3, 15}), 0},
      // A byte string running past the data: the size covers its length.
      {"LastStringPastTheData", project(1, Bytes{9} + be32(5000) + Bytes(10, 'a')), 5120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TestKit::RecognizerOutcome outcome = recognize(c.bytes);
    EXPECT_FALSE(outcome.dataAccessError);
    if (c.size == 0) {
      EXPECT_FALSE(outcome.claimed());
    } else {
      EXPECT_EQ(outcome.reportedSizes, std::vector<std::uint64_t>{c.size});
    }
  }
}

TEST(ContentRecognizerScratch1, UnknownCodesAtAnyDepthAreNoFile) {
  for (std::uint8_t code : {0, 15, 19, 26, 29, 36, 98}) {
    SCOPED_TRACE(int(code));
    EXPECT_FALSE(recognize(project(2, Bytes{1, code})).claimed());
    EXPECT_FALSE(recognize(project(1, Bytes{32, 1} + Bytes{33, 1, 1, code, 1})).claimed());
    EXPECT_FALSE(recognize(project(1, Bytes{150, 0, 2, 1, code})).claimed());
  }
}

TEST(ContentRecognizerScratch1, WalksThatCouldNotEndInAKeptFileGiveNone) {
  // Nesting 64 levels deep is walked; 65 levels are not.
  auto nestedPairs = [](int levels) {
    Bytes b;
    for (int i = 0; i < levels - 1; ++i) b = b + Bytes{32, 1};
    return b + Bytes{1};
  };
  EXPECT_EQ(recognize(project(1, nestedPairs(64))).reportedSizes, std::vector<std::uint64_t>{512});
  EXPECT_FALSE(recognize(project(1, nestedPairs(65))).claimed());
  // Deeper than any stack: ends, no file.
  EXPECT_FALSE(recognize(project(1, nestedPairs(200000))).claimed());

  struct Case {
    const char* name;
    Bytes bytes;
  };
  const Case cases[] = {
      // Past the largest size (16 MiB), the project could only be refused.
      {"StringPastTheLargestSize", project(1, Bytes{9} + be32(16u << 20))},
      {"SectionPastTheLargestSize", project(0, {}) + Bytes(64, 0)},
      // In 32 bits these lengths wrap the position back into the table.
      {"LengthNear4GiB", project(2, Bytes{9} + be32(0xFFFFFFF0) + Bytes{1})},
      {"ArrayNear4GiB", project(2, Bytes{13} + be32(0x40000000) + Bytes{1})},
      {"CountNear4GiB", project(1, Bytes{20} + be32(0xFFFFFFFF) + Bytes(1024, 1))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bytes = c.bytes;
    if (std::string(c.name) == "SectionPastTheLargestSize") bytes[10] = 0x01, bytes[11] = 0;  // 16 MiB
    const TestKit::RecognizerOutcome outcome = recognize(bytes);
    EXPECT_FALSE(outcome.claimed());
  }
}

TEST(ContentRecognizerScratch1, CutProjectsAreNoFile) {
  const Bytes whole = project(3, Bytes{1} + string9(40) + Bytes{20} + be32(2) + Bytes{1, 1});
  for (std::size_t kept : {12u, 20u, 29u, 40u}) {
    SCOPED_TRACE(kept);
    const TestKit::RecognizerOutcome outcome = recognize(Bytes(whole.begin(), whole.begin() + kept));
    EXPECT_TRUE(outcome.dataAccessError);
    EXPECT_FALSE(outcome.claimed());
  }
}

TEST(ContentRecognizerScratch1, LogsEveryFieldWithItsAbsoluteOffset) {
  Bytes image(1024, 0x55);
  const Bytes p = project(1, Bytes{32, 1, 77});
  image.insert(image.end(), p.begin(), p.end());
  image.resize(4096, 0);
  TestKit::LogCapture capture;
  const int level = Log::globalLevel;
  Log::globalLevel = Log::llDebug;
  Utils::MemoryDataView view(image);
  const TestKit::RecognizerOutcome outcome = TestKit::runRecognizer(&ContentRecognizerScratch1::create, view, 1024);
  Log::globalLevel = level;
  EXPECT_FALSE(outcome.claimed());
  std::vector<std::string> fields;
  for (const std::string& m : capture.messages()) {
    const std::size_t at = m.find("Processing ");
    if (at != std::string::npos) fields.push_back(m.substr(at));
  }
  // The failing code is logged too, before it fails.
  EXPECT_EQ(fields, (std::vector<std::string>{"Processing 32 at 0x1c 0x41c", "Processing 1 at 0x1d 0x41d",
                                              "Processing 77 at 0x1e 0x41e"}));
}

TEST(ContentRecognizerScratch1, RealProjectIsMeasuredToItsLastSector) {
  const Bytes bytes = TestKit::readFileBytes(TestKit::fixturePath("recognizers/mouse-recorder.sb"));
  const TestKit::RecognizerOutcome outcome = recognize(bytes + Bytes(4096, 0));
  EXPECT_EQ(outcome.reportedSizes, std::vector<std::uint64_t>{(bytes.size() + 511) / 512 * 512});
}

}  // namespace ContentRecognizerScratch1TestFile
