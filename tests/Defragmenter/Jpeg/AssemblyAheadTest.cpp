// Pictures assembled ahead of the reassembly manager on worker threads: the
// same analyzers as on the scan thread, taken in the manager's order, and
// the same delivered files whatever the number of workers.

#include "Defragmenter/AssemblyAhead.h"

#include "BlockIO/ExtentList.h"
#include "BlockIO/MemoryDataView.h"
#include "ContentAnalysis/KnownFileData.h"
#include "Defragmenter/DefragContentAnalyzer.h"
#include "Defragmenter/DefragManager.h"
#include "Defragmenter/Jpeg/DefragContentHandlerJpeg.h"
#include "Defragmenter/Jpeg/JpegAssemblyKit.h"
#include "../DefragFakes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace ContentRecognition::Jpeg {

namespace AssemblyAheadTestFile {
namespace {

using namespace JpegTest;

constexpr std::uint64_t kNone = ~std::uint64_t{0};

void put(Bytes& image, std::size_t at, const Bytes& bytes) {
  if (image.size() < at + bytes.size()) image.resize(at + bytes.size(), 0);
  std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(at));
}

std::size_t nextUnit(const Bytes& image) { return (image.size() + 4095) / 4096 * 4096; }

// `rounds` times: a picture split by a block of text, a whole one, one cut
// short; each at a 4 KiB boundary behind random bytes.
Bytes picturesImage(int rounds) {
  const Bytes plasma = fixture("defrag/plasma.jpg");
  const Bytes gradient = fixture("defrag/gradient.jpg");
  const Bytes text = block(fixture("defrag/changelog-head.txt"), 0, 16384);
  Bytes image;
  for (int i = 0; i < rounds; ++i) {
    put(image, image.size(), plainBytes(4096 + 512 * static_cast<std::size_t>(i)));
    put(image, nextUnit(image), inserted(plasma, 2 * 16384, text));
    put(image, nextUnit(image), gradient);
    put(image, nextUnit(image), Bytes(gradient.begin(), gradient.begin() + 20000));
  }
  image.resize(nextUnit(image) + 8192, 0);
  return image;
}

std::vector<std::shared_ptr<Utils::DataView>> viewsOf(const Bytes& image, std::size_t count) {
  std::vector<std::shared_ptr<Utils::DataView>> views;
  for (std::size_t i = 0; i < count; ++i) views.push_back(std::make_shared<Utils::MemoryDataView>(image));
  return views;
}

struct Assembled {
  std::uint8_t result;
  Utils::ExtentList extents;
  bool operator==(const Assembled&) const = default;
};

Assembled describe(const DefragContentAnalyzer& analyzer, std::uint8_t result) {
  Assembled out{result, {}};
  if (result != 2) analyzer.layout().extents(analyzer.beginOffset(), out.extents);
  return out;
}

// Waits, by the clock, until `count` assemblies have ended.
bool waitForAssembled(const AssemblyAhead& ahead, std::size_t count) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (ahead.assembledCount() < count) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// The scan's side: its view of an image of pictures, a manager over it and
// the JPEG handler the workers assemble for.
struct ScanSide {
  explicit ScanSide(int rounds) : image(picturesImage(rounds)), scanView(image) {}
  QuietLog quiet;
  const Bytes image;
  Utils::MemoryDataView scanView;
  DefragManager manager{scanView, {jpegHandlerFactory()}, DefragBlockSize()};
  DefragContentHandlerJpeg handler{manager};
};

TEST(AssemblyAheadTest, WorkersAssembleWhatTheScanThreadWould) {
  ScanSide side(3);
  const Bytes& image = side.image;
  Utils::MemoryDataView& scanView = side.scanView;
  DefragContentHandlerJpeg& handler = side.handler;

  std::vector<std::uint64_t> headers;
  std::vector<Assembled> inline_;
  for (std::uint64_t p = handler.findNextHeader(scanView, 0, image.size()); p != kNone;
       p = handler.findNextHeader(scanView, p + 1, image.size())) {
    headers.push_back(p);
    const auto analyzer = handler.createAnalyzer(p);
    inline_.push_back(describe(*analyzer, analyzer->assembleFile()));
  }
  ASSERT_EQ(headers.size(), 9u);

  // Two workers take on four headers at a time.
  AssemblyAhead ahead(scanView, viewsOf(image, 2), {&handler});
  std::size_t taken = 0;
  while (taken < headers.size()) {
    ahead.lookAhead(headers[taken]);
    const std::size_t batch = std::min<std::size_t>(4, headers.size() - taken);
    ASSERT_TRUE(waitForAssembled(ahead, batch));
    for (std::size_t i = 0; i < batch; ++i, ++taken) {
      SCOPED_TRACE(headers[taken]);
      AssemblyAhead::AnalyzerPtr analyzer;
      std::uint8_t result = 9;
      ASSERT_TRUE(ahead.take(headers[taken], handler, analyzer, result));
      ASSERT_NE(analyzer, nullptr);
      EXPECT_EQ(describe(*analyzer, result), inline_[taken]);
      // Read through the scan's view from now on, not the worker's.
      EXPECT_EQ(&analyzer->parentView(), &scanView);
    }
  }
  EXPECT_EQ(ahead.takenCount(), headers.size());
}

TEST(AssemblyAheadTest, WhatTheManagerPassedOrWillNotTakeIsNotHandedOut) {
  ScanSide side(1);
  const Bytes& image = side.image;
  Utils::MemoryDataView& scanView = side.scanView;
  DefragManager& manager = side.manager;
  DefragContentHandlerJpeg& handler = side.handler;
  const std::uint64_t first = handler.findNextHeader(scanView, 0, image.size());
  const std::uint64_t second = handler.findNextHeader(scanView, first + 1, image.size());
  ASSERT_NE(second, kNone);

  AssemblyAhead ahead(scanView, viewsOf(image, 1), {&handler});
  ahead.lookAhead(0);
  ASSERT_TRUE(waitForAssembled(ahead, 2));
  AssemblyAhead::AnalyzerPtr analyzer;
  std::uint8_t result = 9;
  // Another handler's header, a position without one, then the first header
  // once the second was taken: the caller assembles those itself.
  DefragContentHandlerJpeg other(manager);
  EXPECT_FALSE(ahead.take(first, other, analyzer, result));
  EXPECT_FALSE(ahead.take(first + 4096, handler, analyzer, result));
  // The third header takes the first one's place among the two a worker
  // may have.
  ahead.lookAhead(0);
  ASSERT_TRUE(waitForAssembled(ahead, 2));
  EXPECT_TRUE(ahead.take(second, handler, analyzer, result));
  EXPECT_FALSE(ahead.take(first, handler, analyzer, result));
  EXPECT_EQ(ahead.takenCount(), 1u);

}

// A format that must assemble on the scan thread is never assembled ahead:
// a manager with only such formats starts no workers, and their headers are
// analyzed on the scan thread as without workers.
TEST(AssemblyAheadTest, FormatsBoundToTheScanThreadAreNotAssembledAhead) {
  const Bytes image = picturesImage(1);
  Utils::MemoryDataView view(image);
  std::vector<std::string> events;
  DefragManager manager(view, {DefragFakes::fakeHandler("FAKE", {{4096, DefragFakes::Script{}}}, events)},
                        DefragBlockSize());
  manager.assembleOnWorkers(viewsOf(image, 2));
  manager.scanUntil(image.size());
  EXPECT_EQ(manager.filesAssembledAhead(), 0u);
  EXPECT_EQ(std::count(events.begin(), events.end(), "FAKE analyze 4096"), 1);
}

struct Delivered {
  FileInf::EFileType type;
  Utils::ExtentList extents;
  bool operator==(const Delivered&) const = default;
};

// `taken`: known files' first bytes a recognizer took before the scan.
std::vector<Delivered> deliver(const Bytes& image, std::size_t workers, std::uint64_t& ahead,
                               std::shared_ptr<const KnownFileData> known = nullptr,
                               const std::vector<std::uint64_t>& taken = {}) {
  Utils::MemoryDataView view(image);
  DefragManager manager(view, {jpegHandlerFactory()}, DefragBlockSize());
  manager.assembleOnWorkers(viewsOf(image, workers));
  manager.skipKnownFileData(std::move(known));
  for (const std::uint64_t position : taken) EXPECT_TRUE(manager.leaveToRecognizers(position));
  // The scan's steps: a poll every 256 KiB.
  for (std::uint64_t end = 0x40000; end < image.size(); end += 0x40000) manager.scanUntil(end);
  manager.scanUntil(image.size());
  manager.finalize();
  std::vector<Delivered> out;
  while (manager.hasRecognizedFiles()) {
    const RecognizedFile file = manager.popRecognizedFile();
    out.push_back({file.fileType, file.extents});
  }
  ahead = manager.filesAssembledAhead();
  return out;
}

TEST(AssemblyAheadTest, TheManagerDeliversTheSameFilesWithAnyNumberOfWorkers) {
  QuietLog quiet;
  const Bytes image = picturesImage(8);
  std::uint64_t ahead = 0;
  const std::vector<Delivered> alone = deliver(image, 0, ahead);
  EXPECT_EQ(ahead, 0u);
  ASSERT_EQ(alone.size(), 16u);  // the split and the whole picture of every round
  for (const std::size_t workers : {1u, 3u, 7u}) {
    SCOPED_TRACE(workers);
    EXPECT_EQ(deliver(image, workers, ahead), alone);
  }
}

// A picture inside a known file's data is assembled by no one; one at a
// known file's first byte goes to the recognizers first: it is assembled
// where none of them took it, and by no one where one did.
TEST(AssemblyAheadTest, PicturesInsideKnownFilesAreNotAssembledWithAnyNumberOfWorkers) {
  QuietLog quiet;
  const Bytes image = picturesImage(2);
  std::uint64_t ahead = 0;
  const std::vector<Delivered> all = deliver(image, 0, ahead);
  ASSERT_EQ(all.size(), 4u);
  const std::uint64_t inside = all[1].extents.front().begin();
  const std::uint64_t start = all[3].extents.front().begin();
  auto known = std::make_shared<KnownFileData>();
  known->add({Utils::Extent(inside - 4096, inside + 4096)});
  known->add({Utils::Extent(start, start + 4096)});
  std::vector<Delivered> expected = all;
  expected.erase(expected.begin() + 1);
  std::vector<Delivered> notTaken = expected;
  std::erase_if(notTaken, [start](const Delivered& d) { return d.extents.front().begin() == start; });
  ASSERT_LT(notTaken.size(), expected.size());
  for (const std::size_t workers : {0u, 1u, 3u}) {
    SCOPED_TRACE(workers);
    EXPECT_EQ(deliver(image, workers, ahead, known), expected);
    EXPECT_EQ(deliver(image, workers, ahead, known, {start}), notTaken);
  }
}

}  // namespace
}  // namespace AssemblyAheadTestFile

}  // namespace ContentRecognition::Jpeg
