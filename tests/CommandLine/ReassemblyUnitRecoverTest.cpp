// vx5-recover's default road (reassembly unit 0: the card's cluster size)
// on a raw image with no file system: the unit is inferred from where the
// files it accepts begin. Two pictures interleaved in pieces of a few 4 KiB
// units, among whole files laid on a 4 KiB grid, come back byte for byte:
// with the 16 KiB unit used before, gaps of 4 KiB multiples were never
// tried.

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

namespace ReassemblyUnitRecoverTestFile {

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::size_t kUnit = 4096;

Bytes piece(const Bytes& file, std::size_t from, std::size_t to) {
  return Bytes(file.begin() + static_cast<std::ptrdiff_t>(from),
               file.begin() + static_cast<std::ptrdiff_t>(std::min(to, file.size())));
}

// Lays pieces one after the other, each on the next 4 KiB boundary; odd:
// on an odd multiple of 4 KiB (so that the grid is 4 KiB, not 8).
class Laying {
 public:
  std::size_t add(const Bytes& bytes, bool odd = false) {
    FBytes.resize((FBytes.size() + kUnit - 1) / kUnit * kUnit, 0);
    if (odd && FBytes.size() / kUnit % 2 == 0) FBytes.resize(FBytes.size() + kUnit, 0);
    const std::size_t at = FBytes.size();
    FBytes.insert(FBytes.end(), bytes.begin(), bytes.end());
    FStarts.push_back(at);
    return at;
  }
  // Right behind the last piece, which must end on the grid.
  void follow(const Bytes& bytes) {
    ASSERT_EQ(FBytes.size() % kUnit, 0u);
    FBytes.insert(FBytes.end(), bytes.begin(), bytes.end());
  }
  const std::vector<std::size_t>& starts() const { return FStarts; }
  Bytes finish() {
    FBytes.resize((FBytes.size() + 65535) / 65536 * 65536, 0);
    return FBytes;
  }

 private:
  Bytes FBytes;
  std::vector<std::size_t> FStarts;
};

std::vector<Bytes> savedFiles(const std::string& folder) {
  std::vector<Bytes> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.is_regular_file() && entry.path().extension() == ".jpg")
      files.push_back(TestKit::readFileBytes(entry.path().string()));
  return files;
}

std::string recover(const std::vector<std::string>& options, const std::string& image, const std::string& out) {
  Utils::Process process;
  process.setExecutable(VX5_RECOVER_PATH);
  for (const std::string& a : options) process.addArgument(a);
  for (const std::string& a : {std::string("--quiet"), std::string("--verbose"), image, out}) process.addArgument(a);
  EXPECT_TRUE(process.start());
  if (!process.waitFor(60000)) {
    process.kill(SIGKILL);
    process.waitForExit();
    ADD_FAILURE() << "vx5-recover still running after 60 s";
    return {};
  }
  std::string errors;
  for (std::string line; process.readErrorLine(line);) errors += line + "\n";
  EXPECT_EQ(process.exitCode(), 0) << errors;
  return errors;
}

TEST(ReassemblyUnitRecoverTest, PicturesInFourKibibytePiecesComeBackWithTheInferredUnit) {
  const Bytes plasma = TestKit::readFileBytes(TestKit::fixturePath("defrag/plasma.jpg"));
  const Bytes restart = TestKit::readFileBytes(TestKit::fixturePath("defrag/plasma-restart.jpg"));
  // Cuts inside each picture's scan data, on 4 KiB units that are no
  // multiples of 16 KiB: plasma in three pieces, the other in two, laid
  // plasma 1, restart 1, plasma 2, restart 2, plasma 3.
  const std::size_t p1 = 9 * kUnit, p2 = 15 * kUnit, r1 = 7 * kUnit;
  ASSERT_GT(plasma.size(), p2 + kUnit);
  ASSERT_GT(restart.size(), r1 + kUnit);

  Laying laying;
  const char* const whole[] = {"Canon.jpg", "Kodak.jpg", "NikonD70.jpg", "Minolta.jpg", "Sony.jpg", "Casio.jpg"};
  bool odd = false;
  for (const char* name : whole) {
    laying.add(TestKit::readFileBytes(TestKit::samplePath(name)), odd);
    odd = !odd;
  }
  laying.add(piece(plasma, 0, p1), true);
  laying.follow(piece(restart, 0, r1));
  laying.follow(piece(plasma, p1, p2));
  laying.follow(piece(restart, r1, restart.size()));
  laying.add(piece(plasma, p2, plasma.size()));
  for (const char* name : {"Google.jpg", "GoPro.jpg", "FujiFilm.jpg"}) {
    laying.add(TestKit::readFileBytes(TestKit::samplePath(name)), true);
  }
  laying.add(TestKit::noise(5000, 114));
  std::size_t onEight = 0;
  for (const std::size_t start : laying.starts()) onEight += start % (2 * kUnit) == 0 ? 1 : 0;
  ASSERT_LT(onEight * 10, laying.starts().size() * 9) << "the grid must be 4 KiB, not 8";

  TestKit::TempDir dir;
  const std::string image = dir.writeFile("raw.img", laying.finish());
  const auto holds = [](const std::vector<Bytes>& saved, const Bytes& file) {
    return std::count(saved.begin(), saved.end(), file);
  };

  const std::string log = recover({}, image, dir.file("out"));
  EXPECT_NE(log.find("Reassembly unit 4096 inferred"), std::string::npos) << log;
  const std::vector<Bytes> saved = savedFiles(dir.file("out"));
  EXPECT_EQ(holds(saved, plasma), 1);
  EXPECT_EQ(holds(saved, restart), 1);
  for (const char* name : whole) EXPECT_EQ(holds(saved, TestKit::readFileBytes(TestKit::samplePath(name))), 1) << name;
}

}  // namespace

}  // namespace ReassemblyUnitRecoverTestFile
