// The points at which the content scan drives reassembly, seen through a
// recording stand-in for the reassembly manager.
#include "ContentAnalysis/ContentAnalyzer.h"
#include "ContentAnalysis/KnownFileData.h"

#include "ContentAnalysis/ReassemblyHook.h"
#include "TestKit/ContentScanKit.h"
#include "TestKit/FaultyDataView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace ContentAnalyzerReassemblyTestFile {

using namespace ContentRecognition;
using namespace ContentScanKit;

namespace {

// Records every call; hands out one rebuilt file, over `delivered`, and then
// the `more` files when the scan reaches `deliverAt`.
class RecordingHook : public ReassemblyHook {
 public:
  RecordingHook(std::vector<std::string>& events, std::uint64_t deliverAt,
                std::pair<std::uint64_t, std::uint64_t> delivered = {100000, 120000},
                std::vector<Found> more = {})
      : FEvents(events), FDeliverAt(deliverAt), FDeliveredExtent(delivered), FMore(std::move(more)) {}

  void notifyAllocations(const Utils::ExtentList& extents) override {
    std::string text = "notify";
    for (const Utils::Extent& e : extents) text += " " + std::to_string(e.begin()) + "-" + std::to_string(e.end());
    FEvents.push_back(text);
  }
  void scanUntil(std::uint64_t endPosition) override {
    // Only the first call at a position is of interest.
    const std::string text = "scanUntil " + std::to_string(endPosition);
    if (FEvents.empty() || FEvents.back() != text) FEvents.push_back(text);
    if (endPosition >= FDeliverAt && !FDelivered && !FRebuildsNothing) {
      FDelivered = true;
      RecognizedFile file;
      file.fileType = FileInf::ftMOV;
      file.extents.append(FDeliveredExtent.first, FDeliveredExtent.second);
      FReady.push_back(file);
      for (const Found& found : FMore) {
        RecognizedFile another;
        another.fileType = found.fileType;
        for (const auto& [begin, end] : found.extents) another.extents.append(begin, end);
        FReady.push_back(another);
      }
    }
  }
  void finalize() override { FEvents.push_back("finalize"); }
  bool hasRecognizedFiles() const override { return !FReady.empty(); }
  RecognizedFile popRecognizedFile() override {
    RecognizedFile file = FReady.front();
    FReady.pop_front();
    return file;
  }

 protected:
  // Set, the hook hands out nothing more.
  bool FRebuildsNothing = false;

 private:
  std::vector<std::string>& FEvents;
  std::uint64_t FDeliverAt;
  std::pair<std::uint64_t, std::uint64_t> FDeliveredExtent;
  std::vector<Found> FMore;
  bool FDelivered = false;
  std::deque<RecognizedFile> FReady;
};

struct ReassemblyRun {
  std::vector<std::string> events;
  std::vector<Found> files;
  int managersMade = 0;
  std::uint32_t unit = 0;  // the unit the last manager was made in
};

// 600 sectors, block starts only: blocks 0 and 512 lie on 256 KiB boundaries.
// Sized files at blocks 10 and 520, a Frag file (a reassembled type, at
// least 8 bytes) of fragSize at block 20; with innerHeader, a Sized header
// at block 22 as well.
constexpr std::uint64_t kFragAt = 20 * kBlockSize;
void plant(TypeRegister& types, Image& image, std::uint64_t fragSize = 200, bool innerHeader = false) {
  const int sized = types.add({"Sized", 100, vmSignatureOnly, scmRecognizer, 0, 8, 1 << 20, {{0, "HDR1"}}});
  const int frag =
      types.add({"Frag", 100, vmSignatureOnly, scmRecognizer, ctfDefragmentable, 8, 1 << 20, {{0, "FRAG"}}});
  image.put(10 * kBlockSize, "HDR1");
  image.setSizes(10 * kBlockSize, sized, 100);
  image.put(kFragAt, "FRAG");
  image.setSizes(kFragAt, frag, fragSize);
  if (innerHeader) {
    image.put(22 * kBlockSize, "HDR1");
    image.setSizes(22 * kBlockSize, sized, 50);
  }
  image.put(520 * kBlockSize, "HDR1");
  image.setSizes(520 * kBlockSize, sized, 300);
}

// The hook delivers its file when asked to scan up to deliverAt.
ReassemblyRun run(bool defragEnabled, bool withFactory, std::uint64_t deliverAt = 0x40000,
                  std::pair<std::uint64_t, std::uint64_t> delivered = {100000, 120000}, bool innerHeader = false,
                  std::vector<Found> more = {}) {
  TypeRegister types;
  Image image(600);
  plant(types, image, 200, innerHeader);
  Utils::MemoryDataView view = image.view();

  ReassemblyRun result;
  ReassemblyFactory factory;
  if (withFactory) {
    factory = [&result, deliverAt, delivered, more](Utils::DataView&, std::uint32_t unit) {
      ++result.managersMade;
      result.unit = unit;
      return std::make_shared<RecordingHook>(result.events, deliverAt, delivered, more);
    };
  }
  ContentAnalyzer analyzer(types.reg(), factory);
  EXPECT_EQ(analyzer.setDefragEnabled(defragEnabled), ErrorCodes::resOK);
  const ScanOutcome outcome = scanAll(analyzer, view, 0, 1);
  EXPECT_EQ(outcome.result, ErrorCodes::resOK);
  result.files = outcome.files;
  return result;
}

}  // namespace

