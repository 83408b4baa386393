// The AIFF, AMR, DSS, RealAudio and Ogg recognizers over built headers: the
// type each reports (its parser's or its definition's), what gives no file,
// and sizes that only the analyzer's limits refuse.
#include "ContentRecognizers/ContentRecognizerAIFF.h"
#include "ContentRecognizers/ContentRecognizerAMR.h"
#include "ContentRecognizers/ContentRecognizerDigitalSpeechStandard.h"
#include "ContentRecognizers/ContentRecognizerOGG.h"
#include "ContentRecognizers/ContentRecognizerRealAudio.h"

#include "BlockIO/MemoryDataView.h"
#include "TestKit/ByteConcat.h"
#include "TestKit/ByteWriters.h"
#include "TestKit/RecognizerRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ContentRecognizerSpeechAndOggTestFile {

using namespace ContentRecognition;
using Bytes = std::vector<std::uint8_t>;

namespace {

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }
using TestKit::be32;

Bytes filler(std::size_t n) { return Bytes(n, 0x5A); }

Bytes dss(const Bytes& signature, bool markAt1024, bool markAt1536, unsigned blocks) {
  Bytes b = signature + filler(1536 - signature.size() + 512 * blocks);
  for (unsigned i = 0; i < blocks; ++i) b[1024 + 512 * i + 3] = 0x21;
  b[1024] = markAt1024 ? 0x0F : 0;
  b[1536] = markAt1536 ? 0x0F : 0;
  return b;
}

Bytes oggPage(std::uint8_t type, std::uint8_t serial, std::size_t body) {
  return text("OggS") + Bytes{0, type} + Bytes(8, 0) + Bytes{serial, 0, 0, 0} + Bytes(8, 0) +
         Bytes{1, std::uint8_t(body)} + filler(body);
}

struct Case {
  const char* name;
  TestKit::RecognizerFactory create;
  Bytes bytes;
  std::vector<std::uint64_t> reported;
  FileInf::EFileType type;
  bool delivered = true;  // false: the analyzer refuses the size
};

}  // namespace

TEST(ContentRecognizerSpeechAndOgg, TypesSizesAndRefusals) {
  const Bytes amrFrame = Bytes{0x3C} + filler(31);
  Bytes amr100 = text("#!AMR\n");
  for (int i = 0; i < 100; ++i) amr100 = amr100 + amrFrame;
  const Bytes ra4 = text(".ra") + Bytes{0xFD, 0, 4, 0, 0} + text(".ra4") + be32(1000) + filler(40);
  const Bytes ra3 = text(".ra") + Bytes{0xFD, 0, 3, 0, 50} + filler(10) + be32(1000) + filler(40);
  const Bytes one = oggPage(2, 1, 100) + oggPage(0, 1, 200) + oggPage(4, 1, 50);
  const Case cases[] = {
      {"AiffFromTheParser", &ContentRecognizerAIFF::create, text("FORM") + be32(1000) + text("AIFF") + filler(1000),
       {1008}, FileInf::ftAIFF},
      {"EightBitSound", &ContentRecognizerAIFF::create, text("FORM") + be32(1000) + text("8SVX") + filler(1000),
       {1008}, FileInf::ft8SVX},
      {"OtherFormIsIff", &ContentRecognizerAIFF::create, text("FORM") + be32(1000) + text("TE5T") + filler(1000),
       {1008}, FileInf::ftIFF},
      {"LowerCaseFormType", &ContentRecognizerAIFF::create, text("FORM") + be32(1000) + text("test") + filler(1000),
       {}, FileInf::ftNotSet},
      {"AmrHundredFrames", &ContentRecognizerAMR::create, amr100 + Bytes{0}, {3206}, FileInf::ftAMR},
      // The magic without a frame: no 6-byte file.
      {"AmrMagicOnly", &ContentRecognizerAMR::create, text("#!AMR\n") + Bytes(600, 0), {}, FileInf::ftNotSet},
      {"DssVersion1", &ContentRecognizerDigitalSpeechStandard::create,
       dss(Bytes{1, 'd', 's', 's', 1, 0}, true, false, 4), {3072}, FileInf::ftDSS},
      {"DssSignature2", &ContentRecognizerDigitalSpeechStandard::create,
       dss(Bytes{2, 'd', 's', 's', 1, 0}, true, false, 4), {3072}, FileInf::ftDSS},
      {"Ds2From1536", &ContentRecognizerDigitalSpeechStandard::create,
       dss(Bytes{3, 'd', 's', '2', 2, 0}, false, true, 4), {3072}, FileInf::ftDS2},
      {"DssNoMark", &ContentRecognizerDigitalSpeechStandard::create,
       dss(Bytes{2, 'd', 's', 's', 1, 0}, false, false, 4), {}, FileInf::ftNotSet},
      {"RealAudio4", &ContentRecognizerRealAudio::create, ra4, {1040}, FileInf::ftRA},
      {"RealAudio3", &ContentRecognizerRealAudio::create, ra3, {1058}, FileInf::ftRA},
      // Not wrapped to 0 in 32 bits: 4 GiB, refused by the type's largest size.
      {"RealAudioHugeSize", &ContentRecognizerRealAudio::create,
       text(".ra") + Bytes{0xFD, 0, 4, 0, 0} + text(".ra4") + be32(0xFFFFFFD8) + filler(40), {4294967296u},
       FileInf::ftRA, false},
      {"OggStream", &ContentRecognizerOGG::create, one + filler(600), {one.size()}, FileInf::ftOGG},
      {"OggChainedNotJoined", &ContentRecognizerOGG::create, one + oggPage(2, 2, 200) + oggPage(4, 2, 200),
       {one.size()}, FileInf::ftOGG},
      {"OggWithoutEndOfStream", &ContentRecognizerOGG::create, oggPage(2, 1, 100) + oggPage(0, 1, 200), {356},
       FileInf::ftOGG},
      {"OggFirstPageAlsoLast", &ContentRecognizerOGG::create, oggPage(6, 1, 200) + filler(600), {},
       FileInf::ftNotSet},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Utils::MemoryDataView view(c.bytes, 1);
    const TestKit::RecognizerOutcome outcome = TestKit::runRecognizer(c.create, view);
    EXPECT_EQ(outcome.reportedSizes, c.reported);
    if (c.reported.empty() || !c.delivered) {
      EXPECT_TRUE(outcome.files.empty());
      continue;
    }
    ASSERT_EQ(outcome.files.size(), 1u);
    EXPECT_EQ(outcome.files[0].fileType, c.type);
    EXPECT_EQ(outcome.files[0].size(), std::min<std::uint64_t>(c.reported[0], c.bytes.size()));
  }
}

}  // namespace ContentRecognizerSpeechAndOggTestFile
