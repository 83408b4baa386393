// vx5-recover on a small NTFS volume made at test time (mkntfs, and ntfs-3g
// through FUSE for what ntfscp cannot make): a named photo, a resident note,
// a sparse file, a compressed log (one unit stored as it is) and a deleted
// photo come back under their names byte for byte, and the report gives
// their MFT record numbers; also once the boot sectors and $MFT's record 0
// (in both copies) are lost. Needs root, /dev/fuse, mkntfs and ntfs-3g;
// skipped without them. Belongs in tests/CommandLine once the NTFS reader
// is in the tree.

#include "Foundation/Process.h"
#include "TestKit/Fixtures.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>
#include "VX5BuildPaths.h"

namespace NtfsRecoverTestFile {

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Runs a tool to its end; "" when it exited 0, else what it said.
std::string runTool(const std::string& tool, const std::vector<std::string>& arguments, int seconds = 60) {
  Utils::Process process;
  process.setExecutable(tool);
  for (const std::string& a : arguments) process.addArgument(a);
  if (!process.start()) return tool + " cannot be started";
  if (!process.waitFor(seconds * 1000)) {
    process.kill(SIGKILL);
    process.waitForExit();
    return tool + " still running after " + std::to_string(seconds) + " s";
  }
  std::string said;
  for (std::string line; process.readErrorLine(line);) said += line + "\n";
  return process.exitCode() == 0 ? std::string() : tool + " failed: " + said;
}

void writeBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The volume as the test made it: each file's path and bytes.
struct Volume {
  std::map<std::string, Bytes> Live;
  std::map<std::string, Bytes> Deleted;
};

Volume fill(const std::string& mount) {
  Volume volume;
  std::mt19937 random(116);
  const auto noise = [&](std::size_t n) {
    Bytes bytes(n);
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random());
    return bytes;
  };
  fs::create_directories(mount + "/DCIM/100PHOTO");
  fs::create_directories(mount + "/Notes");
  fs::create_directories(mount + "/Packed");
  volume.Live["DCIM/100PHOTO/IMG_0001.JPG"] = TestKit::readFileBytes(TestKit::samplePath("Canon.jpg"));
  volume.Deleted["DCIM/100PHOTO/IMG_0002.JPG"] = TestKit::readFileBytes(TestKit::samplePath("Nikon.jpg"));
  const std::string note = "Call the plumber on Tuesday; the key is under the mat.";
  volume.Live["Notes/todo.txt"] = Bytes(note.begin(), note.end());
  // Sparse: two 4 KiB pieces in 4 MiB of holes.
  Bytes sparse(4 << 20, 0);
  std::fill_n(sparse.begin() + (1 << 20), 4096, 'A');
  std::fill_n(sparse.begin() + (3 << 20), 4096, 'B');
  volume.Live["sparse.bin"] = sparse;
  // Compressed: text that packs, then 64 KiB of noise (a unit NTFS stores
  // as it is), then more text.
  Bytes packed;
  for (int i = 0; i < 8192; ++i) {
    const std::string line = "line " + std::to_string(i % 50) + " of a log that packs well\n";
    packed.insert(packed.end(), line.begin(), line.end());
  }
  const Bytes rough = noise(65536);
  packed.insert(packed.end(), rough.begin(), rough.end());
  volume.Live["Packed/log.txt"] = packed;

  // FILE_ATTRIBUTE_COMPRESSED on the folder: ntfs-3g compresses what is
  // written into it.
  const std::uint8_t attributes[4] = {0, 0, 0x08, 0};
  EXPECT_EQ(::setxattr((mount + "/Packed").c_str(), "system.ntfs_attrib_be", attributes, 4, 0), 0);
  for (const auto& [path, bytes] : volume.Live) {
    if (path == "sparse.bin") continue;
    writeBytes(mount + "/" + path, bytes);
  }
  {
    std::ofstream out(mount + "/sparse.bin", std::ios::binary);
    out.seekp(1 << 20);
    out.write(reinterpret_cast<const char*>(sparse.data() + (1 << 20)), 4096);
    out.seekp(3 << 20);
    out.write(reinterpret_cast<const char*>(sparse.data() + (3 << 20)), 4096);
  }
  EXPECT_EQ(::truncate((mount + "/sparse.bin").c_str(), static_cast<off_t>(sparse.size())), 0);
  for (const auto& [path, bytes] : volume.Deleted) {
    writeBytes(mount + "/" + path, bytes);
    EXPECT_TRUE(fs::remove(mount + "/" + path)) << path;
  }
  return volume;
}

