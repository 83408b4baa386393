// Canon CRW raws end with the trailer of their root heap: a directory offset
// whose directory ends right there and holds at least two raw-data records.
// It is looked for in 24 KiB from the maker's name, then in 24 KiB behind
// the first one.
//
// Real file: CanonRaw.crw with its raw-data record grown by 1024 bytes
// (tools/fixtures/grow-crw.py), so that "Canon" lies at 1600 as in a
// camera's file; behind its root heap it carries 560 bytes of optional data
// that ExifTool appended, which are not part of the heap. The sample as it
// is has "Canon" at 576 and is no file.
#include "ContentRecognizers/ContentRecognizerCanonCRW.h"

#include "BlockIO/MemoryDataView.h"
#include "TestKit/ByteWriters.h"
#include "TestKit/Fixtures.h"
#include "TestKit/ImageBuilder.h"
#include "TestKit/RecognizerRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ContentRecognizerCanonCRWTestFile {

using namespace ContentRecognition;
using Bytes = std::vector<std::uint8_t>;

namespace {

constexpr std::uint64_t kWindow = 0x6000;

struct Trailer {
  std::size_t at;
  std::vector<std::uint16_t> tags{0x2005, 0x2007, 0x300A};
  int offsetError = 0;  // added to the stored directory offset
};

// A CIFF file of `size` zero bytes with its header, "Canon" at `maker`, and
// a root directory with its trailer for each of `trailers`.
Bytes crw(bool bigEndian, std::size_t size, std::size_t maker, const std::vector<Trailer>& trailers) {
  Bytes b(size, 0);
  const auto put = [&](std::size_t at, std::uint32_t v, int width) {
    if (bigEndian)
      TestKit::putBE(b, at, v, width);
    else
      TestKit::putLE(b, at, v, width);
  };
  b[0] = b[1] = bigEndian ? 'M' : 'I';
  put(2, 26, 4);
  const std::string heap = "HEAPCCDR";
  std::copy(heap.begin(), heap.end(), b.begin() + 6);
  const std::string name = "Canon";
  std::copy(name.begin(), name.end(), b.begin() + static_cast<std::ptrdiff_t>(maker));
  for (const Trailer& t : trailers) {
    const std::size_t directory = t.at - 2 - 10 * t.tags.size();
    put(directory, static_cast<std::uint32_t>(t.tags.size()), 2);
    for (std::size_t j = 0; j < t.tags.size(); ++j) put(directory + 2 + 10 * j, t.tags[j], 2);
    put(t.at, static_cast<std::uint32_t>(directory - 26 + t.offsetError), 4);
  }
  return b;
}

TestKit::RecognizerOutcome recognize(const Bytes& bytes) {
  Utils::MemoryDataView view(bytes);
  return TestKit::runRecognizer(&ContentRecognizerCanonCRW::create, view);
}

}  // namespace

TEST(ContentRecognizerCanonCRW, CameraLayoutIsFoundToItsRootHeapsEnd) {
  const Bytes grown = TestKit::readFileBytes(TestKit::fixturePath("recognizers/canon-grown.crw"));
  constexpr std::size_t kHeapEnd = 7280;
  TestKit::ImageBuilder image(64 * 1024);
  image.place(1536, grown);
  Utils::MemoryDataView view = image.view();
  const TestKit::RecognizerOutcome outcome = TestKit::runRecognizer(&ContentRecognizerCanonCRW::create, view, 1536);
  ASSERT_EQ(outcome.files.size(), 1u);
  EXPECT_EQ(outcome.files[0].contentType, "Canon CRW");
  EXPECT_EQ(outcome.files[0].fileType, FileInf::ftCRW);
  EXPECT_EQ(image.bytesOf(outcome.files[0]), Bytes(grown.begin(), grown.begin() + kHeapEnd));

  const Bytes sample = TestKit::readFileBytes(TestKit::samplePath("CanonRaw.crw"));
  EXPECT_FALSE(recognize(sample).claimed());
}

TEST(ContentRecognizerCanonCRW, RootHeapTrailers) {
  constexpr std::size_t kSize = 64 * 1024;
  struct Case {
    const char* name;
    Bytes bytes;
    std::uint64_t size;  // 0: no file
  };
  const Case cases[] = {
      {"LittleEndian", crw(false, kSize, 2000, {{3000}}), 3004},
      {"BigEndian", crw(true, kSize, 2000, {{3000}}), 3004},
      {"MakerAt1024", crw(false, kSize, 1024, {{3000}}), 3004},
      {"MakerAt1023", crw(false, kSize, 1023, {{3000}}), 0},
      // Only the first "Canon" counts.
      {"EarlyMakerThenLater", [] {
         Bytes b = crw(false, kSize, 2000, {{3000}});
         const std::string name = "Canon";
         std::copy(name.begin(), name.end(), b.begin() + 500);
         return b;
       }(),
       0},
      {"TwoRawTagsOfThree", crw(false, kSize, 2000, {{3000, {0x2005, 0x1234, 0x300A}}}), 3004},
      {"OneRawTag", crw(false, kSize, 2000, {{3000, {0x2005, 0x1234, 0x5678}}}), 0},
      {"SameRawTagTwice", crw(false, kSize, 2000, {{3000, {0x2005, 0x2005}}}), 3004},
      {"AllFourRawTags", crw(true, kSize, 2000, {{3000, {0x2008, 0x2007, 0x300A, 0x2005}}}), 3004},
      {"DirectoryEndsOneByteEarly", crw(false, kSize, 2000, {{3000, {0x2005, 0x2007}, -1}}), 0},
      {"DirectoryEndsOneByteLate", crw(false, kSize, 2000, {{3000, {0x2005, 0x2007}, 1}}), 0},
      {"TrailerAtTheWindowsLastPosition", crw(false, kSize, 2000, {{2000 + kWindow - 1}}), 2000 + kWindow + 3},
      {"TrailerJustBehindTheWindow", crw(false, kSize, 2000, {{2000 + kWindow}}), 0},
      {"SecondTrailerInItsWindow", crw(false, kSize, 2000, {{3000}, {3004 + kWindow - 1}}), 3004 + kWindow + 3},
      {"SecondTrailerJustBehindItsWindow", crw(false, kSize, 2000, {{3000}, {3004 + kWindow}}), 3004},
      // The second window runs out of data: the first trailer stands.
      {"DataEndsBehindTheFirstTrailer", crw(false, 3014, 2000, {{3000}}), 3004},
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

TEST(ContentRecognizerCanonCRW, DataEndingBeforeTheFirstTrailerGivesNoFile) {
  // The trailer would lie at 5000; the data stops short of it.
  for (const std::size_t kept : {std::size_t{2010}, std::size_t{4000}, std::size_t{5003}}) {
    SCOPED_TRACE(kept);
    Bytes b = crw(false, 8192, 2000, {{5000}});
    b.resize(kept);
    const TestKit::RecognizerOutcome outcome = recognize(b);
    EXPECT_TRUE(outcome.dataAccessError);
    EXPECT_FALSE(outcome.claimed());
  }
}

}  // namespace ContentRecognizerCanonCRWTestFile
