#include "FileSystems/FileSystemInfo.h"

#include <gtest/gtest.h>

#include <sstream>

namespace FileSystems {

namespace FileSystemInfoTestFile {
namespace {

std::string text(const FileSystemInfo& info) {
  std::ostringstream out;
  out << info;
  return out.str();
}

TEST(FileSystemInfoTest, NamesEveryKindAndRejectsOthers) {
  EXPECT_STREQ(fileSystemName(fsUnknown), "Unknown");
  EXPECT_STREQ(fileSystemName(fsExFAT), "ExFAT");
  EXPECT_STREQ(fileSystemName(static_cast<EFileSystem>(6)), "<Unknown>");
  EXPECT_STREQ(fileSystemName(static_cast<EFileSystem>(0xFFFFFFFFu)), "<Unknown>");
}

TEST(FileSystemInfoTest, PrintsAFloppyRecordLikeTheExample) {
  FileSystemInfo info;
  info.FileSystem = fsFAT12;
  info.EndSector = 2880;
  info.Score = 1.0f;
  info.RelativeDataSector = 33;
  info.BlockSize = 512;
  info.BlockCount = 2847;
  info.FAT1X = {2, 4608, 512, 9728, 7168};
  EXPECT_EQ(text(info),
            "FAT12 Sectors [0 - 2880] Score 1.000 RelativeDataSector 33 BlockSize 512 BlockCount 2847 SR ExtentSet[] "
            "NumberOfFATs 2 LengthOfFAT 4608 OffsetOfFirstFAT 512 OffsetOfRootDirectory 9728 LengthOfRootDirectory "
            "7168");
}

TEST(FileSystemInfoTest, PrintsOnlyTheCommonPartsForOtherKinds) {
  FileSystemInfo info;
  info.FileSystem = fsUnknown;
  info.Score = 0.8888889f;
  EXPECT_EQ(text(info),
            "Unknown Sectors [0 - 0] Score 0.889 RelativeDataSector 0 BlockSize 0 BlockCount 0 SR ExtentSet[]");
  info.FileSystem = fsNTFS;
  info.NTFS = {4, 2047, 1024, 512};
  EXPECT_EQ(text(info), "NTFS Sectors [0 - 0] Score 0.889 RelativeDataSector 0 BlockSize 0 BlockCount 0 SR ExtentSet[] "
                        "MftCluster 4 MftMirrorCluster 2047 RecordSize 1024");
}

TEST(FileSystemInfoTest, CopiesAreIndependentAndKeep64BitGeometry) {
  FileSystemInfo info;
  info.FileSystem = fsFAT32;
  info.SR.insert(10, 20);
  info.SR.insert(40, 50);
  info.FAT32 = {2, 0x123456789ull, 0x200000000ull, 2};
  FileSystemInfo copy(info);
  copy.SR.insert(100, 110);
  EXPECT_EQ(info.SR.size(), 2u);
  EXPECT_EQ(copy.SR.size(), 3u);
  FileSystemInfo assigned;
  assigned = copy;
  EXPECT_NE(text(assigned).find("LengthOfFAT 4886718345 OffsetOfFirstFAT 8589934592 RootDirectoryCluster 2"),
            std::string::npos)
      << text(assigned);
}

}  // namespace
}  // namespace FileSystemInfoTestFile

}  // namespace FileSystems
