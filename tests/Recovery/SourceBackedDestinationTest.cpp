#include "Recovery/SourceBackedDestination.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestKit/FakeSysfs.h"
#include "TestKit/Fixtures.h"
#include "TestKit/TempDir.h"

namespace SourceBackedDestinationTestFile {

namespace {

// The wizard's destination for a scanned image: beside the image it is
// free; on a file system mounted from the image through a loop device (here
// the test folder's own file system posing, in a fixture sysfs, as a volume
// on loop0 over the image) it writes into the image, and so is refused; the
// image's bytes stay as they were whatever is asked.
TEST(SourceBackedDestinationTest, RefusesAFolderOnALoopDeviceOverTheImage) {
  TestKit::TempDir dir;
  const std::vector<std::uint8_t> bytes(65536, 0x3C);
  const std::string image = dir.writeFile("card.img", bytes);
  const std::string other = dir.writeFile("other.img", bytes);
  TestKit::FakeSysfs sysfs(dir.file("sys"));
  Platform::BackingRoots roots;
  roots.sysRoot = sysfs.root();
  roots.mountInfoPath = dir.file("mountinfo");
  roots.devRoot.clear();  // no real loop device is asked
  std::ofstream(roots.mountInfoPath) << "";
  const std::string destination = dir.file("Recovered/Session 1");
  EXPECT_FALSE(VXApp::destinationOnSource(image, destination, roots));
  EXPECT_TRUE(VXApp::destinationOnSource(image, image, roots)) << "the image itself";

  TestKit::FakeSysfs::Disk loop;
  loop.name = "loop0";
  loop.path = "/devices/virtual/block/loop0";
  loop.major = 7;
  loop.sizeSectors = 128;
  loop.diskAttributes = {{"loop/backing_file", image}, {"loop/offset", "0"}};
  sysfs.addDisk(loop);
  struct stat folder {};
  ASSERT_EQ(::stat(dir.path().c_str(), &folder), 0);
  TestKit::FakeSysfs::Disk volume;
  volume.name = "dm-1";
  volume.path = "/devices/virtual/block/dm-1";
  volume.major = major(folder.st_dev) != 0 ? major(folder.st_dev) : 253;
  volume.minor = major(folder.st_dev) != 0 ? minor(folder.st_dev) : 1;
  sysfs.addDisk(volume);
  sysfs.addSlave("dm-1", "loop0");
  if (major(folder.st_dev) == 0)
    std::ofstream(roots.mountInfoPath) << "40 1 0:" << minor(folder.st_dev) << " / / rw - btrfs /dev/dm-1 rw\n";
  EXPECT_TRUE(VXApp::destinationOnSource(image, destination, roots));
  EXPECT_FALSE(VXApp::destinationOnSource(other, destination, roots)) << "another image backs nothing there";
  EXPECT_FALSE(VXApp::destinationOnSource(dir.file("missing.img"), destination, roots));
  EXPECT_EQ(TestKit::readFileBytes(image), bytes);
}

}  // namespace

}  // namespace SourceBackedDestinationTestFile
