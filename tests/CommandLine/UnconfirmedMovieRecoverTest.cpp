// vx5-recover on a raw image whose AV1 movie lies in 8 KiB units with two
// of another file's units inside one of its frames: one gap of 16 KiB
// explains the samples as well as two, so the reassembly delivers it as a
// guess. Its report entry says so (vx5:unconfirmed, valid against the
// schema), the summary counts it, and the whole photos around it and the
// plain scan's copy of the movie's first piece carry no such mark.

#include "ReportSchema.h"
#include "TestKit/Fixtures.h"
#include "TestKit/RecoverRun.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>
#include "VX5BuildPaths.h"

namespace UnconfirmedMovieRecoverTestFile {

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kUnit = 8192;

Bytes noise(std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  Bytes out(count);
  for (auto& byte : out) byte = static_cast<std::uint8_t>(random());
  return out;
}

void append(Bytes& image, const Bytes& bytes) {
  image.insert(image.end(), bytes.begin(), bytes.end());
  image.resize((image.size() + kUnit - 1) / kUnit * kUnit, 0);
}

// Whole photos on odd multiples of the unit, so that the unit is inferred.
void photos(Bytes& image, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if (image.size() / kUnit % 2 == 0) image.resize(image.size() + kUnit, 0);
    append(image, TestKit::readFileBytes(TestKit::samplePath(name)));
  }
}

// The text of every <fileobject> whose saved path ends with `suffix`.
std::vector<std::string> entries(const std::string& report, const std::string& suffix) {
  std::vector<std::string> found;
  for (std::size_t at = report.find("<fileobject>"); at != std::string::npos;
       at = report.find("<fileobject>", at + 1)) {
    const std::string entry = report.substr(at, report.find("</fileobject>", at) - at);
    const std::size_t path = entry.find("<vx5:saved_path>");
    if (path == std::string::npos) continue;
    const std::string saved = entry.substr(path, entry.find("</vx5:saved_path>", path) - path);
    if (saved.size() >= suffix.size() && saved.compare(saved.size() - suffix.size(), suffix.size(), suffix) == 0)
      found.push_back(entry);
  }
  return found;
}

TEST(UnconfirmedMovieRecoverTest, AGuessedMovieIsMarkedNotVerified) {
  const Bytes movie = TestKit::readFileBytes(TestKit::fixturePath("movie-codecs/av1-video.mp4"));
  ASSERT_GT(movie.size(), 7 * kUnit);
  Bytes image;
  photos(image, {"Canon.jpg", "Kodak.jpg", "NikonD70.jpg", "Minolta.jpg", "Sony.jpg"});
  if (image.size() / kUnit % 2 == 0) image.resize(image.size() + kUnit, 0);
  // Two foreign units at 5 and 6 units into the movie, inside one frame.
  const auto at = [&](std::size_t unit) { return movie.begin() + static_cast<std::ptrdiff_t>(unit * kUnit); };
  image.insert(image.end(), movie.begin(), at(5));
  const Bytes foreign = noise(kUnit, 21);
  image.insert(image.end(), foreign.begin(), foreign.end());
  image.insert(image.end(), at(5), at(6));
  const Bytes second = noise(kUnit, 22);
  image.insert(image.end(), second.begin(), second.end());
  image.insert(image.end(), at(6), movie.end());
  image.resize((image.size() + kUnit - 1) / kUnit * kUnit, 0);
  photos(image, {"Google.jpg", "GoPro.jpg", "FujiFilm.jpg", "Casio.jpg"});
  image.resize(image.size() + 8 * kUnit, 0);

  TestKit::TempDir dir;
  const std::string source = dir.writeFile("raw.img", image);
  const TestKit::RecoverRun run =
      TestKit::runRecover(VX5_RECOVER_PATH, {"--quiet", "--verbose", source, dir.file("out")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("Reassembly unit 8192 inferred"), std::string::npos) << run.err;
  const std::string reportPath = dir.file("out") + "/vx5-report.xml";
  const Bytes bytes = TestKit::readFileBytes(reportPath);
  const std::string report(bytes.begin(), bytes.end());

  // The rebuilt movie is the guess; the plain scan's copy of its first
  // piece (carved, cut before its index) is what it is, no guess.
  const std::vector<std::string> movies = entries(report, ".mp4");
  std::size_t rebuilt = 0;
  for (const std::string& entry : movies) {
    const bool guess = entry.find("<vx5:state>rebuilt</vx5:state>") != std::string::npos;
    rebuilt += guess ? 1 : 0;
    EXPECT_EQ(entry.find("<vx5:unconfirmed>true</vx5:unconfirmed>") != std::string::npos, guess) << entry;
  }
  EXPECT_EQ(rebuilt, 1u) << report;
  const std::vector<std::string> pictures = entries(report, ".jpg");
  EXPECT_EQ(pictures.size(), 9u);
  for (const std::string& entry : pictures) EXPECT_EQ(entry.find("vx5:unconfirmed"), std::string::npos) << entry;
  EXPECT_EQ(CommandLineTestKit::schemaErrors(reportPath), "");
  EXPECT_NE(run.out.find("1 rebuilt file not verified (unconfirmed in the report)"), std::string::npos) << run.out;
}

}  // namespace

}  // namespace UnconfirmedMovieRecoverTestFile
