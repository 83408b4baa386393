// MIDI songs and RealAudio files: the estimates from their headers, the texts
// of both RealAudio versions, and real files (abc2midi, the shared Real.ra).

#include "FileInfo/Audio/FileTypeMID.h"
#include "FileInfo/Audio/FileTypeRA.h"
#include "FileInfo/Audio/RAParser.h"

#include "BlockIO/MemoryDataView.h"
#include "FileInfo/Audio/AudioBytes.h"
#include "FileInfo/FileIdentification.h"
#include "FileInfo/HandlerTestKit.h"
#include "TestKit/ByteWriters.h"
#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

namespace MidiRealAudioTestFile {

using namespace FileInf;
using namespace AudioBytes;
using HandlerTestKit::Outcome;

namespace {

using TestKit::be16;
using TestKit::be32;

Bytes midiHeader(std::uint16_t tracks) { return text("MThd") + be32(6) + be16(1) + be16(tracks) + be16(96); }
Bytes track(std::uint32_t length) { return text("MTrk") + be32(length) + Bytes(length, 0); }

std::string identified(const Bytes& bytes) {
  return HandlerTestKit::present(*getFileInformation(bytes.data(), bytes.size()));
}

}  // namespace

TEST(MIDITest, TrackWalk) {
  struct Row {
    const char* name;
    Bytes bytes;
    Outcome outcome;
    std::string elements;  // after FileType
  };
  const Row rows[] = {
      {"TwoTracks", midiHeader(2) + track(100) + track(200) + zeros(7), Outcome::accepted,
       "EstimatedFileSize=330; ByteOrder=MSB; AudioChannels=2"},
      {"NoTracks", midiHeader(0), Outcome::accepted, "EstimatedFileSize=14; ByteOrder=MSB; AudioChannels=0"},
      // Another chunk ends the walk; the header's count is still shown.
      {"OtherChunkFirst", midiHeader(3) + text("XFIH") + be32(4) + zeros(4), Outcome::accepted,
       "EstimatedFileSize=14; ByteOrder=MSB; AudioChannels=3"},
      {"EndsWithItsLastTrack", midiHeader(1) + track(10), Outcome::accepted,
       "EstimatedFileSize=32; ByteOrder=MSB; AudioChannels=1"},
      // More tracks counted than present: the walk needs bytes the file lacks.
      {"TrackMissing", midiHeader(2) + track(10), Outcome::dataAccessError, ""},
      {"HeaderCut", text("MThd") + be32(6) + be16(1), Outcome::dataAccessError, ""},
      // A length near 2^32 does not wrap the walk back into the file.
      {"HugeTrackLength", midiHeader(2) + text("MTrk") + be32(0xFFFFFFF8) + track(4), Outcome::dataAccessError, ""},
      {"ManyTracksCounted", midiHeader(65535) + track(1) + track(1), Outcome::dataAccessError, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const HandlerTestKit::Analysis a = HandlerTestKit::analyzeBytes(&FileTypeMID::create, r.bytes);
    EXPECT_EQ(a.outcome, r.outcome);
    if (a.accepted()) {
      EXPECT_EQ(HandlerTestKit::present(a.info), "FileType=MID; " + r.elements);
    }
  }
}

TEST(MIDITest, RealFiles) {
  Facts facts = ffprobeFacts("more-expected.tsv");
  for (const char* name : {"abc-one.mid", "abc-three.mid"}) {
    SCOPED_TRACE(name);
    const Bytes bytes = fixture(name);
    ASSERT_EQ(std::to_string(bytes.size()), facts[name]["size"]);
    const auto info = getFileInformation(bytes.data(), bytes.size());
    EXPECT_EQ(info->fileType(), ftMID);
    EXPECT_EQ(info->estimatedFileSize(), bytes.size());
    EXPECT_EQ(std::to_string(info->audioChannels()), facts[name]["channels"]);
  }
}

namespace {

Bytes lengthText(const std::string& s) { return Bytes{std::uint8_t(s.size())} + text(s); }

Bytes ra4(std::uint32_t sizeField, const Bytes& texts) {
  HandlerTestKit::Bytes b;
  b.raw(0, {0x2E, 0x72, 0x61, 0xFD}).be16(4, 4).text(8, ".ra4").be32(12, sizeField).be16(48, 22050).be16(54, 2);
  b.resize(56);
  return b.vec() + texts;
}

Bytes ra3(std::uint16_t headerLength, std::uint32_t dataLength, const Bytes& texts) {
  HandlerTestKit::Bytes b;
  b.raw(0, {0x2E, 0x72, 0x61, 0xFD}).be16(4, 3).be16(6, headerLength).be32(18, dataLength);
  b.resize(22);
  return b.vec() + texts;
}

const Bytes ra4Texts = lengthText("Int0") + lengthText("dnet") + zeros(3) + lengthText("Title") +
                       lengthText("Author") + lengthText("(C) 2001") + Bytes{0};

}  // namespace

TEST(RealAudioTest, Headers) {
  struct Row {
    const char* name;
    Bytes bytes;
    std::uint32_t flags;
    ParseResult result;
    std::uint64_t size;
  };
  const Row rows[] = {
      {"Version4", ra4(1000, {}), 4, ParseResult::Parsed, 1040},
      // Flags 4 read no text, so a file cut after its header keeps its size.
      {"Version4TextsMissingSizeOnly", ra4(1000, {}), 4, ParseResult::Parsed, 1040},
      {"Version4TextsMissing", ra4(1000, {}), 7, ParseResult::CutShort, 1040},
      {"Version4FourthLengthMissing", ra4(1000, Bytes(ra4Texts.begin(), ra4Texts.end() - 1)), 7,
       ParseResult::CutShort, 1040},
      {"Version4Whole", ra4(1000, ra4Texts), 7, ParseResult::Parsed, 1040},
      {"Version3", ra3(50, 1000, zeros(40)), 4, ParseResult::Parsed, 1058},
      // The 56-byte header is read for every version.
      {"Version3Short", ra3(50, 1000, zeros(3)), 4, ParseResult::CutShort, 0},
      {"Version5WithRa4", [] { Bytes b = ra4(1000, {}); b[5] = 5; return b; }(), 4, ParseResult::Parsed, 1040},
      {"Version5WithoutRa4", [] { Bytes b = ra4(1000, {}); b[5] = 5; b[11] = '5'; return b; }(), 4,
       ParseResult::NotMine, 0},
      {"HugeSizeField", ra4(0xFFFFFFF0u, {}), 4, ParseResult::Parsed, 0xFFFFFFF0ull + 40},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Utils::MemoryDataView view(r.bytes);
    RAParser parser(view, 0, ~std::uint64_t{0});
    EXPECT_EQ(parser.parse(r.flags), r.result);
    EXPECT_EQ(parser.fileSize(), r.size);
    EXPECT_EQ(parser.fileType(), succeeded(r.result) ? ftRA : ftNotSet);
  }
}

TEST(RealAudioTest, Handler) {
  struct Row {
    const char* name;
    Bytes bytes;
    std::string elements;
  };
  const Row rows[] = {
      {"Version4", ra4(1000, ra4Texts),
       "FileType=RA; FileSize=92; EstimatedFileSize=1040; Author=Author; Title=Title; Copyright=(C) 2001; "
       "AudioChannels=2; AudioFrequency=22050"},
      // No channels or frequency in version 3; an empty title is left out, a
      // NUL ends a text.
      {"Version3", ra3(50, 1000, lengthText("") + lengthText(std::string("Au\0th", 5)) + lengthText("C") + zeros(30)),
       "FileType=RA; FileSize=61; EstimatedFileSize=1058; Author=Au; Copyright=C"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(identified(r.bytes), r.elements);
  }
  EXPECT_EQ(HandlerTestKit::analyzeBytes(&FileTypeRA::create, ra4(1000, {})).outcome, Outcome::rejected);
}

TEST(RealAudioTest, RealFile) {
  const Bytes bytes = TestKit::readFileBytes(TestKit::samplePath("Real.ra"));
  const auto info = getFileInformation(bytes.data(), bytes.size());
  EXPECT_EQ(info->fileType(), ftRA);
  EXPECT_EQ(info->estimatedFileSize(), 0x000ABFD4u + 40);
  EXPECT_EQ(info->title(), "The Sewing Girls");
  EXPECT_EQ(info->audioFrequency(), 22050u);
  EXPECT_EQ(info->audioChannels(), 1u);
}

}  // namespace MidiRealAudioTestFile
