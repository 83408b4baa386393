// tar archives: member headers walked while their numeric fields are octal
// text, each followed by its data in 512-byte blocks; the zero blocks behind
// the archive count up to the end of its 10240-byte record.
#include "ContentRecognizers/ContentRecognizerTapeArchive.h"

#include "BlockIO/MemoryDataView.h"
#include "TestKit/ByteConcat.h"
#include "TestKit/Fixtures.h"
#include "TestKit/GeneratedDataView.h"
#include "TestKit/RecognizerRun.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace ContentRecognizerTapeArchiveTestFile {

using namespace ContentRecognition;
using Bytes = std::vector<std::uint8_t>;

namespace {

// A ustar header block whose size field holds `sizeField` (12 bytes, as
// stored) and whose other numeric fields hold octal text.
Bytes header(const std::string& sizeField = std::string("00000001750\0", 12)) {
  Bytes b(512, 0);
  std::memcpy(b.data(), "member.txt", 10);
  std::memcpy(b.data() + 100, "0000644", 8);
  std::memcpy(b.data() + 108, "0001750", 8);
  std::memcpy(b.data() + 116, "0001750", 8);
  std::memcpy(b.data() + 124, sizeField.data(), 12);
  std::memcpy(b.data() + 136, "14636727300", 12);
  std::memcpy(b.data() + 148, "012345\0 ", 8);
  b[156] = '0';
  std::memcpy(b.data() + 257, "ustar\0" "00", 8);
  return b;
}

Bytes data(std::size_t bytes) {
  Bytes b(bytes, 'x');
  b.resize((bytes + 511) / 512 * 512, 0);
  return b;
}

const Bytes kZeroBlock(512, 0);

Bytes failing() {
  Bytes b = header();
  b[100] = 'Z';  // mode
  return b;
}

TestKit::RecognizerOutcome recognize(const Bytes& bytes) {
  Utils::MemoryDataView view(bytes);
  return TestKit::runRecognizer(&ContentRecognizerTapeArchive::create, view);
}

}  // namespace

TEST(ContentRecognizerTapeArchive, WalksTheMemberHeaders) {
  const Bytes archive = header() + data(1000) + kZeroBlock + kZeroBlock;  // 2560 bytes
  auto withSize = [](const std::string& field, std::size_t dataBytes) {
    return header(field) + data(dataBytes) + kZeroBlock + kZeroBlock;
  };
  struct Case {
    const char* name;
    Bytes bytes;
    std::uint64_t size;  // 0: no file
  };
  const Case cases[] = {
      {"OneMember", archive + failing(), 2560},
      {"ZerosToTheRecordEnd", archive + Bytes(10240 - 2560, 0) + failing(), 10240},
      // Behind the end of the archive only zeros to the record's end count.
      {"ZerosPastTheRecordEnd", archive + Bytes(10240 - 2560 + 4096, 0) + failing(), 10240},
      {"AnotherArchiveBehind", archive + archive + failing(), 2560},
      {"Directory", withSize(std::string("00000000000\0", 12), 0) + failing(), 1536},
      {"Member512", withSize(std::string("00000001000\0", 12), 512) + failing(), 2048},
      {"Member513", withSize(std::string("00000001001\0", 12), 513) + failing(), 2560},
      // The test lets 8 and 9 pass; the reading stops at the 8.
      {"DigitEight", withSize(std::string("0000000018\0\0", 12), 1) + failing(), 2048},
      {"LeadingBlanks", withSize(std::string("     1750 \0\0", 12), 1000) + failing(), 2560},
      // Twelve digits and no terminator: read within the field only (the
      // next field, mtime, does not lengthen it).
      {"TwelveDigits", withSize("000000001750", 1000) + failing(), 2560},
      {"ChecksumWithALetter",
       [] {
         Bytes b = header() + data(1000);
         std::memcpy(b.data() + 148, "012345A", 7);
         return b;
       }(),
       0},
      // A size that would move the walk back ends it.
      {"NegativeSize", archive + header(std::string(" -1750\0\0\0\0\0\0", 12)) + failing(), 2560},
      {"NegativeFirst", header(std::string(" -1\0\0\0\0\0\0\0\0\0", 12)) + data(1000), 0},
      // A later header without "ustar" is walked like any other.
      {"LaterHeaderWithoutMagic",
       [&archive] {
         Bytes second = header();
         std::memcpy(second.data() + 257, "xxxxx", 5);
         return header() + data(1000) + second + data(1000) + kZeroBlock + kZeroBlock + failing();
       }(),
       4096},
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

TEST(ContentRecognizerTapeArchive, TheDataEndsInsideOrBehindTheArchive) {
  const Bytes archive = header() + data(1000) + kZeroBlock + kZeroBlock;
  struct Case {
    const char* name;
    Bytes bytes;
    std::uint64_t reported;  // 0: no file
  };
  const Case cases[] = {
      // Zeros up to the end of the data: the archive is kept.
      {"ZerosToTheEnd", archive + Bytes(2048, 0), 4608},
      {"EndsWithTheArchive", archive, 2560},
      // Cut inside the member data: the header said how far it goes.
      {"CutInTheData", header() + Bytes(600, 'x'), 1536},
      {"FirstHeaderCut", Bytes(499, 0x30), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TestKit::RecognizerOutcome outcome = recognize(c.bytes);
    if (c.reported == 0) {
      EXPECT_FALSE(outcome.claimed());
      continue;
    }
    EXPECT_EQ(outcome.reportedSizes, std::vector<std::uint64_t>{c.reported});
    ASSERT_EQ(outcome.files.size(), 1u);
    EXPECT_EQ(outcome.files[0].size(), std::min<std::uint64_t>(c.reported, c.bytes.size()));
  }
}

TEST(ContentRecognizerTapeArchive, WalkEndsAtTheLargestSize) {
  // Members of 128 MiB one after another for 1.5 GiB: the walk would reach
  // past 1 GiB, where the archive could only be refused. The view fails the
  // test if asked for anything past the first header behind 1 GiB.
  constexpr std::uint64_t step = (128u << 20) + 512;
  const Bytes member = header(std::string("01000000000\0", 12));
  TestKit::GeneratedDataView view(3ULL << 29, [&member](std::uint64_t x) -> std::uint8_t {
    EXPECT_LT(x, 9 * step);
    return x % step < 512 ? member[x % step] : 'x';
  });
  const TestKit::RecognizerOutcome outcome = TestKit::runRecognizer(&ContentRecognizerTapeArchive::create, view);
  EXPECT_FALSE(outcome.dataAccessError);
  EXPECT_FALSE(outcome.claimed());
}

TEST(ContentRecognizerTapeArchive, RealArchivesAreMeasuredToTheirLastByte) {
  for (const char* name :
       {"ustar-b1.tar", "ustar-b20.tar", "gnu-b1.tar", "gnu-b20.tar", "posix-b1.tar", "posix-b20.tar"}) {
    SCOPED_TRACE(name);
    const Bytes bytes = TestKit::readFileBytes(TestKit::fixturePath(std::string("recognizers/") + name));
    EXPECT_EQ(recognize(bytes + failing()).reportedSizes, std::vector<std::uint64_t>{bytes.size()});
  }
}

}  // namespace ContentRecognizerTapeArchiveTestFile
