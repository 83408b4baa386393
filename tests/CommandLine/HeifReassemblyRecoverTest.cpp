// vx5-recover's default road on a raw image with no file system: a HEIC and
// an AVIF, each cut in two on the reassembly unit and interleaved with the
// other (HEIC 1, AVIF 1, HEIC 2, AVIF 2), among whole photos laid on the
// unit's grid so that the unit is inferred, come back byte for byte, in
// 4 KiB and in 32 KiB pieces; the same pictures laid whole come back
// unchanged.

#include "Foundation/Process.h"
#include "TestKit/Fixtures.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>
#include "VX5BuildPaths.h"

namespace HeifReassemblyRecoverTestFile {

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes piece(const Bytes& file, std::size_t from, std::size_t to) {
  return Bytes(file.begin() + static_cast<std::ptrdiff_t>(from),
               file.begin() + static_cast<std::ptrdiff_t>(std::min(to, file.size())));
}

// Pieces on an odd multiple of the unit (so that the grid is the unit, not
// twice it), or right behind the last one.
class Laying {
 public:
  explicit Laying(std::size_t unit) : FUnit(unit) {}
  void add(const Bytes& bytes) {
    pad();
    if (FBytes.size() / FUnit % 2 == 0) FBytes.resize(FBytes.size() + FUnit, 0);
    FBytes.insert(FBytes.end(), bytes.begin(), bytes.end());
  }
  void follow(const Bytes& bytes) {
    pad();
    FBytes.insert(FBytes.end(), bytes.begin(), bytes.end());
  }
  Bytes finish() {
    FBytes.resize((FBytes.size() + 4 * FUnit + 65535) / 65536 * 65536, 0);
    return FBytes;
  }

 private:
  void pad() { FBytes.resize((FBytes.size() + FUnit - 1) / FUnit * FUnit, 0); }
  std::size_t FUnit;
  Bytes FBytes;
};

std::vector<Bytes> savedPictures(const std::string& folder) {
  std::vector<Bytes> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string ext = entry.path().extension().string();
    if (entry.is_regular_file() && (ext == ".heic" || ext == ".avif"))
      files.push_back(TestKit::readFileBytes(entry.path().string()));
  }
  return files;
}

std::string recover(const std::string& image, const std::string& out) {
  Utils::Process process;
  process.setExecutable(VX5_RECOVER_PATH);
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

struct Case {
  std::size_t unit;
  const char* avif;
  bool cut;
};

TEST(HeifReassemblyRecoverTest, InterleavedPicturesComeBackByteExact) {
  const Case cases[] = {{4096, "heif/defrag-small.avif", true},
                        {32768, "heif/defrag-large.avif", true},
                        {4096, "heif/defrag-small.avif", false}};
  const Bytes heic = TestKit::readFileBytes(TestKit::fixturePath("heif/defrag-slices.heic"));
  for (const Case& c : cases) {
    SCOPED_TRACE("unit " + std::to_string(c.unit) + (c.cut ? " cut" : " whole"));
    const Bytes avif = TestKit::readFileBytes(TestKit::fixturePath(c.avif));
    // Cuts where the item locations pin the foreign data to one place: the
    // HEIC between its thumbnail's two runs (4 KiB) or inside its second
    // slice (32 KiB), the AVIF inside its frame.
    const std::size_t heicCut = c.unit == 4096 ? 12 * 4096 : 32768;
    const std::size_t avifCut = c.unit;
    ASSERT_GT(heic.size(), heicCut);
    ASSERT_GT(avif.size(), avifCut);

    Laying laying(c.unit);
    const char* const whole[] = {"Canon.jpg", "Kodak.jpg", "NikonD70.jpg", "Minolta.jpg", "Sony.jpg", "Casio.jpg"};
    for (const char* name : whole) laying.add(TestKit::readFileBytes(TestKit::samplePath(name)));
    if (c.cut) {
      laying.add(piece(heic, 0, heicCut));
      laying.follow(piece(avif, 0, avifCut));
      laying.follow(piece(heic, heicCut, heic.size()));
      laying.follow(piece(avif, avifCut, avif.size()));
    } else {
      laying.add(heic);
      laying.add(avif);
    }
    for (const char* name : {"Google.jpg", "GoPro.jpg", "FujiFilm.jpg"})
      laying.add(TestKit::readFileBytes(TestKit::samplePath(name)));

    TestKit::TempDir dir;
    const std::string image = dir.writeFile("raw.img", laying.finish());
    const std::string log = recover(image, dir.file("out"));
    // Files on a 32 KiB grid are rebuilt at the program's largest unit, 16 KiB:
    // the AVIF's gap then has three places, and the HEIC's second piece,
    // found first, pins it to one.
    const std::size_t inferred = std::min<std::size_t>(c.unit, 16384);
    EXPECT_NE(log.find("Reassembly unit " + std::to_string(inferred) + " inferred"), std::string::npos) << log;
    const std::vector<Bytes> saved = savedPictures(dir.file("out"));
    EXPECT_EQ(std::count(saved.begin(), saved.end(), heic), 1);
    EXPECT_EQ(std::count(saved.begin(), saved.end(), avif), 1);
    EXPECT_EQ(saved.size(), 2u);
  }
}

}  // namespace

}  // namespace HeifReassemblyRecoverTestFile
