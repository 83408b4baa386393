#include "DiscRec/DeviceOSX.h"
#include "DiscRec/FileSystemOSX.h"

#include "DiscRecTestKit.h"
#include "TestKit/LogCapture.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace DeviceTestFile {

using namespace DiscRec;
using DiscRecTestKit::FakeBackend;
using DiscRecTestKit::identity;
using DiscRecTestKit::mediaStatus;
using DiscRecTestKit::messagesWith;

namespace {

FakeDiscRec::Recorder blankRecorder(const std::string& id) {
  FakeDiscRec::Recorder r;
  r.info = identity(id);
  r.status = mediaStatus(true, 359847, MediaTypes::dvdr);
  return r;
}

class Collector : public RecordingEventHandler {
public:
  void recordingStateChanged(const RecordingState& state) override { states.push_back(state); }
  std::vector<RecordingState> states;
};

}  // namespace

TEST(DiscRecManager, ListsDevicesAndFindsThemByExactId) {
  FakeBackend fake;
  fake->addRecorder(blankRecorder("IODVDServices/a"));
  fake->addRecorder(blankRecorder("IODVDServices/b"));
  Manager manager;
  EXPECT_EQ(manager.getDeviceCount(), 0);
  manager.refresh();
  ASSERT_EQ(manager.getDeviceCount(), 2);
  EXPECT_EQ(manager.device(1)->id(), "IODVDServices/b");
  EXPECT_EQ(manager.deviceById("IODVDServices/a"), manager.device(0));
  EXPECT_EQ(manager.deviceById("IODVDServices/"), nullptr);
  EXPECT_EQ(manager.deviceById("IODVDServices/c"), nullptr);
  EXPECT_EQ(manager.deviceById("IODVDServices/a "), nullptr);
  EXPECT_THROW(manager.device(2), std::out_of_range);
  EXPECT_THROW(manager.device(-1), std::out_of_range);
  EXPECT_EQ(manager.device(0)->getVolumePathNameCount(), 0u);
  EXPECT_THROW(manager.device(0)->getVolumePathName(0), std::out_of_range);
}

TEST(DiscRecDevice, OneMissingIdentityValueMakesNoRecorderButKeepsTheOthers) {
  struct Row {
    const char* missing;
    const char* line;
  } rows[] = {
      {nullptr, nullptr},
      {Keys::registryPath, "Could not get ID string"},
      {Keys::vendorName, "Could not get VendorName from dev"},
      {Keys::productName, "Could not get ProductName from dev"},
      {Keys::firmwareRevision, "Could not get ProductRevision from dev"},
  };
  for (const auto& row : rows) {
    FakeBackend fake;
    std::vector<std::pair<std::string, ValueRef>> entries = {{Keys::registryPath, Value::string("dev")},
                                                             {Keys::vendorName, Value::string("V")},
                                                             {Keys::productName, Value::string("P")},
                                                             {Keys::firmwareRevision, Value::string("R")}};
    if (row.missing)
      for (auto& e : entries)
        if (e.first == row.missing) e.second = Value::integer(7);  // present, but not text
    FakeDiscRec::Recorder r;
    r.info = makeDictionary(entries);
    fake->addRecorder(r);
    TestKit::LogCapture log;
    Manager manager;
    manager.refresh();
    Device* d = manager.device(0);
    SCOPED_TRACE(row.missing ? row.missing : "none");
    EXPECT_EQ(d->isRecorder(), row.missing == nullptr);
    EXPECT_EQ(d->id(), std::string(row.missing == Keys::registryPath ? "" : "dev"));
    EXPECT_EQ(d->vendorID(), std::string(row.missing == Keys::vendorName ? "" : "V"));
    EXPECT_EQ(d->productID(), std::string(row.missing == Keys::productName ? "" : "P"));
    EXPECT_EQ(d->productRevision(), std::string(row.missing == Keys::firmwareRevision ? "" : "R"));
    if (row.line) {
      EXPECT_EQ(messagesWith(log.messages(), "Could not get").back(), row.line);
    }
  }
  // No information dictionary at all: nothing could be read.
  FakeBackend fake;
  fake->addRecorder(FakeDiscRec::Recorder{});
  Manager manager;
  manager.refresh();
  EXPECT_FALSE(manager.device(0)->isRecorder());
}

TEST(DiscRecDevice, MediaGettersReadThePlatformAtMostOncePer400ms) {
  FakeBackend fake;
  std::size_t index = fake->addRecorder(blankRecorder("dev"));
  fake->setNowMS(1'000'000);
  Manager manager;
  manager.refresh();
  Device* d = manager.device(0);
  EXPECT_EQ(d->getMediaLoadState(), LoadedBlank);
  EXPECT_EQ(d->getMediaType(), DVDDashR);
  EXPECT_EQ(d->getMediaBlocksFree(), 359847);
  EXPECT_EQ(fake->recorder(index).statusReads, 1);
  fake->recorder(index).status = mediaStatus(false, 0, MediaTypes::cdr);
  fake->setNowMS(1'000'399);
  EXPECT_EQ(d->getMediaLoadState(), LoadedBlank);
  EXPECT_EQ(fake->recorder(index).statusReads, 1);
  fake->setNowMS(1'000'400);
  EXPECT_EQ(d->getMediaLoadState(), LoadedNotBlank);
  EXPECT_EQ(d->getMediaType(), CDR);
  EXPECT_EQ(fake->recorder(index).statusReads, 2);
}

