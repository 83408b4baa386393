// The summary's lines after its table come in one order, whatever mix of
// files a run found: the counts, the cross-linked names, the files with
// unreadable sectors, then every file left unsaved.

#include "CommandLine/RecoverSummary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace RecoverSummaryTestFile {

namespace {

using CommandLine::FoundFileRecord;

FoundFileRecord record(const std::string& original, const std::string& saved) {
  FoundFileRecord r;
  r.FOriginalPath = original;
  r.FOutputPath = saved;
  r.FState = VX::rsLive;
  r.FTypeName = "ExifJPEG";
  r.FSize = 1000;
  r.FByteRuns = {{65536, 1000}};
  return r;
}

TEST(RecoverSummaryTest, ListsCountsCrossLinksUnreadableAndUnsavedInThatOrder) {
  FoundFileRecord sameData = record("DCIM/COPY.JPG", "");
  sameData.FRelation = VX::relSameData;
  sameData.FRelatedPath = "DCIM/IMG_0001.JPG";
  FoundFileRecord damaged = record("DCIM/IMG_0002.JPG", "CARD/DCIM/IMG_0002.JPG");
  damaged.FUnreadable = true;
  FoundFileRecord unsaved = record("DCIM/IMG_0003.JPG", "");
  unsaved.FUnsaved = "no room";
  unsaved.FIntendedPath = "CARD/DCIM/IMG_0003.JPG";
  // An unsaved file may hold unreadable sectors too: counted on both lines.
  unsaved.FUnreadable = true;
  const std::string text =
      CommandLine::summaryText({record("DCIM/IMG_0001.JPG", "CARD/DCIM/IMG_0001.JPG"), sameData, damaged, unsaved});

  const std::vector<std::string> lines = {
      "2 files written, 2000 bytes\n",
      "1 listed as the same data as another file, 0 overlap another file\n",
      "2 files with unreadable sectors (zeros there)\n",
      "1 file left unsaved:\n  DCIM/IMG_0003.JPG (1000 bytes): no room\n",
  };
  std::size_t at = 0;
  for (const std::string& line : lines) {
    const std::size_t found = text.find(line, at);
    ASSERT_NE(found, std::string::npos) << "after byte " << at << ": " << line << "in\n" << text;
    at = found + line.size();
  }
  EXPECT_EQ(at, text.size()) << text;

  // Without such files, none of their lines.
  const std::string plain = CommandLine::summaryText({record("DCIM/IMG_0001.JPG", "CARD/DCIM/IMG_0001.JPG")});
  EXPECT_EQ(plain.find("unreadable"), std::string::npos) << plain;
  EXPECT_EQ(plain.find("same data"), std::string::npos) << plain;
  EXPECT_EQ(plain.find("unsaved"), std::string::npos) << plain;
}

}  // namespace

}  // namespace RecoverSummaryTestFile
