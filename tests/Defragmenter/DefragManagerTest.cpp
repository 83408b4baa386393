// The reassembly manager with scripted handlers: header search, assembly,
// allocations between files, and the resolution of waiting files.
#include "Defragmenter/DefragManager.h"

#include "BlockIO/DataViewSearchDb.h"
#include "BlockIO/ExtentList.h"
#include "BlockIO/MemoryDataView.h"
#include "ContentAnalysis/KnownFileData.h"
#include "DefragFakes.h"
#include "Foundation/Log.h"
#include "TestKit/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace DefragManagerTestFile {

using namespace ContentRecognition;
using namespace DefragFakes;

namespace {

constexpr std::uint64_t B = 16384;
constexpr std::uint64_t kAll = ~std::uint64_t{0};

using Extents = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

struct File {
  FileInf::EFileType type;
  Extents extents;
  bool operator==(const File&) const = default;
};

void PrintTo(const File& f, std::ostream* out) {
  *out << "{type " << f.type << ":";
  for (const auto& [b, e] : f.extents) *out << " [" << b << "," << e << ")";
  *out << "}";
}

std::vector<File> drain(DefragManager& manager) {
  std::vector<File> files;
  while (manager.hasRecognizedFiles()) {
    const RecognizedFile f = manager.popRecognizedFile();
    EXPECT_EQ(f.contentType, nullptr);
    EXPECT_EQ(f.name[0], '\0');
    File file{f.fileType, {}};
    for (const Utils::Extent& e : f.extents) file.extents.emplace_back(e.begin(), e.end());
    files.push_back(file);
  }
  return files;
}

// One 16 KiB block per character: 'D' data of entropy 8, 'F' zeros.
std::vector<std::uint8_t> blocks(const std::string& kinds) {
  std::vector<std::uint8_t> bytes(kinds.size() * B, 0);
  for (std::size_t k = 0; k < kinds.size(); ++k)
    if (kinds[k] == 'D')
      for (std::size_t i = k * B; i < (k + 1) * B; ++i) bytes[i] = static_cast<std::uint8_t>(i);
  return bytes;
}

// Layouts in offsets relative to the analyzer's start.
FileLayout contiguous(const Extents& pieces) {
  FileLayout layout;
  std::uint64_t parent = 0;
  for (const auto& [b, e] : pieces) {
    layout.appendSection(FileLayoutSection::createPlacedContiguous(b, parent, e - b));
    parent += e - b;
  }
  return layout;
}

// One section [0, end) with a gap of `length` that may start in [begin, last].
FileLayout withGap(std::uint64_t end, std::uint64_t length, std::uint64_t begin, std::uint64_t last,
                   bool verbose = false, std::uint32_t alignment = 16384) {
  FileLayoutSection s = FileLayoutSection::createWithGaps(0, end, 0, end - length);
  EXPECT_TRUE(s.addGap(FileLayoutSectionGap(length, begin, last)));
  s.setGapAlignment(alignment);
  s.setVerboseDebug(verbose);
  FileLayout layout;
  layout.appendSection(s);
  return layout;
}

// A manager over `bytes` with the handlers "QT" then "JPEG".
struct Rig {
  Rig(std::vector<std::uint8_t> bytes, std::map<std::uint64_t, Script> qt, std::map<std::uint64_t, Script> jpeg)
      : view(std::move(bytes)),
        manager(std::make_unique<DefragManager>(
            view,
            DefragHandlerFactories{fakeHandler("QT", std::move(qt), events, 0x2000000000),
                                   fakeHandler("JPEG", std::move(jpeg), events)},
            DefragBlockSize())) {}

  std::vector<std::string> events;
  Utils::MemoryDataView view;
  std::unique_ptr<DefragManager> manager;
};

std::size_t countContaining(const TestKit::LogCapture& capture, const std::string& text) {
  const std::vector<std::string> messages = capture.messages();
  return static_cast<std::size_t>(
      std::count_if(messages.begin(), messages.end(),
                    [&](const std::string& m) { return m.find(text) != std::string::npos; }));
}

struct TraceLevel {
  TraceLevel() : saved(Log::globalLevel) { Log::globalLevel = Log::llTrace; }
  ~TraceLevel() { Log::globalLevel = saved; }
  int saved;
};

}  // namespace

