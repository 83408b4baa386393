// Atoms read from the source and their children parsed into a tree.

#include "BlockIO/MemoryDataView.h"
#include "Defragmenter/QuickTime/AtomBytes.h"
#include "Defragmenter/QuickTime/Impl/AtomInformation.h"
#include "Defragmenter/QuickTime/Impl/AtomTypes.h"
#include "Foundation/Log.h"
#include "TestKit/LogCapture.h"

#include <gtest/gtest.h>

#include <sstream>

namespace ContentRecognition::QuickTime {

namespace AtomInformationTestFile {
namespace {

using namespace QuickTimeTest;

// "moov(mvhd trak(tkhd))": each atom's identifier and its children.
std::string tree(const AtomContainer& container) {
  std::string out;
  for (const auto& child : container) {
    if (!out.empty()) out += ' ';
    out += child->identifier();
    if (!child->isEmpty()) out += "(" + tree(*child) + ")";
  }
  return out;
}

struct ParseCase {
  const char* FName;
  Bytes FPayload;  // of a moov at offset 0
  bool FResult;
  std::string FTree;
};

class ParseChildrenTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseChildrenTest, WalksTheChildren) {
  const ParseCase& c = GetParam();
  ScopedLogLevel quiet(Log::llError + 1);
  Utils::MemoryDataView view(atom("moov", c.FPayload));
  auto moov = std::make_shared<AtomInformation>(view, 0);
  EXPECT_EQ(moov->parseChildren(), c.FResult);
  EXPECT_EQ(tree(*moov), c.FTree);
}

const Bytes kMvhd = atom("mvhd", zeros(8));

INSTANTIATE_TEST_SUITE_P(
    Payloads, ParseChildrenTest,
    ::testing::Values(
        ParseCase{"Empty", {}, true, ""},
        ParseCase{"TerminatorAfterLastChild", concat({kMvhd, zeros(4)}), true, "mvhd"},
        ParseCase{"TerminatorFirst", concat({zeros(4), atom("free")}), true, ""},
        ParseCase{"ChildEndsAtParentEnd", concat({kMvhd, atom("free")}), true, "mvhd free"},
        ParseCase{"PunctuationInType", concat({kMvhd, atom("ab-c"), atom("free")}), false, "mvhd"},
        ParseCase{"ChildPastParent", concat({kMvhd, atom("free", zeros(8), 17)}), false, "mvhd"},
        // Below the header a child gives no length to step over.
        ParseCase{"ChildSizeOne", concat({atom("free", zeros(8), 1)}), false, ""},
        ParseCase{"ChildSizeSeven", concat({atom("free", {}, 7), zeros(1)}), false, ""},
        ParseCase{"ChildExtendedSizeZero", concat({atom64("free", {}, 0)}), false, ""},
        ParseCase{"ChildExtendedSize4GiB", concat({atom64("free", {}, 0x100000000)}), false, ""},
        ParseCase{"ChildExtendedSize", concat({atom64("free", zeros(4)), kMvhd}), true, "free mvhd"},
        // Only container types are walked: stsd, meta and uuid keep their payload.
        ParseCase{"LeavesKeepTheirPayload", concat({atom("stsd", atom("trak")), atom("meta", atom("trak")),
                                                    atom("uuid", atom("trak"))}),
                  true, "stsd meta uuid"},
        ParseCase{"DepthFirst",
                  concat({kMvhd, atom("trak", concat({atom("tkhd"), atom("mdia", atom("minf", atom("stbl", concat({
                                                      atom("stsd"), atom("stco")}))))})),
                          atom("udta", atom("\xA9" "nam"))}),
                  true, "mvhd trak(tkhd mdia(minf(stbl(stsd stco)))) udta(\xA9nam)"},
        // A trak whose children fail: it stays, its later siblings are read.
        ParseCase{"FailingTrakKeepsSiblings",
                  concat({atom("trak", concat({atom("tkhd"), atom("a b ")})), atom("trak", atom("tkhd")), kMvhd}),
                  false, "trak(tkhd) trak(tkhd) mvhd"}),
    [](const auto& info) { return std::string(info.param.FName); });

TEST(AtomInformationTest, ChildrenArePlacedInTheirParent) {
  // Junk before the moov: source offsets are offsets in the view.
  Utils::MemoryDataView view(concat({zeros(32), atom("moov", atom("mvhd", zeros(8)))}));
  auto moov = std::make_shared<AtomInformation>(view, 32);
  EXPECT_FALSE(moov->section().isPlacedInParent());
  ASSERT_TRUE(moov->parseChildren());
  ASSERT_EQ(tree(*moov), "mvhd");
  const FileLayoutSection& child = (*moov->begin())->section();
  EXPECT_EQ(child.parentBegin(), 8u);
  EXPECT_EQ(child.sourceBegin(), 40u);
  EXPECT_EQ(child.logicalLength(), 16u);
  EXPECT_EQ(moov->identifier(), "moov");
  EXPECT_EQ(moov->type(), qtType("moov"));
  EXPECT_FALSE(moov->is64Bit());

  Utils::MemoryDataView wide(atom64("moov", atom("mvhd", zeros(8))));
  auto moov64 = std::make_shared<AtomInformation>(wide, 0);
  EXPECT_TRUE(moov64->is64Bit());
  ASSERT_TRUE(moov64->parseChildren());
  EXPECT_EQ((*moov64->begin())->section().parentBegin(), 16u);
}

TEST(AtomInformationTest, EightByteChildAtTheEndOfTheViewIsRead) {
  Utils::MemoryDataView view(atom("moov", concat({atom("mvhd", zeros(8)), atom("free")})));
  auto moov = std::make_shared<AtomInformation>(view, 0);
  EXPECT_TRUE(moov->parseChildren());
  EXPECT_EQ(tree(*moov), "mvhd free");
}

TEST(AtomInformationTest, HeaderCutByTheViewThrowsAndKeepsTheChildrenBefore) {
  Bytes bytes = atom("moov", concat({atom("mvhd", zeros(8)), atom("free", zeros(8))}));
  bytes.resize(bytes.size() - 12);  // the free's header lacks 4 bytes
  Utils::MemoryDataView view(bytes);
  auto moov = std::make_shared<AtomInformation>(view, 0);
  EXPECT_THROW((void)moov->parseChildren(), Utils::DataAccessError);
  EXPECT_EQ(tree(*moov), "mvhd");

  Utils::MemoryDataView tiny(Bytes{0, 0, 0, 8, 'm', 'o'});
  EXPECT_THROW(AtomInformation(tiny, 0), Utils::DataAccessError);
}

TEST(AtomInformationTest, AtomsWithoutAContiguousSpanAreNotParsed) {
  ScopedLogLevel level(Log::llError);
  TestKit::LogCapture log;
  Utils::MemoryDataView view(concat({atom("moov", {}, 0), atom("moov", atom("mvhd", zeros(8)))}));
  auto sizeZero = std::make_shared<AtomInformation>(view, 0);
  EXPECT_FALSE(sizeZero->section().hasSourceBoundaries());
  EXPECT_FALSE(sizeZero->parseChildren());
  auto withGap = std::make_shared<AtomInformation>(view, FileLayoutSection::createWithGaps(8, 40, 0, 24));
  EXPECT_EQ(withGap->type(), qtType("moov"));
  EXPECT_FALSE(withGap->parseChildren());
  EXPECT_TRUE(withGap->isEmpty());
  ASSERT_EQ(log.messages().size(), 2u);
  EXPECT_NE(log.messages()[0].find("Cannot parse children of atoms without boundaries in source"), std::string::npos);
  EXPECT_NE(log.messages()[1].find("Cannot parse children of fragmented atoms"), std::string::npos);
}

// trak(trak(...)) `levels` deep below the moov, the innermost holding `leaf`.
Bytes nested(int levels, const Bytes& leaf) {
  Bytes out;
  for (int i = 0; i <= levels; ++i) {
    const Bytes header = atom(i == 0 ? "moov" : "trak", {}, 8 * std::uint64_t(levels + 1 - i) + leaf.size());
    out.insert(out.end(), header.begin(), header.end());
  }
  out.insert(out.end(), leaf.begin(), leaf.end());
  return out;
}

int depth(const AtomContainer& container) {
  int deepest = 0;
  for (const auto& child : container) deepest = std::max(deepest, 1 + depth(*child));
  return deepest;
}

TEST(AtomInformationTest, NestingIsBounded) {
  ScopedLogLevel quiet(Log::llError + 1);
  // 63 containers below the moov and a leaf in the last: 64 levels, read.
  Utils::MemoryDataView fits(nested(63, atom("free")));
  auto moov = std::make_shared<AtomInformation>(fits, 0);
  EXPECT_TRUE(moov->parseChildren());
  EXPECT_EQ(depth(*moov), 64);
  // A container at the 64th level is not walked; 100 000 levels of 8-byte
  // headers would otherwise take the stack.
  for (const int levels : {64, 100000}) {
    Utils::MemoryDataView deep(nested(levels, {}));
    auto top = std::make_shared<AtomInformation>(deep, 0);
    EXPECT_FALSE(top->parseChildren()) << levels;
    EXPECT_EQ(depth(*top), 64) << levels;
  }
}

TEST(AtomInformationTest, OneParseReadsABoundedNumberOfAtoms) {
  ScopedLogLevel quiet(Log::llError + 1);
  Bytes payload;
  for (std::uint64_t i = 0; i < AtomInformation::kMaxAtomsPerParse + 10; ++i) {
    const Bytes free = atom("free");
    payload.insert(payload.end(), free.begin(), free.end());
  }
  Utils::MemoryDataView view(atom("moov", payload));
  auto moov = std::make_shared<AtomInformation>(view, 0);
  EXPECT_FALSE(moov->parseChildren());
  EXPECT_EQ(static_cast<std::uint64_t>(std::distance(moov->begin(), moov->end())),
            AtomInformation::kMaxAtomsPerParse);
}

TEST(AtomInformationTest, TraceLinesOnlyWhenVerbose) {
  ScopedLogLevel level(Log::llTrace);
  const Bytes bytes = atom("moov", concat({atom("trak", concat({atom("tkhd"), zeros(4)})),
                                           atom("trak", atom("ab-c")), atom("ab-c")}));
  Utils::MemoryDataView view(bytes);
  {
    TestKit::LogCapture log;
    auto moov = std::make_shared<AtomInformation>(view, 0);
    EXPECT_FALSE(moov->parseChildren());
    EXPECT_TRUE(log.messages().empty());
  }
  TestKit::LogCapture log;
  auto moov = std::make_shared<AtomInformation>(view, 0);
  moov->setVerboseDebug(true);
  EXPECT_TRUE(moov->section().verboseDebug());
  EXPECT_FALSE(moov->parseChildren());
  EXPECT_TRUE((*moov->begin())->verboseDebug());
  const auto messages = log.messages();
  ASSERT_EQ(messages.size(), 4u);
  EXPECT_NE(messages[0].find("Stopping parse, found terminator"), std::string::npos) << messages[0];
  EXPECT_NE(messages[1].find("Stopping parse, atom is not a valid child: Atom=[Atom64: Size32=0x8 ID=ab-c]"),
            std::string::npos)
      << messages[1];
  EXPECT_NE(messages[2].find("Could not parse children, deferring failure return: Info=[AtomInformation: "
                             "StringIdentifier=trak"),
            std::string::npos)
      << messages[2];
  EXPECT_NE(messages[3].find("Stopping parse, atom is not a valid child"), std::string::npos) << messages[3];
}

TEST(AtomInformationTest, LogDumpShowsTheSubtree) {
  Utils::MemoryDataView view(atom("moov", atom("trak", atom("tkhd"))));
  auto moov = std::make_shared<AtomInformation>(view, 0);
  ASSERT_TRUE(moov->parseChildren());
  std::ostringstream out;
  Log::ObjectLogger logger(out);
  Log::logValue(logger, *moov);
  const std::string dump = out.str();
  EXPECT_EQ(dump.find("[AtomInformation: StringIdentifier=moov Section=[FileLayoutSection: "), 0u) << dump;
  EXPECT_NE(dump.find("Children=[(list:1) [AtomInformation: StringIdentifier=trak"), std::string::npos) << dump;
  EXPECT_NE(dump.find("StringIdentifier=tkhd"), std::string::npos) << dump;
}

}  // namespace
}  // namespace AtomInformationTestFile

}  // namespace ContentRecognition::QuickTime
