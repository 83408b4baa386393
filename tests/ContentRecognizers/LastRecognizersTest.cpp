// The edge cases of the last recognizers, each run as the content scan runs
// it: transport streams (packet length, the 200-packet confirmation, the
// jumps of 2048 packets), PNG chunk walks, RTF brace walks (escapes, the
// trailing CR LF NUL, the end of the data), Kodak DC2 and Phase One headers,
// X3F directory tags, and the parser-backed MXF, MLV and RAR types.
#include "BlockIO/MemoryDataView.h"
#include "ContentRecognizers/ContentRecognizerFoveonX3F.h"
#include "ContentRecognizers/ContentRecognizerKodakDC2.h"
#include "ContentRecognizers/ContentRecognizerMagicLantern.h"
#include "ContentRecognizers/ContentRecognizerMTS.h"
#include "ContentRecognizers/ContentRecognizerMXF.h"
#include "ContentRecognizers/ContentRecognizerPhaseOneRawTIF.h"
#include "ContentRecognizers/ContentRecognizerPortableNetworkGraphics.h"
#include "ContentRecognizers/ContentRecognizerRoshalArchive.h"
#include "ContentRecognizers/ContentRecognizerRTF.h"
#include "TestKit/ByteWriters.h"
#include "TestKit/Fixtures.h"
#include "TestKit/LastTypesBytes.h"
#include "TestKit/RecognizerRun.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace LastRecognizersTestFile {

using namespace ContentRecognition;
using Bytes = std::vector<std::uint8_t>;
using Sizes = std::vector<std::uint64_t>;

namespace {

TestKit::RecognizerOutcome run(TestKit::RecognizerFactory create, const Bytes& bytes) {
  Utils::MemoryDataView view(bytes);
  return TestKit::runRecognizer(create, view);
}

void put(Bytes& b, std::size_t at, const std::string& s) {
  if (b.size() < at + s.size()) b.resize(at + s.size(), 0);
  std::memcpy(b.data() + at, s.data(), s.size());
}
using TestKit::putBE32;
using TestKit::putLE32;

// `packets` packets of `length` bytes with the sync byte at `sync`, the rest
// 0x11, then `tail` zero bytes.
Bytes transportStream(std::uint32_t packets, std::uint32_t length, std::uint32_t sync = 0, std::size_t tail = 4096) {
  Bytes b(std::size_t{packets} * length + tail, 0);
  for (std::uint32_t p = 0; p < packets; ++p) {
    std::memset(b.data() + std::size_t{p} * length, 0x11, length);
    b[std::size_t{p} * length + sync] = 0x47;
  }
  return b;
}

}  // namespace

TEST(MTSRecognizer, MeasuresRunsOfPackets) {
  struct Case {
    const char* name;
    Bytes bytes;
    Sizes reported;
  };
  Bytes both = transportStream(300, 188);
  both[4] = 0x47;  // sync bytes at 0 and 4: offset 0 wins
  Bytes shorter = transportStream(300, 192);
  for (std::uint32_t p = 0; p < 300; ++p) shorter[p * 192 + 188] = 0x47;  // 188 and 192 both fit: 188 wins
  Bytes damaged1000 = transportStream(10000, 188);
  damaged1000[1000 * 188] = 0x48;
  Bytes damaged4096 = transportStream(10000, 188);
  damaged4096[4096 * 188] = 0x48;
  const Case cases[] = {
      {"200 packets", transportStream(200, 188), {}},
      {"201 packets", transportStream(201, 188), {201 * 188}},
      {"207-byte packets", transportStream(250, 207), {250 * 207}},
      {"sync at 4, 192-byte packets", transportStream(300, 192, 4), {300 * 192}},
      {"sync at 0 and 4", both, {300 * 188}},
      {"188 before 192", shorter, {}},  // 188-byte steps meet no sync byte at packet 2
      // Packet 1000 is never looked at; packet 4096 ends the stream there.
      {"10000 packets, 1000 damaged", damaged1000, {10000 * 188}},
      {"10000 packets, 4096 damaged", damaged4096, {4096 * 188}},
      {"shorter than 512 bytes", Bytes(511, 0x47), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run(&ContentRecognizerMTS::create, c.bytes).reportedSizes, c.reported);
  }
}

