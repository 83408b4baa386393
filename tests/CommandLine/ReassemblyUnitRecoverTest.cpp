// vx5-recover's default road (reassembly unit 0: the card's cluster size):
// each volume's cluster size inside it, and where no file system gives one
// the unit is inferred from where the files it accepts begin. Two pictures
// interleaved in pieces of a few units, among whole files laid on the
// unit's grid, come back byte for byte: with the 16 KiB unit used before,
// gaps of 4 KiB multiples were never tried, and below 4 KiB reassembly
// stepped by 4 KiB all the same.

#include "Foundation/Process.h"
#include "TestKit/FatVolume.h"
#include "TestKit/Fixtures.h"
#include "TestKit/Noise.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <array>
#include <filesystem>
#include <fstream>
#include <tuple>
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

// Two pictures cut at odd multiples of the unit (so no multiples of 16 KiB,
// nor of twice the unit), laid plasma 1, restart 1, plasma 2, restart 2
// (right behind each other), plasma 3 (on the next unit).
struct CutPictures {
  explicit CutPictures(std::size_t unit = kUnit) : P1(9 * unit), P2(15 * unit), R1(7 * unit) {}
  Bytes Plasma = TestKit::readFileBytes(TestKit::fixturePath("defrag/plasma.jpg"));
  Bytes Restart = TestKit::readFileBytes(TestKit::fixturePath("defrag/plasma-restart.jpg"));
  std::size_t P1, P2, R1;
};

// Lays pieces one after the other, each on the next unit boundary; odd: on
// an odd multiple of the unit (so that the grid is the unit, not twice it).
class Laying {
 public:
  explicit Laying(std::size_t unit = kUnit) : FUnit(unit) {}
  std::size_t add(const Bytes& bytes, bool odd = false) {
    FBytes.resize((FBytes.size() + FUnit - 1) / FUnit * FUnit, 0);
    if (odd && FBytes.size() / FUnit % 2 == 0) FBytes.resize(FBytes.size() + FUnit, 0);
    const std::size_t at = FBytes.size();
    FBytes.insert(FBytes.end(), bytes.begin(), bytes.end());
    FStarts.push_back(at);
    return at;
  }
  // Right behind the last piece, which must end on the grid.
  void follow(const Bytes& bytes) {
    ASSERT_EQ(FBytes.size() % FUnit, 0u);
    FBytes.insert(FBytes.end(), bytes.begin(), bytes.end());
  }
  void lay(const CutPictures& cut) {
    add(piece(cut.Plasma, 0, cut.P1), true);
    follow(piece(cut.Restart, 0, cut.R1));
    follow(piece(cut.Plasma, cut.P1, cut.P2));
    follow(piece(cut.Restart, cut.R1, cut.Restart.size()));
    add(piece(cut.Plasma, cut.P2, cut.Plasma.size()));
  }
  const std::vector<std::size_t>& starts() const { return FStarts; }
  Bytes finish() {
    FBytes.resize((FBytes.size() + 65535) / 65536 * 65536, 0);
    return FBytes;
  }

