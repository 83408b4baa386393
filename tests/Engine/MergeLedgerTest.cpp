// The merged scan's decisions on hand-made layouts: where the content scan's
// files go while it runs, and what each waiting named entry becomes at the
// end (good with which runs, or overwritten), and which held files remain
// files of their own.

#include "Engine/MergeLedger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace MergeLedgerTestFile {

namespace {

using VX::MergeLedger;
using Runs = MergeLedger::Runs;

constexpr std::uint64_t K = 4096;

MergeLedger::Entry entry(Runs runs, const char* family, bool knowable = true, bool chained = false,
                         bool live = false, std::uint64_t modified = 0) {
  MergeLedger::Entry e;
  e.FRuns = std::move(runs);
  e.FFamily = family;
  e.FKnowable = knowable;
  e.FChained = chained;
  e.FLive = live;
  e.FModified = modified;
  return e;
}

MergeLedger::Found found(Runs runs, const char* family) { return MergeLedger::Found{std::move(runs), family}; }

TEST(MergeLedgerRouteTest, DropsInsideTrustedHoldsInsideEntriesOffersTheRest) {
  MergeLedger ledger;
  ledger.addTrusted({{10 * K, 5 * K}, {40 * K, 2 * K}});
  ledger.addEntry(entry({{20 * K, 8 * K}}, "jpg"));
  struct Case {
    const char* FName;
    std::uint64_t FStart;
    MergeLedger::ERoute FRoute;
  } cases[] = {
      {"AtATrustedFilesStart", 10 * K, MergeLedger::mrDrop},
      {"InsideItsSecondRun", 41 * K, MergeLedger::mrDrop},
      {"RightAfterIt", 15 * K, MergeLedger::mrOffer},
      {"AtAnEntrysStart", 20 * K, MergeLedger::mrHold},
      {"AtAnEntrysLastByte", 28 * K - 1, MergeLedger::mrHold},
      {"PastTheEntry", 28 * K, MergeLedger::mrOffer},
      {"BeforeEverything", 0, MergeLedger::mrOffer},
  };
  std::size_t expectedHeld = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.FName);
    std::size_t held = 99;
    // A file reaching into a trusted one from before it is a file of its own.
    EXPECT_EQ(ledger.route(found({{c.FStart, 50 * K}}, "jpg"), &held), c.FRoute);
    if (c.FRoute == MergeLedger::mrHold) {
      EXPECT_EQ(held, expectedHeld++);
    }
  }
}

// A run against one file's data at [10 K, 20 K), in every place it can lie:
// the ledger's test against trusted data and the cross-link test between two
// files must agree.
struct PositionCase {
  const char* FName;
  Runs FRuns;
  bool FShares;
};

class MergeLedgerPositionTest : public ::testing::TestWithParam<PositionCase> {};

TEST_P(MergeLedgerPositionTest, ARunSharesBytesWithAFileExactlyWhenTheyOverlap) {
  const PositionCase& c = GetParam();
  const Runs file = {{10 * K, 10 * K}};
  MergeLedger ledger;
  ledger.addTrusted(file);
  EXPECT_EQ(ledger.overlapsTrusted(c.FRuns), c.FShares);
  std::vector<MergeLedger::Piece> pieces;
  for (const auto& [offset, length] : file) pieces.push_back({offset, length, 0});
  for (const auto& [offset, length] : c.FRuns) pieces.push_back({offset, length, 1});
  const std::vector<std::ptrdiff_t> expected =
      c.FShares ? std::vector<std::ptrdiff_t>{1, 0} : std::vector<std::ptrdiff_t>{-1, -1};
  EXPECT_EQ(MergeLedger::overlapping(pieces, 2), expected);
  const MergeLedger::Owners owners({{10 * K, 10 * K, 7}});
  EXPECT_EQ(owners.sharing(c.FRuns), c.FShares ? 7 : -1);
}

constexpr std::uint64_t kTop = ~std::uint64_t{0};