TEST(DefragManager, MakesHandlersInListOrderAndRegistersTheirPatterns) {
  std::vector<std::string> events;
  Utils::MemoryDataView view(std::vector<std::uint8_t>(64));
  DefragHandlerFactories list{fakeHandler("MOOV", {}, events), {nullptr, 0}, fakeHandler("JPEG", {}, events)};
  list.push_back({[](DefragManager&) { return std::shared_ptr<DefragContentHandler>(); }, 0});
  DefragManager manager(view, list, DefragBlockSize());
  EXPECT_EQ(events, (std::vector<std::string>{"MOOV register", "JPEG register"}));
  ASSERT_NE(view.getSearchDb(), nullptr);
  EXPECT_EQ(view.getSearchDb()->patterns().size(), 2u);

  // A cache the view already has stays.
  Utils::MemoryDataView other(std::vector<std::uint8_t>(64));
  const auto db = std::make_shared<Utils::DataViewSearchDb>();
  other.setSearchDb(db);
  DefragManager second(other, {}, DefragBlockSize());
  EXPECT_EQ(other.getSearchDb(), db);

  EXPECT_TRUE(makeReassemblyFactory({}) == nullptr);
  EXPECT_TRUE(makeReassemblyFactory(list) != nullptr);
}

// The scan's unit reaches the manager the factory makes and its analyzers.
TEST(DefragManager, AnalyzersWorkInTheUnitOfTheirScan) {
  for (const std::uint32_t unit : {4096u, 65536u}) {
    SCOPED_TRACE(unit);
    std::vector<std::string> events;
    Utils::MemoryDataView view(std::vector<std::uint8_t>(64));
    const std::shared_ptr<ReassemblyHook> hook = makeReassemblyFactory({fakeHandler("QT", {}, events)})(view, unit);
    auto* manager = dynamic_cast<DefragManager*>(hook.get());
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->defragBlockSize().bytes(), unit);
    FakeHandler handler(*manager, "JPEG", {}, events);
    EXPECT_EQ(handler.createAnalyzer(8)->defragBlockSize().bytes(), unit);
  }
}

// Each handler's next header is kept with the range it was found in; a
// handler is asked again only when the range left no longer holds it.
TEST(DefragManager, SearchesEachStretchOnce) {
  Rig rig(std::vector<std::uint8_t>(0x80000), {{10, {}}, {0x50000, {}}}, {{0x30000, {}}});
  rig.events.clear();
  rig.manager->scanUntil(0x40000);
  rig.manager->scanUntil(0x80000);
  rig.manager->scanUntil(0x80000);
  rig.manager->scanUntil(0x60000);
  EXPECT_EQ(rig.events, (std::vector<std::string>{
                            "QT find 0 262144", "JPEG find 0 262144", "QT analyze 10",
                            "QT find 11 262144",  // JPEG's header at 196608 is still ahead: kept
                            "JPEG analyze 196608", "QT find 196609 262144", "JPEG find 196609 262144",
                            "QT find 262144 524288", "JPEG find 262144 524288", "QT analyze 327680",
                            "QT find 327681 524288", "JPEG find 327681 524288"}));
}

// Known files' data: a header at a file's first byte is analysed, none
// inside; there the search looks at the first byte alone and goes on behind
// the data (or at the next file's first byte).
TEST(DefragManager, PassesOverHeadersInsideKnownFilesButTheirFirstByte) {
  Rig rig(std::vector<std::uint8_t>(16 * B), {{B, {}}, {4 * B, {}}, {8 * B + 10, {}}},
          {{B + 100, {}}, {2 * B, {}}, {10 * B, {}}});
  auto known = std::make_shared<KnownFileData>();
  known->add({Utils::Extent(B, 3 * B)});
  known->add({Utils::Extent(5 * B, 6 * B), Utils::Extent(8 * B, 9 * B)});
  rig.manager->skipKnownFileData(known);
  rig.events.clear();
  rig.manager->scanUntil(2 * B);
  rig.manager->scanUntil(16 * B);

  std::vector<std::string> analysed;
  for (const std::string& e : rig.events) {
    if (e.find(" analyze ") != std::string::npos) analysed.push_back(e);
    // Every search begins outside the known data or at a file's first byte.
    std::uint64_t begin = 0;
    if (std::sscanf(e.c_str(), "%*s find %lu", &begin) == 1) {
      SCOPED_TRACE(e);
      EXPECT_EQ(known->resumeAt(begin), begin);
    }
  }
  EXPECT_EQ(analysed, (std::vector<std::string>{"QT analyze 16384", "QT analyze 65536", "JPEG analyze 163840"}));
}

