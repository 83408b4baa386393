// Recognizers run ahead of the content scan on workers: what the scan thread
// takes from them answers as the type's own recognizer would have, failures
// included; what the scan has passed, and what a worker answered from bytes
// not read yet, is not kept; and a scan finds the same files, with the same
// warnings, on any number of threads.
#include "ContentAnalysis/RecognitionAhead.h"

#include "BlockIO/DataAccessError.h"
#include "BlockIO/DataViewDelegate.h"
#include "BlockIO/MemoryDataView.h"
#include "ContentAnalysis/ContentAnalyzer.h"
#include "ContentAnalysis/ContentAnalyzerScanView.h"
#include "ContentAnalysis/ContentRecognizer.h"
#include "ContentAnalysis/ContentTypeDefinition.h"
#include "ContentAnalysis/ContentTypeRegister.h"
#include "TestKit/ContentScanKit.h"
#include "TestKit/LogCapture.h"
#include "TestKit/Wait.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace RecognitionAheadTestFile {

using namespace ContentRecognition;
using namespace ContentScanKit;

namespace {

// What a caught exception was, as the scan tells them apart; "" for none.
std::string caught(const std::function<void()>& call) {
  try {
    call();
  } catch (const Utils::DataAccessError& error) {
    return std::string("read: ") + error.what();
  } catch (const std::exception& error) {
    return std::string("std: ") + error.what();
  } catch (...) {
    return "other";
  }
  return "";
}

// What the scan learns from a recognizer at a candidate, asked as the scan
// asks: recognize (unless a match alone makes the candidate), then analyze
// (unless the next file found sizes it).
struct Transcript {
  std::string recognized;
  std::string analyzed;
  std::vector<std::string> files;
  bool operator==(const Transcript&) const = default;
};

void PrintTo(const Transcript& t, std::ostream* out) {
  *out << "{recognized '" << t.recognized << "' analyzed '" << t.analyzed << "'";
  for (const std::string& file : t.files) *out << " " << file;
  *out << "}";
}

Transcript transcribe(ContentRecognizer& recognizer) {
  Transcript t;
  const ContentTypeDefinition& definition = *recognizer.definition();
  if (definition.ValidationMethod != vmSignatureOnly) {
    bool ok = false;
    t.recognized = caught([&] { (void)recognizer.recognize(ok); });
    if (t.recognized.empty()) t.recognized = ok ? "yes" : "no";
    if (t.recognized != "yes") return t;
  }
  if (definition.SizeCalculationMethod == scmUntilNextFile) return t;
  ErrorCodes::EResult result = ErrorCodes::resOK;
  t.analyzed = caught([&] { result = recognizer.analyze(); });
  if (t.analyzed.empty()) t.analyzed = "result " + std::to_string(result);
  for (std::size_t i = 0; i < recognizer.fileCount(); ++i) {
    const ContentRecognizer::RecognizedFile& file = recognizer.file(i);
    std::string text = std::to_string(file.Extents.sum()) + " verified " + std::to_string(file.Verified);
    t.files.push_back(text);
  }
  return t;
}

std::vector<std::shared_ptr<Utils::DataView>> workerViews(const std::vector<std::uint8_t>& bytes, int count) {
  std::vector<std::shared_ptr<Utils::DataView>> views;
  for (int i = 0; i < count; ++i) views.push_back(std::make_shared<Utils::MemoryDataView>(bytes, kBlockSize));
  return views;
}

struct Types {
  TypeRegister reg;
  int sized = reg.add({"Sized", 100, vmRecognizer, scmRecognizer, 0, 8, 1 << 20, {{0, "HDR1"}}});
  int claims = reg.add({"Claims", 100, vmRecognizer, scmRecognizer, 0, 8, 1 << 20, {{0, "CLM1"}}, FileInf::ftBMP,
                        true});
  int plain = reg.add({"Plain", 100, vmSignatureOnly, scmRecognizer, 0, 8, 1 << 20, {{0, "SIG1"}}});
  int open = reg.add({"Open", 100, vmRecognizer, scmUntilNextFile, 0, 8, 1 << 20, {{0, "OPN1"}}});
  int tar = reg.add({"Tar", 100, vmRecognizer, scmRecognizer, 0, 8, 1 << 20, {{257, "ustar"}}});

