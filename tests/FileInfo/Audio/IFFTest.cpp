// IFF and AIFF: the form types, the "COMM" arithmetic (including sample rates
// no real file has), the texts, the walk's end, and real files from ffmpeg,
// sox and the shared samples against ffprobe's reading.

#include "FileInfo/Audio/AIFFParser.h"
#include "FileInfo/Audio/FileTypeAIFF.h"

#include "BlockIO/MemoryDataView.h"
#include "FileInfo/Audio/AudioBytes.h"
#include "FileInfo/FileIdentification.h"
#include "FileInfo/HandlerTestKit.h"
#include "Foundation/Log.h"
#include "TestKit/ByteWriters.h"
#include "TestKit/Fixtures.h"
#include "TestKit/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace IFFTestFile {

using namespace FileInf;
using namespace AudioBytes;

namespace {

using TestKit::be16;
using TestKit::be32;

// A positive finite number as an 80-bit extended float, big-endian.
Bytes extended(long double v) {
  int e = 0;
  const long double fraction = std::frexp(v, &e);  // v = fraction * 2^e, fraction in [0.5, 1)
  const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
  const std::uint16_t exponent = static_cast<std::uint16_t>(e - 1 + 16383);
  return be16(exponent) + be32(std::uint32_t(mantissa >> 32)) + be32(std::uint32_t(mantissa));
}

Bytes chunk(const std::string& id, const Bytes& body) {
  Bytes c = text(id) + be32(static_cast<std::uint32_t>(body.size())) + body;
  if (body.size() % 2 != 0) c = c + Bytes{0};
  return c;
}

Bytes comm(std::uint16_t channels, std::uint32_t frames, std::uint16_t bits, const Bytes& rate) {
  return chunk("COMM", be16(channels) + be32(frames) + be16(bits) + rate);
}

Bytes form(const std::string& type, const Bytes& chunks) {
  return text("FORM") + be32(static_cast<std::uint32_t>(4 + chunks.size())) + text(type) + chunks;
}

std::string identified(const Bytes& bytes) {
  const auto info = getFileInformation(bytes.data(), bytes.size());
  return HandlerTestKit::present(*info);
}

struct Parsed {
  ParseResult result;
  EFileType type;
  std::uint64_t size;
};

Parsed parseFlags(const Bytes& bytes, std::uint32_t flags) {
  Utils::MemoryDataView view(bytes);
  AIFFParser parser(view, 0, ~std::uint64_t{0});
  const ParseResult r = parser.parse(flags);
  return {r, parser.fileType(), parser.fileSize()};
}

}  // namespace

TEST(IFFTest, FormTypes) {
  struct Row {
    const char* name;
    Bytes bytes;
    ParseResult result;
    EFileType type;
  };
  const auto header = [](const char* magic, const Bytes& type) { return text(magic) + be32(1000) + type; };
  const Row rows[] = {
      {"Aiff", header("FORM", text("AIFF")), ParseResult::Parsed, ftAIFF},
      {"AiffC", header("FORM", text("AIFC")), ParseResult::Parsed, ftAIFC},
      {"EightBitSound", header("FORM", text("8SVX")), ParseResult::Parsed, ft8SVX},
      {"SixteenBitSound", header("FORM", text("16SV")), ParseResult::Parsed, ft16SV},
      {"Bitmap", header("FORM", text("ILBM")), ParseResult::Parsed, ftILBM},
      {"Animation", header("FORM", text("ANIM")), ParseResult::Parsed, ftANIM},
      {"OtherIdIsPlainIff", header("FORM", text("TE T")), ParseResult::Parsed, ftIFF},
      {"LowerCase", header("FORM", text("test")), ParseResult::NotMine, ftNotSet},
      {"Punctuation", header("FORM", text("TE#T")), ParseResult::NotMine, ftNotSet},
      {"NulBytes", header("FORM", zeros(4)), ParseResult::NotMine, ftNotSet},
      // Identification compares only "FOR".
      {"FourthByteOfFormWrong", header("FORX", text("AIFF")), ParseResult::NotMine, ftNotSet},
      {"HeaderCut", text("FORM") + be32(1000) + text("AIF"), ParseResult::CutShort, ftNotSet},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Type and size come from the header alone: no chunk is there to read.
    const Parsed p = parseFlags(r.bytes, Parser::flagFileType | Parser::flagFileSize);
    EXPECT_EQ(p.result, r.result);
    EXPECT_EQ(p.type, r.type);
    EXPECT_EQ(p.size, succeeded(r.result) ? 1008u : 0u);
  }
}

