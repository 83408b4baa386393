// The wizard's scan when a found file cannot be written to the work disk (full,
// read-only, an I/O error on the last flush): the engine's write-error event
// ends the scan with the reason, the files found before stay listed, and
// they save byte for byte.

#include <cerrno>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Support/ControllerMachine.h"
#include "TestKit/FatImage.h"
#include "TestKit/Fixtures.h"
#include "Recovery/FileWriter.h"

namespace ScanWriteFailureTestFile {

namespace {

using VXAppTest::Machine;

// Work files are written as usual, but that of the `failing`-th found file
// (from 1) fails with `error`: on its first write, or on the flush that
// finishes it.
struct Failure {
  int failing = 0;
  int error = 0;
  bool atFinish = false;
};

class FailingWriter : public VXApp::FileWriter {
 public:
  FailingWriter(Files::File* file, bool fails, const Failure& failure)
      : FileWriter(file), FFails(fails), FFailure(failure) {}
  bool write(const void* data, std::uint32_t length) override {
    if (FFails && !FFailure.atFinish) {
      failWith(FFailure.error);
      return false;
    }
    return FileWriter::write(data, length);
  }
  void finish() override {
    if (FFails && FFailure.atFinish) {
      failWith(FFailure.error);
      return;
    }
    FileWriter::finish();
  }

 private:
  bool FFails;
  Failure FFailure;
};

class FailingScanThread : public VXApp::ScanThread {
 public:
  FailingScanThread(VX::Korvex* engine, const std::string& device, VXApp::WorkDirectories& work, const Failure& failure)
      : ScanThread(engine, device, work), FFailure(failure) {}

 protected:
  VXApp::FileWriter* createWriter(Files::File* workFile) override {
    return new FailingWriter(workFile, ++FMade == FFailure.failing, FFailure);
  }

