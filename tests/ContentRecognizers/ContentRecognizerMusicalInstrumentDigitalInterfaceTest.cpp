// MIDI files: "MTrk" chunks walked from offset 14, as many as the header's
// track count, up to the first chunk of another kind.
#include "ContentRecognizers/ContentRecognizerMusicalInstrumentDigitalInterface.h"

#include "BlockIO/MemoryDataView.h"
#include "TestKit/ByteConcat.h"
#include "TestKit/ByteWriters.h"
#include "TestKit/RecognizerRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ContentRecognizerMusicalInstrumentDigitalInterfaceTestFile {

using namespace ContentRecognition;
using Bytes = std::vector<std::uint8_t>;

namespace {

Bytes header(std::uint16_t tracks, std::uint8_t lengthField = 6) {
  return Bytes{'M', 'T', 'h', 'd', 0, 0, 0, lengthField, 0, 1, static_cast<std::uint8_t>(tracks >> 8),
               static_cast<std::uint8_t>(tracks), 0x01, 0xE0};
}

Bytes chunk(const std::string& type, std::uint32_t length) {
  Bytes b(type.begin(), type.end());
  TestKit::appendBE32(b, length);
  b.resize(b.size() + length, 0x90);
  return b;
}

}  // namespace

TEST(ContentRecognizerMusicalInstrumentDigitalInterface, WalksTheCountedTrackChunks) {
  struct Case {
    const char* name;
    Bytes bytes;
    std::uint64_t size;
  };
  const Case cases[] = {
      {"ThreeTracks", header(3) + chunk("MTrk", 100) + chunk("MTrk", 200) + chunk("MTrk", 300), 638},
      {"OtherChunkInPlaceOfTheSecond", header(3) + chunk("MTrk", 100) + chunk("XFIH", 200) + chunk("MTrk", 300),
       122},
      {"MoreChunksThanCounted", header(2) + chunk("MTrk", 100) + chunk("MTrk", 200) + chunk("MTrk", 300), 330},
      {"NoTracks", header(0) + chunk("MTrk", 100), 14},
      // The header's own length field is not followed: the walk starts at 14.
      {"LongerHeaderField", header(1, 8) + Bytes{0, 0} + chunk("MTrk", 100), 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Utils::MemoryDataView view(c.bytes + Bytes(64, 0));
    const TestKit::RecognizerOutcome outcome =
        TestKit::runRecognizer(&ContentRecognizerMusicalInstrumentDigitalInterface::create, view);
    EXPECT_FALSE(outcome.dataAccessError);
    EXPECT_EQ(outcome.reportedSizes, std::vector<std::uint64_t>{c.size});
    EXPECT_EQ(outcome.files.size(), c.size >= 64 ? 1u : 0u);
  }
}

TEST(ContentRecognizerMusicalInstrumentDigitalInterface, TheDataEndsInsideTheSong) {
  // The last counted track runs past the data: delivered cut at its end. A
  // track header the data cannot hold: no file.
  const Bytes lastTrackCut = header(2) + chunk("MTrk", 100) + Bytes{'M', 'T', 'r', 'k', 0, 0, 4, 0} + Bytes(50, 1);
  Utils::MemoryDataView cutView(lastTrackCut);
  const TestKit::RecognizerOutcome cut =
      TestKit::runRecognizer(&ContentRecognizerMusicalInstrumentDigitalInterface::create, cutView);
  EXPECT_EQ(cut.reportedSizes, std::vector<std::uint64_t>{14 + 108 + 8 + 1024});
  ASSERT_EQ(cut.files.size(), 1u);
  EXPECT_EQ(cut.files[0].size(), lastTrackCut.size());

  const Bytes headerCut = header(3) + chunk("MTrk", 100) + Bytes{'M', 'T', 'r', 'k', 0};
  Utils::MemoryDataView headerView(headerCut);
  const TestKit::RecognizerOutcome none =
      TestKit::runRecognizer(&ContentRecognizerMusicalInstrumentDigitalInterface::create, headerView);
  EXPECT_TRUE(none.dataAccessError);
  EXPECT_FALSE(none.claimed());
}

}  // namespace ContentRecognizerMusicalInstrumentDigitalInterfaceTestFile