  std::vector<RecognitionAhead::Type> all() const {
    std::vector<RecognitionAhead::Type> types;
    for (const int slot : {sized, claims, plain, open, tar})
      types.push_back({static_cast<std::uint32_t>(slot), nullptr});
    return types;
  }
};

struct Planted {
  const char* name;
  const char* header;
  std::uint32_t headerOffset;
  int Types::*type;
  std::uint32_t first;
  std::uint32_t second;
  const char* recognized;  // how the direct recognizer answers, to show the row covers it
  const char* analyzed;    // its analysis, or "" when the scan does not ask
};

const Planted kPlanted[] = {
    {"one file", "HDR1", 0, &Types::sized, 300, 0, "yes", "result 0"},
    {"two files", "HDR1", 0, &Types::sized, 300, 700, "yes", "result 0"},
    {"nothing found", "HDR1", 0, &Types::sized, 0, 0, "no", ""},
    {"analysis refused", "HDR1", 0, &Types::sized, kFail, 0, "no", ""},
    {"read past the view while recognized", "HDR1", 0, &Types::sized, kReadPast, 0, "read: ", ""},
    {"exception while recognized", "HDR1", 0, &Types::sized, kThrow, 0, "std: planted failure", ""},
    {"foreign exception while recognized", "HDR1", 0, &Types::sized, kThrowOther, 0, "other", ""},
    {"claimed size", "CLM1", 0, &Types::claims, 4000, 1000, "yes", "result 0"},
    {"match alone, measured", "SIG1", 0, &Types::plain, 600, 0, "", "result 0"},
    {"match alone, read past the view", "SIG1", 0, &Types::plain, kReadPast, 0, "", "read: "},
    {"match alone, exception", "SIG1", 0, &Types::plain, kThrow, 0, "", "std: planted failure"},
    {"match alone, foreign exception", "SIG1", 0, &Types::plain, kThrowOther, 0, "", "other"},
    {"size unknown", "OPN1", 0, &Types::open, 300, 0, "yes", ""},
    {"signature past the position", "ustar", 257, &Types::tar, 900, 0, "yes", "result 0"},
};

// Every planted candidate, one per 8 sectors from sector 4 on.
Image plantedImage(Types& types, std::size_t sectors) {
  Image image(sectors);
  std::uint64_t at = 4 * kBlockSize;
  for (const Planted& row : kPlanted) {
    image.put(at + row.headerOffset, row.header);
    image.setSizes(at, types.*row.type, row.first, row.second);
    at += 8 * kBlockSize;
  }
  return image;
}

// A worker's view that turns down the reads beginning in [begin, end), as a
// view that serves only what is read already turns down bytes not read yet.
class DecliningView : public Utils::DataViewDelegate {
 public:
  DecliningView(std::vector<std::uint8_t> bytes, std::uint64_t begin, std::uint64_t end)
      : Utils::DataViewDelegate(FBytes), FBytes(std::move(bytes), kBlockSize), FBegin(begin), FEnd(end) {}
  const std::uint8_t* getData(std::uint64_t offset, std::uint32_t length) override {
    if (offset >= FBegin && offset < FEnd) {
      ++FDeclined;
      return nullptr;
    }
    return Utils::DataViewDelegate::getData(offset, length);
  }
  std::uint64_t takeDeclinedReads() override { return std::exchange(FDeclined, 0); }

 private:
  Utils::MemoryDataView FBytes;
  std::uint64_t FBegin;
  std::uint64_t FEnd;
  std::uint64_t FDeclined = 0;
};

// A worker's view in segments of 4 KiB, of which one read may ask for one at
// most, as the read cache's view serves at most one chunk a read.
class SmallSegmentView : public Utils::DataViewDelegate {
 public:
  static constexpr std::uint32_t kSegment = 4096;
  explicit SmallSegmentView(std::vector<std::uint8_t> bytes)
      : Utils::DataViewDelegate(FBytes), FBytes(std::move(bytes), kBlockSize) {}
  std::uint32_t segmentLength() const override { return kSegment; }
  std::int64_t segmentBegin(std::uint64_t offset) const override {
    return static_cast<std::int64_t>(offset / kSegment * kSegment);
  }
  const std::uint8_t* getData(std::uint64_t offset, std::uint32_t length) override {
    return length > kSegment ? nullptr : Utils::DataViewDelegate::getData(offset, length);
  }

 private:
  Utils::MemoryDataView FBytes;
};

}  // namespace