// The sound description as the handler shows it; rates that no file should
// have leave the frequency, duration and bit rate out instead of dividing by 0
// or converting a number no integer holds.
TEST(IFFTest, SoundDescription) {
  struct Row {
    const char* name;
    Bytes comm;
    std::string elements;
  };
  const Bytes rate44100 = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
  const Bytes negative = Bytes{0xC0, 0x0E, 0xAC, 0x44} + zeros(6);
  const Bytes infinity = Bytes{0x7F, 0xFF, 0x80} + zeros(7);
  const Bytes nan = Bytes{0x7F, 0xFF, 0xC0} + zeros(7);
  const Row rows[] = {
      {"CdQuality", comm(2, 441000, 16, rate44100),
       "Duration=10.0; AudioChannels=2; AudioBitRate=1411200; AudioFrequency=44100"},
      {"BigByteCount", comm(2, 150000000, 16, rate44100),
       "Duration=3401.4; AudioChannels=2; AudioBitRate=1411200; AudioFrequency=44100"},
      {"FractionalRate", comm(1, 8000, 8, extended(8000.5L)),
       "Duration=1.0; AudioChannels=1; AudioBitRate=64000; AudioFrequency=8000"},
      {"NegativeRate", comm(1, 8000, 8, negative), "AudioChannels=1"},
      {"ZeroRate", comm(1, 8000, 8, zeros(10)), "AudioChannels=1"},
      {"BelowOneHertz", comm(1, 8000, 8, extended(0.5L)), "AudioChannels=1"},
      {"Infinity", comm(1, 8000, 8, infinity), "AudioChannels=1"},
      {"NotANumber", comm(1, 8000, 8, nan), "AudioChannels=1"},
      {"TenToThe30", comm(1, 8000, 8, extended(1e30L)), "AudioChannels=1"},
      {"NoFrames", comm(1, 0, 8, rate44100), "AudioChannels=1; AudioFrequency=44100"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const Bytes file = form("AIFF", r.comm);
    EXPECT_EQ(identified(file), "FileType=AIFF; FileSize=" + std::to_string(file.size()) +
                                    "; EstimatedFileSize=" + std::to_string(file.size()) + "; " + r.elements);
  }
}

TEST(IFFTest, TextsAndTheWalk) {
  struct Row {
    const char* name;
    Bytes bytes;
    ParseResult result;
    std::string elements;  // after FileType, FileSize and EstimatedFileSize
  };
  const Bytes rate = extended(8000);
  const Bytes commChunk = comm(1, 16000, 8, rate);
  const std::string sound = "Duration=2.0; AudioChannels=1; AudioBitRate=64000; AudioFrequency=8000";
  const Row rows[] = {
      // 11 bytes: the name, a NUL and two more; the pad byte leads to "COMM".
      {"AuthorWithNulAndPad", form("AIFF", chunk("AUTH", text("Jane Doe") + Bytes{0, 'x', 'y'}) + commChunk),
       ParseResult::Parsed, "Author=Jane Doe; " + sound},
      {"LaterTextReplacesEarlier",
       form("AIFF", chunk("(c) ", text("first")) + chunk("(c) ", text("2024 Someone")) + commChunk),
       ParseResult::Parsed, "Copyright=2024 Someone; " + sound},
      // 300 bytes: kept out, and the walk goes on after it.
      {"LongTextSkipped", form("AIFF", chunk("AUTH", Bytes(300, 'a')) + commChunk), ParseResult::Parsed, sound},
      {"FormTypeOnly", form("AIFF", {}), ParseResult::Parsed, ""},
      // The walk follows the form size: chunks past it are not read.
      {"ChunkAfterTheForm", form("AIFF", {}) + commChunk, ParseResult::Parsed, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Utils::MemoryDataView view(r.bytes);
    AIFFParser parser(view, 0, ~std::uint64_t{0});
    EXPECT_EQ(parser.parse(7), r.result);
    const std::uint64_t size = parser.fileSize();
    std::string expected = "FileType=AIFF; FileSize=" + std::to_string(r.bytes.size()) +
                           "; EstimatedFileSize=" + std::to_string(size);
    if (!r.elements.empty()) expected += "; " + r.elements;
    EXPECT_EQ(identified(r.bytes), expected);
  }
}

// A form size past the end of the file: the chunks before the end still count.
TEST(IFFTest, FormLargerThanTheFile) {
  Bytes file = form("AIFF", chunk("AUTH", text("Jane")) + comm(1, 16000, 8, extended(8000)));
  file[4] = 0x10;  // form size 0x10000xxx
  Utils::MemoryDataView view(file);
  AIFFParser parser(view, 0, ~std::uint64_t{0});
  EXPECT_EQ(parser.parse(7), ParseResult::Partial);
  EXPECT_EQ(parser.author(), "Jane");
  EXPECT_EQ(parser.frequency(), 8000u);
  // The recognizers' flags read no chunk.
  EXPECT_EQ(parser.parse(6), ParseResult::Parsed);
  EXPECT_EQ(parser.fileSize(), 0x10000000u + 4 + 8 + file.size() - 12);
  EXPECT_EQ(identified(file),
            "FileType=AIFF; FileSize=" + std::to_string(file.size()) + "; EstimatedFileSize=" +
                std::to_string(parser.fileSize()) +
                "; Author=Jane; Duration=2.0; AudioChannels=1; AudioBitRate=64000; AudioFrequency=8000");
}

TEST(IFFTest, UnhandledChunksAreLogged) {
  const int level = Log::globalLevel;
  Log::globalLevel = 1;
  TestKit::LogCapture capture;
  const Bytes file = form("ANIM", chunk("FORM", text("ILBM")) + chunk(std::string("A\nB") + '\x01', {}));
  Utils::MemoryDataView view(file);
  AIFFParser parser(view, 0, ~std::uint64_t{0});
  EXPECT_EQ(parser.parse(7), ParseResult::Parsed);
  Log::globalLevel = level;
  const auto messages = capture.messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_NE(messages[0].find(": Unhandled chunk 'FORM' at 0xc"), std::string::npos) << messages[0];
  // A line feed in an id cannot start a forged line.
  EXPECT_NE(messages[1].find(": Unhandled chunk 'A\\x0aB\\x01' at 0x18"), std::string::npos) << messages[1];
}

TEST(IFFTest, RealFiles) {
  Facts facts = ffprobeFacts("more-expected.tsv");
  struct Row {
    const char* name;
    EFileType type;
  };
  const Row rows[] = {{"pcm16-44100-stereo.aiff", ftAIFF},
                      {"pcm16-22050-mono.aiff", ftAIFF},
                      {"sox-8000.aifc", ftAIFC},
                      {"sox-8000.8svx", ft8SVX}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const Bytes bytes = fixture(r.name);
    auto& f = facts[r.name];
    ASSERT_EQ(std::to_string(bytes.size()), f["size"]);
    const auto info = getFileInformation(bytes.data(), bytes.size());
    EXPECT_EQ(info->fileType(), r.type);
    EXPECT_EQ(info->estimatedFileSize(), bytes.size());
    if (r.type == ft8SVX) continue;  // its sound description is no "COMM" chunk
    EXPECT_EQ(HandlerTestKit::shown(*info, fieAudioFrequency), f["sample_rate"]);
    EXPECT_EQ(HandlerTestKit::shown(*info, fieAudioChannels), f["channels"]);
    EXPECT_NEAR(info->duration(), std::stod(f["duration"]), 0.001);
    EXPECT_EQ(HandlerTestKit::shown(*info, fieAudioBitRate),
              std::to_string(std::stoul(f["sample_rate"]) * std::stoul(f["channels"]) * 16));
  }

  const Bytes sample = TestKit::readFileBytes(TestKit::samplePath("AIFF.aif"));
  const auto info = getFileInformation(sample.data(), sample.size());
  EXPECT_EQ(info->fileType(), ftAIFF);
  EXPECT_EQ(info->estimatedFileSize(), sample.size());
  EXPECT_EQ(info->author(), "Phil Harvey");
  EXPECT_EQ(HandlerTestKit::shown(*info, fieAudioFrequency), "22050");
  EXPECT_EQ(HandlerTestKit::shown(*info, fieAudioChannels), "1");
}

}  // namespace IFFTestFile