TEST(DiscRecDevice, MediaTypeTable) {
  struct Row {
    const char* platform;
    EMediaType type;
    bool known;
  } rows[] = {
      {MediaTypes::cdrom, Unsupported, true},     {MediaTypes::cdr, CDR, true},
      {MediaTypes::cdrw, CDRW, true},             {MediaTypes::dvdrom, Unsupported, true},
      {MediaTypes::dvdram, DVDRAM, true},         {MediaTypes::dvdr, DVDDashR, true},
      {MediaTypes::dvdrw, DVDDashRW, true},       {MediaTypes::dvdPlusR, DVDPlusR, true},
      {MediaTypes::dvdPlusRDoubleLayer, DVDPlusRDualLayer, true},
      {MediaTypes::dvdPlusRW, DVDPlusRW, true},   {MediaTypes::unknown, Unsupported, true},
      {"DRDeviceMediaTypeBDR", Unsupported, false},
  };
  for (const auto& row : rows) {
    FakeBackend fake;
    FakeDiscRec::Recorder r;
    r.info = identity("dev");
    r.status = mediaStatus(false, 10, row.platform);
    fake->addRecorder(r);
    TestKit::LogCapture log;
    Manager manager;
    manager.refresh();
    SCOPED_TRACE(row.platform);
    EXPECT_EQ(manager.device(0)->getMediaType(), row.type);
    EXPECT_EQ(manager.device(0)->getMediaLoadState(), LoadedNotBlank);
    const auto warnings = messagesWith(log.messages(), "Unhandled mediatype");
    if (row.known) {
      EXPECT_TRUE(warnings.empty());
    } else {
      EXPECT_EQ(warnings, std::vector<std::string>{"Unhandled mediatype 'DRDeviceMediaTypeBDR' for dev"});
    }
  }
}

TEST(DiscRecDevice, MediaStatusWithoutMediumOrDamagedInformation) {
  struct Row {
    const char* name;
    ValueRef status;
    EMediaLoadState state;
    std::int64_t blocks;
    const char* line;
  } rows[] = {
      {"no status", nullptr, NoMedia, 0, nullptr},
      {"in transition", makeDictionary({{Keys::mediaState, Value::string(Keys::mediaStateInTransition)}}),
       BecomingReady, 0, nullptr},
      {"none", makeDictionary({{Keys::mediaState, Value::string(Keys::mediaStateNone)}}), NoMedia, 0, nullptr},
      {"no info", makeDictionary({{Keys::mediaState, Value::string(Keys::mediaStatePresent)}}), NoMedia, 0,
       "Could not get DeviceMediaInfo for dev"},
      {"fraction blocks",
       makeDictionary({{Keys::mediaState, Value::string(Keys::mediaStatePresent)},
                       {Keys::mediaInfo, makeDictionary({{Keys::mediaIsBlank, Value::boolean(true)},
                                                         {Keys::mediaBlocksFree, Value::real(1.5)}})}}),
       LoadedBlank, 0, "DeviceMediaBlocksFree for dev is of invalid numeric type"},
      {"blank not bool",
       makeDictionary({{Keys::mediaState, Value::string(Keys::mediaStatePresent)},
                       {Keys::mediaInfo, makeDictionary({{Keys::mediaIsBlank, Value::string("yes")}})}}),
       NoMedia, 0, "DeviceMediaIsBlank for dev is of invalid type"},
  };
  for (const auto& row : rows) {
    FakeBackend fake;
    FakeDiscRec::Recorder r;
    r.info = identity("dev");
    r.status = row.status;
    fake->addRecorder(r);
    TestKit::LogCapture log;
    Manager manager;
    manager.refresh();
    SCOPED_TRACE(row.name);
    EXPECT_EQ(manager.device(0)->getMediaLoadState(), row.state);
    EXPECT_EQ(manager.device(0)->getMediaType(), Unsupported);
    EXPECT_EQ(manager.device(0)->getMediaBlocksFree(), row.blocks);
    if (row.line) {
      EXPECT_EQ(messagesWith(log.messages(), "for dev"), std::vector<std::string>{row.line});
    }
  }
}

TEST(DiscRecDevice, StatusTableMapsEveryPlatformState) {
  struct Row {
    const char* status;
    ERecordingState state;
  } rows[] = {
      {StatusStates::none, Initializing},     {StatusStates::preparing, Validating},
      {StatusStates::verifying, Validating},  {StatusStates::done, Completed},
      {StatusStates::failed, Completed},      {StatusStates::sessionOpen, Calibrating},
      {StatusStates::trackOpen, Calibrating}, {StatusStates::trackWrite, Writing},
      {StatusStates::trackClose, Finalizing}, {StatusStates::sessionClose, Finalizing},
      {StatusStates::finishing, Finalizing},  {StatusStates::erasing, Formatting},
  };
  for (const auto& row : rows) {
    ERecordingState state = Validating;
    EXPECT_TRUE(recordingStateFromStatus(row.status, state)) << row.status;
    EXPECT_EQ(state, row.state) << row.status;
  }
  ERecordingState state = Writing;
  EXPECT_FALSE(recordingStateFromStatus("DRStatusStateSomethingNew", state));
  EXPECT_STREQ(recordingStateName(Completed), "Completed");
  EXPECT_STREQ(recordingStateName(static_cast<ERecordingState>(7)), "<Unknown>");
}