INSTANTIATE_TEST_SUITE_P(
    Positions, MergeLedgerPositionTest,
    ::testing::Values(PositionCase{"EndsBefore", {{0, 5 * K}}, false},
                      PositionCase{"EndsAtItsFirstByte", {{5 * K, 5 * K}}, false},
                      PositionCase{"ReachesIntoIt", {{5 * K, 5 * K + 1}}, true},
                      PositionCase{"BeginsAtItsFirstByte", {{10 * K, 1}}, true},
                      PositionCase{"Inside", {{12 * K, 2 * K}}, true},
                      PositionCase{"TheSameBytes", {{10 * K, 10 * K}}, true},
                      PositionCase{"CoversIt", {{5 * K, 20 * K}}, true},
                      PositionCase{"BeginsInsideAndRunsPast", {{15 * K, 10 * K}}, true},
                      PositionCase{"BeginsAtItsLastByte", {{20 * K - 1, 1}}, true},
                      PositionCase{"BeginsAtItsEnd", {{20 * K, 5 * K}}, false},
                      PositionCase{"After", {{30 * K, K}}, false},
                      PositionCase{"EmptyInside", {{12 * K, 0}}, false},
                      PositionCase{"ASecondRunInside", {{0, K}, {15 * K, K}}, true},
                      PositionCase{"ASecondRunAfter", {{0, K}, {25 * K, K}}, false},
                      PositionCase{"ReachingPastTheTopFromBefore", {{K, kTop}}, true},
                      PositionCase{"ReachingPastTheTopFromAfter", {{kTop - K, 2 * K}}, false}),
    [](const auto& info) { return std::string(info.param.FName); });

// Several files: each that shares bytes names one it shares them with; the
// others name none.
TEST(MergeLedgerOverlappingTest, EveryCrossLinkedFileNamesAnotherItSharesBytesWith) {
  // 0: a chain that runs into 1's data; 1: the file it runs into; 2: apart;
  // 3: inside 0's first run; 4: empty, where 1 lies; 5: two runs around 2.
  const std::vector<Runs> files = {{{0, 4 * K}, {10 * K, 2 * K}}, {{10 * K, 4 * K}}, {{20 * K, 2 * K}},
                                   {{K, K}},                      {{11 * K, 0}},      {{18 * K, 2 * K}, {22 * K, K}}};
  std::vector<MergeLedger::Piece> pieces;
  for (std::size_t i = 0; i < files.size(); ++i)
    for (const auto& [offset, length] : files[i]) pieces.push_back({offset, length, i});
  const std::vector<std::ptrdiff_t> other = MergeLedger::overlapping(pieces, files.size());
  ASSERT_EQ(other.size(), files.size());
  const auto shares = [&](std::size_t a, std::size_t b) {
    for (const auto& [ao, al] : files[a])
      for (const auto& [bo, bl] : files[b])
        if (al != 0 && bl != 0 && ao < bo + bl && bo < ao + al) return true;
    return false;
  };
  for (std::size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(i);
    bool any = false;
    for (std::size_t j = 0; j < files.size(); ++j) any = any || (j != i && shares(i, j));
    if (!any) {
      EXPECT_EQ(other[i], -1);
      continue;
    }
    ASSERT_GE(other[i], 0);
    EXPECT_TRUE(shares(i, static_cast<std::size_t>(other[i])));
  }
  EXPECT_EQ(other[2], -1);
  EXPECT_EQ(other[4], -1);
  // Asked of the files 0 to 2 as owners, a run names one whose bytes it
  // shares: behind a long piece that ends early (0's first run), past one
  // that reaches over it (1 inside 0's second).
  std::vector<MergeLedger::Piece> owned;
  for (std::size_t i = 0; i < 3; ++i)
    for (const auto& [offset, length] : files[i]) owned.push_back({offset, length, i});
  const MergeLedger::Owners owners(owned);
  EXPECT_EQ(owners.sharing({{3 * K, 2 * K}}), 0);
  EXPECT_EQ(owners.sharing({{5 * K, 4 * K}}), -1);
  EXPECT_EQ(owners.sharing({{13 * K, K}}), 1);
  EXPECT_EQ(owners.sharing({{14 * K, 6 * K}}), -1);
  EXPECT_EQ(owners.sharing({{14 * K, 6 * K}, {21 * K, 5 * K}}), 2);
}

