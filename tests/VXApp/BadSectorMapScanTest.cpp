// The wizard's scan of a copy with a bad-sector map beside it: a map that
// names the copy zeros its sectors and marks the file they touch (a row of
// the information panel says so); one made for another image, or naming
// none, is not used, the scan page is told why, and the file comes whole.
#include "VXApp/VXBaseController.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BlockIO/BadSectorFile.h"
#include "Translation/VariableSet.h"
#include "Support/ControllerMachine.h"
#include "TestKit/Fixtures.h"
#include "TestKit/TempDir.h"
#include "VXApp/ScanResult.h"
#include "VXApp/ScanResultItem.h"

namespace BadSectorMapScanTestFile {

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(BadSectorMapScanTest, MarksTheFilesOfItsImageAndRefusesAnotherImagesMap) {
  struct Case {
    const char* Name;
    std::uint64_t NamedSize;  // 0: a map of old, naming no image
    bool Used;
    const char* Refusal;
  };
  const Case cases[] = {
      {"ItsOwnMap", 1 << 20, true, ""},
      {"AMapOfALargerImage", (1 << 20) + 512, false, "OtherImage"},
      {"AnOlderMapWithoutItsImage", 0, false, "Unnamed"},
  };
  const Bytes jpeg = TestKit::readFileBytes(TestKit::samplePath("Canon.jpg"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TestKit::TempDir dir;
    Bytes bytes(1 << 20, 0);
    std::copy(jpeg.begin(), jpeg.end(), bytes.begin() + 65536);
    const std::string image = dir.writeFile("copy.img", bytes);
    Utils::ImageIdentity identity;
    ASSERT_EQ(Utils::identifyImage(image, identity), ErrorCodes::resOK);
    // Sectors 130 and 131: bytes 66560 to 67583, inside the photo.
    std::ofstream map(image + ".badsectors");
    if (c.NamedSize != 0)
      map << "# VX5 bad-sector map 2\n# image size " << c.NamedSize << " bytes\n# image sha256 of first and last MiB "
          << identity.sha256 << "\n";
    map << "130 2\n";
    map.close();

    VXAppTest::Machine m;
    auto& ctl = *m.controller;
    ASSERT_NE(ctl.addImageFileDevice(image), nullptr);
    ctl.setSelectedDevice(image);
    ctl.setScanMode(VXApp::smContentNonOverlapping);
    ctl.startScan();
    ASSERT_TRUE(m.pumpUntil([&] { return !ctl.isBusy(); }));
    EXPECT_EQ(ctl.scanBadSectorMapRefusal(), c.Refusal);
    ASSERT_EQ(ctl.scanResult()->count(), 1u);
    VXApp::ScanResultItem& item = *ctl.scanResult()->item(0);
    ASSERT_EQ(item.recoveryState(), VXApp::irsRecovered);
    Bytes expected = jpeg;
    if (c.Used) std::fill(expected.begin() + 1024, expected.begin() + 2048, 0);
    EXPECT_EQ(VXAppTest::itemBytes(item), expected);
    EXPECT_EQ(item.unreadableSectors(), c.Used);
    std::vector<std::pair<std::wstring, std::wstring>> lines;
    ctl.originInfo(item, lines);
    // The test machine has no language files: the row is told by its key.
    const Translation::VariableSet none;
    const std::wstring label = ctl.translations().expandw("FoundFile.Info.Unreadable.Label", none);
    const std::wstring value = ctl.translations().expandw("FoundFile.Info.Unreadable.Value", none);
    const bool told = std::any_of(lines.begin(), lines.end(),
                                  [&](const auto& line) { return line.first == label && line.second == value; });
    EXPECT_EQ(told, c.Used);
  }
}

}  // namespace

}  // namespace BadSectorMapScanTestFile
