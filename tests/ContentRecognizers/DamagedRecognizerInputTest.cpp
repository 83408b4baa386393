// Real files of the types measured by their own header or format walk or by
// their format's parser, cut short and with bytes changed: every recognizer
// ends with a result, never a crash, a hang or a read outside the data (run
// this binary under the sanitizer build too).
#include "ContentRecognizers/ContentRecognizerAdobeDirectorCompressedResource.h"
#include "ContentRecognizers/ContentRecognizerAdvancedAudioCoding.h"
#include "ContentRecognizers/ContentRecognizerAdvancedSystemsFormat.h"
#include "ContentRecognizers/ContentRecognizerAIFF.h"
#include "ContentRecognizers/ContentRecognizerAMR.h"
#include "ContentRecognizers/ContentRecognizerArchiverTellmar.h"
#include "ContentRecognizers/ContentRecognizerBitmap.h"
#include "ContentRecognizers/ContentRecognizerCabinet.h"
#include "ContentRecognizers/ContentRecognizerDigitalSpeechStandard.h"
#include "ContentRecognizers/ContentRecognizerDolbyDigital.h"
#include "ContentRecognizers/ContentRecognizerFLV.h"
#include "ContentRecognizers/ContentRecognizerFoveonX3F.h"
#include "ContentRecognizers/ContentRecognizerGraphicsInterchangeFormat.h"
#include "ContentRecognizers/ContentRecognizerKorgSong.h"
#include "ContentRecognizers/ContentRecognizerMPEG.h"
#include "ContentRecognizers/ContentRecognizerMPEG3.h"
#include "ContentRecognizers/ContentRecognizerMTS.h"
#include "ContentRecognizers/ContentRecognizerMusicalInstrumentDigitalInterface.h"
#include "ContentRecognizers/ContentRecognizerMXF.h"
#include "ContentRecognizers/ContentRecognizerOGG.h"
#include "ContentRecognizers/ContentRecognizerOLEStream.h"
#include "ContentRecognizers/ContentRecognizerPaintShopPro.h"
#include "ContentRecognizers/ContentRecognizerPDF.h"
#include "ContentRecognizers/ContentRecognizerPortableExecutable.h"
#include "ContentRecognizers/ContentRecognizerPortableNetworkGraphics.h"
#include "ContentRecognizers/ContentRecognizerRealAudio.h"
#include "ContentRecognizers/ContentRecognizerRealMedia.h"
#include "ContentRecognizers/ContentRecognizerRedcode.h"
#include "ContentRecognizers/ContentRecognizerResourceInterchangeFileFormat.h"
#include "ContentRecognizers/ContentRecognizerRTF.h"
#include "ContentRecognizers/ContentRecognizerScratch1.h"
#include "ContentRecognizers/ContentRecognizerShockwaveFlash.h"
#include "ContentRecognizers/ContentRecognizerSyntheticmusicMobileApplicationFormat.h"
#include "ContentRecognizers/ContentRecognizerTapeArchive.h"
#include "ContentRecognizers/ContentRecognizerUnixArchive.h"
#include "ContentRecognizers/ContentRecognizerZIP.h"
#include "ContentRecognizers/ContentRecognizerZSoftPCX.h"

#include "BlockIO/MemoryDataView.h"
#include "TestKit/Damage.h"
#include "TestKit/Fixtures.h"
#include "TestKit/RecognizerRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace DamagedRecognizerInputTestFile {

using namespace ContentRecognition;
using Bytes = std::vector<std::uint8_t>;

