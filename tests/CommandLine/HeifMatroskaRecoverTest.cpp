// vx5-recover on an image that holds today's phone formats with no file
// system: HEIC and AVIF pictures come back as pictures under their own
// extensions (no longer Videos/FileNNN.mov), Matroska and WebM movies as
// movies, each byte for byte. The files are made by Debian's encoders
// (tools/fixtures/make-heif-matroska-fixtures.sh).

#include "Foundation/Process.h"
#include "TestKit/Fixtures.h"
#include "TestKit/Noise.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>
#include "VX5BuildPaths.h"

namespace HeifMatroskaRecoverTestFile {

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(HeifMatroskaRecoverTest, PicturesAndMoviesComeBackWholeUnderTheirOwnExtensions) {
  struct Laid {
    const char* fixture;
    const char* saved;  // below the output folder
  };
  // In image order; numbered per extension.
  const Laid laid[] = {
      {"heif/photo.heic", "Pictures/File001.heic"},     {"matroska/vp9-opus.webm", "Videos/File001.webm"},
      {"heif/photo.avif", "Pictures/File001.avif"},     {"matroska/hevc.mkv", "Videos/File001.mkv"},
      {"heif/heic-two-mdat.heic", "Pictures/File002.heic"}, {"matroska/live.webm", "Videos/File002.webm"},
      {"heif/sequence.avif", "Pictures/File002.avif"},
  };
  TestKit::TempDir dir;
  // Each at a 32 KiB boundary of noise.
  constexpr std::size_t kSlot = 32 * 1024;
  Bytes image = TestKit::noise(kSlot * (std::size(laid) + 2), 115);
  std::vector<Bytes> files;
  for (std::size_t i = 0; i < std::size(laid); ++i) {
    files.push_back(TestKit::readFileBytes(TestKit::fixturePath(laid[i].fixture)));
    ASSERT_LT(files.back().size(), kSlot);
    std::copy(files.back().begin(), files.back().end(), image.begin() + static_cast<std::ptrdiff_t>(kSlot * (i + 1)));
  }
  const std::string imagePath = dir.writeFile("phone.img", image);
  const std::string out = dir.file("out");

  Utils::Process process;
  process.setExecutable(VX5_RECOVER_PATH);
  for (const std::string& a : {std::string("--quiet"), std::string("--no-file-systems"), imagePath, out})
    process.addArgument(a);
  ASSERT_TRUE(process.start());
  if (!process.waitFor(60000)) {
    process.kill(SIGKILL);
    process.waitForExit();
    FAIL() << "vx5-recover still running after 60 s";
  }
  std::string errors;
  for (std::string line; process.readErrorLine(line);) errors += line + "\n";
  EXPECT_EQ(process.exitCode(), 0) << errors;

  for (std::size_t i = 0; i < std::size(laid); ++i) {
    SCOPED_TRACE(laid[i].fixture);
    const std::string saved = out + "/" + laid[i].saved;
    ASSERT_TRUE(std::filesystem::exists(saved)) << saved;
    EXPECT_EQ(TestKit::readFileBytes(saved), files[i]);
  }
  // Nothing of them went to the movies as QuickTime.
  EXPECT_FALSE(std::filesystem::exists(out + "/Videos/File001.mov"));
}

}  // namespace

}  // namespace HeifMatroskaRecoverTestFile