struct Expect {
  MergeLedger::Runs FRuns;
  VX::ERecoveredState FState;
  std::ptrdiff_t FFound;
};

struct DecideCase {
  const char* FName;
  Runs FTrusted;
  std::vector<MergeLedger::Entry> FEntries;
  std::vector<MergeLedger::Found> FFound;  // routed in this order, all held
  std::vector<Expect> FVerdicts;           // per entry, in the order added
  std::vector<std::size_t> FUnclaimed;
};

class MergeLedgerDecideTest : public ::testing::TestWithParam<DecideCase> {};

// Every entry judged once, as the case expects, in device order of the
// entries' first bytes.
void expectVerdicts(const DecideCase& c, const std::vector<MergeLedger::Verdict>& verdicts,
                    const std::vector<std::size_t>& unclaimed) {
  ASSERT_EQ(verdicts.size(), c.FEntries.size());
  std::uint64_t lastStart = 0;
  for (const MergeLedger::Verdict& v : verdicts) {
    SCOPED_TRACE(v.FEntry);
    ASSERT_LT(v.FEntry, c.FVerdicts.size());
    const Expect& expected = c.FVerdicts[v.FEntry];
    EXPECT_EQ(v.FState, expected.FState);
    EXPECT_EQ(v.FRuns, expected.FRuns);
    EXPECT_EQ(v.FFound, expected.FFound);
    const std::uint64_t start = c.FEntries[v.FEntry].FRuns.front().first;
    EXPECT_GE(start, lastStart);
    lastStart = start;
  }
  EXPECT_EQ(unclaimed, c.FUnclaimed);
}

TEST_P(MergeLedgerDecideTest, JudgesEachEntryByWhatBeginsAtItsFirstByte) {
  const DecideCase& c = GetParam();
  MergeLedger ledger;
  ledger.addTrusted(c.FTrusted);
  for (const MergeLedger::Entry& e : c.FEntries) ledger.addEntry(e);
  for (const MergeLedger::Found& f : c.FFound) ASSERT_EQ(ledger.route(f), MergeLedger::mrHold);
  std::vector<std::size_t> unclaimed;
  const std::vector<MergeLedger::Verdict> verdicts = ledger.decide(unclaimed);
  expectVerdicts(c, verdicts, unclaimed);
}

// The same verdicts when the content scan hands entries over as it goes:
// before each file is routed, every entry the files routed so far settle is
// judged (frontier: the first byte of any file still to come), the rest at
// the end. Each verdict comes once, in device order, as decide gives it.
TEST_P(MergeLedgerDecideTest, JudgedAsTheScanGoesTheVerdictsAreTheSame) {
  const DecideCase& c = GetParam();
  MergeLedger ledger;
  ledger.addTrusted(c.FTrusted);
  for (const MergeLedger::Entry& e : c.FEntries) ledger.addEntry(e);
  std::vector<MergeLedger::Verdict> verdicts;
  const auto take = [&](std::vector<MergeLedger::Verdict> some) {
    for (MergeLedger::Verdict& v : some) verdicts.push_back(std::move(v));
  };
  for (std::size_t i = 0; i < c.FFound.size(); ++i) {
    std::uint64_t frontier = ~std::uint64_t{0};
    for (std::size_t j = i; j < c.FFound.size(); ++j) frontier = std::min(frontier, c.FFound[j].FRuns.front().first);
    take(ledger.decideBefore(frontier));
    ASSERT_EQ(ledger.route(c.FFound[i]), MergeLedger::mrHold);
  }
  std::vector<std::size_t> unclaimed;
  take(ledger.decide(unclaimed));
  expectVerdicts(c, verdicts, unclaimed);
}