TEST(ContentAnalyzerReassembly, ManagerIsDrivenAtBoundariesAndAtTheEnd) {
  const ReassemblyRun r = run(true, true);
  EXPECT_EQ(r.managersMade, 1);
  EXPECT_EQ(r.unit, kDefaultReassemblyUnit);
  // A header of a reassembled type is offered to the manager first; when it
  // rebuilds nothing there, the type's recognizer takes it.
  EXPECT_EQ(r.events, (std::vector<std::string>{"scanUntil 0", "notify 5120-5220", "scanUntil 10241",
                                                "notify 10240-10440", "scanUntil 262144", "notify 266240-266540",
                                                "scanUntil 307200", "finalize"}));
  // The rebuilt file comes after the files of the positions before the
  // boundary and before those after it.
  EXPECT_EQ(r.files, (std::vector<Found>{{"Sized", FileInf::ftBMP, {{5120, 5220}}},
                                         {"Frag", FileInf::ftBMP, {{10240, 10440}}},
                                         {"", FileInf::ftMOV, {{100000, 120000}}},
                                         {"Sized", FileInf::ftBMP, {{266240, 266540}}}}));
}

// The manager rebuilds a file at the header of a reassembled type: the
// type's recognizer does not carve it again, and no header inside the
// rebuilt file is carved either.
TEST(ContentAnalyzerReassembly, FileRebuiltAtAHeaderIsNotCarvedAgain) {
  const ReassemblyRun r = run(true, true, 10241, {10240, 12000}, true);
  EXPECT_EQ(r.files, (std::vector<Found>{{"Sized", FileInf::ftBMP, {{5120, 5220}}},
                                         {"", FileInf::ftMOV, {{10240, 12000}}},
                                         {"Sized", FileInf::ftBMP, {{266240, 266540}}}}));
}

// A rebuilt file wholly inside one of another type rebuilt before it (a
// Motion-JPEG frame on a unit start of a rebuilt movie) is part of that
// file and comes out once, inside it. Files of the same type (the
// placements of one file's gaps) and files that reach outside come out.
TEST(ContentAnalyzerReassembly, RebuiltFileInsideAnotherTypesIsNotDeliveredAgain) {
  const ReassemblyRun r = run(true, true, 0x40000, {100000, 120000}, false,
                              {{"", FileInf::ftExifJPEG, {{104096, 106000}}},
                               {"", FileInf::ftMOV, {{110000, 115000}}},
                               {"", FileInf::ftExifJPEG, {{119000, 125000}}}});
  EXPECT_EQ(r.files, (std::vector<Found>{{"Sized", FileInf::ftBMP, {{5120, 5220}}},
                                         {"Frag", FileInf::ftBMP, {{10240, 10440}}},
                                         {"", FileInf::ftMOV, {{100000, 120000}}},
                                         {"", FileInf::ftMOV, {{110000, 115000}}},
                                         {"", FileInf::ftExifJPEG, {{119000, 125000}}},
                                         {"Sized", FileInf::ftBMP, {{266240, 266540}}}}));
}

