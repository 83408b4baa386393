#include "Engine/FileTypeFunctions.h"
#include "Engine/RecoveredFileInfo.h"
#include "Engine/RecoveredFileInfoImpl.h"

#include <gtest/gtest.h>

#include <string>

namespace RecoveredFileInfoTestFile {

namespace {

struct InfoCase {
  const char* FName;
  VX::RecoveredFileInfoImpl* (*FMake)();
  bool FContent;
  std::string FSuggestion;
  std::uint64_t FSize;
  VX::EFileType FType;
  const char* FFileSystem;  // null expected for content-recognized files
  std::string FPath;
  bool FDeleted;
  std::uint64_t FModifiedUS = 0;  // 0: none, as for every content-recognized file
};

class RecoveredFileInfoTest : public ::testing::TestWithParam<InfoCase> {};

TEST_P(RecoveredFileInfoTest, AnswersThroughTheFacade) {
  const InfoCase& c = GetParam();
  VX::RecoveredFileInfo info(c.FMake());
  EXPECT_EQ(info.isContentRecognized(), c.FContent);
  EXPECT_EQ(info.isFileSystemRecognized(), !c.FContent);
  ASSERT_NE(info.getFileNameSuggestion(), nullptr);
  EXPECT_EQ(std::string(info.getFileNameSuggestion()), c.FSuggestion);
  EXPECT_EQ(info.getSize(), c.FSize);
  EXPECT_EQ(info.getFileType(), c.FType);
  if (c.FFileSystem == nullptr)
    EXPECT_EQ(info.getFileSystem(), nullptr);
  else
    EXPECT_STREQ(info.getFileSystem(), c.FFileSystem);
  ASSERT_NE(info.getPath(), nullptr);
  EXPECT_EQ(std::string(info.getPath()), c.FPath);
  EXPECT_EQ(info.isDeleted(), c.FDeleted);
  EXPECT_EQ(info.getModificationTime().getUnixTimeUS(), c.FModifiedUS);
}

INSTANTIATE_TEST_SUITE_P(
    Records, RecoveredFileInfoTest,
    ::testing::Values(
        InfoCase{"ContentWithoutName",
                 [] { return new VX::RecoveredFileInfoImpl(FileInf::ftExifJPEG, 2697, nullptr); }, true, "",
                 2697, FileInf::ftExifJPEG, nullptr, "", true},
        InfoCase{"ContentWithName",
                 [] { return new VX::RecoveredFileInfoImpl(FileInf::ftPNG, 572, "Holiday"); }, true, "Holiday",
                 572, FileInf::ftPNG, nullptr, "", true},
        // The type stays Unknown whatever the name's extension says.
        InfoCase{"FileSystemInRoot",
                 [] { return new VX::RecoveredFileInfoImpl("FAT32", 5000, "IMG_0001.JPG", "", false); }, false,
                 "IMG_0001.JPG", 5000, FileInf::ftUnknown, "FAT32", "", false},
        InfoCase{"FileSystemDeletedInFolder",
                 [] {
                   return new VX::RecoveredFileInfoImpl("ExFAT", 1, "a.png", "DCIM/", true,
                                                        Utils::SystemTime(std::uint64_t{1622548800000000}));
                 },
                 false, "a.png", 1, FileInf::ftUnknown, "ExFAT", "DCIM/", true, 1622548800000000ull},
        InfoCase{"FileSystemNullTexts",
                 [] { return new VX::RecoveredFileInfoImpl("FAT12", 0, nullptr, nullptr, true); }, false, "", 0,
                 FileInf::ftUnknown, "FAT12", "", true}),
    [](const auto& i) { return std::string(i.param.FName); });

// How each file is known: content-only files carved or rebuilt by their
// runs, named ones by their entry and what the merged scan saw; the
// volume and the runs as given.
TEST(RecoveredFileInfoStateTest, StateVolumeAndRunsThroughTheFacade) {
  using Runs = VX::RecoveredFileInfoImpl::ByteRuns;
  const Runs one{{4096, 700}};
  const Runs two{{4096, 512}, {16384, 188}};
  {
    VX::RecoveredFileInfo carved(new VX::RecoveredFileInfoImpl(FileInf::ftPNG, 700, nullptr, one));
    EXPECT_EQ(carved.getState(), VX::rsCarved);
    EXPECT_EQ(carved.getByteRuns(), one);
    EXPECT_STREQ(carved.getVolumeLabel(), "");
    EXPECT_EQ(carved.getVolumeIndex(), 0u);
    EXPECT_TRUE(carved.isDeleted());
    VX::RecoveredFileInfo rebuilt(new VX::RecoveredFileInfoImpl(FileInf::ftMOV, 700, nullptr, two));
    EXPECT_EQ(rebuilt.getState(), VX::rsRebuilt);
  }
  struct Case {
    VX::ERecoveredState FState;
    VX::EFileType FContentType;
    bool FDeleted;
  } cases[] = {{VX::rsLive, FileInf::ftUnknown, false},
               {VX::rsDeleted, FileInf::ftExifJPEG, true},
               {VX::rsOverwritten, FileInf::ftUnknown, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.FState);
    VX::RecoveredFileInfoImpl::Named named;
    named.FileSystem = "FAT32";
    named.Name = "IMG_0001.JPG";
    named.Path = "DCIM/100CANON/";
    named.VolumeLabel = "HOLIDAY";
    named.VolumeIndex = 2;
    named.State = c.FState;
    named.ContentType = c.FContentType;
    VX::RecoveredFileInfo info(new VX::RecoveredFileInfoImpl(named, 700, two));
    EXPECT_EQ(info.getState(), c.FState);
    EXPECT_EQ(info.isDeleted(), c.FDeleted);
    EXPECT_TRUE(info.isFileSystemRecognized());
    EXPECT_EQ(info.isContentRecognized(), c.FContentType != FileInf::ftUnknown);
    EXPECT_EQ(info.getFileType(), c.FContentType);
    EXPECT_STREQ(info.getVolumeLabel(), "HOLIDAY");
    EXPECT_EQ(info.getVolumeIndex(), 2u);
    EXPECT_EQ(info.getByteRuns(), two);
    EXPECT_STREQ(info.getPath(), "DCIM/100CANON/");
  }
}

TEST(FileTypeFunctionsTest, AnswerTheTableAndStayInsideItForOtherValues) {
  EXPECT_STREQ(VX::fileTypeName(FileInf::ftExifJPEG), "ExifJPEG");
  EXPECT_STREQ(VX::fileTypeExtension(FileInf::ftExifJPEG), "jpg");
  EXPECT_EQ(VX::fileTypeCategory(FileInf::ftExifJPEG), FileInf::fcImage);
  EXPECT_STREQ(VX::fileCategoryName(VX::fileTypeCategory(static_cast<VX::EFileType>(53))), "Video");
  EXPECT_STREQ(VX::fileTypeDescription(static_cast<VX::EFileType>(49)), "Apple QuickTime Video");
  EXPECT_STREQ(VX::fileCategoryName(static_cast<VX::EFileCategory>(7)), "<Unknown>");

  // Values the table does not hold must not read past it.
  const auto outside = static_cast<VX::EFileType>(FileInf::fileTypeCount);
  EXPECT_STREQ(VX::fileTypeName(outside), "<Unknown>");
  EXPECT_NE(VX::fileTypeExtension(outside), nullptr);
  EXPECT_NE(VX::fileTypeDescription(outside), nullptr);
}

}  // namespace

}  // namespace RecoveredFileInfoTestFile
