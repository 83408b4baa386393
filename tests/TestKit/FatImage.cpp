#include "TestKit/FatImage.h"

#include "TestKit/Fixtures.h"
#include "TestKit/RunTool.h"

#include <gtest/gtest.h>

namespace TestKit {

FatImage::FatImage(std::uint32_t kibibytes, std::uint32_t sectorsPerCluster) : FPath(FDir.file("volume.img")) {
  // A fixed volume id keeps runs alike; the tool takes the size in KiB.
  const int rc = runTool({"mkfs.vfat", "-C", "-F", "32", "-S", "512", "-s", std::to_string(sectorsPerCluster), "-i",
                          "1234ABCD", "-n", "VX5TEST", FPath, std::to_string(kibibytes)});
  EXPECT_EQ(rc, 0) << "mkfs.vfat (dosfstools) failed or is missing";
}

bool FatImage::add(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  const std::string source = FDir.writeFile("in" + std::to_string(FFileNumber++), bytes);
  const int rc = runTool({"mcopy", "-i", FPath, source, "::" + name});
  EXPECT_EQ(rc, 0) << "mcopy (mtools) failed for " << name;
  return rc == 0;
}

bool FatImage::remove(const std::string& name) {
  const int rc = runTool({"mdel", "-i", FPath, "::" + name});
  EXPECT_EQ(rc, 0) << "mdel (mtools) failed for " << name;
  return rc == 0;
}

std::vector<std::uint8_t> FatImage::bytes() const { return readFileBytes(FPath); }

}  // namespace TestKit
