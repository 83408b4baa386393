// A content scan with reassembly switched on drives the real manager; the
// reassembly formats are scripted.
#include "ContentAnalysis/ContentAnalyzer.h"

#include "DefragFakes.h"
#include "Defragmenter/DefragManager.h"
#include "TestKit/ContentScanKit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ContentRecognition;
using namespace ContentScanKit;
using namespace DefragFakes;

namespace {

constexpr std::uint64_t B = 16384;

FileLayout contiguous(std::uint64_t length) {
  FileLayout layout;
  layout.appendSection(FileLayoutSection::createPlacedContiguous(0, 0, length));
  return layout;
}

struct ScanRun {
  std::vector<Found> files;
  int managersMade = 0;
};

// 600 sectors of 512 bytes: the scan polls the manager at 0 and 0x40000
// and once more at its end, 0x4B000.
ScanRun scan(bool defragEnabled) {
  TypeRegister types;
  const int sized = types.add({"Sized", 100, vmSignatureOnly, scmRecognizer, 0, 8, 1 << 20, {{0, "HDR1"}}});
  Image image(600);
  image.put(10 * kBlockSize, "HDR1");
  image.setSizes(10 * kBlockSize, sized, 100);
  // Fills [0x44000, 0x48000): exactly the gap of the waiting file below.
  image.put(0x44000, "HDR1");
  image.setSizes(0x44000, sized, B);
  Utils::MemoryDataView view = image.view();

  // An exact file at 0x2000; at 0x10000 a file over [0x10000, 0x4A000)
  // whose one block of foreign data starts somewhere in [0x44000, 0x46000];
  // an exact file at 0x4A000, after the last 256 KiB boundary.
  FileLayoutSection waiting = FileLayoutSection::createWithGaps(0, 0x3A000, 0, 0x3A000 - B);
  waiting.addGap(FileLayoutSectionGap(B, 0x34000, 0x36000));
  FileLayout waitingLayout;
  waitingLayout.appendSection(waiting);
  std::vector<std::string> events;
  const DefragHandlerFactories handlers{fakeHandler("FRAG",
                                                    {{0x2000, Script{0, contiguous(1000), FileInf::ftMOV}},
                                                     {0x10000, Script{1, waitingLayout, FileInf::ftMP4}},
                                                     {0x4A000, Script{0, contiguous(2000), FileInf::ftExifJPEG}}},
                                                    events)};

  ScanRun run;
  const ReassemblyFactory make = makeReassemblyFactory(handlers);
  ContentAnalyzer analyzer(types.reg(), [&](Utils::DataView& v, std::uint32_t unit) {
    ++run.managersMade;
    return make(v, unit);
  });
  EXPECT_EQ(analyzer.setDefragEnabled(defragEnabled), ErrorCodes::resOK);
  const ScanOutcome outcome = scanAll(analyzer, view, 0, 1);
  EXPECT_EQ(outcome.result, ErrorCodes::resOK);
  run.files = outcome.files;
  return run;
}

}  // namespace

TEST(ContentScanReassembly, RebuiltFilesJoinTheScansFilesInOrder) {
  const ScanRun run = scan(true);
  EXPECT_EQ(run.managersMade, 1);
  EXPECT_EQ(run.files, (std::vector<Found>{
                           {"Sized", FileInf::ftBMP, {{0x1400, 0x1464}}},
                           // Delivered at the poll of 0x40000, after the files found before it.
                           {"", FileInf::ftMOV, {{0x2000, 0x23E8}}},
                           // Announced before it was queued, this file pinned the waiting file's gap...
                           {"Sized", FileInf::ftBMP, {{0x44000, 0x48000}}},
                           // ...which the end of the scan delivers, with the file whose
                           // header lies after the last boundary.
                           {"", FileInf::ftMP4, {{0x10000, 0x44000}, {0x48000, 0x4A000}}},
                           {"", FileInf::ftExifJPEG, {{0x4A000, 0x4A7D0}}},
                       }));
}

TEST(ContentScanReassembly, WithReassemblyOffNoManagerIsMade) {
  const ScanRun run = scan(false);
  EXPECT_EQ(run.managersMade, 0);
  EXPECT_EQ(run.files, (std::vector<Found>{{"Sized", FileInf::ftBMP, {{0x1400, 0x1464}}},
                                           {"Sized", FileInf::ftBMP, {{0x44000, 0x48000}}}}));
}

// A size-unknown file runs until the next file. A header that the manager
// rebuilds is such a next file, as the type's own recognizer finds it
// without reassembly; so is a later piece of a rebuilt file, for a file
// lying in its gap. No open file may swallow a rebuilt file's bytes.
TEST(ContentScanReassembly, OpenFilesEndWhereRebuiltFilesBegin) {
  TypeRegister types;
  types.add({"Open", 100, vmSignatureOnly, scmUntilNextFile, 0, 8, 1 << 20, {{0, "OPEN"}}, FileInf::ftAFM});
  const int picture =
      types.add({"Picture", 100, vmSignatureOnly, scmRecognizer, ctfDefragmentable, 8, 1 << 20, {{0, "PICT"}}});
  Image image(600);
  image.put(0x1000, "OPEN");
  image.put(0x3000, "PICT");
  image.setSizes(0x3000, picture, 0x1000);
  image.put(0x4000, "OPEN");  // in the picture's gap, before its second piece at 0x6000
  Utils::MemoryDataView view = image.view();

  // The picture: [0x3000, 0x4000) and [0x6000, 0x7000).
  FileLayoutSection pieces = FileLayoutSection::createWithGaps(0, 0x4000, 0, 0x2000);
  pieces.setGapAlignment(0x1000);
  ASSERT_TRUE(pieces.addGap(FileLayoutSectionGap(0x2000, 0x1000, 0x1000)));
  FileLayout layout;
  layout.appendSection(pieces);
  ASSERT_TRUE(layout.isComplete());
  std::vector<std::string> events;
  const DefragHandlerFactories handlers{
      fakeHandler("PICT", {{0x3000, Script{0, layout, FileInf::ftExifJPEG}}}, events)};

  struct Row {
    bool defrag;
    std::vector<Found> files;
  };
  const Row rows[] = {
      {false,
       {{"Open", FileInf::ftAFM, {{0x1000, 0x3000}}},
        {"Picture", FileInf::ftBMP, {{0x3000, 0x4000}}},
        {"Open", FileInf::ftAFM, {{0x4000, 0x4B000}}}}},
      {true,
       {{"Open", FileInf::ftAFM, {{0x1000, 0x3000}}},
        {"", FileInf::ftExifJPEG, {{0x3000, 0x4000}, {0x6000, 0x7000}}},
        {"Open", FileInf::ftAFM, {{0x4000, 0x6000}}}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.defrag ? "reassembly on" : "reassembly off");
    ContentAnalyzer analyzer(types.reg(), makeReassemblyFactory(handlers));
    ASSERT_EQ(analyzer.setDefragEnabled(row.defrag), ErrorCodes::resOK);
    const ScanOutcome outcome = scanAll(analyzer, view, 0, 1);
    EXPECT_EQ(outcome.result, ErrorCodes::resOK);
    EXPECT_EQ(outcome.files, row.files);
  }
}
