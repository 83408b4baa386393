// bench/make-million-files.py at a small count: the volumes it writes pass
// the file systems' own checkers, and vx5-recover finds every file at its own
// path, byte for byte.

#include "Foundation/Sha256.h"
#include "TestKit/RecoverRun.h"
#include "TestKit/RunTool.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include "VX5BuildPaths.h"

namespace MillionFilesTestFile {

namespace {

namespace fs = std::filesystem;

struct Listed {
  std::string Hash;
  std::uint64_t Size = 0;
};

// The generator's listing: "sha256 size path" a line, path below the root.
std::map<std::string, Listed> readListing(const std::string& path) {
  std::map<std::string, Listed> files;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    Listed listed;
    fields >> listed.Hash >> listed.Size;
    std::string name;
    std::getline(fields >> std::ws, name);
    files[name] = listed;
  }
  return files;
}

std::string fileHash(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  Utils::Sha256 sum;
  char buffer[16384];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) sum.add(buffer, static_cast<std::size_t>(in.gcount()));
  return sum.hexDigest();
}

struct Volume {
  const char* Kind;
  const char* Cluster;
  const char* Checker;
};

class MillionFilesTest : public ::testing::TestWithParam<Volume> {};

TEST_P(MillionFilesTest, EveryFileFoundAtItsPathByteForByte) {
  const Volume& volume = GetParam();
  TestKit::TempDir dir;
  const std::string image = dir.file("files.img");
  const std::string listing = dir.file("files.lst");
  std::string said;
  ASSERT_EQ(TestKit::runToolWithIO({"python3", std::string(VX5_BENCH_DIR) + "/make-million-files.py", image,
                                    "--files", "2000", "--per-folder", "700", "--fs", volume.Kind, "--cluster",
                                    volume.Cluster, "--listing", listing},
                                   "", said),
            0)
      << said;
  std::string report;
  EXPECT_EQ(TestKit::runToolWithIO({volume.Checker, "-n", image}, "", report), 0) << report.substr(0, 2000);
  const std::map<std::string, Listed> listed = readListing(listing);
  ASSERT_EQ(listed.size(), 2000u);

  const std::string out = dir.file("out");
  const TestKit::RecoverRun run = TestKit::runRecover(VX5_RECOVER_PATH, {"--quiet", image, out});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Named files lie below the volume's folder ("Volume 1/Album 0000/...").
  std::map<std::string, fs::path> written;
  for (const auto& entry : fs::recursive_directory_iterator(out)) {
    if (!entry.is_regular_file()) continue;
    const fs::path relative = fs::relative(entry.path(), out);
    auto part = relative.begin();
    if (part == relative.end() || ++part == relative.end()) continue;
    fs::path below;
    for (; part != relative.end(); ++part) below /= *part;
    written[below.string()] = entry.path();
  }
  std::size_t exact = 0;
  for (const auto& [name, file] : listed) {
    const auto found = written.find(name);
    if (found == written.end()) {
      ADD_FAILURE() << name << " not written at its path";
      continue;
    }
    EXPECT_EQ(fs::file_size(found->second), file.Size) << name;
    if (fileHash(found->second) == file.Hash) ++exact;
  }
  EXPECT_EQ(exact, listed.size());
}

// FAT32 needs 65,525 clusters: 512-byte ones keep the image at 33 MiB.
INSTANTIATE_TEST_SUITE_P(Generated, MillionFilesTest,
                         ::testing::Values(Volume{"fat32", "512", "fsck.fat"}, Volume{"exfat", "4096", "fsck.exfat"}),
                         [](const ::testing::TestParamInfo<Volume>& info) { return std::string(info.param.Kind); });

}  // namespace

}  // namespace MillionFilesTestFile