// A movie joined from parts searched for anywhere is not joined at a known
// file's first byte, which the file system gives whole; a picture there is
// still assembled, for its type.
TEST(DefragManager, AtAKnownFilesFirstByteNoMovieIsJoinedFromItsParts) {
  std::vector<std::string> events;
  Utils::MemoryDataView view(std::vector<std::uint8_t>(8 * B));
  DefragManager manager(view,
                        {fakeHandler("MOV", {{B, {}}, {4 * B, {}}}, events, 0x40000000, true),
                         fakeHandler("JPEG", {{2 * B, {}}}, events)},
                        DefragBlockSize());
  auto known = std::make_shared<KnownFileData>();
  known->add({Utils::Extent(B, 2 * B)});
  known->add({Utils::Extent(2 * B, 3 * B)});
  manager.skipKnownFileData(known);
  manager.scanUntil(8 * B);
  std::vector<std::string> analysed;
  for (const std::string& e : events)
    if (e.find(" analyze ") != std::string::npos) analysed.push_back(e);
  EXPECT_EQ(analysed, (std::vector<std::string>{"JPEG analyze 32768", "MOV analyze 65536"}));
}

// A photo at a known file's first byte is left to the recognizers: once one
// took the file there, nothing is assembled; where none did, it is, as
// anywhere. Told after the search has passed the byte, nothing changes.
// Only known files' first bytes, and only for handlers that leave them.
TEST(DefragManager, KnownFilesTakenByTheRecognizersAreNotAssembled) {
  std::vector<std::string> events;
  Utils::MemoryDataView view(std::vector<std::uint8_t>(8 * B));
  DefragManager manager(view,
                        {fakeHandler("MOV", {{6 * B, {}}}, events),
                         fakeHandler("JPEG", {{B, {}}, {2 * B, {}}, {4 * B, {}}}, events, 0x40000000, false, true)},
                        DefragBlockSize());
  auto known = std::make_shared<KnownFileData>();
  for (const std::uint64_t start : {B, 2 * B, 4 * B}) known->add({Utils::Extent(start, start + B / 2)});
  EXPECT_FALSE(manager.leavesToRecognizers(B)) << "no known data yet";
  manager.skipKnownFileData(known);
  EXPECT_TRUE(manager.leavesToRecognizers(B));
  EXPECT_FALSE(manager.leavesToRecognizers(B + 1));
  EXPECT_FALSE(manager.leavesToRecognizers(6 * B));
  EXPECT_TRUE(manager.leaveToRecognizers(B));
  manager.scanUntil(3 * B);
  EXPECT_FALSE(manager.leaveToRecognizers(2 * B));
  EXPECT_TRUE(manager.leaveToRecognizers(4 * B));
  manager.scanUntil(8 * B);
  std::vector<std::string> analysed;
  for (const std::string& e : events)
    if (e.find(" analyze ") != std::string::npos) analysed.push_back(e);
  EXPECT_EQ(analysed, (std::vector<std::string>{"JPEG analyze 32768", "MOV analyze 98304"}));

  // A handler that assembles every header leaves nothing to them.
  std::vector<std::string> others;
  DefragManager plain(view, {fakeHandler("JPEG", {{B, {}}}, others)}, DefragBlockSize());
  plain.skipKnownFileData(known);
  EXPECT_FALSE(plain.leavesToRecognizers(B));
  EXPECT_FALSE(plain.leaveToRecognizers(B));
}

TEST(DefragManager, AtOneHeaderPositionTheLaterHandlerAnalyses) {
  Rig rig(std::vector<std::uint8_t>(4 * B), {{B, Script{0, contiguous({{0, 100}}), FileInf::ftMOV}}},
          {{B, Script{0, contiguous({{0, 200}}), FileInf::ftExifJPEG}}});
  rig.manager->scanUntil(4 * B);
  EXPECT_EQ(std::count(rig.events.begin(), rig.events.end(), "QT analyze 16384"), 0);
  EXPECT_EQ(drain(*rig.manager), (std::vector<File>{{FileInf::ftExifJPEG, {{B, B + 200}}}}));
}

