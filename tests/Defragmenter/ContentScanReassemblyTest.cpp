// A content scan with reassembly switched on drives the real manager; the
// reassembly formats are scripted.
#include "ContentAnalysis/ContentAnalyzer.h"

#include "ContentAnalysis/ContentType.h"
#include "DefragFakes.h"
#include "Defragmenter/DefragManager.h"
#include "TestKit/ContentScanKit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ContentScanReassemblyTestFile {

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
  EXPECT_TRUE(waiting.addGap(FileLayoutSectionGap(B, 0x34000, 0x36000)));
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

namespace {

struct SteppedRun {
  std::vector<Found> files;
  std::vector<std::string> events;  // the manager's calls into the handler
  std::uint64_t calls = 0;          // of scanNextBlock
};

// 1 MiB, nearly all zeros, polled at 0, 0x40000, 0x80000 and 0xC0000: files
// found by the scan, a held claim that ends where a poll rebuilds a file
// beginning inside the claim (released first, it stays whole), a rebuilt
// file waiting across three polls, one rebuilt at a poll whose second piece
// lies ahead of the scan, and an open file that this piece ends. With
// `stepEverywhere`, a type whose signature is 32 zero bytes is on: the scan
// must then step through every position (its recognizer finds nothing, as
// the sizes it reads lie inside those zeros).
SteppedRun scanZeros(bool stepEverywhere) {
  TypeRegister types;
  const int zeros =
      types.add({"Zeros", 255, vmRecognizer, scmRecognizer, 0, 8, 1 << 20, {{0, std::string(32, '\0')}}});
  const int sized = types.add({"Sized", 100, vmSignatureOnly, scmRecognizer, 0, 8, 1 << 20, {{0, "HDR1"}}});
  const int claim = types.add(
      {"Claim", 100, vmSignatureOnly, scmRecognizer, 0, 8, 1 << 20, {{0, "CLM1"}}, FileInf::ftBMP, true});
  types.add({"Open", 100, vmSignatureOnly, scmUntilNextFile, 0, 8, 1 << 20, {{0, "OPEN"}}, FileInf::ftAFM});
  Image image(2048);
  image.put(0x2000, "HDR1");
  image.setSizes(0x2000, sized, 100);
  image.put(0x60000, "CLM1");  // claims [0x60000, 0xC0000), verified to 0x60200
  image.setSizes(0x60000, claim, 0x60000, 0x200);
  image.put(0xC8000, "OPEN");
  image.put(0xE0000, "HDR1");
  image.setSizes(0xE0000, sized, 300);
  Utils::MemoryDataView view = image.view();

  // [0x10000, 0x90000) with a gap of B that starts somewhere in [0x50000, 0x60000].
  FileLayoutSection gapped = FileLayoutSection::createWithGaps(0, 0x80000, 0, 0x80000 - B);
  EXPECT_TRUE(gapped.addGap(FileLayoutSectionGap(B, 0x40000, 0x50000)));
  FileLayout waiting;
  waiting.appendSection(gapped);
  // [0xA0000, 0xA1000) and [0xD0000, 0xD1000).
  FileLayout twoPieces;
  twoPieces.appendSection(FileLayoutSection::createPlacedContiguous(0, 0, 0x1000));
  twoPieces.appendSection(FileLayoutSection::createPlacedContiguous(0x30000, 0x1000, 0x1000));
  SteppedRun run;
  const DefragHandlerFactories handlers{fakeHandler(
      "FRAG",
      {{0x10000, Script{1, waiting, FileInf::ftMP4}}, {0xA0000, Script{0, twoPieces, FileInf::ftMOV}}},
      run.events)};

  ContentAnalyzer analyzer(types.reg(), makeReassemblyFactory(handlers));
  EXPECT_EQ(analyzer.setDefragEnabled(true), ErrorCodes::resOK);
  analyzer.contentType(static_cast<std::uint32_t>(zeros))->setEnabled(stepEverywhere);
  EXPECT_EQ(analyzer.beginScan(view, 0, view.blockCount(), 0, kBlockSize), ErrorCodes::resOK);
  while (!analyzer.isFinished()) {
    EXPECT_EQ(analyzer.scanNextBlock(), ErrorCodes::resOK);
    ++run.calls;
    RecognizedFile file;
    while (analyzer.popRecognizedFile(file)) run.files.push_back(describe(file));
  }
  EXPECT_EQ(analyzer.endScan(), ErrorCodes::resOK);
  return run;
}

}  // namespace

// Never-written space with reassembly on is passed over many blocks a call,
// and the scan gives what it gives stepping through every position: the
// same files in the same order, the manager driven at the same points.
TEST(ContentScanReassembly, PassingOverZerosChangesNothing) {
  const SteppedRun stepped = scanZeros(true);
  const SteppedRun passed = scanZeros(false);
  EXPECT_EQ(stepped.calls, 2048u);
  EXPECT_LT(passed.calls, 2048u / 8);
  EXPECT_EQ(passed.events, stepped.events);
  EXPECT_EQ(passed.files, stepped.files);
  // What both give, so that an equal fault of both shows too.
  EXPECT_EQ(stepped.files, (std::vector<Found>{
                               {"Sized", FileInf::ftBMP, {{0x2000, 0x2064}}},
                               {"Claim", FileInf::ftBMP, {{0x60000, 0xC0000}}},
                               // Both rebuilt at the poll of 0xC0000: the waiting file's gap by entropy.
                               {"", FileInf::ftMOV, {{0xA0000, 0xA1000}, {0xD0000, 0xD1000}}},
                               {"", FileInf::ftMP4, {{0x10000, 0x60000}, {0x64000, 0x90000}}},
                               // Ended by the rebuilt file's second piece once the scan passed it.
                               {"Open", FileInf::ftAFM, {{0xC8000, 0xD0000}}},
                               {"Sized", FileInf::ftBMP, {{0xE0000, 0xE012C}}},
                           }));
}

}  // namespace ContentScanReassemblyTestFile