namespace {

struct Input {
  const char* fixture;  // under tests/fixtures/recognizers; "samples/..." for a shared sample
  TestKit::RecognizerFactory create;
  std::size_t headerBytes;  // where the structure that steers the recognizer lies
};

const Input kInputs[] = {
    {"sine.wav", &ContentRecognizerResourceInterchangeFileFormat::create, 12},
    {"rifx.wav", &ContentRecognizerResourceInterchangeFileFormat::create, 12},
    {"clip.avi", &ContentRecognizerResourceInterchangeFileFormat::create, 12},
    {"tune.mid", &ContentRecognizerMusicalInstrumentDigitalInterface::create, 439},
    {"tone.mmf", &ContentRecognizerSyntheticmusicMobileApplicationFormat::create, 8},
    {"mszip.cab", &ContentRecognizerCabinet::create, 12},
    {"bits1.bmp", &ContentRecognizerBitmap::create, 54},
    {"core24.bmp", &ContentRecognizerBitmap::create, 26},
    {"topdown24.bmp", &ContentRecognizerBitmap::create, 54},
    {"still87a.gif", &ContentRecognizerGraphicsInterchangeFormat::create, 800},
    {"animated89a.gif", &ContentRecognizerGraphicsInterchangeFormat::create, 900},
    {"palette8.pcx", &ContentRecognizerZSoftPCX::create, 400},
    {"planes3.pcx", &ContentRecognizerZSoftPCX::create, 400},
    {"mono1.pcx", &ContentRecognizerZSoftPCX::create, 400},
    {"gnu-b1.tar", &ContentRecognizerTapeArchive::create, 1536},
    {"posix-b20.tar", &ContentRecognizerTapeArchive::create, 2048},
    {"mouse-recorder.sb", &ContentRecognizerScratch1::create, 4096},
    {"song.sng", &ContentRecognizerKorgSong::create, 1064},
    {"resource.dcr", &ContentRecognizerAdobeDirectorCompressedResource::create, 8},
    // Audio streams (tests/fixtures/audio): the leading tag and the first frames.
    {"../audio/tagged-v24.mp3", &ContentRecognizerMPEG3::create, 600},
    {"../audio/vbr-q4.mp3", &ContentRecognizerMPEG3::create, 400},
    {"../audio/crc-32k.mp3", &ContentRecognizerMPEG3::create, 300},
    {"../audio/adts-44100.aac", &ContentRecognizerAdvancedAudioCoding::create, 300},
    {"../audio/ac3-44100.ac3", &ContentRecognizerDolbyDigital::create, 300},
    // IFF, speech and Ogg: the headers, the first frames, blocks and pages.
    {"samples/AIFF.aif", &ContentRecognizerAIFF::create, 60},
    {"../audio/sox-8000.8svx", &ContentRecognizerAIFF::create, 60},
    {"../audio/sox-8000.amr", &ContentRecognizerAMR::create, 200},
    {"../audio/olympus-grown.dss", &ContentRecognizerDigitalSpeechStandard::create, 1600},
    {"samples/Real.ra", &ContentRecognizerRealAudio::create, 60},
    {"../audio/theora-vorbis.ogg", &ContentRecognizerOGG::create, 400},
    {"samples/Opus.opus", &ContentRecognizerOGG::create, 200},
    // Documents and archives measured by their parsers: the header and the
    // first tables or records.
    {"samples/FlashPix.ppt", &ContentRecognizerOLEStream::create, 1024},
    {"../containers/template.dot", &ContentRecognizerOLEStream::create, 1024},
    {"samples/PDF2.pdf", &ContentRecognizerPDF::create, 64},
    {"../containers/updated.pdf", &ContentRecognizerPDF::create, 64},
    {"samples/OOXML.docx", &ContentRecognizerZIP::create, 600},
    {"../archives/piped.zip", &ContentRecognizerZIP::create, 200},
    {"samples/PSP.psp", &ContentRecognizerPaintShopPro::create, 200},
    // Video containers measured by their parsers: the headers and the first
    // chunks or tags.
    {"samples/Flash.flv", &ContentRecognizerFLV::create, 1100},
    {"../video/flv-keyframes.flv", &ContentRecognizerFLV::create, 600},
    {"samples/Real.rm", &ContentRecognizerRealMedia::create, 800},
    {"../video/rm-video.rm", &ContentRecognizerRealMedia::create, 420},
    {"samples/ASF.wmv", &ContentRecognizerAdvancedSystemsFormat::create, 800},
    {"../asf/video.wmv", &ContentRecognizerAdvancedSystemsFormat::create, 1100},
    {"../asf/audio.wma", &ContentRecognizerAdvancedSystemsFormat::create, 850},
    // Flash movies: the header and RECT, and the start of a zlib stream.
    {"samples/Flash.swf", &ContentRecognizerShockwaveFlash::create, 40},
    {"../swf/plain.swf", &ContentRecognizerShockwaveFlash::create, 64},
    {"../swf/compressed.swf", &ContentRecognizerShockwaveFlash::create, 200},
    {"../swf/small-compressed.swf", &ContentRecognizerShockwaveFlash::create, 292},
    // Archives and programs: the main or member headers, the section table.
    {"../containers/stored.arj", &ContentRecognizerArchiverTellmar::create, 120},
    {"../containers/tiny.deb", &ContentRecognizerUnixArchive::create, 200},
    {"samples/EXE.a", &ContentRecognizerUnixArchive::create, 200},
    {"../executables/hello.exe", &ContentRecognizerPortableExecutable::create, 640},
    {"../executables/signed.exe", &ContentRecognizerPortableExecutable::create, 640},
    {"samples/EXE.exe", &ContentRecognizerPortableExecutable::create, 512},
    // Program streams: the pack and system headers and the first packets.
    {"../streams/mpeg2.vob", &ContentRecognizerMPEG::create, 200},
    {"../streams/mpeg1.mpg", &ContentRecognizerMPEG::create, 200},
    {"../streams/canon.mod", &ContentRecognizerMPEG::create, 600},
    {"samples/Red.r3d", &ContentRecognizerRedcode::create, 16},
    // Transport streams: the first packets; PNG and X3F: the first chunks and
    // the header; RTF: the font table; MXF: the header partition pack.
    {"../streams/mpeg2.ts", &ContentRecognizerMTS::create, 600},
    {"../streams/mpeg2.m2ts", &ContentRecognizerMTS::create, 600},
    {"samples/PNG.png", &ContentRecognizerPortableNetworkGraphics::create, 120},
    {"interlaced.png", &ContentRecognizerPortableNetworkGraphics::create, 120},
    {"samples/RTF.rtf", &ContentRecognizerRTF::create, 200},
    {"pandoc.rtf", &ContentRecognizerRTF::create, 200},
    {"samples/SigmaDP2.x3f", &ContentRecognizerFoveonX3F::create, 40},
    {"samples/MXF.mxf", &ContentRecognizerMXF::create, 200},
    {"../streams/pal.mxf", &ContentRecognizerMXF::create, 200},
};

Bytes fixture(const Input& input) {
  const std::string name = input.fixture;
  if (name.rfind("samples/", 0) == 0) return TestKit::readFileBytes(TestKit::samplePath(name.substr(8)));
  return TestKit::readFileBytes(TestKit::fixturePath("recognizers/" + name));
}

// What the scan would do with the bytes as the whole device: whatever the
// recognizer answers, a delivered file lies inside the data.
void exercise(const Input& input, const Bytes& bytes) {
  Utils::MemoryDataView view(bytes);
  const TestKit::RecognizerOutcome outcome = TestKit::runRecognizer(input.create, view);
  EXPECT_EQ(outcome.analyzeResult, ErrorCodes::resOK);
  for (const TestKit::FoundFile& f : outcome.files) EXPECT_LE(f.extents.back().second, bytes.size());
}

}  // namespace

