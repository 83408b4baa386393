// Tracks and samples of movies made by ffmpeg against ffprobe's packets and
// streams, and the same movies with damaged moov atoms. Run under the
// sanitizer build too.

#include "BlockIO/MemoryDataView.h"
#include "Defragmenter/QuickTime/AtomBytes.h"
#include "Defragmenter/QuickTime/Impl/AtomInformation.h"
#include "Defragmenter/QuickTime/Impl/AtomTypes.h"
#include "Defragmenter/QuickTime/Impl/LogicalFile.h"
#include "Defragmenter/QuickTime/Impl/SampleCollection.h"
#include "Defragmenter/QuickTime/Impl/TrackInformation.h"
#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace ContentRecognition::QuickTime {

namespace SamplesRealFilesTestFile {
namespace {

using namespace QuickTimeTest;

const char* const kMovies[] = {"mp4-plain.mp4", "mp4-faststart.mp4", "mov-plain.mov", "mov-faststart.mov",
                               "3gp-plain.3gp", "3gp-faststart.3gp", "mjpeg.mov",     "pcm-be.mov",
                               "pcm-le.mov"};

// Rows of a fixture table for one file: the fields after the file name.
std::vector<std::vector<std::string>> rowsOf(const std::string& table, const std::string& file) {
  const std::string path = TestKit::fixturePath("quicktime/" + table);
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::vector<std::vector<std::string>> rows;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string field;
    std::vector<std::string> row;
    while (std::getline(fields, field, '\t')) row.push_back(field);
    if (!row.empty() && row[0] == file) rows.emplace_back(row.begin() + 1, row.end());
  }
  if (rows.empty()) throw std::runtime_error(file + " not in " + path);
  return rows;
}

// The file's top-level atoms in a logical file, as the analyzer inserts
// them; a header the view lacks throws. FChildrenRead is false when a
// container's children were refused (expected of damaged bytes only).
struct Movie {
  explicit Movie(const Bytes& bytes) : FView(bytes), FFile(std::make_shared<LogicalFile>(FView)) {
    for (std::uint64_t position = 0; position < bytes.size();) {
      const Atom64 header = readAtomHeader(FView, position);
      if (!isValidTopLevelAtom(header, position, bytes.size())) break;
      auto atom = std::make_shared<AtomInformation>(FView, position, position);
      if (isContainerAtomType(atom->type()) && !atom->parseChildren()) FChildrenRead = false;
      FFile->insertChildAtom(atom);
      position += atomSize(header);
    }
  }
  Utils::MemoryDataView FView;
  std::shared_ptr<LogicalFile> FFile;
  bool FChildrenRead = true;
};

TEST(SamplesRealFilesTest, SamplesEqualFfprobesPackets) {
  ScopedLogLevel quiet(Log::llError + 1);
  for (const char* name : kMovies) {
    SCOPED_TRACE(name);
    const Bytes bytes = TestKit::readFileBytes(TestKit::fixturePath(std::string("quicktime/") + name));
    Movie movie(bytes);
    ASSERT_TRUE(movie.FChildrenRead);
    ASSERT_TRUE(movie.FFile->hasMoov());
    ASSERT_TRUE(movie.FFile->createSampleCollection());

    // Every stream is a track; PCM audio ("twos", "sowt": 2- or 4-byte
    // samples) is not collected.
    std::map<std::string, bool> collected;
    const auto streams = rowsOf("streams.tsv", name);
    ASSERT_EQ(movie.FFile->trackCount(), streams.size());
    for (const auto& stream : streams) {
      const auto track = movie.FFile->track(std::stoul(stream[0]));
      const std::string& tag = stream[1];
      collected[stream[0]] = tag != "twos" && tag != "sowt";
      if (tag == "avc1" || tag == "jpeg") {
        ASSERT_EQ(track->videoSampleDescriptions().size(), 1u);
        EXPECT_EQ(track->videoSampleDescriptions().at(1).Format, tag == "avc1" ? EVideoFormat::AVC1 : EVideoFormat::JPEG);
        EXPECT_EQ(track->trackHandler(), EMediaTrackHandler::Video);
      } else {
        ASSERT_EQ(track->audioSampleDescriptions().size(), 1u);
        const AudioSampleDescription& audio = track->audioSampleDescriptions().at(1);
        EXPECT_EQ(audio.Format, tag == "mp4a" ? EAudioFormat::MP4A : tag == "twos" ? EAudioFormat::TWOS : EAudioFormat::SOWT);
        // ISO files (mp4, 3gp) store the template value 2 here; the real
        // count is in the decoder configuration.
        const bool iso = std::string(name).ends_with(".mp4") || std::string(name).ends_with(".3gp");
        EXPECT_EQ(audio.ChannelCount, iso ? 2 : std::stoul(stream[2]));
        EXPECT_EQ(track->trackHandler(), EMediaTrackHandler::Sound);
      }
    }

    SampleCollection::Samples expected;
    for (const auto& packet : rowsOf("packets.tsv", name)) {
      if (!collected[packet[0]]) continue;
      expected[std::stoull(packet[1])] = {static_cast<std::uint32_t>(std::stoul(packet[2])),
                                          static_cast<std::uint16_t>(std::stoul(packet[0])), 1};
    }
    EXPECT_EQ(movie.FFile->samples()->samples(), expected);
    EXPECT_GE(expected.size(), 5u);
  }
}

TEST(SamplesRealFilesTest, FragmentedMovieHasNoSamplesInItsMoov) {
  // The samples of a fragmented movie are described by its moof atoms; its
  // moov lists the tracks with empty tables.
  ScopedLogLevel quiet(Log::llError + 1);
  Movie movie(TestKit::readFileBytes(TestKit::fixturePath("quicktime/mp4-frag.mp4")));
  ASSERT_TRUE(movie.FChildrenRead);
  ASSERT_TRUE(movie.FFile->createSampleCollection());
  EXPECT_EQ(movie.FFile->trackCount(), 2u);
  EXPECT_TRUE(movie.FFile->samples()->samples().empty());
}

// Builds the tracks and samples of damaged bytes: false, or an error for
// the analyzer to catch, or a collection within its bound.
void collectDamaged(const Bytes& bytes) {
  try {
    Movie movie(bytes);
    if (movie.FFile->createSampleCollection()) {
      ASSERT_LE(movie.FFile->samples()->samples().size(), SampleCollection::kMaxSamples);
    }
  } catch (const Utils::DataAccessError&) {
  } catch (const std::out_of_range&) {
  }
}

TEST(SamplesRealFilesTest, DamagedMoovAtoms) {
  ScopedLogLevel quiet(Log::llError + 1);
  for (const char* name : {"mp4-faststart.mp4", "mov-plain.mov", "mjpeg.mov", "pcm-le.mov"}) {
    const Bytes whole = TestKit::readFileBytes(TestKit::fixturePath(std::string("quicktime/") + name));
    Movie intact(whole);
    ASSERT_TRUE(intact.FChildrenRead) << name;
    const auto moov = intact.FFile->findUniqueAtomOfType(qtType("moov"));
    ASSERT_TRUE(moov) << name;
    const std::uint64_t begin = moov->section().sourceBegin(), end = moov->section().sourceEnd();
    // Every byte of the moov with one bit flipped, a different bit each time.
    for (std::uint64_t at = begin; at < end; ++at) {
      SCOPED_TRACE(std::string(name) + " flipped at " + std::to_string(at));
      Bytes bytes = whole;
      bytes[at] ^= static_cast<std::uint8_t>(1u << (at % 8));
      collectDamaged(bytes);
    }
    // Cut every 16 bytes inside the moov.
    for (std::uint64_t cut = begin + 1; cut < end; cut += 16) {
      SCOPED_TRACE(std::string(name) + " cut at " + std::to_string(cut));
      collectDamaged(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)));
    }
  }
}

}  // namespace
}  // namespace SamplesRealFilesTestFile

}  // namespace ContentRecognition::QuickTime
