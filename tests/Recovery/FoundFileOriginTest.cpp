#include "Recovery/FoundFileOrigin.h"

#include <gtest/gtest.h>

#include <string>

namespace FoundFileOriginTestFile {

namespace {

// What the panel and the Save list show of a file comes from the card and
// may be hostile: never a line break, and the volume as the user knows it.
TEST(FoundFileOriginTest, TheFolderIsShownAsTheCardHasIt) {
  VXApp::FoundFileOrigin origin;
  origin.state = VX::rsDeleted;
  origin.path = "DCIM/100CANON/";
  EXPECT_EQ(VXApp::displayFolder(origin, "CANON"), "CANON/DCIM/100CANON");
  origin.path = "";
  EXPECT_EQ(VXApp::displayFolder(origin, "CANON"), "CANON") << "the root folder";
  origin.path = std::string("/a\nb//c\x01/", 9);
  EXPECT_EQ(VXApp::displayFolder(origin, "V"), "V/a_b/c_");
  EXPECT_EQ(VXApp::volumeDisplayName("  CARD ", "Volume 1"), "CARD");
  EXPECT_EQ(VXApp::volumeDisplayName("NO NAME    ", "Volume 1"), "Volume 1");
  EXPECT_EQ(VXApp::volumeDisplayName("", "Volume 3"), "Volume 3");
}

TEST(FoundFileOriginTest, OnlyNamedFilesGetRowsAndOnlyDeletedOnesAMark) {
  struct Row {
    VX::ERecoveredState state;
    bool named;
    const char* badge;
    const char* cell;
  };
  const Row rows[] = {
      {VX::rsLive, true, "", "FoundFile.Origin.Live"},
      {VX::rsDeleted, true, "FoundFile.Badge.Deleted", "FoundFile.Origin.Deleted"},
      {VX::rsOverwritten, true, "FoundFile.Badge.Overwritten", "FoundFile.Origin.Overwritten"},
      {VX::rsCarved, false, "", "FoundFile.Origin.Carved"},
      {VX::rsRebuilt, false, "", "FoundFile.Origin.Rebuilt"},
      {static_cast<VX::ERecoveredState>(99), false, "", "FoundFile.Origin.Carved"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.state));
    EXPECT_EQ(VXApp::isNamedState(row.state), row.named);
    EXPECT_EQ(VXApp::badgeKey(row.state), row.badge);
    EXPECT_EQ(VXApp::originCellKey(row.state), row.cell);
    EXPECT_EQ(VXApp::originRowKeys(row.state).empty(), !row.named);
  }
  EXPECT_EQ(VXApp::relationRowKey(VX::relNone), "");
  EXPECT_EQ(VXApp::relationRowKey(VX::relSameData), "FoundFile.Info.SameData");
  EXPECT_EQ(VXApp::relationRowKey(VX::relOverlaps), "FoundFile.Info.Overlaps");
  EXPECT_EQ(VXApp::relationRowKey(static_cast<VX::ERelation>(7)), "");
}

}  // namespace

}  // namespace FoundFileOriginTestFile