// The count ends at the first packet whose sync byte is outside the data; a
// last packet cut behind its sync byte still counts.
TEST(MTSRecognizer, StreamRunningToTheEndOfTheData) {
  Bytes b = transportStream(300, 188, 0, 0);
  b.resize(299 * 188 + 1);
  EXPECT_EQ(run(&ContentRecognizerMTS::create, b).reportedSizes, Sizes{300 * 188});
  b.resize(150 * 188 + 1);  // the confirmation reads past the end
  EXPECT_EQ(run(&ContentRecognizerMTS::create, b).reportedSizes, Sizes{});
}

TEST(PNGRecognizer, WalksChunksToIEND) {
  const std::string signature = "\x89PNG\r\n\x1a\n";
  // `claimed` in the length field when it is not 0, instead of the length.
  const auto chunk = [](const std::string& type, std::uint32_t length, std::uint32_t claimed = 0) {
    Bytes c(12 + length, 0x5A);
    putBE32(c, 0, claimed != 0 ? claimed : length);
    put(c, 4, type);
    return c;
  };
  const auto png = [&](std::initializer_list<Bytes> chunks) {
    Bytes b(signature.begin(), signature.end());
    for (const Bytes& c : chunks) b.insert(b.end(), c.begin(), c.end());
    b.resize(b.size() + 64, 0);
    return b;
  };
  struct Case {
    const char* name;
    Bytes bytes;
    Sizes reported;
  };
  Bytes iendWithLength = png({chunk("IHDR", 13), chunk("IEND", 0)});
  putBE32(iendWithLength, 33, 1000);
  const Case cases[] = {
      {"IEND at once", png({chunk("IEND", 0)}), {20}},
      {"IHDR IDAT IEND", png({chunk("IHDR", 13), chunk("IDAT", 100), chunk("IEND", 0)}), {8 + 25 + 112 + 12}},
      {"mixed case", png({chunk("IHDR", 13), chunk("tEXt", 9), chunk("zTXt", 4), chunk("pHYs", 9), chunk("IEND", 0)}),
       {8 + 25 + 21 + 16 + 21 + 12}},
      {"IEND length ignored", iendWithLength, {8 + 25 + 12}},
      {"digit in type", png({chunk("IHD1", 13), chunk("IEND", 0)}), {}},
      {"blank in type", png({chunk("IH R", 13), chunk("IEND", 0)}), {}},
      {"high byte in type", png({chunk("IH\xC4R", 13), chunk("IEND", 0)}), {}},
      {"length past the data", png({chunk("IHDR", 13), chunk("IDAT", 0, 0x7FFFFFF0)}), {}},
      {"no IEND before the end", png({chunk("IHDR", 13)}), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run(&ContentRecognizerPortableNetworkGraphics::create, c.bytes).reportedSizes, c.reported);
  }
}

// A chain of valid chunks that goes on past the largest picture (each chunk
// claims 1 MiB, the data is zeros behind the claims): the walk gives up
// there instead of running to the end of the device.
TEST(PNGRecognizer, ChainPastTheLargestSizeGivesNoFile) {
  Bytes b(20u << 20, 0);
  put(b, 0, "\x89PNG\r\n\x1a\n");
  for (std::size_t p = 8; p + 8 <= b.size(); p += 12 + (1u << 20)) {
    putBE32(b, p, 1u << 20);
    put(b, p + 4, "IDAT");
  }
  const TestKit::RecognizerOutcome outcome = run(&ContentRecognizerPortableNetworkGraphics::create, b);
  EXPECT_EQ(outcome.reportedSizes, Sizes{});
  EXPECT_FALSE(outcome.dataAccessError);
}