 private:
  std::size_t FUnit;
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

// Cards of 1 and 2 KiB clusters cut their files that finely: the unit is
// inferred as finely, and headers and gaps are searched on it. (At 512
// bytes the plasma picture of this pair is not rebuilt yet; the other is.)
TEST(ReassemblyUnitRecoverTest, PicturesInPiecesOfTheUnitComeBackWithTheInferredUnit) {
  for (const std::size_t unit : {std::size_t{4096}, std::size_t{2048}, std::size_t{1024}}) {
    SCOPED_TRACE(unit);
    const CutPictures cut(unit);
    const Bytes& plasma = cut.Plasma;
    const Bytes& restart = cut.Restart;
    // The cuts lie inside each picture's scan data.
    ASSERT_GT(plasma.size(), cut.P2 + unit);
    ASSERT_GT(restart.size(), cut.R1 + unit);

    Laying laying(unit);
    const char* const whole[] = {"Canon.jpg", "Kodak.jpg", "NikonD70.jpg", "Minolta.jpg", "Sony.jpg", "Casio.jpg"};
    bool odd = false;
    for (const char* name : whole) {
      laying.add(TestKit::readFileBytes(TestKit::samplePath(name)), odd);
      odd = !odd;
    }
    laying.lay(cut);
    for (const char* name : {"Google.jpg", "GoPro.jpg", "FujiFilm.jpg"}) {
      laying.add(TestKit::readFileBytes(TestKit::samplePath(name)), true);
    }
    laying.add(TestKit::noise(5000, 114));
    std::size_t onTwice = 0;
    for (const std::size_t start : laying.starts()) onTwice += start % (2 * unit) == 0 ? 1 : 0;
    ASSERT_LT(onTwice * 10, laying.starts().size() * 9) << "the grid must be the unit, not twice it";

    TestKit::TempDir dir;
    const std::string image = dir.writeFile("raw.img", laying.finish());
    const auto holds = [](const std::vector<Bytes>& saved, const Bytes& file) {
      return std::count(saved.begin(), saved.end(), file);
    };

    const std::string log = recover({}, image, dir.file("out"));
    EXPECT_NE(log.find("Reassembly unit " + std::to_string(unit) + " inferred"), std::string::npos) << log;
    const std::vector<Bytes> saved = savedFiles(dir.file("out"));
    EXPECT_EQ(holds(saved, plasma), 1);
    EXPECT_EQ(holds(saved, restart), 1);
    for (const char* name : whole)
      EXPECT_EQ(holds(saved, TestKit::readFileBytes(TestKit::samplePath(name))), 1) << name;
  }
}

// A disk whose volumes differ: a FAT volume of 16 KiB clusters first, a FAT
// volume of 4 KiB clusters holding the two cut pictures in its free
// clusters (deleted), and behind it a region no partition lists, with the
// same pictures cut again among whole photos on a 4 KiB grid. The first
// volume's unit used to hold for the whole disk: 16 KiB steps never tried
// the 4 KiB gaps of the others. Each volume now has its own unit, and the
// region behind them one inferred from its own files.
TEST(ReassemblyUnitRecoverTest, EachVolumeAndTheRegionBehindThemKeepTheirOwnUnit) {
  constexpr std::uint64_t kMiB = 1 << 20;
  // FAT16 for the 16 KiB clusters (FAT12 stops at 4 KiB), and so at least
  // 4085 of them.
  constexpr std::uint64_t kFirstSector = 2048, kFirstSectors = 66 * 2048;
  constexpr std::uint64_t kSecondSector = 68 * 2048, kSecondSectors = 8 * 2048;
  constexpr std::uint64_t kRawStart = 76 * kMiB, kRawBytes = 2 * kMiB;
  const CutPictures cut;

  Laying inVolume;
  inVolume.lay(cut);
  const Bytes volumePieces = inVolume.finish();
  Laying raw;
  const char* const whole[] = {"Canon.jpg", "Kodak.jpg", "NikonD70.jpg", "Minolta.jpg", "Sony.jpg",
                               "Casio.jpg", "Google.jpg", "GoPro.jpg", "FujiFilm.jpg"};
  bool odd = false;
  for (const char* name : whole) {
    raw.add(TestKit::readFileBytes(TestKit::samplePath(name)), odd);
    odd = !odd;
  }
  raw.lay(cut);
  raw.add(TestKit::noise(5000, 114));
  Bytes rawBytes = raw.finish();
  ASSERT_LE(rawBytes.size(), kRawBytes);
  rawBytes.resize(kRawBytes, 0);

  TestKit::TempDir dir;
  const std::string image = dir.file("disk.img");
  { std::ofstream(image, std::ios::binary).flush(); }
  std::filesystem::resize_file(image, kRawStart + kRawBytes);  // sparse: zeros
  ASSERT_TRUE(TestKit::formatFat(image, {.FatBits = 16, .SectorsPerCluster = 32, .Kibibytes = kFirstSectors / 2,
                                         .OffsetSectors = kFirstSector}));
  ASSERT_TRUE(TestKit::formatFat(image, {.FatBits = 12, .SectorsPerCluster = 8, .Kibibytes = kSecondSectors / 2,
                                         .OffsetSectors = kSecondSector}));
  std::fstream disk(image, std::ios::binary | std::ios::in | std::ios::out);
  const auto write = [&disk](std::uint64_t at, const Bytes& bytes) {
    disk.seekp(static_cast<std::streamoff>(at));
    disk.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  };
  Bytes second(kSecondSectors * 512);
  disk.seekg(static_cast<std::streamoff>(kSecondSector * 512));
  disk.read(reinterpret_cast<char*>(second.data()), static_cast<std::streamsize>(second.size()));
  const TestKit::FatGeometry geometry = TestKit::fsckFatGeometry(dir.writeFile("second.img", second));
  ASSERT_EQ(geometry.BytesPerCluster, 4096u);
  // The clusters lie on the disk's 4 KiB grid, where headers are searched.
  const std::uint64_t data = kSecondSector * 512 + geometry.DataByte;
  ASSERT_EQ(data % kUnit, 0u);
  // Free clusters from the 40th on: files deleted, their bytes kept.
  write(data + 40 * kUnit, volumePieces);
  write(kRawStart, rawBytes);
  // The MBR lists both volumes, and nothing behind them.
  Bytes mbr(512, 0);
  const auto put32 = [&mbr](std::size_t at, std::uint64_t value) {
    for (int i = 0; i < 4; ++i) mbr[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  };
  const std::array<std::tuple<std::uint8_t, std::uint64_t, std::uint64_t>, 2> partitions{
      {{0x06, kFirstSector, kFirstSectors}, {0x01, kSecondSector, kSecondSectors}}};
  for (std::size_t i = 0; i < partitions.size(); ++i) {
    const auto& [type, first, count] = partitions[i];
    mbr[446 + 16 * i + 4] = type;
    put32(446 + 16 * i + 8, first);
    put32(446 + 16 * i + 12, count);
  }
  mbr[510] = 0x55;
  mbr[511] = 0xAA;
  write(0, mbr);
  disk.close();
  ASSERT_FALSE(disk.fail());

  const std::string log = recover({}, image, dir.file("out"));
  EXPECT_NE(log.find("a volume of 16384-byte clusters"), std::string::npos) << log;
  EXPECT_NE(log.find("Reassembly unit 4096 for bytes " + std::to_string(kSecondSector * 512)), std::string::npos)
      << log;
  EXPECT_NE(log.find("Reassembly unit 4096 inferred for bytes "), std::string::npos) << log;
  const std::vector<Bytes> saved = savedFiles(dir.file("out"));
  // Once from the volume, once from the region behind it.
  EXPECT_EQ(std::count(saved.begin(), saved.end(), cut.Plasma), 2);
  EXPECT_EQ(std::count(saved.begin(), saved.end(), cut.Restart), 2);
  for (const char* name : whole)
    EXPECT_EQ(std::count(saved.begin(), saved.end(), TestKit::readFileBytes(TestKit::samplePath(name))), 1) << name;
}

}  // namespace

}  // namespace ReassemblyUnitRecoverTestFile
