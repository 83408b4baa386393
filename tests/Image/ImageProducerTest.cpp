#include "Image/ImageProducer.h"

#include "Image/FakeConverter.h"
#include "Image/ImageProducerRequest.h"
#include "Image/ImageProducerResponse.h"
#include "TestKit/Fixtures.h"
#include "TestKit/Wait.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <memory>

namespace ImageProducerTestFile {

namespace {

using Image::ImageProducer;
using Image::ImageProducerRequest;
using Image::ImageProducerResponse;
using ImageTests::FakeConverter;

// "block.dng" waits for the file "go" beside the script; every run writes a
// 2 x 1 picture.
const char* const blockingBody =
    "d=$(dirname \"$0\")\n"
    "if [ \"$(basename \"$last\")\" = block.dng ]; then\n"
    "  trap 'touch \"$d/hup\"; exit 0' HUP\n"
    "  touch \"$d/started\"\n"
    "  while [ ! -e \"$d/go\" ]; do sleep 0.01; done\n"
    "fi\n"
    "printf 'P6\\n2 1\\n255\\nabcdef'";

void waitForFile(const std::string& path) {
  ASSERT_TRUE(TestKit::waitUntil([&] { return std::ifstream(path).good(); })) << path << " does not appear";
}

std::string baseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Pops until `count` responses came (or the deadline passed).
std::vector<std::unique_ptr<ImageProducerResponse>> collect(ImageProducer& producer, std::size_t count) {
  std::vector<std::unique_ptr<ImageProducerResponse>> responses;
  (void)TestKit::waitUntil([&] {
    while (ImageProducerResponse* response = producer.popResponse()) responses.emplace_back(response);
    return responses.size() >= count;
  });
  return responses;
}

void settleToOneWorker(ImageProducer& producer) {
  producer.setThreadCount(1);
  ASSERT_TRUE(TestKit::waitUntil([&] {
    producer.adjustThreads();
    return producer.workerCount() == 1;
  })) << "the producer keeps more workers";
}

ImageProducerRequest imageRequest(const std::string& file, FileInf::EFileType type, int priority = 0) {
  ImageProducerRequest request(file, type);
  request.setImageSize(100, 100);
  request.setPriority(priority);
  return request;
}

TEST(ImageProducerTest, LowestPriorityValueIsServedFirstInArrivalOrder) {
  FakeConverter converter(blockingBody);
  ImageProducer producer(converter.path());
  settleToOneWorker(producer);
  producer.addRequest(imageRequest(converter.file("block.dng"), FileInf::ftDNG));
  waitForFile(converter.file("started"));
  for (auto [name, priority] : {std::pair{"p5.dng", 5}, {"p1a.dng", 1}, {"p1b.dng", 1}, {"p3.dng", 3}})
    producer.addRequest(imageRequest(converter.file(name), FileInf::ftDNG, priority));
  std::ofstream(converter.file("go")) << "go";

  const auto responses = collect(producer, 5);
  ASSERT_EQ(responses.size(), 5u);
  std::vector<std::string> order;
  for (const auto& name : converter.runNames()) order.push_back(baseName(name));
  EXPECT_EQ(order, (std::vector<std::string>{"block.dng", "p1a.dng", "p1b.dng", "p3.dng", "p5.dng"}));
  for (const auto& response : responses) {
    EXPECT_EQ(response->imageResult(), Image::iprSuccess);
    ASSERT_NE(response->imageData(), nullptr);
    EXPECT_EQ(response->imageData()->width(), 2u);
  }
}

TEST(ImageProducerTest, CancelledRequestsAreDroppedWhenQueuedAndFlaggedWhenInHand) {
  FakeConverter converter(blockingBody);
  ImageProducer producer(converter.path());
  settleToOneWorker(producer);
  const void* inHand = producer.addRequest(imageRequest(converter.file("block.dng"), FileInf::ftDNG));
  waitForFile(converter.file("started"));
  const void* queued = producer.addRequest(imageRequest(converter.file("queued.dng"), FileInf::ftDNG));
  // Served after the queued one, had it stayed: its answer shows the worker
  // went past where the queued one was.
  const void* later = producer.addRequest(imageRequest(converter.file("later.dng"), FileInf::ftDNG));
  producer.cancelRequest(queued);
  producer.cancelRequest(inHand);
  std::ofstream(converter.file("go")) << "go";

  auto responses = collect(producer, 2);
  ASSERT_EQ(responses.size(), 2u);
  EXPECT_EQ(responses[0]->requestHandle(), inHand);
  EXPECT_TRUE(responses[0]->request().canceled());
  EXPECT_EQ(responses[0]->imageResult(), Image::iprCanceled);
  EXPECT_EQ(responses[0]->imageData(), nullptr);
  EXPECT_EQ(responses[1]->requestHandle(), later);
  EXPECT_EQ(responses[1]->imageResult(), Image::iprSuccess);
  // The queued one was never decoded and is never answered.
  EXPECT_EQ(producer.popResponse(), nullptr);
  std::vector<std::string> runs;
  for (const auto& name : converter.runNames()) runs.push_back(baseName(name));
  EXPECT_EQ(runs, (std::vector<std::string>{"block.dng", "later.dng"}));
}

TEST(ImageProducerTest, ResultsOfTheThumbnailAndPictureSteps) {
  struct Case {
    const char* name;
    std::string file;
    FileInf::EFileType type;
    int thumbnailWidth, thumbnailHeight, imageWidth, imageHeight;
    Image::EImageParseResult thumbnailResult, imageResult;
    std::uint32_t width, height;  // of the picture kept, 0 for none
  };
  const std::string png = TestKit::fixturePath("decode/rgb24.png");
  const std::string pcx = TestKit::samplePath("PCX.pcx");
  const Case cases[] = {
      {"neither size", png, FileInf::ftPNG, 0, 0, 0, 0, Image::iprSuccess, Image::iprSuccess, 0, 0},
      {"thumbnail shrunk", png, FileInf::ftPNG, 2, 2, 0, 0, Image::iprSuccess, Image::iprSuccess, 2, 1},
      {"picture kept", png, FileInf::ftPNG, 0, 0, 640, 480, Image::iprSuccess, Image::iprSuccess, 5, 3},
      // A thumbnail that fails leaves the picture step undone.
      {"thumbnail unsupported", pcx, FileInf::ftPCX, 2, 2, 0, 0, Image::iprUnsupported, Image::iprCanceled, 0, 0},
      // One side would be shrunk to nothing.
      {"thumbnail unscalable", png, FileInf::ftPNG, 1, 1, 0, 0, Image::iprFailed, Image::iprCanceled, 0, 0},
  };
  ImageProducer producer("/nonexistent/VazArad");
  producer.setThreadCount(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImageProducerRequest request(c.file, c.type);
    request.setThumbnailSize(c.thumbnailWidth, c.thumbnailHeight);
    request.setImageSize(c.imageWidth, c.imageHeight);
    producer.addRequest(request);
    auto responses = collect(producer, 1);
    ASSERT_EQ(responses.size(), 1u);
    const auto& response = *responses[0];
    EXPECT_EQ(response.thumbnailResult(), c.thumbnailResult);
    EXPECT_EQ(response.imageResult(), c.imageResult);
    const Image::ImageData* picture = response.thumbnailData() ? response.thumbnailData() : response.imageData();
    EXPECT_EQ(picture ? picture->width() : 0u, c.width);
    EXPECT_EQ(picture ? picture->height() : 0u, c.height);
  }
}

TEST(ImageProducerTest, AFullResponseQueueHoldsWorkersBackWithoutLosingAnything) {
  ImageProducer producer("/nonexistent/VazArad");
  producer.setThreadCount(3);
  const std::string png = TestKit::fixturePath("decode/rgb24.png");
  std::vector<const void*> handles;
  for (int i = 0; i < 80; ++i) handles.push_back(producer.addRequest(imageRequest(png, FileInf::ftPNG)));
  // The workers fill the 64 places and wait there.
  ASSERT_TRUE(TestKit::waitUntil([&] { return producer.waitingResponses() == ImageProducer::responseCapacity; }))
      << producer.waitingResponses() << " responses wait";
  auto responses = collect(producer, handles.size());
  ASSERT_EQ(responses.size(), handles.size());
  std::vector<const void*> answered;
  for (const auto& response : responses) {
    answered.push_back(response->requestHandle());
    EXPECT_EQ(response->imageResult(), Image::iprSuccess);
  }
  std::sort(answered.begin(), answered.end());
  std::sort(handles.begin(), handles.end());
  EXPECT_EQ(answered, handles);
}

TEST(ImageProducerTest, WorkerCounts) {
  const long processors = sysconf(_SC_NPROCESSORS_ONLN);
  EXPECT_EQ(ImageProducer::defaultThreadCount(), processors > 1 ? std::uint32_t(processors - 1) : 1u);
  ImageProducer producer("/nonexistent/VazArad");
  EXPECT_EQ(producer.workerCount(), ImageProducer::defaultThreadCount());
  producer.setThreadCount(3);
  EXPECT_GE(producer.workerCount(), 3u);
  // 0 counts as 1; surplus workers end within an idle sleep and are reaped.
  producer.setThreadCount(0);
  EXPECT_TRUE(TestKit::waitUntil([&] {
    producer.adjustThreads();
    return producer.workerCount() == 1;
  })) << producer.workerCount() << " workers";
}

TEST(ImageProducerTest, DestructionCancelsADecodeInProgress) {
  FakeConverter converter(blockingBody);
  auto producer = std::make_unique<ImageProducer>(converter.path());
  settleToOneWorker(*producer);
  producer->addRequest(imageRequest(converter.file("block.dng"), FileInf::ftDNG));
  producer->addRequest(imageRequest(converter.file("never.dng"), FileInf::ftDNG));
  waitForFile(converter.file("started"));
  producer.reset();
  EXPECT_TRUE(std::ifstream(converter.file("hup")).good());
  EXPECT_EQ(converter.runs(), 1);
}

}  // namespace

}  // namespace ImageProducerTestFile