// An entry is judged only once what could begin inside its data is known;
// a file that begins in a confirmed entry's data afterwards is its bytes.
TEST(MergeLedgerDecideBeforeTest, WaitsForTheEntrysEndThenDropsWhatBeginsInItsData) {
  MergeLedger ledger;
  ledger.addEntry(entry({{100 * K, 4 * K}}, "jpg"));
  ledger.addEntry(entry({{200 * K, 2 * K}}, "jpg"));
  EXPECT_EQ(ledger.nextUndecided(), std::make_pair(100 * K, 4 * K));
  ASSERT_EQ(ledger.route(found({{100 * K, 4 * K}}, "jpg")), MergeLedger::mrHold);
  EXPECT_TRUE(ledger.decideBefore(104 * K - 1).empty());  // its last bytes not passed
  const std::vector<MergeLedger::Verdict> first = ledger.decideBefore(150 * K);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].FEntry, 0u);
  EXPECT_EQ(first[0].FState, VX::rsDeleted);
  EXPECT_EQ(ledger.nextUndecided(), std::make_pair(200 * K, 2 * K));
  EXPECT_EQ(ledger.route(found({{101 * K, 100}}, "jpg")), MergeLedger::mrDrop);
  std::vector<std::size_t> unclaimed;
  const std::vector<MergeLedger::Verdict> rest = ledger.decide(unclaimed);
  ASSERT_EQ(rest.size(), 1u);
  EXPECT_EQ(rest[0].FEntry, 1u);
  EXPECT_EQ(rest[0].FState, VX::rsOverwritten);  // nothing of its kind found there
  EXPECT_TRUE(unclaimed.empty());
  EXPECT_EQ(ledger.nextUndecided(), std::make_pair(~std::uint64_t{0}, std::uint64_t{0}));
}

