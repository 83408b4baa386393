// The content scan over memory views with planted headers: which type wins a
// position, signatures beyond the first 32 bytes, the positions scanned in
// each block, failures that end the scan, and the scan's life cycle.
#include "ContentAnalysis/ContentAnalyzer.h"

#include "ContentAnalysis/ContentRecognizer.h"
#include "ContentAnalysis/ContentType.h"
#include "ContentAnalysis/ContentTypeRegister.h"
#include "ContentAnalysis/KnownFileData.h"
#include "TestKit/ContentScanKit.h"
#include "TestKit/FaultyDataView.h"
#include "TestKit/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace ContentAnalyzerTestFile {

using namespace ContentRecognition;
using namespace ContentScanKit;
using ErrorCodes::EResult;

namespace {

bool anyMessageContains(const TestKit::LogCapture& capture, const std::string& text) {
  const std::vector<std::string> messages = capture.messages();
  return std::any_of(messages.begin(), messages.end(),
                     [&](const std::string& m) { return m.find(text) != std::string::npos; });
}

// The types whose analyses a scan of `bytes` runs, in order, found by
// comparing every signature with the bytes at every scanned position:
// priority, then header signatures before offset ones, then the shorter
// header signature, then type and signature index.
std::vector<int> plainComparison(const std::vector<TypeRow>& rows, const std::vector<std::uint8_t>& bytes,
                                 const std::vector<int>& disabled, std::uint32_t first, std::uint32_t end) {
  std::vector<int> expected;
  for (std::uint64_t block = 0; block < bytes.size() / kBlockSize; ++block) {
    for (std::uint32_t i = first; i < end; ++i) {
      const std::uint64_t p = block * kBlockSize + i;
      std::vector<std::tuple<int, bool, std::size_t, int>> hits;
      for (int t = 0; t < static_cast<int>(rows.size()); ++t) {
        if (std::find(disabled.begin(), disabled.end(), t) != disabled.end()) continue;
        for (const Signature& s : rows[t].signatures) {
          const std::uint64_t at = p + s.offset;
          if (at + s.bytes.size() <= bytes.size() &&
              std::equal(s.bytes.begin(), s.bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                         [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }))
            hits.emplace_back(rows[t].priority, s.offset != 0, s.offset != 0 ? 0 : s.bytes.size(), t);
        }
      }
      std::stable_sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) {
        return std::tie(std::get<0>(a), std::get<1>(a), std::get<2>(a)) <
               std::tie(std::get<0>(b), std::get<1>(b), std::get<2>(b));
      });
      for (const auto& hit : hits) expected.push_back(std::get<3>(hit));
    }
  }
  return expected;
}

// Fills bytes with values in [low, low + span) from a fixed sequence: foreign
// bytes whose planted sizes are too large for a file.
void fillForeign(std::vector<std::uint8_t>& bytes, std::uint32_t seed, std::uint8_t low, std::uint8_t span) {
  std::uint32_t state = seed;
  for (std::uint8_t& b : bytes) {
    state = state * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(low + (state >> 16) % span);
  }
}

}  // namespace

