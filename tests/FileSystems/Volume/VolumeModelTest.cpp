// The volume model: objects counted by their volume, ownership moving with
// addChild and adoptChildren, the public faces, the text form and the dump.

#include "FileSystems/Volume/VolumeImpl.h"
#include "FileSystems/Volume/VolumeObject.h"
#include "FileSystems/Volume/VolumeObjectImpl.h"
#include "Foundation/Log.h"
#include "Foundation/LogDispatcher.h"
#include "TestKit/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace FileSystems {

namespace VolumeModelTestFile {
namespace {

std::string text(const VolumeObjectImpl& object) {
  std::ostringstream out;
  out << object;
  return out.str();
}

VolumeObjectImpl* file(VolumeImpl& volume, const char* name) {
  auto* f = new VolumeObjectImpl(&volume, false);
  f->setName(name);
  return f;
}

TEST(VolumeModelTest, TextFormOfFilesAndDuplicates) {
  VolumeImpl volume{FileSystemInfo()};
  VolumeObjectImpl photo(&volume, false);
  photo.setName("PHOTO.JPG");
  photo.setSize(1234);
  photo.setScore(1.0f);
  photo.setContainerLocation(10240);
  photo.setDataLocation(18432);
  EXPECT_EQ(text(photo), "'PHOTO.JPG' Size 1234 Type F Deleted false Score 1 ContainerSector 20 DataSector 36");

  VolumeObjectImpl folder(&volume, true);
  folder.setName("Holiday pictures");
  folder.setAlternativeName("HOLIDA~1");
  folder.setIsDeleted(true);
  folder.setScore(0.5f);
  VolumeObjectImpl copy(&volume, true);
  copy.setName("x");
  copy.setDuplicateOf(&folder);
  folder.setDuplicateOf(&photo);
  EXPECT_EQ(text(copy),
            "'x' Size 0 Type D Deleted false Score 0 ContainerSector 0 DataSector 0"
            " [Duplicate of 'Holiday pictures'/'HOLIDA~1' Size 0 Type D Deleted true Score 0.5 ContainerSector 0"
            " DataSector 0 [Duplicate of 'PHOTO.JPG' Size 1234 Type F Deleted false Score 1 ContainerSector 20"
            " DataSector 36]]");
  // Duplicates that point at each other end the text instead of looping.
  photo.setDuplicateOf(&copy);
  EXPECT_FALSE(text(copy).empty());
}

TEST(VolumeModelTest, OwnershipAndCounts) {
  auto volume = std::make_unique<VolumeImpl>(FileSystemInfo());
  auto* root = new VolumeObjectImpl(volume.get(), true);
  auto* found = new VolumeObjectImpl(volume.get(), true);
  for (const char* name : {"A", "B", "C"}) found->addChild(file(*volume, name));
  root->addChild(file(*volume, "R"));
  EXPECT_EQ(volume->directoryCount(), 2u);
  EXPECT_EQ(volume->fileCount(), 4u);

  root->adoptChildren(*found);
  EXPECT_EQ(found->childCount(), 0u);
  ASSERT_EQ(root->childCount(), 4u);
  EXPECT_EQ(root->child(3)->name(), "C");
  for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(root->child(i)->parent(), root);
  delete found;  // its former children now belong to root
  EXPECT_EQ(volume->directoryCount(), 1u);
  EXPECT_EQ(volume->fileCount(), 4u);

  volume->setRootDirectory(root);
  auto stray = std::make_unique<VolumeObjectImpl>(volume.get(), false);
  volume->addDetachedDirectory(stray.get());  // a file is no detached directory: it stays with the caller
  EXPECT_EQ(volume->detachedDirectoryCount(), 0u);
  stray.reset();
  auto* detached = new VolumeObjectImpl(volume.get(), true);
  detached->addChild(file(*volume, "D"));
  volume->addDetachedDirectory(detached);

  const Volume& face = *volume->publicObject();
  ASSERT_NE(face.rootDirectory(), nullptr);
  EXPECT_EQ(face.rootDirectory()->childCount(), 4u);
  EXPECT_STREQ(face.rootDirectory()->child(0)->name(), "R");
  EXPECT_EQ(face.rootDirectory()->name(), nullptr);
  EXPECT_EQ(face.rootDirectory()->child(0)->parent(), face.rootDirectory());
  EXPECT_EQ(face.rootDirectory()->child(0)->volume(), &face);
  EXPECT_THROW(face.rootDirectory()->child(0)->child(0), std::out_of_range);
  EXPECT_EQ(face.detachedDirectoryCount(), 1u);
  EXPECT_THROW(face.detachedDirectory(1), std::out_of_range);
  EXPECT_EQ(face.directoryCount(), 2u);
  EXPECT_EQ(face.fileCount(), 5u);
}

TEST(VolumeModelTest, DumpListsRootThenDetachedDirectories) {
  VolumeImpl volume{FileSystemInfo()};
  auto* root = new VolumeObjectImpl(&volume, true);
  root->addChild(file(volume, "R1"));
  volume.setRootDirectory(root);
  for (int i = 0; i < 2; ++i) {
    auto* d = new VolumeObjectImpl(&volume, true);
    d->addChild(file(volume, "X"));
    volume.addDetachedDirectory(d);
  }
  const int saved = Log::globalLevel;
  Log::globalLevel = Log::llDebug;
  TestKit::LogCapture log;
  volume.debugPrint();
  Log::globalLevel = saved;
  std::vector<std::string> messages;
  for (const std::string& m : log.messages()) messages.push_back(m.substr(m.rfind(": ") + 2));
  const std::vector<std::string> expected{"      ==== Volume dump begin ====", "      Volume root directory:", "", "",
                                          "      Detached directory 0", "", "", "      Detached directory 1", "", "",
                                          "      ==== Volume dump end ===="};
  EXPECT_EQ(messages, expected);
}

// The names live in the volume's text blocks: each stays whole and in place
// while later ones fill the blocks, however long (a block holds 64 KiB), and
// an empty name reads as none.
TEST(VolumeModelTest, NamesStayWholeAndInPlaceInTheVolumesBlocks) {
  VolumeImpl volume{FileSystemInfo()};
  auto* root = new VolumeObjectImpl(&volume, true);
  volume.setRootDirectory(root);
  std::vector<std::string> names;
  for (int i = 0; i < 12000; ++i) {
    // Mostly short names, now and then one longer than a block.
    names.push_back(i % 1000 == 7 ? std::string(70000 + i, static_cast<char>('a' + i % 26))
                                  : "IMG_" + std::to_string(i) + ".JPG");
    auto* f = new VolumeObjectImpl(&volume, false);
    f->setName(names.back());
    if (i % 3 == 0) f->setAlternativeName("IMG" + std::to_string(i) + "~1.JPG");
    root->addChild(f);
  }
  auto* renamed = new VolumeObjectImpl(&volume, false);
  renamed->setName("FIRST");
  renamed->setName("");
  root->addChild(renamed);
  const VolumeObject& face = *volume.publicObject()->rootDirectory();
  for (int i = 0; i < 12000; ++i) {
    const VolumeObject* f = face.child(static_cast<unsigned>(i));
    ASSERT_STREQ(f->name(), names[static_cast<std::size_t>(i)].c_str()) << i;
    if (i % 3 == 0) EXPECT_EQ(f->alternativeName(), "IMG" + std::to_string(i) + "~1.JPG");
    else EXPECT_EQ(f->alternativeName(), nullptr);
  }
  EXPECT_EQ(face.child(12000)->name(), nullptr);
}

// A sink that takes debug records but keeps none (as a holding sink that is
// full), counting those it was asked about.
class InfoSink : public Log::LogDispatcher {
 public:
  InfoSink() : Log::LogDispatcher(Log::llDebug) {}
  bool keeps(int level) const override { return level >= Log::llInfo; }
  void dispatch(const Log::Loggable&) override {}
  void flush() override {}
  void countUnbuilt(int level) override {
    if (level == Log::llDebug) ++FAsked;
  }
  int FAsked = 0;
};

// After each file-system pass the volume is dumped at debug level; with no
// sink keeping such lines the folder tree is not walked at all.
TEST(VolumeModelTest, DumpWalksNoTreeWhenNoSinkKeepsDebugLines) {
  VolumeImpl volume{FileSystemInfo()};
  auto* root = new VolumeObjectImpl(&volume, true);
  for (int i = 0; i < 100; ++i) root->addChild(file(volume, "F"));
  volume.setRootDirectory(root);
  auto sink = std::make_shared<InfoSink>();
  const std::shared_ptr<Log::LogDispatcher> previous = std::exchange(Log::globalDispatcher, sink);
  volume.debugPrint();
  Log::globalDispatcher = previous;
  // The dump's own header and footer lines, and one question for the tree.
  EXPECT_LE(sink->FAsked, 5);
}

}  // namespace
}  // namespace VolumeModelTestFile

}  // namespace FileSystems