// A deleted photo of 3 clusters at 100 K, a deleted movie at 200 K guessed as
// 8 clusters that reassembly rebuilt from 200-203 K and 206-210 K (a live
// photo at 204-206 K between).
INSTANTIATE_TEST_SUITE_P(
    Layouts, MergeLedgerDecideTest,
    ::testing::Values(
        DecideCase{"SameKindCarvedTakesTheEntrysSize",
                   {},
                   {entry({{100 * K, 3 * K - 5}}, "jpg")},
                   // The photo as carved (its end marker a few bytes early)
                   // and its thumbnail inside it.
                   {found({{100 * K, 3 * K - 9}}, "jpg"), found({{100 * K + 600, 4000}}, "jpg")},
                   {{{{100 * K, 3 * K - 5}}, VX::rsDeleted, 0}},
                   {}},
        DecideCase{"SameKindRebuiltTakesTheRebuiltRuns",
                   {{204 * K, 2 * K}},
                   {entry({{200 * K, 8 * K}}, "mov")},
                   // Rebuilt movie; a photo in the guessed run that is not
                   // the movie's; a piece inside the movie's second run.
                   {found({{200 * K, 3 * K}, {206 * K, 4 * K}}, "mov"), found({{203 * K, K}}, "jpg"),
                    found({{207 * K, 100}}, "jpg")},
                   {{{{200 * K, 3 * K}, {206 * K, 4 * K}}, VX::rsDeleted, 0}},
                   {1}},
        // The content scan carved the start as one run too: the rebuilt
        // one is the file, the carved one its own bytes.
        DecideCase{"ARebuiltFileBeatsACarvedOneAtTheSameStart",
                   {{204 * K, 2 * K}},
                   {entry({{200 * K, 8 * K}}, "mov")},
                   {found({{200 * K, 8 * K}}, "mov"), found({{200 * K, 3 * K}, {206 * K, 4 * K}}, "mov")},
                   {{{{200 * K, 3 * K}, {206 * K, 4 * K}}, VX::rsDeleted, 1}},
                   {}},
        DecideCase{"FamiliesAliasExtensions",
                   {},
                   {entry({{200 * K, 8 * K}}, "mov")},
                   {found({{200 * K, 8 * K}}, "mov")},
                   {{{{200 * K, 8 * K}}, VX::rsDeleted, 0}},
                   {}},
        DecideCase{"OtherKindAtTheStartIsOverwritten",
                   {},
                   {entry({{100 * K, 3 * K}}, "jpg")},
                   {found({{100 * K, 2 * K}}, "mov")},
                   {{{{100 * K, 3 * K}}, VX::rsOverwritten, -1}},
                   {0}},
        DecideCase{"NothingWhereAKnownKindShouldBeginIsOverwritten",
                   {},
                   {entry({{100 * K, 3 * K}}, "jpg")},
                   {found({{101 * K, K}}, "jpg")},
                   {{{{100 * K, 3 * K}}, VX::rsOverwritten, -1}},
                   {0}},
        DecideCase{"NothingOfAnUnknowableKindStaysDeleted",
                   {},
                   {entry({{100 * K, 300}}, "txt", false)},
                   {},
                   {{{{100 * K, 300}}, VX::rsDeleted, -1}},
                   {}},
        DecideCase{"UnknowableReachingATrustedFileIsOverwritten",
                   {{101 * K, K}},
                   {entry({{100 * K, 3 * K}}, "txt", false)},
                   {},
                   {{{{100 * K, 3 * K}}, VX::rsOverwritten, -1}},
                   {}},
        DecideCase{"StartInsideATrustedFileIsOverwritten",
                   {{99 * K, 2 * K}},
                   {entry({{100 * K, 3 * K}}, "txt", false)},
                   {},
                   {{{{100 * K, 3 * K}}, VX::rsOverwritten, -1}},
                   {}},
        DecideCase{"CarvedSameKindReachingATrustedFileIsOverwritten",
                   {{102 * K, K}},
                   {entry({{100 * K, 3 * K}}, "jpg")},
                   {found({{100 * K, 2 * K + 10}}, "jpg")},
                   {{{{100 * K, 3 * K}}, VX::rsOverwritten, -1}},
                   {0}},
        DecideCase{"ChainedEntryKeepsItsOwnRuns",
                   {},
                   {entry({{200 * K, 2 * K}, {300 * K, 2 * K}}, "mov", true, true)},
                   {found({{200 * K, 2 * K}, {250 * K, 2 * K}}, "mov")},
                   {{{{200 * K, 2 * K}, {300 * K, 2 * K}}, VX::rsDeleted, 0}},
                   {}},
        DecideCase{"ChainedEntryReachingATrustedFileIsOverwritten",
                   {{301 * K, K}},
                   {entry({{200 * K, 2 * K}, {300 * K, 2 * K}}, "mov", true, true)},
                   {found({{200 * K, 2 * K}}, "mov")},
                   {{{{200 * K, 2 * K}, {300 * K, 2 * K}}, VX::rsOverwritten, -1}},
                   {0}},
        // Its second run begins inside the trusted file (once missed: the
        // distance to a member that begins before the run wrapped).
        DecideCase{"ChainedEntryWhoseRunBeginsInsideATrustedFileIsOverwritten",
                   {{299 * K, 2 * K}},
                   {entry({{200 * K, 2 * K}, {300 * K, 2 * K}}, "mov", true, true)},
                   {found({{200 * K, 2 * K}}, "mov")},
                   {{{{200 * K, 2 * K}, {300 * K, 2 * K}}, VX::rsOverwritten, -1}},
                   {0}},
        DecideCase{"TheNewerOfTwoEntriesAtOnePlaceTakesTheFile",
                   {},
                   {entry({{100 * K, 3 * K}}, "jpg", true, false, false, 1000),
                    entry({{100 * K, 2 * K}}, "jpg", true, false, false, 2000)},
                   {found({{100 * K, 2 * K}}, "jpg")},
                   {{{{100 * K, 3 * K}}, VX::rsOverwritten, -1}, {{{100 * K, 2 * K}}, VX::rsDeleted, 0}},
                   {}},
        DecideCase{"AnEntryInsideAConfirmedOnesDataIsOverwritten",
                   {},
                   {entry({{100 * K, 4 * K}}, "jpg"), entry({{102 * K, K}}, "txt", false)},
                   {found({{100 * K, 4 * K}}, "jpg")},
                   {{{{100 * K, 4 * K}}, VX::rsDeleted, 0}, {{{102 * K, K}}, VX::rsOverwritten, -1}},
                   {}},
        DecideCase{"ALiveEntryWithABrokenChainStaysLive",
                   {},
                   {entry({{100 * K, 3 * K}}, "jpg", true, false, true)},
                   {found({{100 * K, 3 * K}}, "jpg")},
                   {{{{100 * K, 3 * K}}, VX::rsLive, 0}},
                   {}}),
    [](const auto& info) { return std::string(info.param.FName); });

}  // namespace

}  // namespace MergeLedgerTestFile