TEST(DiscRecDevice, StatusNotificationsWithoutStateOrWithAnUnknownOne) {
  FakeBackend fake;
  fake->addRecorder(blankRecorder("dev"));
  DeviceImpl device(fake->copyDeviceArray()[0]);
  // Outside a recording no handler is set; the state is kept all the same.
  EXPECT_FALSE(device.progressCB(makeDictionary({{Keys::statusPercentComplete, Value::real(0.5)}})));
  EXPECT_FALSE(device.progressCB(makeDictionary(
      {{Keys::statusState, Value::string(StatusStates::trackWrite)}, {Keys::statusPercentComplete, Value::real(0.25)}})));
  EXPECT_FALSE(device.progressCB(makeDictionary({{Keys::statusState, Value::string("DRStatusStateNew")},
                                                 {Keys::statusPercentComplete, Value::real(0.75)}})));
  EXPECT_TRUE(device.progressCB(makeDictionary({{Keys::statusState, Value::string(StatusStates::done)}})));
}

class DiscRecRecord : public ::testing::Test {
protected:
  void SetUp() override {
    FakeDiscRec::Recorder r = blankRecorder("dev");
    FIndex = fake->addRecorder(r);
    FManager.refresh();
  }
  FakeDiscRec::Recorder& recorder() { return fake->recorder(FIndex); }
  ErrorCodes::EResult record(Collector& collector) {
    FileSystem fs;
    Image* raw = nullptr;
    EXPECT_EQ(fs.createImage(raw), ErrorCodes::resOK);
    std::unique_ptr<Image> image(raw);
    return FManager.device(0)->record(*image, &collector);
  }

  FakeBackend fake;
  std::size_t FIndex = 0;
  Manager FManager;
};

TEST_F(DiscRecRecord, DoneAnswersOKWithCompletedLastAndReleasesTheReservation) {
  Collector collector;
  EXPECT_EQ(record(collector), ErrorCodes::resOK);
  ASSERT_FALSE(collector.states.empty());
  EXPECT_EQ(collector.states.front().state, Validating);
  EXPECT_EQ(collector.states.back().state, Completed);
  EXPECT_FLOAT_EQ(collector.states.back().progress, 1.0f);
  EXPECT_FALSE(recorder().reserved);
  EXPECT_EQ(recorder().burnsCreated, 1);
}

TEST_F(DiscRecRecord, FailedAnswersUnhandledOSErrorWithCompletedLast) {
  recorder().failBurn = true;
  Collector collector;
  EXPECT_EQ(record(collector), ErrorCodes::resUnhandledOSError);
  ASSERT_FALSE(collector.states.empty());
  EXPECT_EQ(collector.states.back().state, Completed);
}

TEST_F(DiscRecRecord, WithoutReservationAnswersBusyAndCreatesNoBurn) {
  recorder().reservable = false;
  Collector collector;
  EXPECT_EQ(record(collector), ErrorCodes::resBusy);
  EXPECT_EQ(recorder().burnsCreated, 0);
  EXPECT_TRUE(collector.states.empty());
}

TEST_F(DiscRecRecord, AnAlreadyReservedMediumIsNotReservedAgain) {
  recorder().reserved = true;
  Collector collector;
  EXPECT_EQ(record(collector), ErrorCodes::resOK);
  EXPECT_EQ(recorder().reservationRequests, 0);
}

TEST_F(DiscRecRecord, ARefusedOrSilentBurnFailsWithoutHanging) {
  struct Row {
    const char* name;
    bool refuseCreate, refuseStart, silent;
  } rows[] = {{"create", true, false, false}, {"start", false, true, false}, {"silent", false, false, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    recorder().refuseBurnCreate = row.refuseCreate;
    recorder().refuseStart = row.refuseStart;
    recorder().silentBurn = row.silent;
    Collector collector;
    EXPECT_EQ(record(collector), ErrorCodes::resUnhandledOSError);
    EXPECT_FALSE(recorder().reserved);
  }
}

TEST(DiscRecDevice, TrayResults) {
  FakeBackend fake;
  std::size_t index = fake->addRecorder(blankRecorder("dev"));
  Manager manager;
  manager.refresh();
  EXPECT_EQ(manager.device(0)->openTray(), ErrorCodes::resOK);
  fake->recorder(index).trayResult = -1;
  EXPECT_EQ(manager.device(0)->openTray(), ErrorCodes::resBusy);
  EXPECT_EQ(manager.device(0)->closeTray(), ErrorCodes::resBusy);
}

}  // namespace DeviceTestFile