// A waiting file whose gap an exact file's extents pin down is delivered
// ahead of that exact file; an analyzer that fails leaves no trace.
TEST(DefragManager, ExactFilesCompleteWaitingOnesAheadOfThemselves) {
  Rig rig(std::vector<std::uint8_t>(20 * B),
          {{0, Script{1, withGap(8 * B, B, 5 * B, 6 * B), FileInf::ftMOV}},
           {4 * B, Script{2, contiguous({{B, 2 * B}}), FileInf::ftMP4}}},
          {{5 * B, Script{0, contiguous({{0, B}}), FileInf::ftExifJPEG}}});
  rig.manager->scanUntil(5 * B);  // the failed analyzer's extents would have pinned the gap at 5B
  EXPECT_FALSE(rig.manager->hasRecognizedFiles());
  rig.manager->scanUntil(6 * B);
  EXPECT_EQ(drain(*rig.manager), (std::vector<File>{{FileInf::ftMOV, {{0, 5 * B}, {6 * B, 8 * B}}},
                                                    {FileInf::ftExifJPEG, {{5 * B, 6 * B}}}}));
  TestKit::LogCapture capture;
  rig.manager->finalize();
  EXPECT_EQ(countContaining(capture, "Have 0 analyzers awaiting further information"), 1u);
}

// Allocations completing one waiting file are announced in turn and may
// complete the next: the files come out in that order.
TEST(DefragManager, CompletedFilesAnnounceTheirExtentsInTurn) {
  Rig rig(std::vector<std::uint8_t>(20 * B), {{0, Script{1, withGap(4 * B, B, B, 2 * B), FileInf::ftMOV}}},
          {{2 * B, Script{1, withGap(10 * B, 2 * B, 0, 2 * B), FileInf::ftExifJPEG}}});
  rig.manager->scanUntil(3 * B);
  EXPECT_FALSE(rig.manager->hasRecognizedFiles());
  Utils::ExtentList found;
  found.append(B, 2 * B);  // a file of the content scan: pins the first gap at B
  rig.manager->notifyAllocations(found);
  EXPECT_EQ(drain(*rig.manager), (std::vector<File>{{FileInf::ftMOV, {{0, B}, {2 * B, 4 * B}}},
                                                    {FileInf::ftExifJPEG, {{4 * B, 12 * B}}}}));
}

// What reaches a waiting layout shows in its verbose trace: every offer
// that fixes nothing writes one line.
TEST(DefragManager, OffersEachDistinctAllocationOnceAndNeverToItsAnnouncer) {
  TraceLevel level;
  Rig rig(std::vector<std::uint8_t>(20 * B), {{4 * B, Script{1, withGap(10 * B, 2 * B, 2 * B, 4 * B, true)}}}, {});
  TestKit::LogCapture capture;
  rig.manager->scanUntil(5 * B);
  const std::string miss = "Could not improve gaps using ";
  EXPECT_EQ(countContaining(capture, miss), 0u);  // its own certain extents were not offered to it

  struct Step {
    const char* name;
    Utils::Extent extent;
    std::size_t misses;
  };
  const Step steps[] = {
      {"inside the gap's range, shorter", {7 * B, 7 * B + 100}, 1},
      {"the same extent again", {7 * B, 7 * B + 100}, 1},
      {"same begin, other size", {7 * B, 7 * B + 200}, 2},
      {"over the file's data", {12 * B, 13 * B}, 3},
      {"beginning before the file's start", {3 * B, 5 * B}, 3},
      {"beyond the file's end", {14 * B, 15 * B}, 3},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    Utils::ExtentList list;
    list.append(step.extent);
    rig.manager->notifyAllocations(list);
    EXPECT_EQ(countContaining(capture, miss), step.misses);
  }
  EXPECT_FALSE(rig.manager->hasRecognizedFiles());
}

