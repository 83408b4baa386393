#include "TestKit/PseudoDrive.h"

#include "TestKit/Fixtures.h"
#include "TestKit/RunTool.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace TestKit {

namespace fs = std::filesystem;

std::map<std::string, std::vector<std::uint8_t>> jolietFiles(const std::string& iso, const TempDir& dir) {
  const std::string out = dir.file(fs::path(iso).filename().string() + ".extracted");
  EXPECT_EQ(runTool({"xorriso", "-abort_on", "FAILURE", "-local_charset", "UTF-8", "-rockridge", "off", "-joliet",
                     "on", "-osirrox", "on", "-indev", iso, "-extract", "/", out}),
            0)
      << "xorriso could not extract " << iso;
  std::map<std::string, std::vector<std::uint8_t>> files;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(out, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file()) files[fs::relative(it->path(), out).string()] = readFileBytes(it->path());
  return files;
}

}  // namespace TestKit
