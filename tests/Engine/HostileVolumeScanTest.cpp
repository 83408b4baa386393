// File-system scans of damaged and hostile cards through the engine: folder
// trees nested thousands deep, odd directory entries, unreadable sectors.
// Every case compares the files delivered, byte for byte, with what was put
// on the card (checked clean by fsck where the card is sound).
#include "Engine/Korvex.h"
#include "Support/ScanFixture.h"
#include "TestKit/DeepTree.h"
#include "TestKit/Fixtures.h"
#include "TestKit/LogCapture.h"
#include "TestKit/ScopedEnv.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace EngineTest;
using Bytes = std::vector<std::uint8_t>;

Bytes sample(const std::string& name) { return TestKit::readFileBytes(TestKit::samplePath(name)); }

// The application's three file-system scans: (layout, volume) levels.
struct Level {
  const char* Name;
  std::uint32_t Layout;
  std::uint32_t Volume;
};
constexpr Level kLevels[] = {{"Quick", 1, 0}, {"DataArea", 1, 1}, {"Thorough", 2, 2}};

class HostileVolumeScanTest : public ScanFixture {
 protected:
  // Scans at the level and answers the delivered files by path and name.
  std::map<std::string, Bytes> scanFiles(VX::Device* device, const Level& level, ErrorCodes::EResult expected) {
    RecordingHandler handler;
    EXPECT_EQ(FEngine.setScanMode(1), ErrorCodes::resOK);
    EXPECT_EQ(FEngine.setLayoutAnalysisLevel(level.Layout), ErrorCodes::resOK);
    EXPECT_EQ(FEngine.setVolumeAnalysisLevel(level.Volume), ErrorCodes::resOK);
    FEngine.setEventHandler(&handler);
    EXPECT_EQ(FEngine.scan(device), expected);
    FEngine.setEventHandler(nullptr);
    EXPECT_EQ(handler.outstanding(), 0u);
    for (const std::string& v : handler.violations()) ADD_FAILURE() << v;
    std::map<std::string, Bytes> files;
    for (const RecoveredFile& f : handler.completed())
      EXPECT_TRUE(files.emplace(f.FPath + f.FName, f.FBytes).second) << "twice: " << f.FPath + f.FName;
    return files;
  }
};

// Each expected file once, intact.
void expectFiles(const std::map<std::string, Bytes>& delivered, const std::map<std::string, Bytes>& expected) {
  for (const auto& [path, data] : expected) {
    const auto it = delivered.find(path);
    if (it == delivered.end()) {
      ADD_FAILURE() << "not delivered: " << path.substr(0, 80) << (path.size() > 80 ? "..." : "");
      continue;
    }
    EXPECT_TRUE(it->second == data) << path.substr(0, 80) << ": " << it->second.size() << " bytes of " << data.size();
  }
  EXPECT_EQ(delivered.size(), expected.size());
}

// ---------------------------------------------------------------------------
// Deep trees: a disk may nest folders as deep as its clusters allow. Walking,
// dumping and freeing the tree must not use the thread's stack per level.

TEST_F(HostileVolumeScanTest, DeepFolderTreesComeBackWhole) {
  struct Tree {
    const char* Name;
    bool ExFAT;
    unsigned Levels;
  };
  for (const Tree& tree : {Tree{"FAT32", false, 8000}, Tree{"ExFAT", true, 6000}}) {
    SCOPED_TRACE(tree.Name);
    const std::vector<TestKit::DeepTreeFile> files{{0, "TOP.JPG", sample("Google.jpg")},
                                                   {tree.Levels / 2, "MIDDLE.PDF", sample("PDF.pdf")},
                                                   {tree.Levels, "DEEP.JPG", sample("Canon.jpg")}};
    TestKit::TempDir dir;
    const std::string path = dir.file("deep.img");
    ASSERT_TRUE(tree.ExFAT ? TestKit::makeDeepExfatTree(path, 8192, tree.Levels, files)
                           : TestKit::makeDeepFatTree(path, tree.Levels, files));
    std::map<std::string, Bytes> expected;
    for (const TestKit::DeepTreeFile& f : files) expected[TestKit::deepTreePath(f.Level) + f.Name] = f.Data;
    VX::Device* device = addDevice(std::make_shared<Bytes>(TestKit::readFileBytes(path)));
    for (const Level& level : kLevels) {
      SCOPED_TRACE(level.Name);
      expectFiles(scanFiles(device, level, ErrorCodes::resOK), expected);
    }
  }
}

}  // namespace
