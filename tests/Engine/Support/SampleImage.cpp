#include "SampleImage.h"

#include "ContentAnalysis/ContentTypeDefinition.h"
#include "ContentAnalysis/ContentTypeRegister.h"
#include "ContentRecognizers/ContentTypeRegistrations.h"
#include "TestKit/ExfatImage.h"
#include "TestKit/Fixtures.h"
#include "TestKit/RunTool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdlib.h>

namespace EngineTest {

namespace {

std::string extensionOf(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? "" : name.substr(dot);
}

// Short names every file system here takes: F00.jpg, F01.png ...
std::string imageName(std::size_t index, const std::string& sample) {
  char prefix[8];
  std::snprintf(prefix, sizeof prefix, "F%02zu", index);
  return prefix + extensionOf(sample);
}

void run(const std::vector<std::string>& argv) {
  // mtools refuses images whose size is no whole number of its idea of tracks.
  ::setenv("MTOOLS_SKIP_CHECK", "1", 1);
  EXPECT_EQ(TestKit::runTool(argv), 0) << argv[0] << " " << (argv.size() > 1 ? argv[1] : "") << " failed";
}

std::uint64_t locate(const std::vector<std::uint8_t>& image, const std::vector<std::uint8_t>& bytes) {
  const auto it = std::search(image.begin(), image.end(), bytes.begin(), bytes.end());
  EXPECT_NE(it, image.end()) << "a copied sample is not in the image";
  return static_cast<std::uint64_t>(it - image.begin());
}

}  // namespace

SampleImage buildSampleImage(ImageKind kind, const std::string& path, std::uint32_t sizeMiB,
                             const std::vector<std::string>& samples, const std::set<std::string>& deleted) {
  SampleImage image;
  image.FPath = path;
  std::remove(path.c_str());
  if (kind == ImageKind::Fat32) {
    run({"mkfs.vfat", "-F", "32", "-s", "1", "-n", "VX5TEST", "-C", path, std::to_string(sizeMiB * 1024)});
    for (std::size_t i = 0; i < samples.size(); ++i)
      run({"mcopy", "-i", path, TestKit::samplePath(samples[i]), "::/" + imageName(i, samples[i])});
    for (std::size_t i = 0; i < samples.size(); ++i)
      if (deleted.count(samples[i])) run({"mdel", "-i", path, "::/" + imageName(i, samples[i])});
  } else {
    run({"truncate", "-s", std::to_string(sizeMiB) + "M", path});
    run({"mkfs.exfat", "-L", "VX5TEST", path});
    TestKit::ExfatImage exfat(path);
    EXPECT_TRUE(exfat.ok()) << "mkfs.exfat made an image the test cannot fill";
    for (std::size_t i = 0; i < samples.size(); ++i)
      EXPECT_GE(exfat.addFile(imageName(i, samples[i]), TestKit::readFileBytes(TestKit::samplePath(samples[i]))), 0)
          << samples[i];
    for (std::size_t i = 0; i < samples.size(); ++i) {
      if (deleted.count(samples[i])) {
        EXPECT_TRUE(exfat.removeFile(imageName(i, samples[i]))) << samples[i];
      }
    }
  }
  const std::vector<std::uint8_t> content = TestKit::readFileBytes(path);
  for (const std::string& sample : samples) {
    PlacedSample placed;
    placed.FSample = sample;
    placed.FBytes = TestKit::readFileBytes(TestKit::samplePath(sample));
    placed.FOffset = locate(content, placed.FBytes);
    placed.FDeleted = deleted.count(sample) != 0;
    image.FPlaced.push_back(std::move(placed));
  }
  return image;
}

const std::vector<std::string>& defaultSamples() {
  static const std::vector<std::string> samples = {
      "Font.pfa",     "Canon.jpg",    "LNK.lnk",       "PNG.png",       "GIF.gif",    "LNK.url",
      "BMP.bmp",      "PDF.pdf",      "Font.afm",      "MP3.mp3",       "QuickTime.mov", "RIFF.avi",
      "RIFF.wav",     "OOXML.docx",   "ExifTool.tif",  "Photoshop.psd", "RTF.rtf",    "Flash.flv",
      "Flash.swf",    "ICO.ico",      "PCX.pcx",       "FujiFilm.raf",  "Nikon.nef",  "CanonRaw.crw",
      "PSP.psp",      "MXF.mxf",      "ASF.wmv",       "Minolta.mrw",   "AIFF.aif",   "Olympus.dss"};
  return samples;
}

const std::set<std::string>& defaultDeletedSamples() {
  static const std::set<std::string> deleted = {"LNK.url", "Font.afm", "PNG.png", "MP3.mp3", "Canon.jpg"};
  return deleted;
}

Recognition expectedRecognition(const std::vector<std::uint8_t>& bytes) {
  const ContentRecognition::ContentTypeRegister& types = ContentRecognition::defaultContentTypeRegister();
  Recognition found = Recognition::None;
  for (std::uint32_t i = 0; i < types.count(); ++i) {
    const ContentRecognition::ContentTypeDefinition* definition = types.contentTypeDefinition(i);
    for (const ContentRecognition::ContentTypeSignature& signature : definition->Signatures) {
      if (signature.Length == 0) break;
      if (signature.Offset + std::size_t{signature.Length} > bytes.size()) continue;
      if (std::memcmp(bytes.data() + signature.Offset, signature.Bytes, signature.Length) != 0) continue;
      if (definition->SizeCalculationMethod == ContentRecognition::scmRecognizer) return Recognition::Measured;
      found = Recognition::UntilNextFile;
    }
  }
  return found;
}

ExpectedRecovery expectedRecovery(const PlacedSample& sample) {
  // Samples that are not one whole file the way their header measures it.
  struct Exception {
    const char* FSample;
    Recognition FRecognition;
    std::size_t FSize;  // bytes of the sample that come back; 0: all
  };
  static const Exception exceptions[] = {
      // 75 bytes of text behind the document that no section describes.
      {"Photoshop.psd", Recognition::Measured, 17294},
      // Its maker's name lies at 576; a camera's file keeps it past 1024, so
      // this is no file for the Canon CRW type.
      {"CanonRaw.crw", Recognition::None, 0},
      // Cut short: its header gives 12056628 bytes, which come back with
      // whatever follows the sample.
      {"Minolta.mrw", Recognition::UntilNextFile, 0},
      {"RIFF.avi", Recognition::UntilNextFile, 0},  // announces 2.7 MB in 1262 bytes
      // Whole, but 208, 160 and 384 bytes: below the 512 bytes their types keep.
      {"RIFF.wav", Recognition::None, 0},
      {"PCX.pcx", Recognition::None, 0},
      {"Flash.swf", Recognition::None, 0},
      // A version 2.2 tag before a single frame: no stream of 100 frames.
      {"MP3.mp3", Recognition::None, 0},
      // A PostScript font: the PDF type's signature matches, but it has no
      // end marker of its own; the font type takes it up to the next file.
      {"Font.pfa", Recognition::UntilNextFile, 0},
      // The 80 bytes of a dictation header, without the audio blocks that
      // make a recording.
      {"Olympus.dss", Recognition::None, 0},
  };
  ExpectedRecovery expected{expectedRecognition(sample.FBytes), sample.FBytes};
  for (const Exception& e : exceptions) {
    if (sample.FSample != e.FSample) continue;
    expected.FRecognition = e.FRecognition;
    if (e.FSize != 0) expected.FBytes.resize(e.FSize);
  }
  return expected;
}

}  // namespace EngineTest
