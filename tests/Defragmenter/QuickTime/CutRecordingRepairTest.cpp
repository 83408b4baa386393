// Recordings cut before their index, rebuilt with the set-up of a finished
// movie of the same "camera": movies made by ffmpeg at test time (H.264 and
// HEVC with AAC, parameter sets in band as cameras write them), the second
// of each pair cut where its movie atom began and its mdat size set to 0.
// The result must decode in ffprobe with at least 95% of the pictures.

#include "Defragmenter/QuickTime/CutRecordingRepair.h"

#include "Defragmenter/QuickTime/Impl/MovieIndexWriter.h"
#include "Foundation/ByteOrder.h"
#include "TestKit/Fixtures.h"
#include "TestKit/Noise.h"
#include "TestKit/RunTool.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <sstream>
#include <ostream>
#include <string>
#include <vector>

namespace ContentRecognition::QuickTime {

namespace CutRecordingRepairTestFile {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct Camera {
  const char* FName;
  std::vector<std::string> FVideo;  // ffmpeg's video options
  bool FAudio;
  const char* FSize;
  const char* FFormat;
  int FChannels = 1;
  bool FReordered = true;  // B pictures: shown in another order than decoded
  int FSeconds = 4;
  bool FLargePictures = false;  // most pictures past 64 KiB: length fields with no 00 00
};

void PrintTo(const Camera& camera, std::ostream* out) { *out << camera.FName; }

const Camera h264Camera{"H264", {"-c:v", "libx264", "-preset", "veryfast", "-g", "15"}, true, "320x240", "mp4"};
const Camera hevcCamera{"HEVC",
                        {"-c:v", "libx265", "-preset", "ultrafast", "-tag:v", "hvc1", "-x265-params", "log-level=error:keyint=15"},
                        true, "320x240", "mp4", 2};
// As action cameras write: a second of sound, then a second of pictures.
const Camera chunkedCamera{"H264SecondChunks",
                           {"-c:v", "libx264", "-preset", "veryfast", "-g", "30", "-chunk_duration", "1000000"},
                           true, "960x540", "mp4"};
// A phone's 720p: grainy pictures of 40 to 170 KB, so a unit's length field
// holds no 00 00 and the emulation check cannot refuse a false unit read
// from the sound that reaches over them.
const Camera phoneH264Camera{"H264Phone720p",
                             {"-vf", "noise=alls=12:allf=t", "-c:v", "libx264", "-preset", "veryfast", "-g", "30"},
                             true, "1280x720", "mp4", 1, true, 2, true};
const Camera phoneHevcCamera{"HEVCPhone720p",
                             {"-vf", "noise=alls=12:allf=t", "-c:v", "libx265", "-preset", "ultrafast", "-tag:v", "hvc1",
                              "-x265-params", "log-level=error:keyint=30:pools=none:crf=20"},
                             true, "1280x720", "mp4", 2, true, 1, true};
const Camera silentCamera{"H264Silent", {"-c:v", "libx264", "-preset", "ultrafast", "-g", "30"}, false, "320x240", "mp4",
                          1, false};

// A movie of `seconds` made by the camera; `pattern` tells two recordings apart.
Bytes record(const TestKit::TempDir& dir, const Camera& camera, const std::string& name, const char* pattern,
             double seconds) {
  const std::string path = dir.file(name + "." + camera.FFormat);
  std::vector<std::string> argv{"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                std::string(pattern) + "=size=" + camera.FSize + ":rate=30"};
  // Sound that changes as a street's does: a gliding tone that swells and
  // fades, with noise under it; the encoder's frames then vary in size,
  // gain and windows.
  if (camera.FAudio)
    argv.insert(argv.end(), {"-f", "lavfi", "-i",
                             "aevalsrc=(0.6*sin(2*PI*(300+200*sin(2*PI*0.7*t))*t)*(0.5+0.5*sin(2*PI*2*t))"
                             "+0.2*(random(0)-0.5))*lt(mod(t\\,1.3)\\,1.1):s=48000"});
  argv.insert(argv.end(), {"-t", std::to_string(seconds), "-pix_fmt", "yuv420p"});
  argv.insert(argv.end(), camera.FVideo.begin(), camera.FVideo.end());
  if (camera.FAudio)
    argv.insert(argv.end(), {"-c:a", "aac", "-b:a", "96k", "-ac", std::to_string(camera.FChannels)});
  // Parameter sets before every key picture, as cameras write them; exact
  // bytes for the same settings.
  argv.insert(argv.end(), {"-bsf:v", "dump_extra=freq=keyframe", "-fflags", "+bitexact", "-flags:v", "+bitexact",
                           "-flags:a", "+bitexact", "-map_metadata", "-1", path});
  if (TestKit::runTool(argv) != 0) {
    ADD_FAILURE() << "ffmpeg could not make " << path;
    return {};
  }
  return TestKit::readFileBytes(path);
}

// The movie cut where its movie atom began, its mdat size set to 0: what a
// camera leaves when its battery dies before the index is written.
Bytes cutBeforeIndex(const Bytes& movie) {
  Bytes cut;
  std::uint64_t pos = 0;
  while (movie.size() - pos >= 8) {
    const std::uint32_t size = Utils::loadBE32(movie.data() + pos);
    const std::uint32_t type = Utils::loadBE32(movie.data() + pos + 4);
    if (type == Utils::loadBE32(reinterpret_cast<const std::uint8_t*>("moov"))) break;
    if (type == Utils::loadBE32(reinterpret_cast<const std::uint8_t*>("mdat"))) {
      cut.assign(movie.begin(), movie.begin() + static_cast<std::ptrdiff_t>(pos + size));
      std::fill_n(cut.begin() + static_cast<std::ptrdiff_t>(pos), 4, 0);
    }
    if (size < 8) break;
    pos += size;
  }
  EXPECT_FALSE(cut.empty()) << "no mdat before the movie atom";
  return cut;
}

Bytes assemble(const Bytes& cut, const CutRepair& repair) {
  Bytes out = repair.head;
  out.insert(out.end(), cut.begin() + static_cast<std::ptrdiff_t>(repair.mediaBegin),
             cut.begin() + static_cast<std::ptrdiff_t>(repair.mediaEnd));
  out.insert(out.end(), repair.index.begin(), repair.index.end());
  return out;
}

// Frames ffprobe decodes in the file's first stream of a kind ("v:0",
// "a:0"); -1 when it fails or there is none.
long decodedFrames(const std::string& path, const char* stream = "v:0") {
  std::string output;
  const int code = TestKit::runToolWithIO({"ffprobe", "-v", "error", "-count_frames", "-select_streams", stream,
                                           "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", path},
                                          "", output);
  if (code != 0 || output.empty() || output[0] < '0' || output[0] > '9') return -1;
  return std::stol(output);
}

long decodedPictures(const std::string& path) { return decodedFrames(path); }

// Packets (undecoded frames) of the file's first audio stream; -1 as above.
long audioPackets(const std::string& path) {
  std::string output;
  const int code = TestKit::runToolWithIO({"ffprobe", "-v", "error", "-count_packets", "-select_streams", "a:0",
                                           "-show_entries", "stream=nb_read_packets", "-of", "csv=p=0", path},
                                          "", output);
  if (code != 0 || output.empty() || output[0] < '0' || output[0] > '9') return -1;
  return std::stol(output);
}

// Whether ffmpeg decodes every stream of the file to its end.
bool decodesToTheEnd(const std::string& path) {
  return TestKit::runTool({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-f", "null", "-"}) == 0;
}

// Where each packet of the file's first audio stream lies: offset, size.
std::vector<std::pair<std::uint64_t, std::uint64_t>> audioPlaces(const std::string& path) {
  std::string output;
  if (TestKit::runToolWithIO({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries", "packet=pos,size",
                              "-of", "csv=p=0", path},
                             "", output) != 0)
    return {};
  std::vector<std::pair<std::uint64_t, std::uint64_t>> places;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    std::uint64_t size = 0, pos = 0;
    char comma = 0;
    std::istringstream fields(line);
    if (fields >> size >> comma >> pos) places.emplace_back(pos, size);  // ffprobe writes size first
  }
  return places;
}

// Each video packet's place in display order (by its presentation time), in
// decoding order.
std::vector<std::size_t> displayRanks(const std::string& path) {
  std::string output;
  if (TestKit::runToolWithIO({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "packet=pts",
                              "-of", "csv=p=0", path},
                             "", output) != 0)
    return {};
  std::vector<long long> times;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) times.push_back(std::stoll(line));
  std::vector<std::size_t> byTime(times.size());
  std::iota(byTime.begin(), byTime.end(), 0);
  std::stable_sort(byTime.begin(), byTime.end(), [&](std::size_t a, std::size_t b) { return times[a] < times[b]; });
  std::vector<std::size_t> ranks(times.size());
  for (std::size_t rank = 0; rank < byTime.size(); ++rank) ranks[byTime[rank]] = rank;
  return ranks;
}

std::vector<MovieSetup> setupsOf(const std::vector<Bytes>& movies) {
  std::vector<MovieSetup> setups;
  for (const auto& movie : movies) {
    auto setup = readMovieSetup(movie);
    EXPECT_TRUE(setup.has_value());
    if (setup) setups.push_back(std::move(*setup));
  }
  return setups;
}

class CutRecordingCameraTest : public ::testing::TestWithParam<Camera> {};

TEST_P(CutRecordingCameraTest, RebuiltMovieDecodesNearlyEveryPicture) {
  const Camera& camera = GetParam();
  TestKit::TempDir dir;
  // A few pictures lend the set-up; large ones are slow to make.
  const Bytes donor = record(dir, camera, "donor", "testsrc", camera.FLargePictures ? 0.2 : 1);
  const Bytes whole = record(dir, camera, "victim", "testsrc2", camera.FSeconds);
  ASSERT_FALSE(donor.empty());
  ASSERT_FALSE(whole.empty());
  const long written = decodedPictures(dir.file(std::string("victim.") + camera.FFormat));
  ASSERT_GT(written, 25 * camera.FSeconds);
  const Bytes cut = cutBeforeIndex(whole);

  const CutRepair repair = repairCutRecording(cut, setupsOf({donor}));
  ASSERT_EQ(repair.verdict, ECutRepairVerdict::Repaired);
  EXPECT_FALSE(repair.walk.searchGaveUp);
  if (camera.FLargePictures) {  // the fixture shows the fault it is for
    const auto large = std::count_if(repair.walk.samples.begin(), repair.walk.samples.end(),
                                     [](const auto& sample) { return sample.size >= 65536; });
    EXPECT_GE(large * 2, static_cast<long>(repair.walk.samples.size()));
  }
  if (!camera.FAudio) {
    EXPECT_EQ(repair.walk.skippedBytes, 0u);
  }
  // The copy keeps every byte before and in the media data; only the size changed.
  const Bytes repaired = assemble(cut, repair);
  const std::string path = dir.writeFile("victim (repaired).mp4", repaired);
  EXPECT_TRUE(std::equal(cut.begin() + static_cast<std::ptrdiff_t>(repair.mediaBegin), cut.end(),
                         repaired.begin() + static_cast<std::ptrdiff_t>(repair.head.size())));
  const long decoded = decodedPictures(path);
  RecordProperty("decoded", std::to_string(decoded) + " of " + std::to_string(written));
  EXPECT_GE(decoded * 100, written * 95) << decoded << " of " << written << " pictures";
  EXPECT_LE(decoded, written);
  // Shown in the order recorded: B pictures included.
  EXPECT_EQ(repair.displayOrdered, camera.FReordered);
  EXPECT_EQ(displayRanks(path), displayRanks(dir.file(std::string("victim.") + camera.FFormat)));
  // With sound: every audio chunk between the pictures indexed, and it decodes.
  const long sound = decodedFrames(path, "a:0");
  if (camera.FAudio) {
    const std::string victim = dir.file(std::string("victim.") + camera.FFormat);
    const long soundWritten = decodedFrames(victim, "a:0");
    EXPECT_EQ(repair.audioStretchesLeft, 0u);
    EXPECT_NEAR(static_cast<double>(repair.audio.size()), static_cast<double>(audioPackets(victim)), 2.0);
    // Nearly every frame found where the camera wrote it (the copy's head
    // is as long as the cut file's).
    const auto written = audioPlaces(victim);
    std::size_t same = 0;
    for (const auto& frame : repair.audio)
      same += std::count(written.begin(), written.end(), std::make_pair(repair.mediaBegin + frame.offset,
                                                                         std::uint64_t{frame.size}));
    EXPECT_GE(same * 100, written.size() * 97) << same << " of " << written.size() << " sound frames in place";
    EXPECT_GE(sound * 100, soundWritten * 95) << sound << " of " << soundWritten << " sound frames";
  } else {
    EXPECT_TRUE(repair.audio.empty());
    EXPECT_EQ(sound, -1);
  }
  EXPECT_TRUE(decodesToTheEnd(path));
}

INSTANTIATE_TEST_SUITE_P(Cameras, CutRecordingCameraTest, ::testing::Values(h264Camera, hevcCamera, chunkedCamera, silentCamera,
                                                                     phoneH264Camera, phoneHevcCamera),
                         [](const auto& info) { return std::string(info.param.FName); });

// A donor must be of the same camera: another brand, or parameter sets
// other than those in the stream (another picture size), lend nothing.
TEST(CutRecordingDonorTest, OnlyTheSameCameraLendsItsSetUp) {
  TestKit::TempDir dir;
  const Bytes cut = cutBeforeIndex(record(dir, h264Camera, "victim", "testsrc2", 2));
  Camera wider = h264Camera;
  wider.FSize = "640x480";
  Camera quickTime = h264Camera;
  quickTime.FFormat = "mov";
  const auto others = setupsOf({record(dir, wider, "wider", "testsrc", 1), record(dir, quickTime, "qt", "testsrc", 1)});
  ASSERT_EQ(others.size(), 2u);
  EXPECT_EQ(repairCutRecording(cut, others).verdict, ECutRepairVerdict::NoDonor);

  // Among several, the one of the same camera is taken.
  auto all = others;
  all.push_back(setupsOf({record(dir, h264Camera, "same", "testsrc", 1)}).front());
  const CutRepair repair = repairCutRecording(cut, all);
  EXPECT_EQ(repair.verdict, ECutRepairVerdict::Repaired);
  EXPECT_EQ(repair.donor, 2u);
}

// Movies of the same brand and picture size but of another encoder setting
// (here another quality) lend their set-up only when no movie of the
// camera's own encoder and settings is there.
TEST(CutRecordingDonorTest, TheSameEncoderIsPreferred) {
  TestKit::TempDir dir;
  const Bytes cut = cutBeforeIndex(record(dir, h264Camera, "victim", "testsrc2", 1));
  Camera other = h264Camera;
  other.FVideo.insert(other.FVideo.end(), {"-crf", "35"});
  const auto others = setupsOf({record(dir, other, "other", "testsrc", 1)});
  const auto own = setupsOf({record(dir, h264Camera, "own", "testsrc", 1)});
  ASSERT_EQ(others.size(), 1u);
  ASSERT_EQ(own.size(), 1u);
  EXPECT_FALSE(own.front().streamEncoder.empty());
  EXPECT_NE(others.front().streamEncoder, own.front().streamEncoder);

  const CutRepair fallback = repairCutRecording(cut, others);
  EXPECT_EQ(fallback.verdict, ECutRepairVerdict::Repaired);
  EXPECT_EQ(fallback.walk.encoder, own.front().streamEncoder);
  const CutRepair repair = repairCutRecording(cut, {others.front(), own.front()});
  EXPECT_EQ(repair.verdict, ECutRepairVerdict::Repaired);
  EXPECT_EQ(repair.donor, 1u);
}

TEST(CutRecordingDonorTest, AFinishedMovieIsNotCut) {
  TestKit::TempDir dir;
  const Bytes whole = record(dir, h264Camera, "whole", "testsrc", 1);
  EXPECT_FALSE(findCutRecording(whole).has_value());
  EXPECT_EQ(repairCutRecording(whole, setupsOf({whole})).verdict, ECutRepairVerdict::NotCut);
}

// Every way a camera leaves its media data open: size 0, a size past what
// was written, a 64-bit size of either kind (0 too: a place held for the
// size the camera never wrote). The repair is the same, and its
// mdat size says what is there.
TEST(CutRecordingDonorTest, EveryOpenMediaDataHeaderIsRepaired) {
  TestKit::TempDir dir;
  const auto donors = setupsOf({record(dir, silentCamera, "donor", "testsrc", 1)});
  const Bytes cut = cutBeforeIndex(record(dir, silentCamera, "victim", "testsrc2", 1));
  const auto found = findCutRecording(cut);
  ASSERT_TRUE(found.has_value());
  const std::size_t header = found->mediaHeaderBegin;
  const Bytes media(cut.begin() + static_cast<std::ptrdiff_t>(found->mediaBegin), cut.end());
  const Bytes head(cut.begin(), cut.begin() + static_cast<std::ptrdiff_t>(header));
  const auto be = [](std::uint64_t value, int bytes) {
    Bytes out;
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    return out;
  };
  const Bytes mdat{'m', 'd', 'a', 't'};
  const struct {
    const char* FName;
    Bytes FHeader;
  } rows[] = {
      {"SizeZero", be(0, 4)},
      {"SizePastTheData", be(media.size() + 8 + 100000, 4)},
      {"LargeSizePastTheData", be(1, 4)},
      {"LargeSizeZero", be(1, 4)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.FName);
    Bytes bytes = head;
    bytes.insert(bytes.end(), row.FHeader.begin(), row.FHeader.end());
    bytes.insert(bytes.end(), mdat.begin(), mdat.end());
    const bool large = row.FHeader == be(1, 4);
    if (large) {
      const Bytes size = be(std::string(row.FName) == "LargeSizeZero" ? 0 : media.size() + 16 + 100000, 8);
      bytes.insert(bytes.end(), size.begin(), size.end());
    }
    bytes.insert(bytes.end(), media.begin(), media.end());
    const CutRepair repair = repairCutRecording(bytes, donors);
    ASSERT_EQ(repair.verdict, ECutRepairVerdict::Repaired);
    EXPECT_EQ(repair.mediaEnd - repair.mediaBegin, media.size());
    // The copy's mdat header (the last 8 bytes of its head) holds what is there.
    ASSERT_GE(repair.head.size(), 8u);
    EXPECT_EQ(Utils::loadBE32(repair.head.data() + repair.head.size() - 8), media.size() + 8);
    EXPECT_EQ(repair.walk.samples.size(), 30u);
  }
}

// Cut anywhere in the media data, or damaged, the walk keeps what is whole:
// never a sample outside the media data, and as many pictures as the cut
// leaves, give or take the one it split and those left before a key picture.
TEST(CutRecordingDamageTest, CutsAndFlipsKeepWhatIsWhole) {
  TestKit::TempDir dir;
  const auto donors = setupsOf({record(dir, h264Camera, "donor", "testsrc", 1)});
  const Bytes cut = cutBeforeIndex(record(dir, h264Camera, "victim", "testsrc2", 3));
  const CutRepair full = repairCutRecording(cut, donors);
  ASSERT_EQ(full.verdict, ECutRepairVerdict::Repaired);
  const auto fullPictures = full.walk.samples.size();

  const auto checkBounds = [](const CutRepair& repair) {
    for (const auto& sample : repair.walk.samples)
      ASSERT_LE(sample.offset + sample.size, repair.mediaEnd - repair.mediaBegin);
  };
  for (const int percent : {1, 10, 50, 77, 99}) {
    SCOPED_TRACE(percent);
    const Bytes shorter(cut.begin(), cut.begin() + static_cast<std::ptrdiff_t>(cut.size() * percent / 100));
    const CutRepair repair = repairCutRecording(shorter, donors);
    if (percent == 1) {
      EXPECT_NE(repair.verdict, ECutRepairVerdict::Repaired);
      continue;
    }
    ASSERT_EQ(repair.verdict, ECutRepairVerdict::Repaired);
    checkBounds(repair);
    EXPECT_GE(repair.walk.samples.size() + 2, fullPictures * percent / 100 * 9 / 10);
  }
  // Carved without a file system, the cut file runs on into whatever lies
  // behind it: foreign bytes add no picture.
  for (const std::size_t noise : {std::size_t{4096}, std::size_t{1} << 20, std::size_t{8} << 20}) {
    SCOPED_TRACE(noise);
    Bytes longer = cut;
    const Bytes tail = TestKit::noise(noise, 116);
    longer.insert(longer.end(), tail.begin(), tail.end());
    const CutRepair repair = repairCutRecording(longer, donors);
    ASSERT_EQ(repair.verdict, ECutRepairVerdict::Repaired);
    EXPECT_EQ(repair.walk.samples.size(), fullPictures);
  }
  for (const std::size_t at : {std::size_t{60}, cut.size() / 3, cut.size() / 2, cut.size() - 5}) {
    SCOPED_TRACE(at);
    Bytes flipped = cut;
    flipped[at] ^= 0xff;
    checkBounds(repairCutRecording(flipped, donors));
  }
}

}  // namespace
}  // namespace CutRecordingRepairTestFile

}  // namespace ContentRecognition::QuickTime
