#include "Engine/UnreadableReport.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BlockIO/BadSectorMap.h"

namespace UnreadableReportTestFile {
namespace {

using Runs = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

std::vector<std::string> namesOf(const VX::UnreadableRange& range) {
  std::vector<std::string> names;
  for (const VX::UnreadableFile& file : range.files) names.push_back(file.name);
  return names;
}

// Each range names the files it touches, whatever was noted before and after
// them, found by name or by content, with their first bytes.
TEST(UnreadableReportTest, EachRangeNamesTheFilesItTouches) {
  auto map = std::make_shared<Utils::BadSectorMap>();
  VX::UnreadableReport report;
  report.begin(map, 512);
  report.noteFile({{0, 1024}}, "DCIM/100CANON/IMG_0001.JPG");
  report.noteFile({{1024, 512}}, "");
  report.noteFile({{4096, 512}, {2048, 1024}}, "SOUND.WAV");
  report.noteFile({}, "never written");
  report.noteFile({{8192, 512}}, "DCIM/100CANON/IMG_0002.JPG");
  map->add(1, 2);   // bytes 512 .. 1536: the first two files
  map->add(5, 1);   // bytes 2560 .. 3072: the second run of the third
  map->add(16, 1);  // the last file
  map->add(40, 1);  // no file's

  const std::vector<VX::UnreadableRange> ranges = report.ranges();
  ASSERT_EQ(ranges.size(), 4u);
  EXPECT_EQ(namesOf(ranges[0]), (std::vector<std::string>{"DCIM/100CANON/IMG_0001.JPG", ""}));
  EXPECT_EQ(ranges[0].files[1].firstByte, 1024u);
  EXPECT_EQ(namesOf(ranges[1]), std::vector<std::string>{"SOUND.WAV"});
  EXPECT_EQ(ranges[1].files[0].firstByte, 4096u);
  EXPECT_EQ(namesOf(ranges[2]), std::vector<std::string>{"DCIM/100CANON/IMG_0002.JPG"});
  EXPECT_TRUE(ranges[3].files.empty());

  // A new scan starts with none of the old files.
  report.begin(map, 512);
  report.noteFile({{8192, 512}}, "NEW.JPG");
  EXPECT_EQ(namesOf(report.ranges()[2]), std::vector<std::string>{"NEW.JPG"});
}

}  // namespace
}  // namespace UnreadableReportTestFile