TEST(RecognitionAhead, TakenRecognizersAnswerAsTheTypesOwn) {
  Types types;
  Image image = plantedImage(types, 256);
  Utils::MemoryDataView view = image.view();
  const RecognitionAhead::Positions positions{0, view.byteSize(), kBlockSize, 0, 1};
  RecognitionAhead ahead(types.reg.reg(), types.all(), positions, workerViews(image.bytes(), 2));
  ahead.lookAhead(0);

  ContentAnalyzerScanView scanView(view, 0, view.byteSize(), std::make_shared<ScanMemo>());
  std::uint64_t at = 4 * kBlockSize;
  for (const Planted& row : kPlanted) {
    SCOPED_TRACE(row.name);
    const auto type = static_cast<std::uint32_t>(types.*row.type);
    scanView.changeBeginOffset(at);
    const std::shared_ptr<ContentRecognizer> own = types.reg.reg().createRecognizer(nullptr, type, &scanView);
    ASSERT_TRUE(own);
    const Transcript expected = transcribe(*own);
    EXPECT_EQ(expected.recognized.substr(0, std::string(row.recognized).size()), row.recognized);
    EXPECT_EQ(expected.analyzed.substr(0, std::string(row.analyzed).size()), row.analyzed);

    std::shared_ptr<ContentRecognizer> taken;
    ASSERT_TRUE(TestKit::waitUntil([&] { return (taken = ahead.take(at, type, &scanView)) != nullptr; }));
    EXPECT_EQ(transcribe(*taken), expected);
    EXPECT_EQ(taken->definition(), own->definition());
    // A second signature of the type at the same position asks again.
    EXPECT_NE(ahead.take(at, type, &scanView), nullptr);
    at += 8 * kBlockSize;
  }
  // Nothing was checked where no signature lies.
  EXPECT_EQ(ahead.take(0, static_cast<std::uint32_t>(types.sized), &scanView), nullptr);
}

TEST(RecognitionAhead, WhatTheScanHasPassedIsNotKept) {
  Types types;
  // The planted candidates in the first of two slices.
  Image image = plantedImage(types, 2 * RecognitionAhead::kSliceBytes / kBlockSize);
  Utils::MemoryDataView view = image.view();
  const RecognitionAhead::Positions positions{0, view.byteSize(), kBlockSize, 0, 1};
  ContentAnalyzerScanView scanView(view, 0, view.byteSize(), std::make_shared<ScanMemo>());
  const std::uint64_t first = 4 * kBlockSize;
  const auto sized = static_cast<std::uint32_t>(types.sized);
  {
    RecognitionAhead ahead(types.reg.reg(), types.all(), positions, workerViews(image.bytes(), 2));
    ahead.lookAhead(0);
    ASSERT_TRUE(TestKit::waitUntil([&] { return ahead.take(first, sized, &scanView) != nullptr; }));
    // The scan moves on to the next slice: everything before it goes,
    // whether checked already or not.
    ahead.lookAhead(RecognitionAhead::kSliceBytes);
    EXPECT_EQ(ahead.take(first, sized, &scanView), nullptr);
    EXPECT_EQ(ahead.take(first + 8 * kBlockSize, sized, &scanView), nullptr);
  }
  {
    // Without any look ahead, the workers check nothing; ending then waits
    // for no one.
    RecognitionAhead idle(types.reg.reg(), types.all(), positions, workerViews(image.bytes(), 2));
    EXPECT_EQ(idle.take(first, sized, &scanView), nullptr);
  }
}

// A recognizer that met bytes the worker's view had not read yet answered
// for bytes it never saw: nothing of it is kept, and the scan checks that
// candidate itself.
TEST(RecognitionAhead, AnAnswerFromBytesNotReadYetIsNotKept) {
  Types types;
  Image image(64);
  const std::uint64_t declined = 4 * kBlockSize;
  const std::uint64_t served = 12 * kBlockSize;
  for (const std::uint64_t at : {declined, served}) {
    image.put(at, "HDR1");
    image.setSizes(at, types.sized, 300);
  }
  Utils::MemoryDataView view = image.view();
  // Only the recognizer's read of its sizes at the first header is turned
  // down; the windows the worker matches signatures in are served.
  const std::uint64_t sizes = declined + 16 + 8 * static_cast<std::uint64_t>(types.sized);
  std::vector<std::shared_ptr<Utils::DataView>> views{std::make_shared<DecliningView>(image.bytes(), sizes, sizes + 8)};
  const RecognitionAhead::Positions positions{0, view.byteSize(), kBlockSize, 0, 1};
  RecognitionAhead ahead(types.reg.reg(), types.all(), positions, std::move(views));
  ahead.lookAhead(0);

  ContentAnalyzerScanView scanView(view, 0, view.byteSize(), std::make_shared<ScanMemo>());
  const auto sized = static_cast<std::uint32_t>(types.sized);
  // One worker goes through the positions in order: once it has answered
  // for the second header, it is done with the first.
  ASSERT_TRUE(TestKit::waitUntil([&] { return ahead.take(served, sized, &scanView) != nullptr; }));
  EXPECT_EQ(ahead.take(declined, sized, &scanView), nullptr);
}

