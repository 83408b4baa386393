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
  ContentAnalyzer analyzer(types.reg(), [&](Utils::DataView& v) {
    ++run.managersMade;
    return make(v);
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
