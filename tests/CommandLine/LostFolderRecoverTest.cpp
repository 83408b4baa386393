// vx5-recover on a card whose free space is filled with directory-like
// clusters (TestKit/DirectoryLikeCard.h), at the program's own limits: the
// lost-folder search stops and says so, the report stays smaller than the
// card, and the real photos are written at their paths byte for byte.

#include "Foundation/Process.h"
#include "TestKit/DirectoryLikeCard.h"
#include "TestKit/Fixtures.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include "VX5BuildPaths.h"

namespace LostFolderRecoverTestFile {

namespace {

namespace fs = std::filesystem;

TEST(LostFolderRecoverTest, TheSearchStopsTheReportStaysSmallAndThePhotosComeBack) {
  // 8 MiB of 512-byte clusters: the program keeps at most one guessed entry
  // per 4 KiB, 2,048 here, of some 16,000 folders' 50,000 plausible ones.
  const auto card = TestKit::makeDirectoryLikeCard({16, 512, 1, 8192}, 6, {});
  ASSERT_NE(card->Geometry.BytesPerCluster, 0u);
  ASSERT_GT(card->Filled.size(), 10000u);
  const std::string image = card->Image->path();
  TestKit::TempDir dir;
  const std::string out = dir.file("out");

  Utils::Process process;
  process.setExecutable(VX5_RECOVER_PATH);
  for (const std::string& a : {std::string("-q"), image, out}) process.addArgument(a);
  ASSERT_TRUE(process.start());
  if (!process.waitFor(60000)) {
    process.kill(SIGKILL);
    process.waitForExit();
    FAIL() << "vx5-recover still running after 60 s";
  }
  std::string err;
  for (std::string line; process.readErrorLine(line);) err += line + "\n";
  EXPECT_EQ(process.exitCode(), 0) << err;
  EXPECT_NE(err.find("vx5-recover: the lost-folder search stopped after "), std::string::npos) << err;

  const fs::path report = fs::path(out) / "vx5-report.xml";
  ASSERT_TRUE(fs::exists(report));
  EXPECT_LT(fs::file_size(report), fs::file_size(image));

  std::size_t lost = 0;
  std::map<std::string, fs::path> photos;  // by the path below the volume's folder
  for (const auto& item : fs::recursive_directory_iterator(out)) {
    if (!item.is_regular_file()) continue;
    const std::string path = item.path().string();
    if (path.find("/Lost folders/") != std::string::npos) ++lost;
    const std::size_t dcim = path.find("/DCIM/100CANON/");
    if (dcim != std::string::npos) photos[path.substr(dcim + 1)] = item.path();
  }
  EXPECT_LE(lost, 2048u);
  for (const auto& [path, bytes] : card->Files) {
    const auto it = photos.find(path);
    ASSERT_NE(it, photos.end()) << path;
    EXPECT_TRUE(TestKit::readFileBytes(it->second.string()) == bytes) << path;
  }
}

}  // namespace

}  // namespace LostFolderRecoverTestFile
