// The points at which the content scan drives reassembly, seen through a
// recording stand-in for the reassembly manager.
#include "ContentAnalysis/ContentAnalyzer.h"

#include "ContentAnalysis/ReassemblyHook.h"
#include "TestKit/ContentScanKit.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

using namespace ContentRecognition;
using namespace ContentScanKit;

namespace {

// Records every call; hands out one rebuilt file when the scan reaches
// `deliverAt`.
class RecordingHook : public ReassemblyHook {
 public:
  RecordingHook(std::vector<std::string>& events, std::uint64_t deliverAt) : FEvents(events), FDeliverAt(deliverAt) {}

  void notifyAllocations(const Utils::ExtentList& extents) override {
    std::string text = "notify";
    for (const Utils::Extent& e : extents) text += " " + std::to_string(e.begin()) + "-" + std::to_string(e.end());
    FEvents.push_back(text);
  }
  void scanUntil(std::uint64_t endPosition) override {
    // Only the first call at a position is of interest.
    const std::string text = "scanUntil " + std::to_string(endPosition);
    if (FEvents.empty() || FEvents.back() != text) FEvents.push_back(text);
    if (endPosition >= FDeliverAt && !FDelivered) {
      FDelivered = true;
      RecognizedFile file;
      file.fileType = FileInf::ftMOV;
      file.extents.append(100000, 120000);
      FReady.push_back(file);
    }
  }
  void finalize() override { FEvents.push_back("finalize"); }
  bool hasRecognizedFiles() const override { return !FReady.empty(); }
  RecognizedFile popRecognizedFile() override {
    RecognizedFile file = FReady.front();
    FReady.pop_front();
    return file;
  }

 private:
  std::vector<std::string>& FEvents;
  std::uint64_t FDeliverAt;
  bool FDelivered = false;
  std::deque<RecognizedFile> FReady;
};

struct ReassemblyRun {
  std::vector<std::string> events;
  std::vector<Found> files;
  int managersMade = 0;
};

// 600 sectors, block starts only: blocks 0 and 512 lie on 256 KiB boundaries.
ReassemblyRun run(bool defragEnabled, bool withFactory) {
  TypeRegister types;
  const int sized = types.add({"Sized", 100, vmSignatureOnly, scmRecognizer, 0, 8, 1 << 20, {{0, "HDR1"}}});
  const int frag =
      types.add({"Frag", 100, vmSignatureOnly, scmRecognizer, ctfDefragmentable, 8, 1 << 20, {{0, "FRAG"}}});
  Image image(600);
  image.put(10 * kBlockSize, "HDR1");
  image.setSizes(10 * kBlockSize, sized, 100);
  image.put(20 * kBlockSize, "FRAG");
  image.setSizes(20 * kBlockSize, frag, 200);
  image.put(520 * kBlockSize, "HDR1");
  image.setSizes(520 * kBlockSize, sized, 300);
  Utils::MemoryDataView view = image.view();

  ReassemblyRun result;
  ReassemblyFactory factory;
  if (withFactory) {
    factory = [&result](Utils::DataView&) {
      ++result.managersMade;
      return std::make_shared<RecordingHook>(result.events, 0x40000);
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
  EXPECT_EQ(r.events, (std::vector<std::string>{"scanUntil 0", "notify 5120-5220", "scanUntil 262144",
                                                "notify 266240-266540", "scanUntil 307200", "finalize"}));
  // The rebuilt file comes after the files of the positions before the
  // boundary and before those after it; reassembled types are left out.
  EXPECT_EQ(r.files, (std::vector<Found>{{"Sized", FileInf::ftBMP, {{5120, 5220}}},
                                         {"", FileInf::ftMOV, {{100000, 120000}}},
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