TEST(ContentAnalyzerReassembly, WithoutAManagerReassembledTypesAreFoundLikeOthers) {
  struct Case {
    const char* name;
    bool defragEnabled;
    bool withFactory;
  };
  const Case cases[] = {
      {"reassembly off", false, true},
      {"reassembly on but none available", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReassemblyRun r = run(c.defragEnabled, c.withFactory);
    EXPECT_EQ(r.managersMade, 0);
    EXPECT_TRUE(r.events.empty());
    EXPECT_EQ(r.files, (std::vector<Found>{{"Sized", FileInf::ftBMP, {{5120, 5220}}},
                                           {"Frag", FileInf::ftBMP, {{10240, 10440}}},
                                           {"Sized", FileInf::ftBMP, {{266240, 266540}}}}));
  }
}

// At a known file's first byte the manager leaves to the recognizers, the
// reassembled type's recognizer comes first: a file it takes stands and the
// manager is told so before it gets there (it rebuilds nothing then); one
// it cannot take (a size below its type's least) goes to the manager as
// anywhere, right away.
TEST(ContentAnalyzerReassembly, AtAKnownFilesFirstByteTheRecognizerComesFirst) {
  class Leaving : public RecordingHook {
   public:
    Leaving(std::vector<std::string>& events, std::uint64_t knownStart)
        : RecordingHook(events, knownStart + 1, {knownStart, knownStart + 300}), FEvents(events),
          FKnownStart(knownStart) {}
    bool leavesToRecognizers(std::uint64_t position) const override { return position == FKnownStart; }
    bool leaveToRecognizers(std::uint64_t position) override {
      FEvents.push_back("leave " + std::to_string(position));
      FRebuildsNothing = true;
      return true;
    }

   private:
    std::vector<std::string>& FEvents;
    std::uint64_t FKnownStart;
  };
  struct Case {
    const char* name;
    std::uint64_t fragSize;
    std::vector<std::string> events;
    std::vector<Found> files;
  };
  const Case cases[] = {
      {"taken",
       200,
       {"scanUntil 0", "notify 5120-5220", "scanUntil 10240", "notify 10240-10440", "leave 10240", "scanUntil 262144",
        "notify 266240-266540", "scanUntil 307200", "finalize"},
       {{"Sized", FileInf::ftBMP, {{5120, 5220}}},
        {"Frag", FileInf::ftBMP, {{10240, 10440}}},
        {"Sized", FileInf::ftBMP, {{266240, 266540}}}}},
      {"not taken",
       4,
       {"scanUntil 0", "notify 5120-5220", "scanUntil 10240", "scanUntil 10241", "scanUntil 262144",
        "notify 266240-266540", "scanUntil 307200", "finalize"},
       {{"Sized", FileInf::ftBMP, {{5120, 5220}}},
        {"", FileInf::ftMOV, {{10240, 10540}}},
        {"Sized", FileInf::ftBMP, {{266240, 266540}}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TypeRegister types;
    Image image(600);
    plant(types, image, c.fragSize);
    Utils::MemoryDataView view = image.view();
    std::vector<std::string> events;
    ContentAnalyzer analyzer(types.reg(), [&events](Utils::DataView&, std::uint32_t) {
      return std::make_shared<Leaving>(events, kFragAt);
    });
    ASSERT_EQ(analyzer.setDefragEnabled(true), ErrorCodes::resOK);
    const ScanOutcome outcome = scanAll(analyzer, view, 0, 1);
    EXPECT_EQ(outcome.result, ErrorCodes::resOK);
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(outcome.files, c.files);
  }
}

// Each scan's manager is made in the unit set before that scan began.
TEST(ContentAnalyzerReassembly, ManagerIsMadeInTheScansUnit) {
  TypeRegister types;
  Image image(8);
  Utils::MemoryDataView view = image.view();
  std::vector<std::uint32_t> units;
  ContentAnalyzer analyzer(types.reg(), [&units](Utils::DataView&, std::uint32_t unit) {
    units.push_back(unit);
    return std::shared_ptr<ReassemblyHook>();
  });
  ASSERT_EQ(analyzer.setDefragEnabled(true), ErrorCodes::resOK);
  for (const std::uint32_t unit : {4096u, 65536u}) {
    ASSERT_EQ(analyzer.setReassemblyUnit(unit), ErrorCodes::resOK);
    ASSERT_EQ(analyzer.beginScan(view, 0, 8, 0, kBlockSize), ErrorCodes::resOK);
    ASSERT_EQ(analyzer.endScan(), ErrorCodes::resOK);
  }
  EXPECT_EQ(units, (std::vector<std::uint32_t>{4096, 65536}));
}

// The known files' data reaches every manager made while it is set, and
// cannot change under a scan.
TEST(ContentAnalyzerReassembly, EachManagerIsToldTheKnownFilesData) {
  class Told : public RecordingHook {
   public:
    Told(std::vector<std::string>& events, std::vector<const KnownFileData*>& told)
        : RecordingHook(events, ~std::uint64_t{0}), FTold(told) {}
    void skipKnownFileData(std::shared_ptr<const KnownFileData> known) override { FTold.push_back(known.get()); }

   private:
    std::vector<const KnownFileData*>& FTold;
  };
  TypeRegister types;
  Image image(8);
  Utils::MemoryDataView view = image.view();
  std::vector<std::string> events;
  std::vector<const KnownFileData*> told;
  ContentAnalyzer analyzer(types.reg(), [&](Utils::DataView&, std::uint32_t) {
    return std::make_shared<Told>(events, told);
  });
  ASSERT_EQ(analyzer.setDefragEnabled(true), ErrorCodes::resOK);
  auto known = std::make_shared<KnownFileData>();
  known->add({Utils::Extent(0, 512)});
  ASSERT_EQ(analyzer.setKnownFileData(known), ErrorCodes::resOK);
  ASSERT_EQ(analyzer.beginScan(view, 0, 8, 0, kBlockSize), ErrorCodes::resOK);
  EXPECT_EQ(analyzer.setKnownFileData(nullptr), ErrorCodes::resActive);
  ASSERT_EQ(analyzer.endScan(), ErrorCodes::resOK);
  ASSERT_EQ(analyzer.setKnownFileData(nullptr), ErrorCodes::resOK);
  ASSERT_EQ(analyzer.beginScan(view, 0, 8, 0, kBlockSize), ErrorCodes::resOK);
  ASSERT_EQ(analyzer.endScan(), ErrorCodes::resOK);
  EXPECT_EQ(told, (std::vector<const KnownFileData*>{known.get()}));
}

// With reassembly on, the scan may drop what lies before the manager's
// earliest byte still needed, or before its own next block when that comes
// first: the cache keeps neither more nor less.
TEST(ContentAnalyzerReassembly, TheManagersEarliestByteHoldsTheFirstOffsetStillNeeded) {
  class Holding : public ReassemblyHook {
   public:
    explicit Holding(std::uint64_t first) : FFirst(first) {}
    void notifyAllocations(const Utils::ExtentList&) override {}
    void scanUntil(std::uint64_t) override {}
    void finalize() override {}
    bool hasRecognizedFiles() const override { return false; }
    RecognizedFile popRecognizedFile() override { return RecognizedFile(); }
    std::uint64_t firstOffsetStillNeeded() const override { return FFirst; }

   private:
    std::uint64_t FFirst;
  };
  struct Case {
    const char* name;
    std::uint64_t managerNeeds;
    std::uint64_t expected;  // after 8 blocks
  };
  const Case cases[] = {
      {"a waiting file at 1 KiB", 1024, 1024},
      {"nothing before the scan's next block", 1 << 20, 8 * kBlockSize},
      {"everything", 0, 0},
  };
  // A signature's first bytes in every block, never the whole of it: each
  // call scans one block (runs of zeros or of bytes no signature matches
  // would be passed over several blocks a call).
  TypeRegister types;
  types.add({"Never", 100, vmSignatureOnly, scmRecognizer, 0, 8, 1 << 20, {{0, "XYZW"}}});
  Image image(16);
  for (std::uint64_t block = 0; block < 16; ++block) image.put(block * kBlockSize + 300, "XY");
  Utils::MemoryDataView view = image.view();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ContentAnalyzer analyzer(types.reg(), [&c](Utils::DataView&, std::uint32_t) {
      return std::make_shared<Holding>(c.managerNeeds);
    });
    ASSERT_EQ(analyzer.setDefragEnabled(true), ErrorCodes::resOK);
    ASSERT_EQ(analyzer.beginScan(view, 0, 16, 0, kBlockSize), ErrorCodes::resOK);
    for (int i = 0; i < 8; ++i) ASSERT_EQ(analyzer.scanNextBlock(), ErrorCodes::resOK);
    EXPECT_EQ(analyzer.firstOffsetStillNeeded(), c.expected);
    ASSERT_EQ(analyzer.endScan(), ErrorCodes::resOK);
  }
}


// A hole of a sparse image (the view knows its zeros without reading them)
// spanning many poll steps: while the manager holds nothing that waits for a
// position, the polls inside it are left out, except the last poll block
// the hole reaches, which is polled as before; the files found are the same.
// A manager that waits is polled at every step, as before.
TEST(ContentAnalyzerReassembly, AQuietManagerIsNotPolledInsideAHole) {
  class Quiet : public RecordingHook {
   public:
    Quiet(std::vector<std::string>& events, bool waits) : RecordingHook(events, ~std::uint64_t{0}), FWaits(waits) {}
    bool waitsForPositions() const override { return FWaits; }

   private:
    bool FWaits;
  };
  constexpr std::size_t kSectors = 16384;  // 8 MiB: 32 poll steps
  constexpr std::uint64_t kHoleBegin = 40 * kBlockSize;
  constexpr std::uint64_t kHoleEnd = 7 * 0x100000 + 0x30000;  // inside the 29th step
  std::vector<std::string> seen[2];
  std::vector<Found> found[2];
  for (const bool waits : {true, false}) {
    TypeRegister types;
    Image image(kSectors);
    const int sized = types.add({"Sized", 100, vmSignatureOnly, scmRecognizer, 0, 8, 1 << 20, {{0, "HDR1"}}});
    image.put(10 * kBlockSize, "HDR1");
    image.setSizes(10 * kBlockSize, sized, 100);
    image.put(kHoleEnd + 4 * kBlockSize, "HDR1");
    image.setSizes(kHoleEnd + 4 * kBlockSize, sized, 300);
    TestKit::FaultyDataView view(image.bytes(), kBlockSize);
    view.knowZeros(kHoleBegin, kHoleEnd);
    std::vector<std::string>& events = seen[waits ? 0 : 1];
    ContentAnalyzer analyzer(types.reg(), [&events, waits](Utils::DataView&, std::uint32_t) {
      return std::make_shared<Quiet>(events, waits);
    });
    ASSERT_EQ(analyzer.setDefragEnabled(true), ErrorCodes::resOK);
    const ScanOutcome outcome = scanAll(analyzer, view, 0, 1);
    ASSERT_EQ(outcome.result, ErrorCodes::resOK);
    found[waits ? 0 : 1] = outcome.files;
  }
  EXPECT_EQ(found[0], found[1]);
  ASSERT_EQ(found[1].size(), 2u);
  const auto polls = [](const std::vector<std::string>& events) {
    std::vector<std::uint64_t> at;
    for (const std::string& e : events)
      if (e.rfind("scanUntil ", 0) == 0) at.push_back(std::stoull(e.substr(10)));
    return at;
  };
  const std::vector<std::uint64_t> every = polls(seen[0]);
  const std::vector<std::uint64_t> quiet = polls(seen[1]);
  // The scan comes into the hole from data the manager has not searched:
  // the first poll in the hole searches it, the rest of the hole is passed.
  const std::uint64_t firstInHole = (kHoleBegin + 0x3FFFF) / 0x40000 * 0x40000;
  const std::uint64_t lastInHole = kHoleEnd / 0x40000 * 0x40000;
  // Waiting: every step of the hole polled.
  for (std::uint64_t at = 0x40000; at <= lastInHole; at += 0x40000)
    EXPECT_NE(std::find(every.begin(), every.end(), at), every.end()) << at;
  // Quiet: the same polls but those between the hole's first and last.
  std::vector<std::uint64_t> expected;
  for (const std::uint64_t at : every)
    if (!(at > firstInHole && at < lastInHole)) expected.push_back(at);
  EXPECT_GT(every.size(), expected.size() + 20);
  EXPECT_EQ(quiet, expected);
}

}  // namespace ContentAnalyzerReassemblyTestFile
