// One table of FAT directory entries run through both validators: the layout
// analysis's entry parser (strict: it must tell directory sectors from any
// data) and the volume scan's plausibility checks. Where the two differ on
// purpose, the row says so; a change to either that is not meant shows here.
// Entries that mtools writes come first, read from its own image.

#include "FatDirectoryKit.h"
#include "FileSystems/FATDirectoryEntryChecks.h"
#include "FileSystems/FATDirectoryParsers.h"

#include <gtest/gtest.h>

namespace FileSystems {

namespace FATDirectoryEntryValidatorsTestFile {
namespace {

using TestKitFat::dosDate;
using TestKitFat::dosTime;
using TestKitFat::ShortEntry;

struct EntryCase {
  const char* FName;
  FATDirectoryEntry FEntry;
  EFATEntryKind FKind;  // the layout analysis's verdict
  bool FPlausible;      // the volume scan's verdict
};

class EntryValidatorsTest : public ::testing::TestWithParam<EntryCase> {};

TEST_P(EntryValidatorsTest, BothValidatorsJudgeTheEntry) {
  const EntryCase& c = GetParam();
  FATDirectoryEntryParser parser;
  EXPECT_EQ(parser.parse(c.FEntry), c.FKind);
  EXPECT_EQ(isPlausibleDirectoryEntry(c.FEntry), c.FPlausible);
}

ShortEntry with(ShortEntry e, void (*change)(ShortEntry&)) {
  change(e);
  return e;
}

const ShortEntry kFile{};
const ShortEntry kDirectory{"SUBDIR     ", 0x10, 0, 0, 0, 0, 0, 7, 0, 0, 0};

INSTANTIATE_TEST_SUITE_P(
    Entries, EntryValidatorsTest,
    ::testing::Values(
        EntryCase{"File", kFile.bytes(), fekFile, true},
        EntryCase{"LowerCaseBytes", with(kFile, [](ShortEntry& e) { e.FName11 = "file    txt"; }).bytes(), fekInvalid,
                  false},
        // The volume scan takes a space anywhere; the analysis ends the name there.
        EntryCase{"SpaceInsideName", with(kFile, [](ShortEntry& e) { e.FName11 = "AB CD   TXT"; }).bytes(),
                  fekInvalid, true},
        EntryCase{"LabelWithSpace",
                  with(kFile, [](ShortEntry& e) { e = {"MY DISK    ", 0x08, 0, 0, 0, 0, 0, 0, 0, 0, 0}; }).bytes(),
                  fekVolumeLabel, true},
        EntryCase{"DotOfRoot", with(kDirectory, [](ShortEntry& e) { e.FName11 = ".          "; e.FCluster = 0; }).bytes(),
                  fekDot, true},
        EntryCase{"DotWithoutDirectoryBit",
                  with(kFile, [](ShortEntry& e) { e.FName11 = ".          "; }).bytes(), fekInvalid, false},
        EntryCase{"DotDot", with(kDirectory, [](ShortEntry& e) { e.FName11 = "..         "; }).bytes(), fekDotDot,
                  true},
        EntryCase{"LetterThenDot", with(kDirectory, [](ShortEntry& e) { e.FName11 = "A.         "; }).bytes(),
                  fekInvalid, false},
        EntryCase{"Subdirectory", kDirectory.bytes(), fekSubdirectory, true},
        // Only the analysis asks a live directory for size 0.
        EntryCase{"LiveDirectoryWithSize", with(kDirectory, [](ShortEntry& e) { e.FSize = 100; }).bytes(),
                  fekInvalid, true},
        EntryCase{"DeletedDirectoryWithSize",
                  with(kDirectory, [](ShortEntry& e) { e.FName11[0] = '\xE5'; e.FSize = 100; }).bytes(),
                  fekSubdirectory, true},
        // Only the volume scan asks a file of size 0 for no cluster.
        EntryCase{"EmptyFileWithCluster", with(kFile, [](ShortEntry& e) { e.FSize = 0; }).bytes(), fekFile, false},
        EntryCase{"LeapDayOf2001",
                  with(kFile, [](ShortEntry& e) { e.FWriteDate = dosDate(2001, 2, 29); }).bytes(), fekFile, true},
        EntryCase{"ThirtiethOfFebruary",
                  with(kFile, [](ShortEntry& e) { e.FWriteDate = dosDate(2001, 2, 30); }).bytes(), fekInvalid, false},
        EntryCase{"ThirtyFirstOfApril",
                  with(kFile, [](ShortEntry& e) { e.FCreationDate = dosDate(2010, 4, 31); }).bytes(), fekInvalid,
                  false},
        EntryCase{"Month13", with(kFile, [](ShortEntry& e) { e.FAccessDate = dosDate(2010, 13, 1); }).bytes(),
                  fekInvalid, false},
        EntryCase{"Month0", with(kFile, [](ShortEntry& e) { e.FAccessDate = dosDate(2010, 0, 1); }).bytes(),
                  fekInvalid, false},
        // Every year the field holds passes: no verdict changes with the clock.
        EntryCase{"Year2031", with(kFile, [](ShortEntry& e) { e.FWriteDate = dosDate(2031, 1, 1); }).bytes(),
                  fekFile, true},
        EntryCase{"LastDay2107",
                  with(kFile, [](ShortEntry& e) {
                    e.FWriteDate = dosDate(2107, 12, 31);
                    e.FWriteTime = dosTime(23, 59, 58);
                  }).bytes(),
                  fekFile, true},
        EntryCase{"Hour24", with(kFile, [](ShortEntry& e) { e.FWriteTime = dosTime(24, 0, 0); e.FWriteDate = dosDate(2010, 1, 1); }).bytes(),
                  fekInvalid, false},
        EntryCase{"Seconds60",
                  with(kFile, [](ShortEntry& e) { e.FWriteTime = 30; e.FWriteDate = dosDate(2010, 1, 1); }).bytes(),
                  fekInvalid, false},
        EntryCase{"Tenths200", with(kFile, [](ShortEntry& e) { e.FTenths = 200; e.FCreationDate = dosDate(2010, 1, 1); }).bytes(),
                  fekInvalid, false},
        // Hundredths alone: the volume scan tests the whole (zero) stamp.
        EntryCase{"HundredthsWithoutDate", with(kFile, [](ShortEntry& e) { e.FTenths = 5; }).bytes(), fekFile, false},
        EntryCase{"CreationTimeWithoutDate", with(kFile, [](ShortEntry& e) { e.FCreationTime = 1; }).bytes(),
                  fekInvalid, false},
        EntryCase{"LowerCaseFlags", with(kFile, [](ShortEntry& e) { e.FCaseFlags = 0x18; }).bytes(), fekFile, true},
        EntryCase{"UnknownCaseFlag", with(kFile, [](ShortEntry& e) { e.FCaseFlags = 0x01; }).bytes(), fekInvalid,
                  false},
        EntryCase{"Attribute40", with(kFile, [](ShortEntry& e) { e.FAttributes = 0x60; }).bytes(), fekInvalid, false},
        // Code page 850 "ÉTÉ", and "Õ" inside a name: characters, not damage.
        EntryCase{"CodePageName", with(kFile, [](ShortEntry& e) { e.FName11 = "\x90T\x90     TXT"; }).bytes(),
                  fekFile, true},
        EntryCase{"E5InsideName", with(kFile, [](ShortEntry& e) { e.FName11 = "ABC\xE5    TXT"; }).bytes(), fekFile,
                  true},
        EntryCase{"DeletedFile", with(kFile, [](ShortEntry& e) { e.FName11[0] = '\xE5'; }).bytes(), fekFile, true},
        EntryCase{"Leading05", with(kFile, [](ShortEntry& e) { e.FName11[0] = '\x05'; }).bytes(), fekFile, true},
        EntryCase{"Inner05", with(kFile, [](ShortEntry& e) { e.FName11[2] = '\x05'; }).bytes(), fekInvalid, false},
        EntryCase{"ControlByte", with(kFile, [](ShortEntry& e) { e.FName11[1] = '\x01'; }).bytes(), fekInvalid,
                  false},
        EntryCase{"LeadingZeroByte", with(kFile, [](ShortEntry& e) { e.FName11[0] = '\0'; }).bytes(), fekInvalid,
                  false},
        EntryCase{"LongNameAbc", TestKitFat::longNameEntry(0x41, 0x12, u"abc"), fekLongName, true},
        // The volume scan takes every long-name entry as plausible.
        EntryCase{"LongNameFFFFBeforeEnd", TestKitFat::longNameEntry(0x41, 0x12, u"ab\xFFFF", true), fekInvalid,
                  true},
        EntryCase{"LongNameGarbageAfterEnd", TestKitFat::longNameEntry(0x41, 0x12, std::u16string(u"ab\0x", 4), true), fekInvalid,
                  true}),
    [](const auto& info) { return std::string(info.param.FName); });

// Every entry mtools wrote into its image, live and deleted, passes both.
TEST(EntryValidatorsTest, AcceptEveryEntryMtoolsWrote) {
  const TestKitFat::MtoolsVolume& volume = TestKitFat::mtoolsVolume();
  const auto& g = volume.FGeometry;
  ASSERT_EQ(g.FatBits, 12u);
  std::vector<FATDirectoryEntry> entries = volume.entriesAt(g.RootDirByte, std::uint64_t{g.RootEntries} * 32);
  ASSERT_GE(entries.size(), 15u);
  const std::vector<FATDirectoryEntry> photos = volume.entriesAt(volume.clusterOffset(2), g.BytesPerCluster);
  ASSERT_GE(photos.size(), 4u);
  entries.insert(entries.end(), photos.begin(), photos.end());
  FATDirectoryEntryParser parser;
  for (const FATDirectoryEntry& e : entries) {
    const std::string name = shortEntryName(e);
    EXPECT_NE(parser.parse(e), fekInvalid) << name;
    EXPECT_TRUE(isPlausibleDirectoryEntry(e)) << name;
  }
}

}  // namespace
}  // namespace FATDirectoryEntryValidatorsTestFile

}  // namespace FileSystems
