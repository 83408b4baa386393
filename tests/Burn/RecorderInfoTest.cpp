#include "Burn/RecorderInfo.h"
#include "Burn/RecorderList.h"

#include "BurnTestKit.h"
#include "DiscRec/DiscRec.h"
#include "TestKit/LogCapture.h"

#include <gtest/gtest.h>

namespace RecorderInfoTestFile {

namespace {

using BurnTestKit::recorderId;
using DiscRecTestKit::FakeBackend;
using DiscRecTestKit::messagesWith;

TEST(RecorderInfo, DescribesTheRecorderAndItsMedium) {
  FakeBackend fake;
  fake->addRecorder(BurnTestKit::recorder(true, 359847));
  DiscRec::Manager manager;
  manager.refresh();
  Burn::RecorderInfo info(&manager, recorderId);
  Translation::VariableSet vars;
  vars.add("Stale", "x");
  info.getVariables(vars);
  EXPECT_TRUE(vars.empty()) << "variables before the first refresh";

  info.refresh();
  info.getVariables(vars);
  const std::map<std::string, std::string> expected = {
      {"ID", recorderId},     {"ProductID", "DVD-RW X"},       {"VendorID", "VENDOR"},
      {"ProductRevision", "1.02"}, {"VolumeName", ""},         {"MountPoints", ""},
      {"MediaLoadState", "LoadedBlank"}, {"MediaType", "DVDDashR"}};
  EXPECT_EQ(vars.variables(), expected);
  EXPECT_EQ(fake->recorder(0).statusReads, 1) << "load state and media type come from one read";
}

TEST(RecorderInfo, KeepsItsVariablesWhenTheDeviceIsGone) {
  FakeBackend fake;
  fake->addRecorder(BurnTestKit::recorder(false, 0));
  DiscRec::Manager manager;
  manager.refresh();
  Burn::RecorderInfo info(&manager, recorderId);
  info.refresh();
  Burn::RecorderInfo other(&manager, "IOService:/Unplugged");
  EXPECT_EQ(other.device(), nullptr);
  EXPECT_EQ(info.device(), manager.deviceById(recorderId));

  // The list is read again without the recorder.
  auto empty = std::make_shared<DiscRec::FakeDiscRec>();
  auto previous = DiscRec::setPlatform(empty);
  manager.refresh();
  TestKit::LogCapture log;
  info.refresh();
  info.refresh();
  DiscRec::setPlatform(previous);
  EXPECT_EQ(info.device(), nullptr);
  EXPECT_EQ(messagesWith(log.messages(), "no device for id " + recorderId).size(), 2u);
  Translation::VariableSet vars;
  info.getVariables(vars);
  EXPECT_EQ(vars.get("MediaLoadState"), "LoadedNotBlank");
}

TEST(RecorderInfo, NamesLoadStatesAndMediaTypes) {
  const std::vector<std::pair<int, const char*>> loadStates = {
      {0, "NoMedia"}, {4, "UpsideDown"}, {10, "LoadedNotBlank"}, {11, "LoadedBlank"},
      {12, "Unknown"}, {13, "<Unknown>"}, {-1, "<Unknown>"}};
  for (const auto& [value, name] : loadStates)
    EXPECT_STREQ(DiscRec::loadStateName(static_cast<DiscRec::EMediaLoadState>(value)), name) << value;
  const std::vector<std::pair<int, const char*>> mediaTypes = {
      {0, "Unsupported"}, {1, "CDR"}, {6, "DVDPlusRDualLayer"}, {10, "DVDPlusRWDualLayer"},
      {14, "BDRE"}, {15, "<Unknown>"}, {-3, "<Unknown>"}};
  for (const auto& [value, name] : mediaTypes)
    EXPECT_STREQ(DiscRec::mediaTypeName(static_cast<DiscRec::EMediaType>(value)), name) << value;
}

}  // namespace

namespace {

TEST(RecorderList, ListsTheRecordersOnceInDeviceOrder) {
  FakeBackend fake;
  EXPECT_EQ(Burn::RecorderList().count(), 0);
  DiscRec::FakeDiscRec::Recorder noInfo;  // no identity: not a recorder
  fake->addRecorder(BurnTestKit::recorder(true, 1));
  fake->addRecorder(noInfo);
  DiscRec::FakeDiscRec::Recorder second = BurnTestKit::recorder(false, 0);
  second.info = DiscRecTestKit::identity("IOService:/Second");
  fake->addRecorder(second);

  Burn::RecorderList list;
  {
    TestKit::LogCapture quiet;
    list.rebuild();
  }
  ASSERT_EQ(list.count(), 2);
  EXPECT_EQ(list.recorder(0)->id(), recorderId);
  EXPECT_EQ(list.recorder(1)->id(), "IOService:/Second");
  EXPECT_EQ(list.recorder(2), nullptr);
  EXPECT_EQ(list.recorder(-1), nullptr);
  EXPECT_EQ(list.recorderById("IOService:/Second"), list.recorder(1));
  EXPECT_EQ(list.recorderById("IOService:/None"), nullptr);
  // Each entry finds its device in the list's own manager.
  EXPECT_EQ(list.recorder(1)->device(), list.manager().deviceById("IOService:/Second"));

  // A rebuild replaces the entries; the recorder connected meanwhile is listed.
  fake->addRecorder([] {
    auto third = BurnTestKit::recorder(true, 1);
    third.info = DiscRecTestKit::identity("IOService:/Third");
    return third;
  }());
  {
    TestKit::LogCapture quiet;
    list.rebuild();
  }
  EXPECT_EQ(list.count(), 3);
  ASSERT_NE(list.recorderById("IOService:/Third"), nullptr);
  EXPECT_EQ(list.recorderById("IOService:/Third")->device()->id(), "IOService:/Third");
}

}  // namespace

}  // namespace RecorderInfoTestFile
