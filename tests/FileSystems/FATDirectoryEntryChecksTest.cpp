// The volume scan's entry helpers on entries mtools wrote: names, long-name
// checksums and DOS times read back as the tool meant them.

#include "FatDirectoryKit.h"
#include "FileSystems/FATDirectoryEntryChecks.h"

#include <gtest/gtest.h>

namespace FileSystems {

namespace FATDirectoryEntryChecksTestFile {
namespace {

using TestKitFat::ShortEntry;

std::vector<FATDirectoryEntry> rootEntries() {
  const TestKitFat::MtoolsVolume& v = TestKitFat::mtoolsVolume();
  return v.entriesAt(v.FGeometry.RootDirByte, std::uint64_t{v.FGeometry.RootEntries} * 32);
}

const FATDirectoryEntry* findShort(const std::vector<FATDirectoryEntry>& entries, const std::string& name) {
  for (const FATDirectoryEntry& e : entries)
    if (!e.isLongName() && shortEntryName(e) == name) return &e;
  return nullptr;
}

TEST(FATDirectoryEntryChecksTest, ShortNamesReadAsMtoolsWroteThem) {
  const std::vector<FATDirectoryEntry> entries = rootEntries();
  // Label (no dot), folder, 8.3 lower case by its case flags, code-page bytes as stored.
  for (const std::string name : {"VX5TEST", "PHOTOS", "renamed.txt", "\x90T\x90.TXT", "Y2107.TXT"})
    EXPECT_NE(findShort(entries, name), nullptr) << name;
}

// Every long name's entries carry the checksum of the short entry after them.
TEST(FATDirectoryEntryChecksTest, ChecksumsMatchTheLongNameEntries) {
  const std::vector<FATDirectoryEntry> entries = rootEntries();
  unsigned checked = 0;
  for (std::size_t i = 1; i < entries.size(); ++i) {
    if (entries[i].isLongName() || !entries[i - 1].isLongName() || entries[i].isDeleted()) continue;
    const std::string base = std::string(reinterpret_cast<const char*>(entries[i].name()), 8);
    const std::string ext = std::string(reinterpret_cast<const char*>(entries[i].extension()), 3);
    EXPECT_EQ(shortNameChecksum(base + "." + ext), entries[i - 1].FBytes[13]) << shortEntryName(entries[i]);
    ++checked;
  }
  EXPECT_GE(checked, 3u);
  // Lower case checks the same; more than 8 bytes before the dot gives 0.
  EXPECT_EQ(shortNameChecksum("a.b"), shortNameChecksum("A       B  "));
  EXPECT_EQ(shortNameChecksum("ABCDEFGHI.TXT"), 0);
}

TEST(FATDirectoryEntryChecksTest, DatesOfMtoolsEntriesConvertBothWays) {
  const std::vector<FATDirectoryEntry> entries = rootEntries();
  struct Dated { const char* FName; std::uint64_t FUnix; };
  for (const Dated d : {Dated{"Y2031.TXT", 1938081600ull}, Dated{"Y2107.TXT", 4354819198ull}}) {
    const FATDirectoryEntry* e = findShort(entries, d.FName);
    ASSERT_NE(e, nullptr) << d.FName;
    const Utils::SystemTime t = fromDosDateTime(e->modificationDate(), e->modificationTime());
    EXPECT_EQ(t.getUnixTime(), d.FUnix) << d.FName;
    EXPECT_EQ(dosDateFromTime(t), e->modificationDate()) << d.FName;
    EXPECT_EQ(dosTimeFromTime(t), e->modificationTime()) << d.FName;
  }
  EXPECT_EQ(fromDosDateTime(0, 0).getUnixTime(), 0u);
  // 2108 does not fit the 7-bit year: no date rather than a wrapped one.
  Utils::SystemTime in2108;
  in2108.setUnixTime(4354905600ull);
  EXPECT_EQ(dosDateFromTime(in2108), 0);
}

TEST(FATDirectoryEntryChecksTest, ClusterValueJoinsBothWords) {
  ShortEntry e;
  e.FCluster = 0x00010002;
  EXPECT_EQ(directoryEntryClusterValue(e.bytes()), 65538u);
}

struct ShortNameCase {
  const char* FName;
  std::string FBase, FExtension;
  bool FDotNames, FExtendedPunctuation, FLeadingDeleted;
  bool FValid;
};

class ValidShortNameTest : public ::testing::TestWithParam<ShortNameCase> {};

TEST_P(ValidShortNameTest, ValidatesTheText) {
  const ShortNameCase& c = GetParam();
  EXPECT_EQ(isValidShortName(c.FBase, c.FExtension, c.FDotNames, c.FExtendedPunctuation, c.FLeadingDeleted), c.FValid);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ValidShortNameTest,
    ::testing::Values(ShortNameCase{"UpperCase", "ABCDEF", "TXT", false, false, false, true},
                      ShortNameCase{"LowerCase", "abcdef", "TXT", false, false, false, false},
                      ShortNameCase{"DotDotAllowed", "..", "", true, false, false, true},
                      ShortNameCase{"DotDotRefused", "..", "", false, false, false, false},
                      ShortNameCase{"BaseTooLong", "ABCDEFGHI", "", false, false, false, false},
                      ShortNameCase{"ExtendedPunctuation", "A+B", "", false, true, false, true},
                      ShortNameCase{"ExtendedPunctuationRefused", "A+B", "", false, false, false, false},
                      ShortNameCase{"LeadingDeletedByte", "\xE5" "AB", "", false, false, true, true},
                      ShortNameCase{"InnerDeletedByte", "A\x05" "B", "", false, false, true, false}),
    [](const auto& info) { return std::string(info.param.FName); });

}  // namespace
}  // namespace FATDirectoryEntryChecksTestFile

}  // namespace FileSystems