TEST(DamagedRecognizerInput, CutAtManyOffsets) {
  TestKit::QuietLog quiet;
  for (const Input& input : kInputs) {
    SCOPED_TRACE(input.fixture);
    const Bytes bytes = fixture(input);
    std::vector<std::size_t> every;  // every cut through the header and a little past it
    for (std::size_t c = 0; c <= input.headerBytes + 16; ++c) every.push_back(c);
    for (std::size_t cut : TestKit::cutOffsets(bytes.size(), every, 32)) {
      SCOPED_TRACE(cut);
      exercise(input, TestKit::cutAt(bytes, cut));
    }
  }
}

TEST(DamagedRecognizerInput, EveryHeaderByteChanged) {
  TestKit::QuietLog quiet;
  for (const Input& input : kInputs) {
    SCOPED_TRACE(input.fixture);
    TestKit::forEachByteChanged(fixture(input), 0, input.headerBytes, {0xFF, 0x80, 0x01, 0x10},
                                [&](const Bytes& damaged) { exercise(input, damaged); });
    if (HasFailure()) return;
  }
}

TEST(DamagedRecognizerInput, ScatteredChangesAnywhere) {
  TestKit::QuietLog quiet;
  TestKit::ScatteredDamage damage(12345);
  for (const Input& input : kInputs) {
    SCOPED_TRACE(input.fixture);
    const Bytes bytes = fixture(input);
    for (int round = 0; round < 200; ++round) {
      // Half of the rounds in the header, where the structures are.
      exercise(input, damage.apply(bytes, 0, round % 2 ? bytes.size() : input.headerBytes + 64));
      if (HasFailure()) return;
    }
  }
}

}  // namespace DamagedRecognizerInputTestFile
