// The summary's lines after its table come in one order, whatever mix of
// files a run found: the counts, the cross-linked names, the files with
// unreadable sectors, then every file left unsaved.

#include "CommandLine/RecoverSummary.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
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

// The run's end keeps no record: what it still needs is gathered as the
// records go by, and the same summary comes of it.
TEST(RecoverSummaryTest, TheTallyKeepsOnlyWhatTheRunsEndReads) {
  FoundFileRecord movie = record("DCIM/MVI_0001.MP4", "CARD/DCIM/MVI_0001.MP4");
  movie.FTypeName = "MP4";
  movie.FFileTypeBox = true;
  FoundFileRecord damaged = record("DCIM/IMG_0002.JPG", "CARD/DCIM/IMG_0002.JPG");
  damaged.FUnreadable = true;
  damaged.FByteRuns = {{131072, 512}, {4096, 488}};
  FoundFileRecord damagedUnsaved = record("DCIM/IMG_0003.JPG", "");
  damagedUnsaved.FUnreadable = true;
  damagedUnsaved.FUnsaved = "cannot read it from the source";
  FoundFileRecord carved = record("", "Pictures/File001.jpg");
  carved.FState = VX::rsCarved;
  const std::vector<FoundFileRecord> records = {movie, damaged, damagedUnsaved, carved,
                                                record("DCIM/IMG_0004.JPG", "CARD/DCIM/IMG_0004.JPG")};
  CommandLine::FoundFileTally tally;
  for (const FoundFileRecord& r : records) tally.add(r);

  EXPECT_EQ(CommandLine::summaryText(tally), CommandLine::summaryText(records));
  ASSERT_EQ(tally.fileTypeBoxRecords().size(), 1u) << "only the written recordings";
  EXPECT_EQ(tally.fileTypeBoxRecords().front().FOutputPath, "CARD/DCIM/MVI_0001.MP4");
  EXPECT_EQ(tally.fileTypeBoxRecords().front().FVolumeIndex, movie.FVolumeIndex);
  // Written files with unreadable sectors by their first byte; an unsaved
  // one has no written path to name.
  EXPECT_EQ(tally.unreadableWritten(), (std::map<std::uint64_t, std::string>{{131072, "CARD/DCIM/IMG_0002.JPG"}}));
  ASSERT_EQ(tally.unsaved().size(), 1u);
  EXPECT_EQ(tally.unsaved().front().FOriginalPath, "DCIM/IMG_0003.JPG");
  EXPECT_EQ(tally.written(), 4u);
  EXPECT_EQ(tally.writtenBytes(), 4000u);
  EXPECT_EQ(tally.total()[CommandLine::FoundFileTally::states.size()], 5u);
}

}  // namespace

}  // namespace RecoverSummaryTestFile