void expectRecovered(const std::string& source, const std::string& out, const Volume& volume);

TEST(NtfsRecoverTest, NamedResidentSparseCompressedAndDeletedFilesComeBack) {
  if (::geteuid() != 0 || !fs::exists("/dev/fuse") || !fs::exists("/usr/bin/ntfs-3g") ||
      !fs::exists("/usr/sbin/mkntfs"))
    GTEST_SKIP() << "needs root, /dev/fuse, mkntfs and ntfs-3g";
  TestKit::TempDir dir;
  const std::string image = dir.file("ntfs.img");
  {
    std::ofstream(image, std::ios::binary).close();
    ASSERT_EQ(::truncate(image.c_str(), 32 << 20), 0);
  }
  ASSERT_EQ(runTool("/usr/sbin/mkntfs", {"-F", "-q", "-f", "-c", "4096", "-L", "SMALLNTFS", image}), "");
  const std::string mount = dir.file("mnt");
  fs::create_directory(mount);
  ASSERT_EQ(runTool("/usr/bin/ntfs-3g", {"-o", "compression", image, mount}), "");
  Volume volume;
  {
    struct Unmount {
      std::string At;
      ~Unmount() { (void)runTool("/usr/bin/umount", {At}); }
    } unmount{mount};
    volume = fill(mount);
  }
  // Whole; then its boot sector and record 0 in $MFT and $MFTMirr lost
  // (the folders rebuilt from the MFT records found by their signature,
  // the geometry from the backup boot sector); then the backup lost too
  // (the geometry from the records' runs).
  const Bytes whole = TestKit::readFileBytes(image);
  ASSERT_GT(whole.size(), 0x40u);
  std::uint64_t mftCluster = 0;
  std::uint64_t mirrorCluster = 0;
  std::memcpy(&mftCluster, whole.data() + 0x30, 8);
  std::memcpy(&mirrorCluster, whole.data() + 0x38, 8);
  for (const char* damage : {"whole", "record 0 lost", "every boot sector lost"}) {
    SCOPED_TRACE(damage);
    Bytes damaged = whole;
    if (std::string(damage) != "whole") {
      for (const std::uint64_t at : {std::uint64_t{0}, mftCluster * 4096, mirrorCluster * 4096}) {
        ASSERT_LE(at + 1024, damaged.size());
        std::fill_n(damaged.begin() + static_cast<std::ptrdiff_t>(at), at == 0 ? 512 : 1024, 0);
      }
    }
    if (std::string(damage) == "every boot sector lost") std::fill(damaged.end() - 512, damaged.end(), 0);
    const std::string source = dir.file(std::string("damaged ") + damage + ".img");
    writeBytes(source, damaged);
    const std::string out = dir.file(std::string("out ") + damage);
    ASSERT_NO_FATAL_FAILURE(expectRecovered(source, out, volume));
  }
}

// vx5-recover from `source` into `out` names every file of `volume` and
// writes it byte for byte; the report gives their MFT record numbers.
void expectRecovered(const std::string& source, const std::string& out, const Volume& volume) {
  ASSERT_EQ(runTool(VX5_RECOVER_PATH, {"-q", source, out}, 120), "");

  std::map<std::string, fs::path> found;  // by the path below the volume's folder
  for (const auto& item : fs::recursive_directory_iterator(out)) {
    if (!item.is_regular_file()) continue;
    const std::string path = fs::relative(item.path(), out).string();
    const std::size_t slash = path.find('/');
    if (slash != std::string::npos) found[path.substr(slash + 1)] = item.path();
  }
  for (const auto* files : {&volume.Live, &volume.Deleted}) {
    for (const auto& [path, bytes] : *files) {
      const auto it = found.find(path);
      ASSERT_NE(it, found.end()) << path;
      EXPECT_TRUE(TestKit::readFileBytes(it->second.string()) == bytes) << path;
    }
  }
  const std::string report = readText(out + "/vx5-report.xml");
  EXPECT_NE(report.find("<ftype_str>NTFS</ftype_str>"), std::string::npos);
  // Every named file's MFT record: user files start at record 64 or so.
  std::size_t inodes = 0;
  for (std::size_t at = report.find("<inode>"); at != std::string::npos; at = report.find("<inode>", at + 1)) ++inodes;
  EXPECT_GE(inodes, volume.Live.size() + volume.Deleted.size());
}

}  // namespace

}  // namespace NtfsRecoverTestFile
