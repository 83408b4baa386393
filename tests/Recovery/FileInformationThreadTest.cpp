#include "Recovery/FileInformationThread.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FileInfo/FileInformation.h"
#include "Foundation/ThreadQueue.h"
#include "TestKit/Fixtures.h"
#include "TestKit/OpenFiles.h"
#include "TestKit/TempDir.h"

namespace FileInformationThreadTestFile {

namespace {

using VXApp::FileInformationThread;
using VXApp::ScanThreadEvent;
using VXApp::ScanThreadEventFileRecoveryCompleted;

struct Sample {
  const char* name;
  FileInf::EFileType type;
};

const Sample samples[] = {{"PNG.png", FileInf::ftPNG}, {"GIF.gif", FileInf::ftGIF}, {"Canon.jpg", FileInf::ftExifJPEG}};

// A completed event over an open work file holding the sample's bytes.
ScanThreadEventFileRecoveryCompleted* completed(const TestKit::TempDir& dir, int index, const Sample& sample) {
  char name[24];
  std::snprintf(name, sizeof name, "VX%016X", index);
  auto file = std::make_unique<Files::File>(dir.file(name));
  EXPECT_TRUE(file->createExclusive(0600));
  const std::vector<std::uint8_t> bytes = TestKit::readFileBytes(TestKit::samplePath(sample.name));
  EXPECT_EQ(file->write(bytes.data(), static_cast<std::uint32_t>(bytes.size())), bytes.size());
  EXPECT_TRUE(file->flush());
  return new ScanThreadEventFileRecoveryCompleted(file.release(), nullptr);
}

// Pops what waits; the caller owns the events.
std::vector<std::unique_ptr<ScanThreadEvent>> drain(Threads::ThreadQueue<ScanThreadEvent*>& events) {
  std::vector<std::unique_ptr<ScanThreadEvent>> popped;
  for (;;) {
    const auto [taken, event] = events.pop(0);
    if (!taken) return popped;
    popped.emplace_back(event);
  }
}

// Every completed file reaches the queue once, in the order added, with its
// information and its work file. A scan torn down may drop those still
// waiting, work files included, but only from the end.
TEST(FileInformationThreadTest, EveryFileGoesOnInOrderWithItsInformation) {
  struct Case {
    const char* what;
    int rounds;          // add all samples, then finish; again with a new thread run
    bool tornDown;       // finish(true)
    bool finishByOwner;  // false: the destructor finishes
  };
  const Case cases[] = {{"one run", 1, false, true},
                        {"two runs of the same object", 2, false, true},
                        {"torn down", 1, true, true},
                        {"destroyed without finish", 1, true, false}};
  // Several readers: files of different reading times (a photo's walk is
  // longest) finish out of order, and still go on in order.
  constexpr int perRound = 8;
  for (const unsigned readers : {1u, 4u})
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SCOPED_TRACE(readers);
    TestKit::TempDir dir;
    Threads::ThreadQueue<ScanThreadEvent*> events(256);
    std::vector<std::string> names;
    {
      FileInformationThread thread(events, readers);
      int index = 0;
      for (int round = 0; round < c.rounds; ++round) {
        for (int n = 0; n < perRound; ++n) {
          for (const Sample& sample : samples) {
            ScanThreadEventFileRecoveryCompleted* event = completed(dir, index++, sample);
            names.push_back(event->workFileName());
            thread.add(event);
          }
        }
        if (c.finishByOwner) thread.finish(c.tornDown);
      }
    }
    std::vector<std::unique_ptr<ScanThreadEvent>> popped = drain(events);
    if (c.tornDown) {
      ASSERT_LE(popped.size(), names.size());
      for (std::size_t i = popped.size(); i < names.size(); ++i) EXPECT_FALSE(std::filesystem::exists(names[i]));
    } else {
      ASSERT_EQ(popped.size(), names.size());
    }
    for (std::size_t i = 0; i < popped.size(); ++i) {
      auto* event = dynamic_cast<ScanThreadEventFileRecoveryCompleted*>(popped[i].get());
      ASSERT_NE(event, nullptr);
      EXPECT_EQ(event->workFileName(), names[i]);
      EXPECT_TRUE(std::filesystem::exists(names[i]));
      std::unique_ptr<FileInf::FileInformation> info(event->detachFileInfo());
      const Sample& sample = samples[i % std::size(samples)];
      ASSERT_NE(info, nullptr);
      EXPECT_EQ(info->fileType(), sample.type);
      EXPECT_EQ(info->fileSize(), TestKit::readFileBytes(TestKit::samplePath(sample.name)).size());
      EXPECT_FALSE(TestKit::isOpenHere(names[i])) << "read once, the file is closed before it goes on";
    }
    // The events own their work files: deleting them removes the files.
    popped.clear();
    for (const std::string& name : names) EXPECT_FALSE(std::filesystem::exists(name));
  }
}

}  // namespace

}  // namespace FileInformationThreadTestFile