 private:
  Failure FFailure;
  int FMade = 0;  // the engine's scan thread only
};

const char* const kSamples[] = {"PNG.png", "GIF.gif", "BMP.bmp", "PDF.pdf"};

std::unique_ptr<TestKit::FatImage> sampleCard() {
  auto card = std::make_unique<TestKit::FatImage>();
  for (const char* sample : kSamples) card->add(sample, TestKit::readFileBytes(TestKit::samplePath(sample)));
  return card;
}

using Contents = std::multiset<std::vector<std::uint8_t>>;

// Scans the card as the Scan page does, keeps everything, saves it: the
// scan's end code and the saved files' contents.
struct ScanRun {
  ErrorCodes::EResult endCode = ErrorCodes::resOK;
  bool writeFailed = false;
  std::size_t listed = 0;
  Contents saved;
};

ScanRun scanAndSave(Machine& m, const std::string& card) {
  auto& c = *m.controller;
  ScanRun run;
  EXPECT_NE(c.addImageFileDevice(card), nullptr);
  c.setSelectedDevice(card);
  c.setScanMode(VXApp::smContentOverlapping);
  c.applyFileTypeSelection();
  c.startScan();
  EXPECT_TRUE(m.pumpUntil([&] { return !c.isBusy(); }));
  run.endCode = c.scanResult()->errorCode();
  run.writeFailed = c.scanEndedByWriteFailure();
  // As the Scan page's strip does: a file whose recovery was canceled goes.
  c.scanResult()->deleteCanceledItems();
  run.listed = c.scanResult()->count();
  // A name listed only refuses; every other item is kept.
  for (std::size_t i = 0; i < c.scanResult()->count(); ++i) {
    VXApp::ScanResultItem* item = c.scanResult()->item(i);
    EXPECT_EQ(item->setKeep(true), item->recoveryState() != VXApp::irsListed);
  }
  m.listener.FCompleted.clear();
  c.startSave();
  EXPECT_TRUE(m.pumpUntil([&] { return m.listener.ended(); }));
  EXPECT_EQ(m.listener.FNotes.back(), "saveCompleted");
  // The count the Completed page gives is the files really saved.
  EXPECT_EQ(c.filesSaved(), run.listed);
  EXPECT_EQ(c.filesTotal(), run.listed);
  for (const std::string& path : m.listener.FCompleted) run.saved.insert(TestKit::readFileBytes(path));
  EXPECT_EQ(run.saved.size(), run.listed);
  // No half-written work file stays behind.
  EXPECT_TRUE(TestKit::workFileNames(m.workFolder()).empty());
  return run;
}

TEST(ScanWriteFailureTest, AWorkFileThatCannotBeWrittenEndsTheScanWithItsReasonAndKeepsTheFilesBefore) {
  const auto card = sampleCard();
  ScanRun whole;
  {
    Machine m;
    whole = scanAndSave(m, card->path());
  }
  ASSERT_EQ(whole.endCode, ErrorCodes::resOK);
  EXPECT_FALSE(whole.writeFailed);
  for (const char* sample : kSamples)
    ASSERT_EQ(whole.saved.count(TestKit::readFileBytes(TestKit::samplePath(sample))), 1u) << sample;

  struct Row {
    const char* what;
    Failure failure;
    ErrorCodes::EResult reason;
  };
  const Row rows[] = {
      {"the work disk fills up at the third file", {3, ENOSPC, false}, ErrorCodes::resOutOfSpace},
      {"a file larger than the work disk takes", {2, EFBIG, false}, ErrorCodes::resOutOfSpace},
      {"a read-only work disk", {1, EROFS, false}, ErrorCodes::resReadOnly},
      {"the last flush of the fourth file fails", {4, EIO, true}, ErrorCodes::resIOError},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Machine m;
    // Only a copied file has a work file to fail.
    m.controller->setCopyEveryFoundFile(true);
    const Failure failure = row.failure;
    m.controller->FMakeScanThread = [failure](VX::Korvex* engine, const std::string& device,
                                              VXApp::WorkDirectories& work) {
      return std::make_unique<FailingScanThread>(engine, device, work, failure);
    };
    const ScanRun run = scanAndSave(m, card->path());
    // The reason reaches the page, as a write failure, not as a read one.
    EXPECT_EQ(run.endCode, row.reason);
    EXPECT_TRUE(run.writeFailed);
    // The files written before the failure (and those the writer finished
    // meanwhile) stay listed, each whole; the failed one is not listed.
    EXPECT_GE(run.listed, static_cast<std::size_t>(failure.failing - 1));
    EXPECT_LT(run.listed, whole.listed);
    for (const auto& bytes : run.saved) EXPECT_EQ(whole.saved.count(bytes), 1u) << bytes.size() << " bytes";
  }
}

// A scan that ends well says nothing of a write failure, also after one that did.
TEST(ScanWriteFailureTest, ANewScanForgetsTheLastWriteFailure) {
  const auto card = sampleCard();
  Machine m;
  auto& c = *m.controller;
  c.setCopyEveryFoundFile(true);
  c.FMakeScanThread = [](VX::Korvex* engine, const std::string& device, VXApp::WorkDirectories& work) {
    return std::make_unique<FailingScanThread>(engine, device, work, Failure{1, ENOSPC, false});
  };
  ASSERT_NE(c.addImageFileDevice(card->path()), nullptr);
  c.setSelectedDevice(card->path());
  c.setScanMode(VXApp::smContentOverlapping);
  c.startScan();
  ASSERT_TRUE(m.pumpUntil([&] { return !c.isBusy(); }));
  EXPECT_TRUE(c.scanEndedByWriteFailure());

  c.FMakeScanThread = nullptr;
  c.startScan();
  ASSERT_TRUE(m.pumpUntil([&] { return !c.isBusy(); }));
  EXPECT_EQ(c.scanResult()->errorCode(), ErrorCodes::resOK);
  EXPECT_FALSE(c.scanEndedByWriteFailure());
}

}  // namespace

}  // namespace ScanWriteFailureTestFile
