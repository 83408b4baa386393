// Where a header search goes on inside the data of files known before a scan.
#include "ContentAnalysis/KnownFileData.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace KnownFileDataTestFile {

using ContentRecognition::KnownFileData;
using Utils::Extent;

TEST(KnownFileData, ASearchGoesOnAtTheNextFilesFirstByteOrPastTheData) {
  KnownFileData known;
  EXPECT_TRUE(known.empty());
  EXPECT_EQ(known.resumeAt(0), 0u);
  // C is added first: files need not come in device order. B is in two
  // runs, the second far behind; A and B touch.
  known.add({Extent(700, 800)});
  known.add({Extent(100, 200)});
  known.add({Extent(200, 300), Extent(500, 600)});
  known.add({Extent(900, 900)});  // nothing
  EXPECT_FALSE(known.empty());

  // A walk over the same positions, ascending, answers as resumeAt does.
  ContentRecognition::KnownDataWalk walk(&known);
  struct Row {
    std::uint64_t position;
    std::uint64_t resume;
    bool held;
    bool first;
  };
  for (const Row& row : {Row{50, 50, false, false},    // before every file
                         Row{100, 100, true, true},    // A's first byte
                         Row{150, 200, true, false},   // inside A: on at B's first byte
                         Row{200, 200, true, true},    // B's first byte
                         Row{250, 300, true, false},   // inside B, nothing starts before the data's end
                         Row{300, 300, false, false},  // between B's runs
                         Row{500, 600, true, false},   // B's second run begins no file
                         Row{599, 600, true, false},
                         Row{700, 700, true, true},    // C's first byte
                         Row{799, 800, true, false},
                         Row{800, 800, false, false},
                         Row{900, 900, false, false}}) {  // an empty run begins no file
    SCOPED_TRACE(row.position);
    EXPECT_EQ(known.resumeAt(row.position), row.resume);
    EXPECT_EQ(walk.passFrom(row.position), row.resume);
    EXPECT_EQ(known.holds(row.position), row.held);
    EXPECT_EQ(known.isFirstByte(row.position), row.first);
  }
  EXPECT_EQ(known.nextHeld(50), 100u);
  EXPECT_EQ(known.nextHeld(150), 150u);
  EXPECT_EQ(known.nextHeld(300), 500u);
  EXPECT_EQ(known.nextHeld(800), ~std::uint64_t{0});
}

}  // namespace KnownFileDataTestFile