// Through a view whose reads may not pass a segment smaller than the stretch
// a worker likes to read at once, the workers still check every candidate.
TEST(RecognitionAhead, WorkersReadNoMoreThanASegmentAtOnce) {
  Types types;
  Image image(64);
  const std::uint64_t at = 20 * kBlockSize;
  image.put(at, "HDR1");
  image.setSizes(at, types.sized, 300);
  Utils::MemoryDataView view = image.view();
  std::vector<std::shared_ptr<Utils::DataView>> views{std::make_shared<SmallSegmentView>(image.bytes())};
  const RecognitionAhead::Positions positions{0, view.byteSize(), kBlockSize, 0, 1};
  RecognitionAhead ahead(types.reg.reg(), types.all(), positions, std::move(views));
  ahead.lookAhead(0);
  ContentAnalyzerScanView scanView(view, 0, view.byteSize(), std::make_shared<ScanMemo>());
  EXPECT_TRUE(TestKit::waitUntil(
      [&] { return ahead.take(at, static_cast<std::uint32_t>(types.sized), &scanView) != nullptr; }));
}

// The scan with workers, against the scan on its own thread, over several
// slices of the workers' range and a tail without a whole slice: the same
// files in the same order and the same warnings.
TEST(RecognitionAhead, AScanFindsTheSameFilesOnAnyNumberOfThreads) {
  Types types;
  const std::size_t sectors = 3 * (RecognitionAhead::kSliceBytes / kBlockSize) + 40;
  Image image(sectors);
  // The planted rows again and again, 8 sectors apart, over the whole image.
  const std::size_t rows = std::size(kPlanted);
  for (std::uint64_t sector = 4, k = 0; sector + 8 < sectors; sector += 8, ++k) {
    const Planted& row = kPlanted[k % rows];
    const std::uint64_t at = sector * kBlockSize;
    image.put(at + row.headerOffset, row.header);
    image.setSizes(at, types.*row.type, row.first, row.second);
  }
  const auto scan = [&](std::uint32_t threads, std::vector<std::string>& warnings) {
    TestKit::LogCapture capture;
    ContentAnalyzer analyzer(types.reg.reg());
    EXPECT_EQ(analyzer.setThreads(threads,
                                  [&image] {
                                    return std::make_shared<Utils::MemoryDataView>(image.bytes(), kBlockSize);
                                  }),
              ErrorCodes::resOK);
    Utils::MemoryDataView view = image.view();
    std::vector<Found> files;
    EXPECT_EQ(analyzer.beginScan(view, 0, view.blockCount(), 0, 1), ErrorCodes::resOK);
    // The first block sends the workers ahead; the scan goes on once they
    // have checked something it has yet to reach.
    EXPECT_EQ(analyzer.scanNextBlock(), ErrorCodes::resOK);
    if (threads >= 4) {
      EXPECT_TRUE(TestKit::waitUntil([] { return analysesElsewhere() > 0; }));
    }
    while (!analyzer.isFinished()) {
      EXPECT_EQ(analyzer.scanNextBlock(), ErrorCodes::resOK);
      RecognizedFile file;
      while (analyzer.popRecognizedFile(file)) files.push_back(describe(file));
    }
    EXPECT_EQ(analyzer.endScan(), ErrorCodes::resOK);
    for (const std::string& message : capture.messages())
      if (message.find("recognizer failed") != std::string::npos) warnings.push_back(message);
    return files;
  };
  std::vector<std::string> alone;
  const std::vector<Found> one = scan(1, alone);
  EXPECT_EQ(analysesElsewhere(), 0);
  EXPECT_GT(one.size(), 100u);
  EXPECT_FALSE(alone.empty());
  // Workers ahead begin at four threads; two has none.
  for (const std::uint32_t threads : {2u, 4u, 6u}) {
    SCOPED_TRACE(threads);
    std::vector<std::string> warnings;
    EXPECT_EQ(scan(threads, warnings), one);
    EXPECT_EQ(warnings, alone);
  }
}

}  // namespace RecognitionAheadTestFile