// A file is due once the scan has passed its end; a file whose end is not
// determined yet waits for the final pass, but still takes allocations.
TEST(DefragManager, WaitingFilesAreResolvedOnceTheScanPassesThem) {
  struct Case {
    const char* name;
    FileLayout layout;
    bool resolvedAt4B;
  };
  FileLayoutSection open = FileLayoutSection::createOpenEnded(0, 0);
  ASSERT_TRUE(open.addGap(FileLayoutSectionGap(B, B, 2 * B)));
  FileLayout openLayout;
  openLayout.appendSection(open);
  const Case cases[] = {
      {"ending at the scan's end", withGap(4 * B, B, B, 2 * B), true},
      {"ending a byte later", withGap(4 * B + 1, B, B, 2 * B), false},
      {"end not determined", openLayout, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(std::vector<std::uint8_t>(8 * B), {{0, Script{1, c.layout}}}, {});
    rig.manager->scanUntil(4 * B);
    EXPECT_EQ(rig.manager->hasRecognizedFiles(), c.resolvedAt4B);
    rig.manager->finalize();
    EXPECT_TRUE(rig.manager->hasRecognizedFiles());
  }

  // An undetermined end is unbounded for allocations, not a wrapped one.
  Rig rig(std::vector<std::uint8_t>(8 * B), {{B, Script{1, openLayout, FileInf::ftMOV}}}, {});
  rig.manager->scanUntil(2 * B);
  Utils::ExtentList found;
  found.append(3 * B, 4 * B);
  rig.manager->notifyAllocations(found);
  EXPECT_EQ(drain(*rig.manager), (std::vector<File>{{FileInf::ftMOV, {{B, 3 * B}}}}));
}

// The scan's read cache may drop what lies before this: a waiting file is
// read again from its header on when it is resolved; the header search
// reads from where it stands.
TEST(DefragManager, NeedsBytesFromItsEarliestWaitingFileOnOrFromItsSearch) {
  Rig rig(std::vector<std::uint8_t>(8 * B), {{B, Script{1, withGap(6 * B, B, B, 2 * B)}}}, {});
  EXPECT_EQ(rig.manager->firstOffsetStillNeeded(), 0u);
  rig.manager->scanUntil(B);
  EXPECT_EQ(rig.manager->firstOffsetStillNeeded(), B);  // searched up to B
  rig.manager->scanUntil(3 * B);
  EXPECT_EQ(rig.manager->firstOffsetStillNeeded(), B);  // the file at B waits: it ends at 7 B
  rig.manager->scanUntil(7 * B);
  EXPECT_TRUE(rig.manager->hasRecognizedFiles());
  EXPECT_EQ(rig.manager->firstOffsetStillNeeded(), 7 * B);  // resolved, handed out
}

// The passes at a file's resolution: entropy, then every permutation when
// there are at most 8, then the earliest gap positions.
TEST(DefragManager, ResolvesByEntropyThenPermutationsThenFallback) {
  struct Case {
    const char* name;
    std::string kinds;
    FileLayout layout;
    const char* message;
    std::vector<Extents> files;
  };
  // Gaps 1 byte longer than a block cannot be evaluated by entropy.
  const std::uint64_t odd = B + 1;
  std::vector<Extents> eight;
  for (std::uint64_t i = 0; i < 8; ++i) eight.push_back({{0, (1 + i) * B}, {(1 + i) * B + odd, 12 * B}});
  const Case cases[] = {
      {"entropy places the gap", "DDDDDDDDDFDD", withGap(12 * B, B, 8 * B, 10 * B), "Delivering entropy resolved ",
       {{{0, 9 * B}, {10 * B, 12 * B}}}},
      {"entropy finds nothing, 3 permutations", "DDDDDDDDDDDD", withGap(12 * B, B, 8 * B, 10 * B),
       "Delivering 3 permutations of ",
       {{{0, 8 * B}, {9 * B, 12 * B}}, {{0, 9 * B}, {10 * B, 12 * B}}, {{0, 10 * B}, {11 * B, 12 * B}}}},
      {"8 permutations", "DDDDDDDDDDDD", withGap(12 * B, odd, B, 8 * B), "Delivering 8 permutations of ", eight},
      {"9 permutations: fallback", "DDDDDDDDDDDD", withGap(12 * B, odd, B, 9 * B), "Delivering fallback of ",
       {{{0, B}, {B + odd, 12 * B}}}},
      // Too many to count; the layout reaches far past the view: clipped.
      {"too many: fallback", "DDDDDDDDDDDD", withGap(std::uint64_t{1} << 40, odd, B, B + (std::uint64_t{1} << 38)),
       "Delivering fallback of ", {{{0, B}, {B + odd, 12 * B}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(blocks(c.kinds), {{0, Script{1, c.layout, FileInf::ftMOV}}}, {});
    TestKit::LogCapture capture;
    rig.manager->scanUntil(12 * B);
    rig.manager->finalize();
    EXPECT_EQ(countContaining(capture, c.message), 1u);
    std::vector<File> expected;
    for (const Extents& e : c.files) expected.push_back({FileInf::ftMOV, e});
    EXPECT_EQ(drain(*rig.manager), expected);
    TestKit::LogCapture again;
    rig.manager->finalize();
    EXPECT_EQ(countContaining(again, "Have 0 analyzers awaiting further information"), 1u);
  }
}

// Only exact files and files completed through allocations announce their
// extents: a second waiting file inside the first learns from those alone.
TEST(DefragManager, FilesDeliveredByResolutionAreNotAnnounced) {
  struct Case {
    const char* name;
    Script first;
    std::vector<FileInf::EFileType> delivered;
  };
  FileLayout fixedAtB = withGap(4 * B, B, B, 2 * B);
  fixedAtB.fixGapsAtEarliestOffset();
  const Case cases[] = {
      {"exact", Script{0, fixedAtB, FileInf::ftMOV}, {FileInf::ftMOV, FileInf::ftExifJPEG}},
      {"permutations", Script{1, withGap(4 * B, B, B, 2 * B), FileInf::ftMOV}, {FileInf::ftMOV, FileInf::ftMOV}},
      {"fallback", Script{1, withGap(4 * B, B, B, 2 * B, false, 1), FileInf::ftMOV}, {FileInf::ftMOV}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The second file starts at 2B; its gap of 2 blocks may start from 2B to
    // 4B: the first file's data over [2B, 4B) would pin it at 2B.
    Rig rig(std::vector<std::uint8_t>(20 * B), {{0, c.first}},
            {{2 * B, Script{1, withGap(10 * B, 2 * B, 0, 2 * B), FileInf::ftExifJPEG}}});
    rig.manager->scanUntil(4 * B);
    std::vector<FileInf::EFileType> types;
    for (const File& f : drain(*rig.manager)) types.push_back(f.type);
    EXPECT_EQ(types, c.delivered);
  }
}

TEST(DefragManager, DeliveredExtentsStayInsideTheView) {
  Rig rig(std::vector<std::uint8_t>(12 * B),
          {{B, Script{0, contiguous({{0, 2 * B}}), FileInf::ftMOV}},
           {10 * B, Script{0, contiguous({{0, 3 * B}}), FileInf::ftMOV}},
           {11 * B, Script{0, contiguous({{2 * B, 3 * B}}), FileInf::ftMOV}}},
          {});
  TestKit::LogCapture capture;
  rig.manager->scanUntil(12 * B);
  EXPECT_EQ(drain(*rig.manager),
            (std::vector<File>{{FileInf::ftMOV, {{B, 3 * B}}}, {FileInf::ftMOV, {{10 * B, 12 * B}}}}));
  EXPECT_EQ(countContaining(capture, "Clipped reassembled file to the end of the view"), 2u);
}

TEST(DefragManager, FinalizeReportsAndResolvesEveryWaitingFile) {
  Rig rig(std::vector<std::uint8_t>(20 * B),
          {{0, Script{1, withGap(10 * B, B, B, 2 * B)}}, {3 * B, Script{1, withGap(10 * B, B, B, 2 * B)}}}, {});
  rig.manager->scanUntil(4 * B);
  TestKit::LogCapture capture;
  rig.manager->finalize();
  EXPECT_EQ(countContaining(capture, ": Have 2 analyzers awaiting further information"), 1u);
  EXPECT_EQ(countContaining(capture, ": Analyzer=[FakeAnalyzer: "), 2u);
  EXPECT_EQ(capture.messages().back(), "this=[DefragManager:]: Finalized");
  EXPECT_EQ(drain(*rig.manager).size(), 4u);  // two permutations each

  const RecognizedFile none = rig.manager->popRecognizedFile();
  EXPECT_EQ(none.fileType, FileInf::ftUnknown);
  EXPECT_TRUE(none.extents.empty());
}

}  // namespace DefragManagerTestFile
