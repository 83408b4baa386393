// The run's refusals before anything is written, in the process: an output
// folder or report path on a file system backed by the source through a loop
// device (a fixture sysfs and mount table, no real loop device, no root).
// After each refusal the source's bytes are unchanged and nothing was made.

#include "CommandLine/FoundFileHandler.h"
#include "CommandLine/FoundFileNaming.h"
#include "CommandLine/ScanRun.h"
#include "Engine/Korvex.h"
#include "TestKit/FakeSysfs.h"
#include "TestKit/Fixtures.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <fstream>

namespace ScanRunTestFile {

namespace {

namespace fs = std::filesystem;

struct RunCase {
  const char* FName;
  const char* FFolder;  // below the test folder
  const char* FReport;  // below the test folder; "" the default in the output folder
  bool FLoopOverImage;  // the test folder's file system lies on a loop device over the image
  CommandLine::ERunRefusal FRefusal;
  const char* FProblem;
};
void PrintTo(const RunCase& c, std::ostream* out) { *out << c.FName; }

class ScanRunRefusalTest : public ::testing::TestWithParam<RunCase> {};

TEST_P(ScanRunRefusalTest, RefusesBeforeWritingAndLeavesTheSourceAlone) {
  const RunCase& c = GetParam();
  TestKit::TempDir dir;
  const std::vector<std::uint8_t> photo = TestKit::readFileBytes(TestKit::samplePath("Canon.jpg"));
  std::vector<std::uint8_t> bytes(1 << 20, 0);
  std::copy(photo.begin(), photo.end(), bytes.begin() + 65536);
  const std::string image = dir.writeFile("card.img", bytes);
  // The machine: loop0 over the image; the test folder's file system built
  // on it (by its number, or through the mount table where it has none).
  TestKit::FakeSysfs sysfs(dir.file("sys"));
  std::ofstream(dir.file("mountinfo")) << "";
  if (c.FLoopOverImage) {
    TestKit::FakeSysfs::Disk loop;
    loop.name = "loop0";
    loop.path = "/devices/virtual/block/loop0";
    loop.major = 7;
    loop.sizeSectors = 2048;
    loop.diskAttributes = {{"loop/backing_file", image}, {"loop/offset", "0"}};
    sysfs.addDisk(loop);
    struct stat folder {};
    ASSERT_EQ(::stat(dir.path().c_str(), &folder), 0);
    TestKit::FakeSysfs::Disk volume;
    volume.name = "dm-3";
    volume.path = "/devices/virtual/block/dm-3";
    volume.major = major(folder.st_dev) != 0 ? major(folder.st_dev) : 253;
    volume.minor = major(folder.st_dev) != 0 ? minor(folder.st_dev) : 3;
    sysfs.addDisk(volume);
    sysfs.addSlave("dm-3", "loop0");
    if (major(folder.st_dev) == 0)
      std::ofstream(dir.file("mountinfo")) << "40 1 0:" << minor(folder.st_dev) << " / / rw - btrfs /dev/dm-3 rw\n";
  }
  CommandLine::ScanRunSetup setup;
  setup.FRoots.sysRoot = sysfs.root();
  setup.FRoots.mountInfoPath = dir.file("mountinfo");
  setup.FRoots.devRoot.clear();  // no real loop device is asked
  const std::string folder = dir.file(c.FFolder);
  setup.FReportPath = *c.FReport != '\0' ? dir.file(c.FReport) : folder + "/vx5-report.xml";
  setup.FReportNamed = *c.FReport != '\0';
  if (std::string(c.FReport) == "existing.xml") dir.writeFile("existing.xml", {'<', '/', '>'});

  VX::Korvex engine;
  CommandLine::NumberedNaming naming(0);
  const std::atomic<int> stop{0};
  CommandLine::FoundFileHandler handler(folder, naming, stop);
  std::vector<std::string> written;
  handler.setRecordListener([&written](const CommandLine::FoundFileRecord& record) {
    if (!record.FOutputPath.empty()) written.push_back(record.FOutputPath);
  });
  const CommandLine::ScanRunOutcome run = CommandLine::runScan(engine, image, folder, handler, stop, setup);
  EXPECT_EQ(run.FRefusal, c.FRefusal) << run.FProblem;
  std::string problem = c.FProblem != nullptr ? c.FProblem : "";
  for (std::size_t at = problem.find("DIR"); at != std::string::npos; at = problem.find("DIR", at))
    problem.replace(at, 3, dir.path());
  EXPECT_EQ(run.FProblem, problem);
  EXPECT_EQ(TestKit::readFileBytes(image), bytes) << "the source was written to";
  if (c.FRefusal != CommandLine::ERunRefusal::none) {
    if (folder != image) {
      EXPECT_FALSE(fs::exists(folder)) << "made before the refusal";
    }
    EXPECT_FALSE(run.FReport.isOpen());
  } else {
    ASSERT_EQ(handler.files(), 1u);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(TestKit::readFileBytes(folder + "/" + written.front()), photo);
    EXPECT_TRUE(run.FReport.isOpen());
  }
  if (std::string(c.FReport) == "existing.xml") {
    EXPECT_EQ(TestKit::readFileBytes(dir.file("existing.xml")), (std::vector<std::uint8_t>{'<', '/', '>'}));
  }
}

INSTANTIATE_TEST_SUITE_P(Places, ScanRunRefusalTest, ::testing::Values(
  RunCase{"FolderBesideTheImage", "out", "", false, CommandLine::ERunRefusal::none, nullptr},
  RunCase{"FolderOnALoopOverTheImage", "out", "", true, CommandLine::ERunRefusal::outputOnDevice,
          "DIR/out lies on /dev/loop0, which is backed by DIR/card.img: refusing to write there"},
  RunCase{"FolderIsTheImage", "card.img", "report.xml", false, CommandLine::ERunRefusal::outputOnDevice,
          "DIR/card.img is the source DIR/card.img: refusing to write there"},
  RunCase{"ReportIsTheImage", "out", "card.img", false, CommandLine::ERunRefusal::report,
          "DIR/card.img is the source DIR/card.img: refusing to write there"},
  RunCase{"ReportExists", "out", "existing.xml", false, CommandLine::ERunRefusal::report,
          "DIR/existing.xml exists: refusing to replace it with the report"},
  RunCase{"ReportFolderMissing", "out", "missing/report.xml", false, CommandLine::ERunRefusal::report,
          "cannot create DIR/missing/report.xml: No such file or directory"}),
  [](const auto& i) { return std::string(i.param.FName); });

}  // namespace

}  // namespace ScanRunTestFile
