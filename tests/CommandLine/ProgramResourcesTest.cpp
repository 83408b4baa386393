#include "CommandLine/ProgramResources.h"

#include "VX5BuildPaths.h"

#include <gtest/gtest.h>

#include <string>

namespace ProgramResourcesTestFile {

namespace {

// The resources loaded beside the scan name folders as those loaded at once
// do, and a folder without them gives the same problem and the program's
// own names either way.
TEST(ProgramResourcesTest, LoadingOnAThreadGivesWhatLoadingAtOnceGives) {
  struct Case {
    const char* name;
    std::string folder;
    std::string problem;  // its start; "" when both load
    std::string pictures;
    std::string volume;
  };
  const std::string shipped = std::string(VX5_BUILD_DIR) + "/share/vx5";
  const std::string missing = std::string(VX5_BUILD_DIR) + "/no-such-resources";
  const Case cases[] = {
      {"shipped", shipped, "", "Pictures", "Volume 2"},
      {"missing", missing, "cannot read " + missing + "/VX5.OEM", "", "Volume 2"},
  };
  for (const Case& c : cases) {
    for (const bool beside : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (beside ? ", on a thread" : ", at once"));
      CommandLine::ProgramResources resources;
      if (beside)
        resources.startLoading(c.folder);
      else
        EXPECT_EQ(resources.load(c.folder), c.problem);
      EXPECT_EQ(resources.categoryFolder(FileInf::fcImage), c.pictures);
      EXPECT_EQ(resources.unnamedVolume(2), c.volume);
      EXPECT_EQ(resources.problem(), c.problem);
    }
  }
}

// A run that ends before it names anything (a usage error) leaves while the
// loading still runs: the loading is waited for, never left writing into
// freed memory (the address sanitizer build tells).
TEST(ProgramResourcesTest, ALoadNobodyWaitedForEndsWithTheResources) {
  for (int i = 0; i < 4; ++i) {
    CommandLine::ProgramResources resources;
    resources.startLoading(std::string(VX5_BUILD_DIR) + "/share/vx5");
  }
  CommandLine::ProgramResources resources;
  resources.startLoading(std::string(VX5_BUILD_DIR) + "/share/vx5");
  resources.startLoading(std::string(VX5_BUILD_DIR) + "/no-such-resources");
  EXPECT_NE(resources.problem(), "");
}

}  // namespace

}  // namespace ProgramResourcesTestFile
