// The merged scan's compact descriptions of named files: each built at its
// turn gives what the file system's entry said, its folder's path, its
// volume's fields and its rare extras, after the entries are gone.

#include "Engine/MergedScan.h"
#include "Engine/NamedFileContent.h"
#include "FileSystems/FileSystemInfo.h"
#include "FileSystems/Volume/VolumeImpl.h"
#include "FileSystems/Volume/VolumeObject.h"
#include "FileSystems/Volume/VolumeObjectImpl.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace NamedDescriptionsTestFile {
namespace {

using FileSystems::VolumeObjectImpl;

VolumeObjectImpl* entry(FileSystems::VolumeImpl& volume, VolumeObjectImpl& folder, const std::string& name,
                        bool directory = false) {
  auto* object = new VolumeObjectImpl(&volume, directory);
  object->setName(name);
  folder.addChild(object);
  return object;
}

TEST(NamedDescriptions, EachDescriptionOutlivesTheEntriesItWasTakenFrom) {
  VX::NamedDescriptions descriptions;
  descriptions.setVolume(1, "FAT32", "CARD", 0x100000);
  std::vector<std::uint32_t> taken;
  std::string deepPath;
  {
    FileSystems::VolumeImpl volume{FileSystems::FileSystemInfo()};
    auto* root = new VolumeObjectImpl(&volume, true);
    volume.setRootDirectory(root);
    VolumeObjectImpl* dcim = entry(volume, *root, "DCIM", true);
    VolumeObjectImpl* first = entry(volume, *dcim, "IMG_0001.JPG");
    first->setModifyTime(Utils::SystemTime(std::uint64_t{1700000000000000}));
    first->setIsDeleted(true);
    VolumeObjectImpl* second = entry(volume, *dcim, "a/b\x01.jpg");
    // A folder path longer than a text block (1 MiB) is kept whole.
    VolumeObjectImpl* deep = dcim;
    for (int i = 0; i < 600; ++i) {
      deep = entry(volume, *deep, std::string(2000, static_cast<char>('a' + i % 26)), true);
      deepPath += deep->name();
      deepPath += "/";
    }
    VolumeObjectImpl* deepFile = entry(volume, *deep, "DEEP.MOV");
    VolumeObjectImpl* resident = entry(volume, *root, "NOTE.TXT");
    auto content = std::make_shared<VX::NamedFileContent>();
    content->Size = 3;
    taken.push_back(descriptions.add(*first->publicObject(), 1, VX::relNone, nullptr, nullptr));
    taken.push_back(descriptions.add(*second->publicObject(), 1, VX::relSameData, first->publicObject(), nullptr));
    taken.push_back(descriptions.add(*deepFile->publicObject(), 1, VX::relNone, nullptr, nullptr));
    taken.push_back(descriptions.add(*resident->publicObject(), 1, VX::relNone, nullptr, content));
    descriptions.forgetObjects();
  }
  ASSERT_EQ(descriptions.size(), 4u);
  EXPECT_EQ(descriptions.state(taken[0]), VX::rsDeleted);
  VX::RecoveredFileInfoImpl::Named named = descriptions.take(taken[0]);
  EXPECT_EQ(named.Name, "IMG_0001.JPG");
  EXPECT_EQ(named.Path, "DCIM/");
  EXPECT_STREQ(named.FileSystem, "FAT32");
  EXPECT_EQ(named.VolumeLabel, "CARD");
  EXPECT_EQ(named.VolumeIndex, 2u);
  EXPECT_EQ(named.VolumeOffset, 0x100000u);
  EXPECT_EQ(named.State, VX::rsDeleted);
  EXPECT_EQ(named.Modified.getUnixTimeUS(), 1700000000000000u);
  EXPECT_EQ(named.Relation, VX::relNone);
  EXPECT_EQ(named.Content, nullptr);

  named = descriptions.take(taken[1]);
  EXPECT_EQ(named.Name, "a_b_.jpg");  // defused, as a path part
  EXPECT_EQ(named.Relation, VX::relSameData);
  EXPECT_EQ(named.RelatedName, "DCIM/IMG_0001.JPG");
  EXPECT_EQ(named.State, VX::rsLive);

  named = descriptions.take(taken[2]);
  EXPECT_EQ(named.Name, "DEEP.MOV");
  EXPECT_EQ(named.Path, "DCIM/" + deepPath);

  named = descriptions.take(taken[3]);
  ASSERT_NE(named.Content, nullptr);
  EXPECT_EQ(named.Content->Size, 3u);
  EXPECT_EQ(named.Path, "");
  // Handed over once: the content plan goes with the first description.
  EXPECT_EQ(descriptions.take(taken[3]).Content, nullptr);
  EXPECT_EQ(descriptions.take(taken[3]).Name, "NOTE.TXT");
}

}  // namespace
}  // namespace NamedDescriptionsTestFile