TEST(ContentAnalyzerPriority, TypesAtOnePositionAreTriedInPriorityOrder) {
  TypeRegister types;
  const int low = types.add({"Low", 100, vmRecognizer, scmRecognizer, 0, 8, 1 << 20, {{0, "HDR1"}}});
  const int offset = types.add({"Offset", 100, vmSignatureOnly, scmRecognizer, 0, 8, 1 << 20, {{257, "ustar"}}});
  const int high = types.add({"High", 50, vmSignatureOnly, scmRecognizer, 0, 8, 1 << 20, {{0, "HDR1"}}});
  const int mid = types.add({"Mid", 100, vmSignatureOnly, scmRecognizer, 0, 8, 1 << 20, {{0, "HDR1"}}});
  const int shorter = types.add({"Short", 100, vmSignatureOnly, scmRecognizer, 0, 8, 1 << 20, {{0, "HD"}}});

  struct Case {
    const char* name;
    std::map<int, std::uint32_t> sizes;  // slot -> size of its file at the header
    std::vector<int> analyses;           // slots analysed, in order
    const char* winner;                  // nullptr: no file
    std::uint64_t size;
  };
  const Case cases[] = {
      // Low is confirmed by its recognizer while the list is built, before
      // any candidate is tried; its cached result is reused later.
      {"lowest priority value first", {{low, 300}, {high, 100}, {shorter, 200}}, {low, high}, "High", 100},
      {"shorter signature first at a tie", {{low, 300}, {shorter, 200}, {mid, 400}}, {low, high, shorter}, "Short",
       200},
      {"then the content type index", {{low, 300}, {mid, 400}, {offset, 500}}, {low, high, shorter}, "Low", 300},
      {"trie hit before an offset signature at a tie",
       {{mid, 400}, {offset, 500}},
       {low, high, shorter, mid},
       "Mid",
       400},
      {"offset signature last", {{offset, 500}}, {low, high, shorter, mid, offset}, "Offset", 500},
      {"a file outside the limits still ends the position", {{high, 4}, {shorter, 200}}, {low, high}, nullptr, 0},
      {"nothing found", {}, {low, high, shorter, mid, offset}, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image image(8);
    image.put(1024, "HDR1");
    image.put(1024 + 257, "ustar");
    for (const auto& [slot, size] : c.sizes) image.setSizes(1024, slot, size);
    Utils::MemoryDataView view = image.view();
    gAnalyses.clear();
    ContentAnalyzer analyzer(types.reg());
    const ScanOutcome outcome = scanAll(analyzer, view);
    EXPECT_EQ(outcome.result, ErrorCodes::resOK);
    EXPECT_EQ(gAnalyses, c.analyses);
    std::vector<Found> expected;
    if (c.winner != nullptr) expected.push_back({c.winner, FileInf::ftBMP, {{1024, 1024 + c.size}}});
    EXPECT_EQ(outcome.files, expected);
  }
}

TEST(ContentAnalyzerPriority, ATypeIsTriedOncePerMatchingSignature) {
  TypeRegister types;
  const int twice = types.add({"Twice", 100, vmSignatureOnly, scmRecognizer, 0, 8, 1 << 20, {{0, "AB"}, {0, "ABCD"}}});
  Image image(4);
  image.put(512, "ABCD");
  Utils::MemoryDataView view = image.view();
  ContentAnalyzer analyzer(types.reg());
  const ScanOutcome outcome = scanAll(analyzer, view);
  EXPECT_TRUE(outcome.files.empty());
  EXPECT_EQ(gAnalyses, (std::vector<int>{twice, twice}));
}

TEST(ContentAnalyzerSignatures, SignatureBeyondTheWindowIsReadWhereItStands) {
  TypeRegister types;
  types.add({"Tar", 150, vmSignatureOnly, scmRecognizer, 0, 8, 1 << 20, {{257, "ustar"}}});
  struct Case {
    const char* name;
    std::uint64_t at;  // where the signature bytes are planted
    std::string bytes;
    std::vector<Found> expected;
  };
  const std::uint64_t end = 8 * kBlockSize;
  const Case cases[] = {
      {"inside the view", 512 + 257, "ustar", {{"Tar", FileInf::ftBMP, {{512, 612}}}}},
      {"ending at the view's end", end - 5, "ustar", {{"Tar", FileInf::ftBMP, {{end - 262, end - 162}}}}},
      {"cut by the view's end", end - 3, "ust", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image image(8);
    image.put(c.at, c.bytes);
    const std::uint64_t header = c.at - 257;
    if (header + 24 <= end) image.setSizes(header, 0, 100);
    Utils::MemoryDataView view = image.view();
    ContentAnalyzer analyzer(types.reg());
    const ScanOutcome outcome = scanAll(analyzer, view);
    EXPECT_EQ(outcome.result, ErrorCodes::resOK);
    EXPECT_EQ(outcome.files, c.expected);
  }
}

TEST(ContentAnalyzerSignatures, MoreThanThirtyTwoTypesOnOneHeaderAreAllTried) {
  TestKit::LogCapture capture;
  TypeRegister types;
  for (int i = 0; i < 40; ++i) {
    static std::string names[40];
    names[i] = "T" + std::to_string(i);
    types.add({names[i].c_str(), 100, vmSignatureOnly, scmRecognizer, 0, 8, 1 << 20, {{0, "HDR1"}}});
  }
  Image image(4);
  image.put(512, "HDR1");
  image.setSizes(512, 39, 64);
  Utils::MemoryDataView view = image.view();
  ContentAnalyzer analyzer(types.reg());
  const ScanOutcome outcome = scanAll(analyzer, view);
  EXPECT_EQ(outcome.files, (std::vector<Found>{{"T39", FileInf::ftBMP, {{512, 576}}}}));
  EXPECT_EQ(gAnalyses.size(), 40u);
  EXPECT_TRUE(anyMessageContains(capture, "More than 32 signatures share the header of T32"));
}

// Every position's candidates, in the order they are tried, against a plain
// comparison of every signature with the bytes there: signatures sharing
// prefixes, one-byte ones, a 32-byte one, several of one type, one at an
// offset, at sector starts, inside sectors and in the view's last bytes,
// with and without some types disabled. Nothing is found (the planted
// sizes stay zero), so every candidate's analysis runs and is recorded.
TEST(ContentAnalyzerSignatures, CandidatesAreEverySignatureMatchingThereInPriorityOrder) {
  // The types whose signatures start with "A" come last: their analyses
  // read sizes 48 bytes or more behind the position, past the 32-byte site.
  const std::vector<TypeRow> rows = {
      {"FF", 120, vmSignatureOnly, scmRecognizer, 0, 8, 1 << 20, {{0, "\xFF"}}},
      {"FF D8 FF", 50, vmSignatureOnly, scmRecognizer, 0, 8, 1 << 20, {{0, "\xFF\xD8\xFF"}}},
      {"Zeros", 100, vmSignatureOnly, scmRecognizer, 0, 8, 1 << 20, {{0, std::string("\0\0\0\x01", 4)}}},
      {"Tar", 100, vmSignatureOnly, scmRecognizer, 0, 8, 1 << 20, {{257, "ustar"}}},
      {"A", 100, vmSignatureOnly, scmRecognizer, 0, 8, 1 << 20, {{0, "A"}}},
      {"AB", 90, vmSignatureOnly, scmRecognizer, 0, 8, 1 << 20, {{0, "AB"}}},
      {"ABC or XY", 100, vmSignatureOnly, scmRecognizer, 0, 8, 1 << 20, {{0, "ABC"}, {0, "XY"}}},
      {"ABC too", 90, vmSignatureOnly, scmRecognizer, 0, 8, 1 << 20, {{0, "ABC"}}},
      {"ABX", 80, vmSignatureOnly, scmRecognizer, 0, 8, 1 << 20, {{0, "ABX"}}},
      {"Long", 100, vmSignatureOnly, scmRecognizer, 0, 8, 1 << 20, {{0, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"}}},
      {"AB or A", 95, vmSignatureOnly, scmRecognizer, 0, 8, 1 << 20, {{0, "AB"}, {0, "A"}}},
  };
  // Sites far enough apart that no analysis reads its sizes (16 to 104
  // bytes behind the candidate) from another site: they stay zero.
  const std::vector<std::pair<std::uint64_t, std::string>> sites = {
      {0, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"},
      {200, "ABC"},
      {512, "A"},
      {700, "ABX"},
      {1024, "\xFF\xD8\xFF\xE0"},
      {1200, "\xFF\xD8"},
      {1536, std::string("\0\0\0\x01", 4)},
      {1700, "AB"},
      {2048, "XY"},
      {2300, "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234"},  // one byte short of Long
      {2560, "\xFF"},
      {2560 + 257, "ustar"},
      {3072 + 300, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"},
      {3584 + 511, "ABC"},  // across a sector boundary
  };
  struct Case {
    const char* name;
    std::string tail;           // the view's last bytes
    std::vector<int> disabled;  // types switched off before the scan
    std::uint32_t first, end;   // offsets scanned in each block
  };
  const Case cases[] = {
      {"every byte", "", {}, 0, kBlockSize},
      {"sector starts", "", {}, 0, 1},
      {"one-byte signature in the last byte", "\xFF", {}, 0, kBlockSize},
      {"one-byte signature in the last byte, sector starts", "\xFF", {}, kBlockSize - 1, kBlockSize},
      {"shared prefix in the last two bytes", "AB", {}, 0, kBlockSize},
      {"longer signature cut by the view's end", "\xFF\xD8", {}, 0, kBlockSize},
      {"last byte starts a two-byte signature", "X", {}, 0, kBlockSize},
      {"one-byte signatures disabled", "A", {0, 4, 10}, 0, kBlockSize},
      {"longer signatures on the one-byte paths disabled", "\xFF", {1, 5, 6, 7, 8, 9}, 0, kBlockSize},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TypeRegister types;
    for (const TypeRow& row : rows) types.add(row);
    Image image(16);
    for (const auto& [at, bytes] : sites) image.put(at, bytes);
    image.put(image.bytes().size() - c.tail.size(), c.tail);
    const std::vector<std::uint8_t>& bytes = image.bytes();

    const std::vector<int> expected = plainComparison(rows, bytes, c.disabled, c.first, c.end);

    Utils::MemoryDataView view = image.view();
    ContentAnalyzer analyzer(types.reg());
    for (const int t : c.disabled) analyzer.contentType(t)->setEnabled(false);
    gAnalyses.clear();
    const ScanOutcome outcome = scanAll(analyzer, view, c.first, c.end);
    EXPECT_EQ(outcome.result, ErrorCodes::resOK);
    EXPECT_TRUE(outcome.files.empty());
    EXPECT_EQ(gAnalyses, expected);
  }
}

// Runs of one byte, as never-written zeros or erased flash leave them, are
// passed over without a look at each position where no signature can match
// there; the candidates must still be exactly those of a plain comparison at
// every position. Runs of 00 and FF end at every offset around a signature
// (before it, inside it, behind it), among signatures that begin with zero
// bytes (MPEG's and ICO's), a QuickTime-like one at offset 4, tar's at 257,
// one of zeros alone, and a one-byte FF one. The bytes outside the runs vary
// (no run of their own), and the planted sizes they give are read but do not
// change which positions are tried; at the planted signatures they are 0.
TEST(ContentAnalyzerSignatures, RunsOfOneByteGiveTheCandidatesOfAPlainComparison) {
  const std::vector<TypeRow> base = {
      {"MPEG", 100, vmSignatureOnly, scmRecognizer, 0, 8, 1 << 20, {{0, std::string("\0\0\x01\xBA", 4)}}},
      {"ICO", 100, vmSignatureOnly, scmRecognizer, 0, 8, 1 << 20, {{0, std::string("\0\0\x01\0", 4)}}},
      {"Movie", 90, vmSignatureOnly, scmRecognizer, 0, 8, 1 << 20, {{4, "ftyp"}, {4, "moov"}}},
      {"Tar", 100, vmSignatureOnly, scmRecognizer, 0, 8, 1 << 20, {{257, "ustar"}}},
      {"JPEG", 50, vmSignatureOnly, scmRecognizer, 0, 8, 1 << 20, {{0, "\xFF\xD8\xFF"}}},
  };
  TypeRow zerosAlone{"Zeros alone", 100, vmSignatureOnly, scmRecognizer, 0, 8, 1 << 20,
                     {{0, std::string(8, '\0')}}};
  TypeRow oneFF{"FF", 120, vmSignatureOnly, scmRecognizer, 0, 8, 1 << 20, {{0, "\xFF"}}};
  struct Planted {
    const char* name;
    std::uint32_t offset;  // of its bytes from the sector start
    std::string bytes;
  };
  const Planted planted[] = {
      {"MPEG", 0, std::string("\0\0\x01\xBA", 4)},
      {"ICO", 0, std::string("\0\0\x01\0", 4)},
      {"Movie", 4, "ftyp"},
      {"Tar", 257, "ustar"},
      {"JPEG", 0, "\xFF\xD8\xFF"},
  };
  struct Register {
    const char* name;
    std::vector<TypeRow> rows;
  };
  std::vector<TypeRow> withZeros = base, withFF = base;
  withZeros.push_back(zerosAlone);
  withFF.push_back(oneFF);
  const Register registers[] = {{"plain", base}, {"a signature of zeros alone", withZeros}, {"a one-byte FF", withFF}};

  constexpr std::size_t kSectors = 48;
  constexpr std::uint64_t kRunStart = 8 * kBlockSize;
  constexpr std::uint64_t kSite = 24 * kBlockSize;  // the sector the signature is planted in
  for (const Register& r : registers) {
    SCOPED_TRACE(r.name);
    for (const std::uint8_t fill : {std::uint8_t{0x00}, std::uint8_t{0xFF}}) {
      SCOPED_TRACE(fill == 0 ? "zeros" : "FF");
      // Types that match inside FF runs would read their planted sizes as
      // FF there, a failed analysis that ends the scan: the registers with
      // extra types run on zeros only.
      if (fill == 0xFF && r.rows.size() != base.size()) continue;
      for (const Planted& site : planted) {
        SCOPED_TRACE(site.name);
        const std::uint64_t at = kSite + site.offset;
        for (int shift = -40; shift <= 40; ++shift) {
          // Every byte of each sector too, for a few: the extra types match at
          // every byte of a zero run, and each match is logged.
          const bool everyByte = shift % 20 == 0 && r.rows.size() == base.size();
          SCOPED_TRACE("run ends at " + std::to_string(shift) + " from the signature" +
                       (everyByte ? ", every byte" : ""));
          Image image(kSectors);
          std::vector<std::uint8_t>& bytes = image.bytes();
          fillForeign(bytes, 12345, 0x40, 0x30);
          std::fill(bytes.begin() + kRunStart, bytes.begin() + static_cast<std::ptrdiff_t>(at) + shift, fill);
          std::copy(site.bytes.begin(), site.bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
          // A second long run to the view's end, and the signature again inside it.
          std::fill(bytes.begin() + 32 * kBlockSize, bytes.end(), fill);
          std::copy(site.bytes.begin(), site.bytes.end(),
                    bytes.begin() + static_cast<std::ptrdiff_t>(40 * kBlockSize + site.offset + 1));
          // No files at the planted signatures: sizes of FF would fail the analysis.
          for (int slot = 0; slot < static_cast<int>(r.rows.size()); ++slot) {
            image.setSizes(kSite, slot, 0);
            image.setSizes(40 * kBlockSize + 1, slot, 0);
          }

          const std::uint32_t first = 0, end = everyByte ? kBlockSize : 1;
          TypeRegister types;
          for (const TypeRow& row : r.rows) types.add(row);
          const std::vector<int> expected = plainComparison(r.rows, bytes, {}, first, end);
          Utils::MemoryDataView view = image.view();
          ContentAnalyzer analyzer(types.reg());
          gAnalyses.clear();
          const ScanOutcome outcome = scanAll(analyzer, view, first, end);
          EXPECT_EQ(outcome.result, ErrorCodes::resOK);
          EXPECT_EQ(gAnalyses, expected);
        }
      }
    }
  }
}

// A hole the view knows of is passed in one step where no active signature
// can match zeros: no position inside it is read, and the candidates are
// still those of a plain comparison, with signatures planted just before the
// hole, on its end, and at positions inside it whose bytes (tar's at 257, a
// QuickTime-like one at 4) lie past its end. With a signature made of zeros
// alone the hole is scanned as before.
TEST(ContentAnalyzerSignatures, AHoleTheViewKnowsIsPassedUnreadWithThePlainCandidates) {
  const std::vector<TypeRow> base = {
      {"MPEG", 100, vmSignatureOnly, scmRecognizer, 0, 8, 1 << 20, {{0, std::string("\0\0\x01\xBA", 4)}}},
      {"Movie", 90, vmSignatureOnly, scmRecognizer, 0, 8, 1 << 20, {{4, "ftyp"}}},
      {"Tar", 100, vmSignatureOnly, scmRecognizer, 0, 8, 1 << 20, {{257, "ustar"}}},
      {"JPEG", 50, vmSignatureOnly, scmRecognizer, 0, 8, 1 << 20, {{0, "\xFF\xD8\xFF"}}},
  };
  std::vector<TypeRow> withZeros = base;
  withZeros.push_back({"Zeros alone", 100, vmSignatureOnly, scmRecognizer, 0, 8, 1 << 20, {{0, std::string(8, '\0')}}});
  constexpr std::size_t kSectors = 2048;
  constexpr std::uint64_t kHoleBegin = 16 * kBlockSize;
  constexpr std::uint64_t kHoleEnd = 2000 * kBlockSize;
  struct Planted {
    std::uint64_t at;
    std::string bytes;
  };
  const Planted planted[] = {{kHoleBegin - kBlockSize, "\xFF\xD8\xFF"},
                             {kHoleEnd, "\xFF\xD8\xFF"},
                             {kHoleEnd + 3, "ustar"},  // tar's header at kHoleEnd + 3 - 257
                             {kHoleEnd + 1, "ftyp"}};              // the movie's at kHoleEnd - 3
  for (const bool zerosAlone : {false, true}) {
    SCOPED_TRACE(zerosAlone ? "a signature of zeros alone" : "no signature of zeros");
    const std::vector<TypeRow>& rows = zerosAlone ? withZeros : base;
    Image image(kSectors);
    std::vector<std::uint8_t>& bytes = image.bytes();
    fillForeign(bytes, 4242, 0x40, 0x30);
    std::fill(bytes.begin() + kHoleBegin, bytes.begin() + kHoleEnd, 0);
    for (const Planted& p : planted) std::copy(p.bytes.begin(), p.bytes.end(), bytes.begin() + p.at);
    TypeRegister types;
    for (const TypeRow& row : rows) types.add(row);
    // Zeros alone match at every position of the hole: its block starts are enough.
    const std::uint32_t end = zerosAlone ? 1 : kBlockSize;
    const std::vector<int> expected = plainComparison(rows, bytes, {}, 0, end);
    TestKit::FaultyDataView view(bytes, kBlockSize);
    view.knowZeros(kHoleBegin, kHoleEnd);
    ContentAnalyzer analyzer(types.reg());
    gAnalyses.clear();
    const ScanOutcome outcome = scanAll(analyzer, view, 0, end);
    EXPECT_EQ(outcome.result, ErrorCodes::resOK);
    EXPECT_EQ(gAnalyses, expected);
    const auto inside = std::count_if(view.requests().begin(), view.requests().end(), [](const auto& request) {
      return request.first >= kHoleBegin + kBlockSize && request.first < kHoleEnd - kBlockSize;
    });
    if (zerosAlone)
      EXPECT_GT(inside, 0);
    else
      EXPECT_EQ(inside, 0);
  }
}

// Blocks of foreign bytes where no signature matches at any position are
// passed over a run at a time, not position by position. The candidates must
// still be exactly those of a plain comparison at every position, with
// signatures planted at block starts, inside blocks and across their ends,
// at offsets (a QuickTime-like one at 4, tar's at 257), with a one-byte FF
// signature, and with a type disabled for the scan (its signature matches
// nothing then). The foreign bytes' planted sizes are too large for a file.
TEST(ContentAnalyzerSignatures, BlocksWithoutAMatchingSignatureArePassedOverWithThePlainCandidates) {
  const std::vector<TypeRow> base = {
      {"Header", 100, vmSignatureOnly, scmRecognizer, 0, 8, 1 << 20, {{0, "HDR1"}}},
      {"Movie", 90, vmSignatureOnly, scmRecognizer, 0, 8, 1 << 20, {{4, "ftyp"}}},
      {"Tar", 100, vmSignatureOnly, scmRecognizer, 0, 8, 1 << 20, {{257, "ustar"}}},
  };
  std::vector<TypeRow> withFF = base;
  withFF.push_back({"FF", 120, vmSignatureOnly, scmRecognizer, 0, 8, 1 << 20, {{0, "\xFF"}}});
  constexpr std::size_t kSectors = 256;
  const std::pair<std::uint64_t, std::string> planted[] = {
      {8 * kBlockSize, "HDR1"},        {20 * kBlockSize + 1, "HDR1"},   {33 * kBlockSize - 2, "HDR1"},
      {40 * kBlockSize + 4, "ftyp"},   {57 * kBlockSize + 3, "ftyp"},   {70 * kBlockSize + 257, "ustar"},
      {90 * kBlockSize + 256, "ustar"}, {120 * kBlockSize, "\xFF\x40"}, {200 * kBlockSize + 7, "\xFF"},
      {255 * kBlockSize + 4, "ftyp"},
  };
  for (const auto& [registerName, rows] : {std::pair{"plain", base}, std::pair{"a one-byte FF", withFF}}) {
    for (const std::vector<int>& disabled : {std::vector<int>{}, std::vector<int>{0}}) {
      for (const std::uint32_t end : {1u, kBlockSize}) {
        SCOPED_TRACE(std::string(registerName) + (disabled.empty() ? "" : ", Header disabled") +
                     (end == 1 ? ", sector starts" : ", every byte"));
        Image image(kSectors);
        std::vector<std::uint8_t>& bytes = image.bytes();
        // No signature begins with two of these bytes.
        fillForeign(bytes, 2026, 0x50, 0x20);
        for (const auto& [at, text] : planted) image.put(at, text);
        TypeRegister types;
        for (const TypeRow& row : rows) types.add(row);
        const std::vector<int> expected = plainComparison(rows, bytes, disabled, 0, end);
        Utils::MemoryDataView view = image.view();
        ContentAnalyzer analyzer(types.reg());
        for (const int slot : disabled) analyzer.contentType(slot)->setEnabled(false);
        gAnalyses.clear();
        ASSERT_EQ(analyzer.beginScan(view, 0, kSectors, 0, end), ErrorCodes::resOK);
        std::size_t calls = 0;
        while (!analyzer.isFinished()) {
          ASSERT_EQ(analyzer.scanNextBlock(), ErrorCodes::resOK);
          ++calls;
        }
        ASSERT_EQ(analyzer.endScan(), ErrorCodes::resOK);
        EXPECT_EQ(gAnalyses, expected);
        EXPECT_LT(calls, kSectors / 4);
      }
    }
  }
}

// A recognizer that keeps exactly the promise MP3's and AAC's make about FF
// runs, and no more: it refuses a candidate whose first 32 bytes are all FF
// and takes any other FF as a file of one byte. A scan passing over FF runs
// must still find one wherever those 32 bytes reach past a run's end or the
// view's end.
ContentTypeDefinition gEdgeDefinition = [] {
  ContentTypeDefinition d{};
  std::strncpy(d.Name, "Run edge", sizeof d.Name - 1);
  d.Priority = 100;
  d.ValidationMethod = vmRecognizer;
  d.SizeCalculationMethod = scmRecognizer;
  d.Signatures[0] = ContentTypeSignature{0, 1, {0xFF}};
  d.MinAllowedSize = 1;
  d.MaxAllowedSize = 1 << 20;
  d.FileTypes[0] = FileInf::ftBMP;
  return d;
}();

class RunEdgeRecognizer : public ContentRecognizer {
 public:
  explicit RunEdgeRecognizer(Utils::DataView* view) : ContentRecognizer(view, &gEdgeDefinition) {}
  static ContentRecognizer* create(Utils::DataView* view) { return new RunEdgeRecognizer(view); }
  static bool refusesConstantRun(std::uint8_t value) { return value == 0xFF; }

 protected:
  ErrorCodes::EResult doAnalyze() override {
    const std::uint8_t* head = view()->data(0, maxSignatureLength);
    if (head != nullptr && std::all_of(head, head + maxSignatureLength, [](std::uint8_t b) { return b == 0xFF; }))
      return ErrorCodes::resOK;
    addRecognizedFile(FileInf::ftBMP, 1, "");
    return ErrorCodes::resOK;
  }
};

TEST(ContentAnalyzerSignatures, RunsARecognizerRefusesAreStillAskedWhereTheyEnd) {
  ContentTypeRegister types;
  types.add(&gEdgeDefinition, &RunEdgeRecognizer::create, "RunEdgeRecognizer", &RunEdgeRecognizer::refusesConstantRun);
  constexpr std::size_t kSectors = 48;
  constexpr std::uint64_t kRunStart = 8 * kBlockSize;
  constexpr std::uint64_t kRunEnd = 24 * kBlockSize;
  for (int shift = -40; shift <= 40; ++shift) {
    for (const std::uint32_t end : {1u, kBlockSize}) {
      SCOPED_TRACE("run ends at " + std::to_string(shift) + " from a sector start" +
                   (end == 1 ? ", sector starts" : ", every byte"));
      Image image(kSectors);
      std::vector<std::uint8_t>& bytes = image.bytes();
      fillForeign(bytes, 12345, 0x40, 0x30);
      std::fill(bytes.begin() + kRunStart, bytes.begin() + static_cast<std::ptrdiff_t>(kRunEnd) + shift, 0xFF);
      // A run to the view's end, broken once by a byte that is not FF.
      std::fill(bytes.begin() + 32 * kBlockSize, bytes.end(), 0xFF);
      bytes[40 * kBlockSize + static_cast<std::size_t>(300 + shift)] = 0x00;
      std::vector<Found> expected;
      for (std::uint64_t block = 0; block < kSectors; ++block) {
        for (std::uint32_t i = 0; i < end; ++i) {
          const std::uint64_t p = block * kBlockSize + i;
          const bool refused = p + maxSignatureLength <= bytes.size() &&
                               std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(p),
                                           bytes.begin() + static_cast<std::ptrdiff_t>(p + maxSignatureLength),
                                           [](std::uint8_t b) { return b == 0xFF; });
          if (bytes[p] == 0xFF && !refused) expected.push_back({"Run edge", FileInf::ftBMP, {{p, p + 1}}});
        }
      }
      Utils::MemoryDataView view = image.view();
      ContentAnalyzer analyzer(types);
      const ScanOutcome outcome = scanAll(analyzer, view, 0, end);
      EXPECT_EQ(outcome.result, ErrorCodes::resOK);
      EXPECT_EQ(outcome.files, expected);
    }
  }
}

TEST(ContentAnalyzerPositions, OnlyTheGivenOffsetsOfEachBlockAreScanned) {
  TypeRegister types;
  types.add({"Sized", 100, vmSignatureOnly, scmRecognizer, 0, 8, 1 << 20, {{0, "HDR1"}}});
  Image image(8);
  for (std::uint64_t at : {512 + 50, 1024 + 100, 1536 + 150, 2048 + 199, 2560 + 200, 3072}) {
    image.put(at, "HDR1");
    image.setSizes(at, 0, 10);
  }
  struct Case {
    const char* name;
    std::uint32_t first, end;
    std::vector<std::uint64_t> found;
  };
  const Case cases[] = {
      {"a range inside each block", 100, 200, {1124, 1686, 2247}},
      {"block starts only", 0, 1, {3072}},
      {"every byte", 0, kBlockSize, {562, 1124, 1686, 2247, 2760, 3072}},
      {"an empty range", 100, 100, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Utils::MemoryDataView view = image.view();
    ContentAnalyzer analyzer(types.reg());
    const ScanOutcome outcome = scanAll(analyzer, view, c.first, c.end);
    EXPECT_EQ(outcome.result, ErrorCodes::resOK);
    std::vector<Found> expected;
    for (std::uint64_t at : c.found) expected.push_back({"Sized", FileInf::ftBMP, {{at, at + 10}}});
    EXPECT_EQ(outcome.files, expected);
  }
}

TEST(ContentAnalyzerPositions, SkippingRecognizedDataFindsNoHeaderInsideAFile) {
  TypeRegister types;
  types.add({"Sized", 100, vmSignatureOnly, scmRecognizer, 0, 8, 1 << 20, {{0, "HDR1"}}});
  Image image(8);
  for (std::uint64_t at : {1024, 1536, 2600}) image.put(at, "HDR1");
  image.setSizes(1024, 0, 1500);  // to 2524
  image.setSizes(1536, 0, 20);
  image.setSizes(2600, 0, 30);
  for (bool scanRecognized : {true, false}) {
    SCOPED_TRACE(scanRecognized ? "recognized data scanned" : "recognized data skipped");
    Utils::MemoryDataView view = image.view();
    ContentAnalyzer analyzer(types.reg());
    ASSERT_EQ(analyzer.setScanRecognizedData(scanRecognized), ErrorCodes::resOK);
    std::vector<Found> expected{{"Sized", FileInf::ftBMP, {{1024, 2524}}}};
    if (scanRecognized) expected.push_back({"Sized", FileInf::ftBMP, {{1536, 1556}}});
    expected.push_back({"Sized", FileInf::ftBMP, {{2600, 2630}}});
    EXPECT_EQ(scanAll(analyzer, view).files, expected);
  }
}

// Known file data (a file system's files) is passed over but for each known
// file's first byte: what began inside would be part of that file. A file
// beginning before it still runs into it, an open file still ends at the
// next header inside it, and the workers ahead change nothing.
TEST(ContentAnalyzerPositions, KnownFileDataIsPassedOverButForEachFilesFirstByte) {
  TypeRegister types;
  const int sized = types.add({"Sized", 100, vmSignatureOnly, scmRecognizer, 0, 8, 1 << 20, {{0, "HDR1"}}});
  types.add({"Open", 255, vmSignatureOnly, scmUntilNextFile, 0, 0, 2000, {{0, "OPEN"}}, FileInf::ftAFM});
  Image image(32);
  // Written bytes throughout: no block is passed over as never written.
  std::fill(image.bytes().begin(), image.bytes().end(), std::uint8_t{'x'});
  const std::pair<std::uint64_t, std::uint32_t> headers[] = {
      {1024, 2000},   // before A, running into it
      {2048, 4096},   // A's first byte
      {3000, 100},    // inside A
      {4608, 100},    // inside A, on a block's first byte
      {6200, 50},     // after A
      {8192, 512},    // B's first byte
      {9000, 50},     // between B's runs
      {10300, 50},    // B's second run
      {13400, 100},   // inside C, while the open file waits for the next header
      {13824, 100}};  // inside C, once it has ended
  for (const auto& [at, size] : headers) {
    image.put(at, "HDR1");
    image.setSizes(at, sized, size);
  }
  image.put(12288, "OPEN");  // C's first byte (12800) begins nothing the scan knows

  auto known = std::make_shared<KnownFileData>();
  known->add({Utils::Extent(2048, 6144)});                             // A
  known->add({Utils::Extent(8192, 8704), Utils::Extent(10240, 10752)});  // B
  known->add({Utils::Extent(12800, 14336)});                           // C

  const auto sizedAt = [](std::uint64_t at, std::uint64_t size) {
    return Found{"Sized", FileInf::ftBMP, {{at, at + size}}};
  };
  const std::vector<Found> expected{sizedAt(1024, 2000),  sizedAt(2048, 4096),
                                    sizedAt(6200, 50),    sizedAt(8192, 512),
                                    sizedAt(9000, 50),    Found{"Open", FileInf::ftAFM, {{12288, 13400}}},
                                    sizedAt(13400, 100)};
  for (const std::uint32_t threads : {1u, 6u}) {
    SCOPED_TRACE(threads);
    ContentAnalyzer analyzer(types.reg());
    ASSERT_EQ(analyzer.setKnownFileData(known), ErrorCodes::resOK);
    ASSERT_EQ(analyzer.setThreads(threads,
                                  [&image] { return std::make_shared<Utils::MemoryDataView>(image.bytes(), kBlockSize); }),
              ErrorCodes::resOK);
    Utils::MemoryDataView view = image.view();
    EXPECT_EQ(scanAll(analyzer, view).files, expected);
  }
  // Without it, every header is a file.
  ContentAnalyzer plain(types.reg());
  Utils::MemoryDataView view = image.view();
  EXPECT_EQ(scanAll(plain, view).files.size(), std::size(headers) + 1);
}

TEST(ContentAnalyzerPositions, SizeRunningPastTheViewIsClippedToIt) {
  TestKit::LogCapture capture;
  TypeRegister types;
  types.add({"Sized", 100, vmSignatureOnly, scmRecognizer, 0, 8, 1 << 20, {{0, "HDR1"}}});
  Image image(8);
  image.put(3584, "HDR1");
  image.setSizes(3584, 0, 10000);
  Utils::MemoryDataView view = image.view();
  ContentAnalyzer analyzer(types.reg());
  EXPECT_EQ(scanAll(analyzer, view).files, (std::vector<Found>{{"Sized", FileInf::ftBMP, {{3584, 4096}}}}));
  EXPECT_TRUE(anyMessageContains(capture, "Clipped 'Sized' to the end of the view: size 10000 to 512"));
}

TEST(ContentAnalyzerFailures, AFailedStepEndsTheScanAndSticks) {
  struct Case {
    const char* name;
    // Adds the failing type (its header "FAIL" stands at 1536) and prepares
    // the image.
    void (*setUp)(TypeRegister& types, Image& image);
    std::uint64_t unreadable;  // a byte the view refuses; 0: none
    EResult expected;
  };
  const Case cases[] = {
      {"an analysis that fails",
       [](TypeRegister& types, Image& image) {
         const int slot = types.add({"Fail", 100, vmSignatureOnly, scmRecognizer, 0, 8, 1 << 20, {{0, "FAIL"}}});
         image.setSizes(1536, slot, kFail);
       },
       0, ErrorCodes::resNotImplemented},
      {"a validated type without recognizer",
       [](TypeRegister& types, Image&) {
         types.addWithoutRecognizer({"NoRec", 100, vmRecognizer, scmRecognizer, 0, 8, 1 << 20, {{0, "FAIL"}}});
       },
       0, ErrorCodes::resInternalError},
      {"a measured type without recognizer",
       [](TypeRegister& types, Image&) {
         types.addWithoutRecognizer({"NoRec", 100, vmSignatureOnly, scmRecognizer, 0, 8, 1 << 20, {{0, "FAIL"}}});
       },
       0, ErrorCodes::resInternalError},
      // The first window that holds the byte is the one at 1536.
      {"bytes the view cannot read", [](TypeRegister&, Image&) {}, 1536 + 31, ErrorCodes::resDataViewError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TypeRegister types;
    const int sized = types.add({"Sized", 100, vmSignatureOnly, scmRecognizer, 0, 8, 1 << 20, {{0, "HDR1"}}});
    Image image(8);
    image.put(512, "HDR1");
    image.setSizes(512, sized, 100);
    image.put(1536, "FAIL");
    image.put(2560, "HDR1");
    image.setSizes(2560, sized, 100);
    c.setUp(types, image);
    TestKit::FaultyDataView view(image.bytes(), kBlockSize);
    if (c.unreadable != 0) view.failRange(c.unreadable, c.unreadable + 1);

    ContentAnalyzer analyzer(types.reg());
    ASSERT_EQ(analyzer.beginScan(view, 0, 8, 0, kBlockSize), ErrorCodes::resOK);
    EResult result = ErrorCodes::resOK;
    while (result == ErrorCodes::resOK && !analyzer.isFinished()) result = analyzer.scanNextBlock();
    EXPECT_EQ(result, c.expected);
    RecognizedFile file;
    ASSERT_TRUE(analyzer.popRecognizedFile(file));
    EXPECT_EQ(describe(file), (Found{"Sized", FileInf::ftBMP, {{512, 612}}}));
    EXPECT_FALSE(analyzer.popRecognizedFile(file));
    // The failed block is not passed, and asking again changes nothing.
    EXPECT_EQ(analyzer.currentProgress(), 3 * kBlockSize);
    EXPECT_EQ(analyzer.scanNextBlock(), c.expected);
    EXPECT_EQ(analyzer.currentProgress(), 3 * kBlockSize);
    EXPECT_FALSE(analyzer.isFinished());
    EXPECT_FALSE(analyzer.popRecognizedFile(file));
    EXPECT_EQ(analyzer.endScan(), ErrorCodes::resOK);
    // A new scan starts healthy.
    ASSERT_EQ(analyzer.beginScan(view, 0, 2, 0, kBlockSize), ErrorCodes::resOK);
    EXPECT_EQ(analyzer.scanNextBlock(), ErrorCodes::resOK);
  }
}

TEST(ContentAnalyzerFailures, ReadPastTheViewInAnAnalysisIsANegativeOutcome) {
  struct Case {
    const char* name;
    EValidationMethod validation;
  };
  for (const Case& c : {Case{"while validating", vmRecognizer}, Case{"while measuring", vmSignatureOnly}}) {
    SCOPED_TRACE(c.name);
    TestKit::LogCapture capture;
    TypeRegister types;
    const int reading = types.add({"Reading", 50, c.validation, scmRecognizer, 0, 8, 1 << 20, {{0, "HDR1"}}});
    const int next = types.add({"Next", 100, vmSignatureOnly, scmRecognizer, 0, 8, 1 << 20, {{0, "HDR1"}}});
    Image image(4);
    image.put(512, "HDR1");
    image.setSizes(512, reading, kReadPast);
    image.setSizes(512, next, 40);
    Utils::MemoryDataView view = image.view();
    ContentAnalyzer analyzer(types.reg());
    const ScanOutcome outcome = scanAll(analyzer, view);
    EXPECT_EQ(outcome.result, ErrorCodes::resOK);
    EXPECT_EQ(outcome.files, (std::vector<Found>{{"Next", FileInf::ftBMP, {{512, 552}}}}));
    // Log texts escape brackets.
    EXPECT_TRUE(anyMessageContains(capture, R"(Reading recognizer failed at device offset 512: no data at \[1099511627776,1\])"));
  }
}

TEST(ContentAnalyzerLifecycle, InconsistentRangesAreRefusedWithoutChange) {
  TypeRegister types;
  types.add({"Sized", 100, vmSignatureOnly, scmRecognizer, 0, 8, 1 << 20, {{0, "HDR1"}}});
  Image image(8);
  Utils::MemoryDataView view = image.view();
  struct Case {
    const char* name;
    std::uint64_t firstBlock, endBlock;
    std::uint32_t firstOffset, endOffset;
  };
  const Case cases[] = {
      {"first block at the block count", 8, 9, 0, 512},
      {"offsets reversed", 0, 8, 200, 100},
      {"end block before the first", 4, 3, 0, 512},
      {"end offset past the block", 0, 8, 0, 513},
      {"first offset at the block size", 0, 8, 512, 512},
      {"end block whose offset does not fit 64 bits", 0, ~std::uint64_t{0} / 256, 0, 512},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ContentAnalyzer analyzer(types.reg());
    EXPECT_EQ(analyzer.beginScan(view, c.firstBlock, c.endBlock, c.firstOffset, c.endOffset),
              ErrorCodes::resInvalidParameter);
    EXPECT_FALSE(analyzer.isFinished());
    EXPECT_EQ(analyzer.currentProgress(), 0u);
    EXPECT_EQ(analyzer.endProgress(), 1u);
    EXPECT_EQ(analyzer.scanNextBlock(), ErrorCodes::resInactive);
    EXPECT_EQ(analyzer.setDefragEnabled(true), ErrorCodes::resOK);
  }
}

TEST(ContentAnalyzerLifecycle, ScanStatesAndTheirAnswers) {
  TypeRegister types;
  const int sized = types.add({"Sized", 100, vmSignatureOnly, scmRecognizer, 0, 8, 1 << 20, {{0, "HDR1"}}});
  Image image(8);
  image.put(512, "HDR1");
  image.setSizes(512, sized, 100);
  Utils::MemoryDataView view = image.view();
  ContentAnalyzer analyzer(types.reg());

  EXPECT_EQ(analyzer.endScan(), ErrorCodes::resInactive);
  EXPECT_EQ(analyzer.scanNextBlock(), ErrorCodes::resInactive);
  RecognizedFile untouched;
  untouched.fileType = FileInf::ftLNK;
  EXPECT_FALSE(analyzer.popRecognizedFile(untouched));
  EXPECT_EQ(untouched.fileType, FileInf::ftLNK);

  ASSERT_EQ(analyzer.beginScan(view, 1, 7, 0, kBlockSize), ErrorCodes::resOK);
  EXPECT_EQ(analyzer.beginScan(view, 0, 8, 0, kBlockSize), ErrorCodes::resActive);
  EXPECT_EQ(analyzer.setScanRecognizedData(false), ErrorCodes::resActive);
  EXPECT_EQ(analyzer.setDefragEnabled(true), ErrorCodes::resActive);
  EXPECT_EQ(analyzer.setReassemblyUnit(4096), ErrorCodes::resActive);
  EXPECT_EQ(analyzer.endProgress(), 6 * kBlockSize);
  EXPECT_EQ(analyzer.scanNextBlock(), ErrorCodes::resOK);
  EXPECT_EQ(analyzer.currentProgress(), kBlockSize);
  // Files not taken before endScan are dropped.
  EXPECT_EQ(analyzer.endScan(), ErrorCodes::resOK);
  EXPECT_FALSE(analyzer.popRecognizedFile(untouched));

  ASSERT_EQ(analyzer.beginScan(view, 6, 8, 0, kBlockSize), ErrorCodes::resOK);
  while (!analyzer.isFinished()) ASSERT_EQ(analyzer.scanNextBlock(), ErrorCodes::resOK);
  EXPECT_EQ(analyzer.currentProgress(), analyzer.endProgress());
  EXPECT_EQ(analyzer.scanNextBlock(), ErrorCodes::resOK);  // finished: nothing more to do
  EXPECT_EQ(analyzer.endScan(), ErrorCodes::resOK);

  // An empty range is finished at once.
  ASSERT_EQ(analyzer.beginScan(view, 3, 3, 0, kBlockSize), ErrorCodes::resOK);
  EXPECT_TRUE(analyzer.isFinished());
  EXPECT_EQ(analyzer.scanNextBlock(), ErrorCodes::resOK);
}

TEST(ContentAnalyzerLifecycle, ContentTypesFollowTheRegister) {
  TypeRegister types;
  types.add({"Shared", 100, vmSignatureOnly, scmRecognizer, 0, 8, 1 << 20, {{0, "AAAA"}}, FileInf::ftBMP});
  types.add({"Other", 100, vmSignatureOnly, scmRecognizer, 0, 8, 1 << 20, {{0, "BBBB"}}, FileInf::ftLNK});
  types.add({"Shared", 100, vmSignatureOnly, scmRecognizer, 0, 8, 1 << 20, {{0, "CCCC"}}, FileInf::ftURL});
  ContentAnalyzer analyzer(types.reg());
  ASSERT_EQ(analyzer.contentTypeCount(), 3u);
  EXPECT_EQ(analyzer.contentType(3), nullptr);
  ASSERT_NE(analyzer.contentTypeByName("Shared"), nullptr);
  EXPECT_EQ(analyzer.contentTypeByName("Shared"), analyzer.contentType(0));
  EXPECT_EQ(analyzer.contentTypeByName("Other")->fileType(0), FileInf::ftLNK);
  EXPECT_EQ(analyzer.contentTypeByName("Missing"), nullptr);
}

TEST(ContentAnalyzerLifecycle, EnableChangesDuringAScanTakeEffectAtTheNextPosition) {
  TypeRegister types;
  const int sized = types.add({"Sized", 100, vmSignatureOnly, scmRecognizer, 0, 8, 1 << 20, {{0, "HDR1"}}});
  Image image(8);
  for (std::uint64_t at : {512, 1536, 2560}) {
    image.put(at, "HDR1");
    image.setSizes(at, sized, 100);
  }
  Utils::MemoryDataView view = image.view();
  ContentAnalyzer analyzer(types.reg());
  ContentType* type = analyzer.contentType(sized);
  std::vector<Found> found;
  auto scanBlocks = [&](int n) {
    for (int i = 0; i < n; ++i) ASSERT_EQ(analyzer.scanNextBlock(), ErrorCodes::resOK);
    RecognizedFile file;
    while (analyzer.popRecognizedFile(file)) found.push_back(describe(file));
  };
  ASSERT_EQ(analyzer.beginScan(view, 0, 8, 0, kBlockSize), ErrorCodes::resOK);
  scanBlocks(2);
  type->setEnabled(false);
  scanBlocks(2);
  type->setEnabled(true);
  scanBlocks(4);
  EXPECT_TRUE(analyzer.isFinished());
  EXPECT_EQ(found, (std::vector<Found>{{"Sized", FileInf::ftBMP, {{512, 612}}},
                                       {"Sized", FileInf::ftBMP, {{2560, 2660}}}}));
}

// One analyzer runs scans in turn (the unit look, then the content pass) and
// keeps its signature tables between them: a type switched between two scans
// must still count in the next one, and one switched off must not.
TEST(ContentAnalyzerLifecycle, TypesSwitchedBetweenScansCountInTheNext) {
  TypeRegister types;
  const int first = types.add({"First", 100, vmSignatureOnly, scmRecognizer, 0, 8, 1 << 20, {{0, "HDR1"}}});
  const int second = types.add({"Second", 100, vmSignatureOnly, scmRecognizer, 0, 8, 1 << 20, {{8, "TAIL"}}});
  Image image(8);
  image.put(512, "HDR1");
  image.setSizes(512, first, 100);
  image.put(2048 + 8, "TAIL");
  image.setSizes(2048, second, 100);
  Utils::MemoryDataView view = image.view();
  ContentAnalyzer analyzer(types.reg());
  const auto scan = [&] {
    std::vector<std::string> names;
    EXPECT_EQ(analyzer.beginScan(view, 0, 8, 0, kBlockSize), ErrorCodes::resOK);
    while (!analyzer.isFinished())
      if (analyzer.scanNextBlock() != ErrorCodes::resOK) break;
    RecognizedFile file;
    while (analyzer.popRecognizedFile(file)) names.push_back(describe(file).type);
    EXPECT_EQ(analyzer.endScan(), ErrorCodes::resOK);
    return names;
  };
  EXPECT_EQ(scan(), (std::vector<std::string>{"First", "Second"}));
  analyzer.contentType(first)->setEnabled(false);
  EXPECT_EQ(scan(), (std::vector<std::string>{"Second"}));
  analyzer.contentType(second)->setEnabled(false);
  analyzer.contentType(first)->setEnabled(true);
  EXPECT_EQ(scan(), (std::vector<std::string>{"First"}));
  EXPECT_EQ(scan(), (std::vector<std::string>{"First"}));
}

}  // namespace ContentAnalyzerTestFile
