#include "Engine/NamedFileFilter.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/Korvex.h"
#include "Engine/RecoveredFileInfo.h"
#include "Engine/RecoveredFileInfoImpl.h"
#include "FileInfo/FileTypeEnum.h"
#include "Support/FakeDevices.h"

namespace NamedFileFilterTestFile {

namespace {

// The type choice over named files: by the content's type, else by the
// name's family; names of no type's family are kept.
TEST(NamedFileFilterTest, NamedFilesFollowTheTypeChoiceByTheirExtensionsFamily) {
  EngineTest::FakeDeviceManager manager;
  VX::Korvex engine(&manager);
  for (std::uint32_t i = 0; i < engine.getFileTypeCount(); ++i) engine.setFileTypeEnabled(engine.getFileType(i), false);
  engine.setFileTypeEnabled(FileInf::ftExifJPEG, true);
  std::vector<VX::EFileType> types;
  for (std::uint32_t i = 0; i < engine.getFileTypeCount(); ++i) types.push_back(engine.getFileType(i));
  const VX::NamedFileFilter filter(types, [&engine](VX::EFileType type) { return engine.isFileTypeEnabled(type); });
  struct Case {
    const char* FName;
    VX::EFileType FContent;
    bool FWanted;
  };
  const Case cases[] = {
      {"IMG_0001.JPG", FileInf::ftExifJPEG, true},
      {"IMG_0002.JPEG", FileInf::ftUnknown, true},   // the family of an enabled type
      {"MVI_0003.MP4", FileInf::ftUnknown, false},   // QuickTime's family, not enabled
      {"REPORT.PDF", FileInf::ftUnknown, false},
      {"NOTES.TXT", FileInf::ftUnknown, true},       // no type's family
      {"README", FileInf::ftUnknown, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.FName);
    VX::RecoveredFileInfoImpl::Named named;
    named.FileSystem = "FAT32";
    named.Name = c.FName;
    named.VolumeIndex = 1;
    named.ContentType = c.FContent;
    const VX::RecoveredFileInfo info(new VX::RecoveredFileInfoImpl(named, 100, {{4096, 100}}));
    EXPECT_EQ(filter.wants(info), c.FWanted);
  }
}

}  // namespace

}  // namespace NamedFileFilterTestFile