TEST(RTFRecognizer, FollowsBracesAndEscapes) {
  const std::string doc = "{\\rtf1 Hello}";  // 13 bytes
  const auto padded = [](std::string s) {
    Bytes b(s.begin(), s.end());
    b.resize(2048, 0x20);
    return b;
  };
  struct Case {
    const char* name;
    Bytes bytes;
    Sizes reported;
  };
  const Case cases[] = {
      {"CR LF NUL behind", padded(doc + std::string("\r\n\0", 3)), {16}},
      {"CR LF other", padded(doc + "\r\nX"), {13}},
      {"escaped brace", padded("{\\rtf1 a\\} b}c}"), {13}},
      // An escaped backslash escapes nothing more: its brace closes.
      {"two backslashes before a brace", padded("{\\rtf1 a\\\\} b}"), {11}},
      {"three backslashes before a brace", padded("{\\rtf1 a\\\\\\} b}"), {15}},
      {"nested groups", padded("{\\rtf1{\\fonttbl{\\f0 Arial;}}text}more}"), {33}},
      {"high byte", padded("{\\rtf1 caf\xE9 au lait}"), {10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run(&ContentRecognizerRTF::create, c.bytes).reportedSizes, c.reported);
  }
}

// The end of the data: an open document ends with the last whole page; a
// closing brace among the last three bytes still gives the document; zero
// bytes behind an open document are walked only up to the largest size.
TEST(RTFRecognizer, EndOfTheData) {
  Bytes open(1024, 0);
  put(open, 0, "{\\rtf1 never closed");
  EXPECT_EQ(run(&ContentRecognizerRTF::create, open).reportedSizes, Sizes{1024});

  Bytes atEnd(1024, 'a');
  put(atEnd, 0, "{\\rtf1 ");
  atEnd[1022] = '}';
  EXPECT_EQ(run(&ContentRecognizerRTF::create, atEnd).reportedSizes, Sizes{1023});
  atEnd[1022] = 'a';
  atEnd[1023] = '}';
  EXPECT_EQ(run(&ContentRecognizerRTF::create, atEnd).reportedSizes, Sizes{1024});

  Bytes zeros((128u << 20) + 4096, 0);
  put(zeros, 0, "{\\rtf1 ");
  EXPECT_EQ(run(&ContentRecognizerRTF::create, zeros).reportedSizes, Sizes{});
}

TEST(KodakDC2Recognizer, SizeFromTheHeader) {
  struct Case {
    const char* name;
    Bytes bytes;
    Sizes reported;
    Sizes delivered;
  };
  const auto header = [](std::uint32_t size, std::uint8_t byte29) {
    Bytes b = TestKit::kodakDC2(64, byte29);
    putLE32(b, 6, size);
    b.resize(2048, 0);
    return b;
  };
  const Case cases[] = {
      {"0xFE at 29", header(1048576, 0xFE), {}, {}},
      {"size 0", header(0, 0xFF), {}, {}},
      {"1 MiB", header(1048576, 0xFF), {1048576}, {2048}},  // delivered up to the data's end
      {"above 16 MiB", header(20000000, 0xFF), {20000000}, {}},
      {"below 512", header(100, 0xFF), {100}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TestKit::RecognizerOutcome outcome = run(&ContentRecognizerKodakDC2::create, c.bytes);
    EXPECT_EQ(outcome.reportedSizes, c.reported);
    Sizes delivered;
    for (const auto& f : outcome.files) delivered.push_back(f.size());
    EXPECT_EQ(delivered, c.delivered);
  }
}

TEST(PhaseOneRecognizer, DirectoryEndsTheFile) {
  const auto raw = [](const std::string& head, std::uint32_t directory, std::uint32_t entries) {
    Bytes b(0x3000, 0);
    put(b, 0, head);
    const bool little = head[0] == 'I';
    (little ? putLE32 : putBE32)(b, 8, directory);
    if (directory + 8 <= b.size()) (little ? putLE32 : putBE32)(b, directory, entries);
    return b;
  };
  struct Case {
    const char* name;
    Bytes bytes;
    Sizes reported;
  };
  const Case cases[] = {
      {"little-endian, any byte 4", raw(std::string("IIII\x07waR", 8), 0x1000, 10), {4264}},
      {"big-endian, any byte 7", raw(std::string("MMMMRaw\x07", 8), 0x1000, 10), {4264}},
      {"IIII with Raw at 4", raw(std::string("IIIIRaw\x00", 8), 0x1000, 10), {}},
      {"512 entries", raw(std::string("IIII\x00waR", 8), 0x100, 512), {0x100 + 8 + 8192}},
      {"513 entries", raw(std::string("IIII\x00waR", 8), 0x100, 513), {}},
      {"no entries", raw(std::string("IIII\x00waR", 8), 0x800, 0), {0x808}},
      {"directory past the data", raw(std::string("IIII\x00waR", 8), 0xFFFFFFF0, 1), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run(&ContentRecognizerPhaseOneRawTIF::create, c.bytes).reportedSizes, c.reported);
  }
}

TEST(FoveonX3FRecognizer, TagFollowedByItsOffset) {
  const auto x3f = [](std::initializer_list<std::pair<std::size_t, std::string>> parts) {
    Bytes b(0x6000, 0x33);
    put(b, 0, "FOVb");
    for (const auto& [at, s] : parts) put(b, at, s);
    return b;
  };
  const std::string off2000("\x00\x20\x00\x00", 4);
  struct Case {
    const char* name;
    Bytes bytes;
    Sizes reported;
  };
  const Case cases[] = {
      {"no tag", x3f({}), {}},
      {"copy 0x100 behind", x3f({{0x2000, "SECd"}, {0x2100, off2000}}), {0x2104}},
      {"copy 512 behind", x3f({{0x2000, "SECd"}, {0x2200, off2000}}), {0x2004}},
      {"copy straddling the window", x3f({{0x2000, "SECd"}, {0x2000 + 509, off2000}}), {0x2004}},
      {"copy before the tag", x3f({{0x1F00, off2000}, {0x2000, "SECd"}}), {0x2004}},
      {"second tag matches",
       x3f({{0x1000, "SECd"}, {0x5000, "SECd"}, {0x5010, std::string("\x00\x50\x00\x00", 4)}}), {0x5014}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run(&ContentRecognizerFoveonX3F::create, c.bytes).reportedSizes, c.reported);
  }
}

// The parsers' sizes, with the type always the content type's.
TEST(ParserBackedRecognizers, ReportTheParsersSize) {
  Bytes rar = TestKit::storedRar4({{"a.txt", Bytes(600, 'a')}});
  const Bytes rarEndingTheData = rar;
  const std::size_t rarSize = rar.size();
  rar.resize(rarSize + 1024, 0x55);
  Bytes rar5 = rar;
  rar5[6] = 0x01;  // RAR 5 marker
  Bytes shortBlock = rar;
  shortBlock[7 + 5] = 3;  // the main header claims 3 bytes
  shortBlock[7 + 6] = 0;
  Bytes mlv = TestKit::magicLanternVideo(4, 300);
  const std::size_t mlvSize = mlv.size();
  mlv.resize(mlvSize + 512, 0);
  struct Case {
    const char* name;
    TestKit::RecognizerFactory create;
    Bytes bytes;
    Sizes reported;
    FileInf::EFileType type;
  };
  const Case cases[] = {
      {"stored RAR 4", &ContentRecognizerRoshalArchive::create, rar, {rarSize}, FileInf::ftRAR},
      {"stored RAR 4 ending the data", &ContentRecognizerRoshalArchive::create, rarEndingTheData, {rarSize},
       FileInf::ftRAR},
      {"RAR 5", &ContentRecognizerRoshalArchive::create, rar5, {}, FileInf::ftRAR},
      {"block header below 7 bytes", &ContentRecognizerRoshalArchive::create, shortBlock, {7}, FileInf::ftRAR},
      {"MLV", &ContentRecognizerMagicLantern::create, mlv, {mlvSize}, FileInf::ftMLV},
      {"MXF sample", &ContentRecognizerMXF::create, TestKit::readFileBytes(TestKit::samplePath("MXF.mxf")), {7510},
       FileInf::ftMXF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TestKit::RecognizerOutcome outcome = run(c.create, c.bytes);
    EXPECT_EQ(outcome.reportedSizes, c.reported);
    for (const auto& f : outcome.files) EXPECT_EQ(f.fileType, c.type);
  }
}

}  // namespace LastRecognizersTestFile
