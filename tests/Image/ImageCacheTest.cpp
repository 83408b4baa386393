#include "Image/ImageCache.h"

#include "Image/FakeConverter.h"
#include "Image/ImageCacheEventHandler.h"
#include "Foundation/RandomAccessStream.h"
#include "TestKit/Fixtures.h"
#include "TestKit/LogCapture.h"
#include "TestKit/Wait.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <chrono>
#include <cstdio>
#include <functional>

namespace ImageCacheTestFile {

namespace {

using Image::ImageCache;
using ImageTests::FakeConverter;

// Names starting "block" wait for the file "go"; names holding "moved" fail
// unless the file exists; "big" ones are 1024 x 2048 (8 MiB at 32 bpp), the
// others 1024 x 512 (2 MiB).
const char* const converterBody =
    "d=$(dirname \"$0\"); n=$(basename \"$last\")\n"
    "case $n in block*) touch \"$d/started\"; while [ ! -e \"$d/go\" ]; do sleep 0.01; done;; esac\n"
    "case $n in *moved*) [ -e \"$last\" ] || exit 1;; esac\n"
    "case $n in\n"
    "  big*) printf 'P6\\n1024 2048\\n255\\n'; head -c 6291456 /dev/zero;;\n"
    "  *) printf 'P6\\n1024 512\\n255\\n'; head -c 1572864 /dev/zero;;\n"
    "esac";

struct Event {
  char kind;  // 'R' ready, 'E' expired
  std::string name;
  Image::EImageParseResult result;
  std::uint32_t width;
  int tick;
  bool operator==(const Event&) const = default;
};

void PrintTo(const Event& e, std::ostream* out) {
  *out << e.kind << " " << e.name << " " << e.result << " " << e.width << " tick " << e.tick;
}

class Listener : public Image::ImageCacheEventHandler {
public:
  void imageDataReady(ImageCache*, const std::string& name, Image::EImageParseResult result,
                      const Image::ImageData* picture) override {
    events.push_back({'R', name, result, picture ? picture->width() : 0u, ticks});
  }
  void imageDataExpired(ImageCache*, const std::string& name) override {
    events.push_back({'E', name, Image::iprCanceled, 0, ticks});
  }
  std::vector<Event> events;
  int ticks = 0;
};

class ImageCacheTest : public ::testing::Test {
protected:
  ImageCacheTest() : FCache(FConverter.path(), 4096, 4096, false) {
    FCache.setEventHandler(&FListener);
    FCache.setThreadCount(1);
  }
  ~ImageCacheTest() override { FCache.setEventHandler(nullptr); }

  void add(const std::string& name) { FCache.addImage(name, FConverter.file(name + ".dng"), FileInf::ftDNG); }
  void tick() {
    ++FListener.ticks;
    FCache.tick();
  }
  // Ticks until `done` holds (a generous guard against a hang).
  void tickUntil(const std::function<bool()>& done) {
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done() && std::chrono::steady_clock::now() < guard) {
      usleep(5000);
      tick();
    }
    ASSERT_TRUE(done());
  }
  void requestAndWait(const std::string& name) {
    const std::size_t before = FListener.events.size();
    FCache.requestImageData(name, 0);
    tickUntil([&] { return FListener.events.size() > before; });
  }

