// The head and tail of a file being rebuilt: which atoms join them, where
// an mdat becomes the candidate media data, and that atoms ending where the
// view ends close the run instead of failing it.

#include "BlockIO/MemoryDataView.h"
#include "Defragmenter/QuickTime/AtomBytes.h"
#include "Defragmenter/QuickTime/DefragContentAnalyzerQuickTime.h"
#include "Defragmenter/QuickTime/Impl/AtomInformation.h"
#include "Defragmenter/QuickTime/Impl/LogicalFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace ContentRecognition::QuickTime {

// The analyzer's friend, so in its namespace.
struct HeadTailProbe {
  static std::shared_ptr<LogicalFile> head(DefragContentAnalyzerQuickTime& analyzer) {
    return analyzer.buildFileHeadFromAtoms(0);
  }
  static void tail(DefragContentAnalyzerQuickTime& analyzer, std::shared_ptr<LogicalFile> file,
                   std::uint64_t position) {
    analyzer.buildFileTailFromAtoms(std::move(file), position);
  }
};

namespace HeadTailAtomsTestFile {

namespace {

using namespace QuickTimeTest;

constexpr std::uint64_t kNone = ~std::uint64_t{0};

// The children's types, and whether they lie back to back from 0.
std::string types(const LogicalFile& file) {
  std::string out;
  std::uint64_t logical = 0;
  for (const auto& atom : file) {
    if (!out.empty()) out += ' ';
    out += atom->identifier();
    if (atom->section().parentBegin() != logical) out += "(misplaced)";
    logical = atom->section().parentEnd();
  }
  return out;
}

const Bytes kFtyp = atom("ftyp", {'i', 's', 'o', 'm', 0, 0, 2, 0});
const Bytes kMoov = atom("moov", atom("mvhd", zeros(100)));
const Bytes kMdat = atom("mdat", zeros(64));
const Bytes kFree = atom("free", zeros(8));
const Bytes kNoise = Bytes(40, 0xA5);

TEST(HeadTailAtomsTest, HeadRules) {
  ScopedLogLevel quiet(Log::llError + 1);
  struct Case {
    const char* FName;
    Bytes FSource;
    const char* FHead;
    std::uint64_t FCandidate;
  };
  const std::uint64_t afterFtypMoov = kFtyp.size() + kMoov.size();
  const Case cases[] = {
      {"WholeMdatBeforeFree", concat({kFtyp, kMoov, kMdat, kFree, kNoise}), "ftyp moov mdat free", kNone},
      {"MdatEndsTheView", concat({kFtyp, kMoov, kMdat}), "ftyp moov", afterFtypMoov},
      {"MdatBeforeForeignData", concat({kFtyp, kMdat, kNoise}), "ftyp", kFtyp.size()},
      {"MdatBeforeAnotherMdat", concat({kMdat, kMdat, kFree}), "", 0},
      {"MdatFirst", concat({kMdat, kNoise}), "", 0},
      {"SecondFtyp", concat({kFtyp, kFtyp, kFree}), "ftyp", kNone},
      {"FtypAfterAnotherAtom", concat({kFree, kFtyp}), "free", kNone},
      {"EmptyMdatWhateverFollows", concat({atom("mdat"), kNoise}), "mdat", kNone},
      {"Mdat64DeclaringSixteenBytes", concat({atom64("mdat"), kFree, kNoise}), "mdat free", kNone},
      {"FragmentedMp4", concat({atom("moof", zeros(8)), kMdat, atom("moof", zeros(8)), kMdat, kFree, kNoise}),
       "moof mdat moof mdat free", kNone},
      {"SecondMdatWithoutMoof", concat({kFtyp, kMdat, kFree, kMdat, kFree}), "ftyp mdat free", kNone},
      {"MdatBeforeASecondMoov", concat({kFtyp, kMoov, kMdat, kMoov}), "ftyp moov", afterFtypMoov},
      // Fewer than 8 bytes behind the last atom: the head ends there.
      {"FourBytesLeft", concat({kFtyp, kMoov, kFree, Bytes(4, 0)}), "ftyp moov free", kNone},
      {"FreeEndsTheView", concat({kFtyp, kMoov, kFree}), "ftyp moov free", kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.FName);
    Utils::MemoryDataView view(c.FSource);
    DefragContentAnalyzerQuickTime analyzer(view, 0, 0x40000000, DefragBlockSize());
    const auto file = HeadTailProbe::head(analyzer);
    ASSERT_TRUE(file);
    EXPECT_EQ(types(*file), c.FHead);
    EXPECT_EQ(file->potentialMdatPositionInSource(), c.FCandidate);
  }
}

TEST(HeadTailAtomsTest, NoHeadWithoutAValidFirstAtom) {
  ScopedLogLevel quiet(Log::llError + 1);
  for (const Bytes& source : {kNoise, Bytes{0, 0, 0, 8, 'f', 't'}, atom("ftyp", zeros(8), 4),
                              atom("moov", zeros(8), 4000)}) {
    Utils::MemoryDataView view(source);
    DefragContentAnalyzerQuickTime analyzer(view, 0, 0x40000000, DefragBlockSize());
    EXPECT_FALSE(HeadTailProbe::head(analyzer));
  }
}

TEST(HeadTailAtomsTest, TailRules) {
  ScopedLogLevel quiet(Log::llError + 1);
  struct Case {
    const char* FName;
    Bytes FHead;
    Bytes FTail;
    const char* FAppended;
  };
  const Case cases[] = {
      {"MoovAndAtomsAfterIt", concat({kFtyp, kMdat}), concat({kMoov, kFree, atom("skip"), atom("uuid", zeros(16)), kNoise}),
       "moov free skip uuid"},
      {"SecondMoov", concat({kFtyp, kMoov, kMdat}), concat({kFree, kMoov, kFree}), "free"},
      {"Ftyp", concat({kFtyp, kMoov, kMdat}), concat({kFree, kFtyp, kFree}), "free"},
      {"FtypWithoutFtyp", concat({kMoov, kMdat}), concat({kFtyp, kFree}), ""},
      {"Mdat", concat({kFtyp, kMoov, kMdat}), concat({atom("wide"), kMdat, kFree}), "wide"},
      {"ForeignData", concat({kFtyp, kMoov, kMdat}), kNoise, ""},
      {"EndsTheView", concat({kFtyp, kMdat}), concat({kMoov, kFree}), "moov free"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.FName);
    // The head ends with a free atom, so that its mdat is whole.
    const Bytes source = concat({c.FHead, kFree, kNoise, c.FTail});
    Utils::MemoryDataView view(source);
    DefragContentAnalyzerQuickTime analyzer(view, 0, 0x40000000, DefragBlockSize());
    const auto file = HeadTailProbe::head(analyzer);
    ASSERT_TRUE(file);
    const std::string head = types(*file);
    HeadTailProbe::tail(analyzer, file, c.FHead.size() + kFree.size() + kNoise.size());
    const std::string appended = c.FAppended;
    EXPECT_EQ(types(*file), appended.empty() ? head : head + " " + appended);
  }
}

}  // namespace
}  // namespace HeadTailAtomsTestFile

}  // namespace ContentRecognition::QuickTime
