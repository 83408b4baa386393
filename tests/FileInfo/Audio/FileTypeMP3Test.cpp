#include "FileInfo/Audio/FileTypeMP3.h"

#include "FileInfo/Audio/AudioBytes.h"
#include "FileInfo/FileIdentification.h"
#include "FileInfo/HandlerTestKit.h"
#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace FileTypeMP3TestFile {

using namespace FileInf;
using namespace AudioBytes;

namespace {

const Mp3Header cbr;  // MPEG-1 Layer III, 128 kbit/s, 44,100 Hz, stereo: 417 bytes
Bytes stream() { return frames(cbr, 100, 417); }

std::string identified(const Bytes& bytes) { return HandlerTestKit::present(*getFileInformation(bytes.data(), bytes.size())); }

}  // namespace

TEST(FileTypeMP3Test, BuiltFiles) {
  struct Row {
    const char* name;
    Bytes bytes;
    std::string elements;
  };
  const auto tlen = [](const char* ms) { return frame("TLEN", Bytes{0} + text(ms), false); };
  const Bytes v23 = id3v2(3, 0, 0,
                          frame("TIT2", Bytes{0} + text("Title"), false) + frame("TPE1", Bytes{0} + text("Artist"), false) +
                              frame("TALB", Bytes{0} + text("Album"), false) + frame("TRCK", Bytes{0} + text("7"), false) +
                              tlen("100") + frame("TDRC", Bytes{0} + text("2004-05-06"), false));
  const Row rows[] = {
      {"NoTags", stream() + zeros(3),
       "FileType=MP3; FileSize=41703; EstimatedFileSize=41700; AudioChannels=2; AudioBitRate=128000; "
       "AudioFrequency=44100"},
      {"Version23Tag", v23 + stream(),
       "FileType=MP3; FileSize=" + std::to_string(v23.size() + 41700) + "; EstimatedFileSize=" +
           std::to_string(v23.size() + 41700) +
           "; TimeStamp=2004/05/06 00:00:00; Title=Title; Artist=Artist; Album=Album; TrackNumber=7; "
           "Duration=0.1; AudioChannels=2; AudioBitRate=128000; AudioFrequency=44100"},
      // 99 ms is not above a tenth of a second.
      {"ShortDurationLeftOut", id3v2(3, 0, 0, tlen("99")) + stream(),
       "FileType=MP3; FileSize=41723; EstimatedFileSize=41723; AudioChannels=2; AudioBitRate=128000; "
       "AudioFrequency=44100"},
      {"TrailingVersion1TagWins", v23 + stream() + id3v1("One", "", "", 13),
       "FileType=MP3; FileSize=" + std::to_string(v23.size() + 41828) + "; EstimatedFileSize=" +
           std::to_string(v23.size() + 41828) +
           "; Title=One; Genre=Pop; AudioChannels=2; AudioBitRate=128000; AudioFrequency=44100"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(identified(r.bytes), r.elements);
  }
}

TEST(FileTypeMP3Test, TooFewFramesAreRefused) {
  const HandlerTestKit::Analysis a = HandlerTestKit::analyzeBytes(&FileTypeMP3::create, frames(cbr, 99, 417) + zeros(8));
  EXPECT_EQ(a.outcome, HandlerTestKit::Outcome::rejected);
}

// Real streams from lame and ffmpeg: types, rates and texts as ffprobe reads them.
TEST(FileTypeMP3Test, RealFilesMatchFfprobe) {
  Facts facts = ffprobeFacts();
  for (const char* name : {"cbr128-44100.mp3", "mpeg2-22050.mp3", "mpeg25-11025.mp3", "layer2-48000.mp2",
                           "crc-32k.mp3", "tagged-v24.mp3", "tagged-v23-v1.mp3"}) {
    SCOPED_TRACE(name);
    const Bytes bytes = fixture(name);
    auto& f = facts[name];
    const auto info = getFileInformation(bytes.data(), bytes.size());
    ASSERT_EQ(info->fileType(), ftMP3);
    EXPECT_EQ(info->estimatedFileSize(), bytes.size());
    EXPECT_EQ(HandlerTestKit::shown(*info, fieAudioFrequency), f["sample_rate"]);
    EXPECT_EQ(HandlerTestKit::shown(*info, fieAudioChannels), f["channels"]);
    EXPECT_EQ(HandlerTestKit::shown(*info, fieAudioBitRate), f["bit_rate"]);
    if (!f["title"].empty()) {
      EXPECT_EQ(info->title(), f["title"]);
      EXPECT_EQ(info->artist(), f["artist"]);
      EXPECT_EQ(info->album(), f["album"]);
      EXPECT_EQ(HandlerTestKit::shown(*info, fieGenre), f["genre"]);
    }
  }
  // Version 2 tags carry the track; the version 1 tag that ends the other
  // file replaces its texts and has none.
  EXPECT_EQ(HandlerTestKit::shown(*getFileInformation(fixture("tagged-v24.mp3").data(), fixture("tagged-v24.mp3").size()),
                                  fieTrackNumber),
            "8");
  const Bytes v1 = fixture("tagged-v23-v1.mp3");
  EXPECT_EQ(HandlerTestKit::shown(*getFileInformation(v1.data(), v1.size()), fieTrackNumber), "<absent>");
}

// The shared sample holds a version 2.2 tag and one frame: not a stream.
TEST(FileTypeMP3Test, SampleWithOneFrameIsRefused) {
  const Bytes bytes = TestKit::readFileBytes(TestKit::samplePath("MP3.mp3"));
  EXPECT_NE(getFileInformation(bytes.data(), bytes.size())->fileType(), ftMP3);
}

// The handler sees every file that the records before it refused: no sample
// of any other format may turn into MPEG audio.
TEST(FileTypeMP3Test, NoOtherSampleIsTakenForMpegAudio) {
  std::size_t seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(TestKit::samplePath(""))) {
    if (!entry.is_regular_file()) continue;
    const Bytes bytes = TestKit::readFileBytes(entry.path().string());
    SCOPED_TRACE(entry.path().filename().string());
    EXPECT_NE(getFileInformation(bytes.data(), bytes.size())->fileType(), ftMP3);
    ++seen;
  }
  EXPECT_GT(seen, 100u);
}

}  // namespace FileTypeMP3TestFile