  FakeConverter FConverter{converterBody};
  Listener FListener;
  ImageCache FCache;
};

TEST_F(ImageCacheTest, TwoRequestsMakeOneDecodeAndTheFirstReportIsCanceled) {
  add("block");
  FCache.requestImageData("block", 0);
  FCache.requestImageData("block", 0);
  tick();
  ASSERT_EQ(FListener.events, (std::vector<Event>{{'R', "block", Image::iprCanceled, 0, 1}}));
  std::ofstream(FConverter.file("go")) << "go";
  tickUntil([&] { return FListener.events.size() == 2; });
  EXPECT_EQ(FListener.events[1].result, Image::iprSuccess);
  EXPECT_EQ(FListener.events[1].width, 1024u);
  EXPECT_EQ(FConverter.runs(), 1);
  EXPECT_EQ(FCache.currentSizeMB(), 2u);

  // A result in hand is reported again without a decode.
  FCache.requestImageData("block", 0);
  tick();
  ASSERT_EQ(FListener.events.size(), 3u);
  EXPECT_EQ(FListener.events[2].result, Image::iprSuccess);
  EXPECT_EQ(FConverter.runs(), 1);
}

TEST_F(ImageCacheTest, ReportsOfOneTickComeInNameOrder) {
  for (const char* name : {"c", "a", "b"}) {
    add(name);
    requestAndWait(name);
  }
  FListener.events.clear();
  for (const char* name : {"c", "a", "b"}) FCache.requestImageData(name, 0);
  tick();
  std::vector<std::string> order;
  for (const Event& e : FListener.events) order.push_back(e.name);
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(ImageCacheCapacityTest, CapacityBelowFourIsFour) {
  struct Case {
    std::uint32_t megabytes, expectedImages;
  };
  ImageCache cache("/nonexistent/VazArad", 512, 512, true);  // 1 MiB a picture
  for (const Case& c : {Case{0, 4}, Case{3, 4}, Case{4, 4}, Case{5, 5}}) {
    cache.setCapacity(c.megabytes);
    EXPECT_EQ(cache.maxImages(), c.expectedImages) << c.megabytes;
  }
  cache.setMaxImages(7);
  EXPECT_EQ(cache.maxImages(), 7u);
}

TEST_F(ImageCacheTest, EvictionTakesTheLeastRecentlyUsedFirst) {
  FCache.setCapacity(4);
  for (const char* name : {"a", "b", "c"}) add(name);
  requestAndWait("a");
  requestAndWait("b");
  FListener.events.clear();
  requestAndWait("c");
  // c arrived; 6 MiB held: a, the oldest, goes in the same tick.
  EXPECT_EQ(FListener.events, (std::vector<Event>{{'R', "c", Image::iprSuccess, 1024, FListener.ticks},
                                                  {'E', "a", Image::iprCanceled, 0, FListener.ticks}}));
  EXPECT_EQ(FCache.currentSizeMB(), 4u);

  // b is used again, so c is the oldest when a comes back (decoded anew).
  FCache.touch("b");
  FListener.events.clear();
  requestAndWait("a");
  EXPECT_EQ(FListener.events, (std::vector<Event>{{'R', "a", Image::iprSuccess, 1024, FListener.ticks},
                                                  {'E', "c", Image::iprCanceled, 0, FListener.ticks}}));
  EXPECT_EQ(FConverter.runs(), 4);

  // Lowering the capacity takes effect at the next tick.
  FListener.events.clear();
  FCache.setCapacity(0);
  FCache.setCapacity(2);
  tick();
  EXPECT_TRUE(FListener.events.empty());
}

TEST_F(ImageCacheTest, APictureLargerThanTheCapacityIsReadyAndExpiredInOneTick) {
  FCache.setCapacity(4);
  add("big");
  requestAndWait("big");
  EXPECT_EQ(FListener.events, (std::vector<Event>{{'R', "big", Image::iprSuccess, 1024, FListener.ticks},
                                                  {'E', "big", Image::iprCanceled, 0, FListener.ticks}}));
  EXPECT_EQ(FCache.currentSizeMB(), 0u);
}

TEST_F(ImageCacheTest, RemovedAndCancelledEntriesAreNeverReported) {
  TestKit::LogCapture log;
  add("block");
  add("other");
  FCache.requestImageData("block", 0);
  ASSERT_TRUE(TestKit::waitUntil([&] { return std::ifstream(FConverter.file("started")).good(); }));
  FCache.requestImageData("other", 1);
  FCache.removeImage("block");
  FCache.cancelImageData("other");
  std::ofstream(FConverter.file("go")) << "go";
  // The removed entry's decode finishes and its response is dropped.
  const std::string dropped = "No pending request for " + FConverter.file("block.dng");
  tickUntil([&] {
    const std::vector<std::string> messages = log.messages();
    return std::any_of(messages.begin(), messages.end(),
                       [&](const std::string& m) { return m.find(dropped) != std::string::npos; });
  });
  EXPECT_TRUE(FListener.events.empty());
  EXPECT_EQ(FConverter.runs(), 1);
  // The cancelled entry is decoded when asked again.
  requestAndWait("other");
  EXPECT_EQ(FListener.events.back().result, Image::iprSuccess);
}

// An entry that holds nothing decoded and is not asked for goes; one with a
// request under way, a result, or a kept thumbnail stays (that thumbnail
// would not come back with a new entry).
TEST_F(ImageCacheTest, OnlyEntriesWithNothingDecodedOrAskedAreForgotten) {
  add("never asked");
  EXPECT_TRUE(FCache.forgetUndecoded("never asked"));
  EXPECT_FALSE(FCache.hasImage("never asked"));
  EXPECT_FALSE(FCache.forgetUndecoded("never asked"));

  add("block");
  FCache.requestImageData("block", 0);
  ASSERT_TRUE(TestKit::waitUntil([&] { return std::ifstream(FConverter.file("started")).good(); }));
  EXPECT_FALSE(FCache.forgetUndecoded("block"));
  FCache.cancelImageData("block");
  EXPECT_TRUE(FCache.forgetUndecoded("block"));
  EXPECT_FALSE(FCache.hasImage("block"));
  std::ofstream(FConverter.file("go")) << "go";

  add("done");
  requestAndWait("done");
  EXPECT_FALSE(FCache.forgetUndecoded("done"));
  EXPECT_TRUE(FCache.hasImage("done"));

  FCache.addImage("kept",
                  std::make_shared<Image::PictureSource>(
                      "kept", [] { return std::unique_ptr<Utils::RandomAccessStream>(); },
                      std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{0xFF, 0xD8})),
                  FileInf::ftExifJPEG);
  EXPECT_FALSE(FCache.forgetUndecoded("kept"));

  // A forgotten file added again is decoded when asked, and the forgotten
  // request's late answer is dropped, never reported.
  add("block");
  requestAndWait("block");
  EXPECT_EQ(FListener.events.back().name, "block");
  EXPECT_EQ(FListener.events.back().result, Image::iprSuccess);
  EXPECT_EQ(std::count_if(FListener.events.begin(), FListener.events.end(),
                          [](const Event& e) { return e.name == "block"; }),
            1);
}

// A cache destroyed while a decode is under way and many requests wait ends
// that decode and runs none of the others.
TEST(ImageCacheDestructionTest, QueuedRequestsAreDroppedAndTheDecodeUnderWayEnds) {
  FakeConverter converter{converterBody};
  {
    ImageCache cache(converter.path(), 4096, 4096, false);
    cache.setThreadCount(1);
    for (int i = 0; i < 1000; ++i) {
      const std::string name = (i == 0 ? "block" : "queued") + std::to_string(i);
      cache.addImage(name, converter.file(name + ".dng"), FileInf::ftDNG);
      cache.requestImageData(name, 0);
    }
    ASSERT_TRUE(TestKit::waitUntil([&] { return std::ifstream(converter.file("started")).good(); }));
  }
  EXPECT_EQ(converter.runs(), 1);
}

TEST_F(ImageCacheTest, TheFirstRegistrationAndItsFileStay) {
  add("a");
  FCache.addImage("a", FConverter.file("elsewhere.png"), FileInf::ftPNG);
  FCache.changeFileName("nobody", FConverter.file("x.dng"));
  requestAndWait("a");
  ASSERT_EQ(FConverter.runNames().size(), 1u);
  EXPECT_EQ(FConverter.runNames()[0], FConverter.file("a.dng"));

  // While the picture is held, a new file name decodes nothing.
  FCache.changeFileName("a", FConverter.file("renamed.dng"));
  requestAndWait("a");
  EXPECT_EQ(FConverter.runs(), 1);
}

// The save moves a found file while its decode waits or runs: the decode of
// the old name fails, and the file is decoded where it went instead.
TEST_F(ImageCacheTest, ADecodeThatFailedOnAMovedFileIsDoneAgainOnTheNewName) {
  const std::string before = FConverter.file("block-moved.dng");
  const std::string after = FConverter.file("saved-moved.dng");
  std::ofstream(before) << "raw";
  FCache.addImage("found", before, FileInf::ftDNG);
  FCache.requestImageData("found", 0);
  ASSERT_TRUE(TestKit::waitUntil([&] { return std::ifstream(FConverter.file("started")).good(); }));
  ASSERT_EQ(std::rename(before.c_str(), after.c_str()), 0);
  FCache.changeFileName("found", after);
  std::ofstream(FConverter.file("go")) << "go";
  tickUntil([&] { return !FListener.events.empty(); });
  ASSERT_EQ(FListener.events.size(), 1u);
  EXPECT_EQ(FListener.events[0].result, Image::iprSuccess);
  EXPECT_EQ(FListener.events[0].width, 1024u);
  EXPECT_EQ(FConverter.runNames(), (std::vector<std::string>{before, after}));

  // A file that fails under its own name is a failure, decoded once.
  FCache.addImage("missing", FConverter.file("never-moved.dng"), FileInf::ftDNG);
  FListener.events.clear();
  requestAndWait("missing");
  EXPECT_EQ(FListener.events[0].result, Image::iprFailed);
  EXPECT_EQ(FConverter.runs(), 3);
}

// A found file read through a stream, with the thumbnail the scan kept: the
// thumbnail comes from the kept bytes without opening the stream, and once it
// is made the cache lets the kept bytes go.
TEST(ImageCacheSourceTest, AKeptThumbnailServesOnceAndIsLetGo) {
  auto kept = std::make_shared<const std::vector<std::uint8_t>>(
      TestKit::readFileBytes(TestKit::fixturePath("exif-thumbnail/thumb.jpg")));
  std::atomic<int> opened{0};
  auto source = std::make_shared<Image::PictureSource>(
      "found 1", [&opened]() -> std::unique_ptr<Utils::RandomAccessStream> {
        ++opened;
        return nullptr;
      }, kept);
  Listener listener;
  {
    ImageCache cache("/nonexistent/VazArad", 160, 120, true);
    cache.setEventHandler(&listener);
    cache.addImage("found 1", std::move(source), FileInf::ftExifJPEG);
    cache.requestImageData("found 1", 0);
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (listener.events.empty() && std::chrono::steady_clock::now() < guard) {
      usleep(5000);
      cache.tick();
    }
    ASSERT_EQ(listener.events.size(), 1u);
    EXPECT_EQ(listener.events[0].result, Image::iprSuccess);
    EXPECT_EQ(listener.events[0].width, 80u);
    EXPECT_EQ(opened, 0);
    // Only this test holds the kept bytes now.
    EXPECT_EQ(kept.use_count(), 1);
    cache.setEventHandler(nullptr);
  }
}

}  // namespace

}  // namespace ImageCacheTestFile
