#include "VXApp/VXBaseController.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Configuration/Group.h"
#include "Configuration/Value.h"
#include "Foundation/FileSystem.h"
#include "Foundation/Log.h"
#include "Foundation/UnicodeConversion.h"
#include "Image/ImageData.h"
#include "Support/ControllerMachine.h"
#include "TestKit/FatImage.h"
#include "TestKit/LogCapture.h"
#include "VXApp/ScanResultKit.h"

namespace VXBaseControllerScanTestFile {

namespace {

using ErrorCodes::EResult;
using VXAppTest::Machine;
using VXAppTest::pathExists;

bool logged(const TestKit::LogCapture& log, const std::string& text) {
  const auto messages = log.messages();
  return std::any_of(messages.begin(), messages.end(),
                     [&](const std::string& m) { return m.find(text) != std::string::npos; });
}

// Counts the events the scan result was given: one "added" per found file,
// one recovery note per completed or canceled one.
struct EventCounter : VXAppTests::Recorder {
  std::size_t events = 0;
  void count() {
    for (const std::string& note : take())
      if (note.rfind("added ", 0) == 0 || note.rfind("recovery ", 0) == 0) ++events;
  }
};

// A FAT32 card image made by mkfs.vfat and mcopy; `copies` more copies of
// GIF.gif after the samples.
std::unique_ptr<TestKit::FatImage> cardImage(const std::vector<std::string>& samples, int copies = 0) {
  auto image = std::make_unique<TestKit::FatImage>();
  for (const std::string& sample : samples) image->add(sample, TestKit::readFileBytes(TestKit::samplePath(sample)));
  if (copies > 0) {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
    for (int i = 0; i < copies; ++i)
      files.emplace_back("COPY" + std::to_string(i) + ".GIF", TestKit::readFileBytes(TestKit::samplePath("GIF.gif")));
    image->addFiles("", files);
  }
  return image;
}

// The whole road without a display: a card image with deleted files is
// scanned, every found file kept and saved into the destination: by category,
// or under its volume when its file system names it.
class ScanAndSaveTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    FImage = cardImage({"Canon.jpg", "PNG.png", "GIF.gif", "BMP.bmp", "PDF.pdf"}).release();
    FImage->remove("Canon.jpg");
    FImage->remove("PDF.pdf");
  }
  static void TearDownTestSuite() {
    delete FImage;
    FImage = nullptr;
  }
  static TestKit::FatImage* FImage;
};

TestKit::FatImage* ScanAndSaveTest::FImage = nullptr;

// The files of a folder by content.
std::multimap<std::vector<std::uint8_t>, std::string> filesByContent(const std::string& folder) {
  std::multimap<std::vector<std::uint8_t>, std::string> files;
  for (const std::string& name : VXAppTest::folderEntries(folder))
    files.emplace(TestKit::readFileBytes(folder + "/" + name), name);
  return files;
}

TEST_F(ScanAndSaveTest, EveryFoundSampleLandsByteExactInItsFolder) {
  struct Row {
    const char* what;
    int mode;
    int renameError;  // EXDEV: the destination is another volume
    // Sample, its folder (category 0 Image, 3 Other; -1 its volume's folder,
    // where a file the file system names goes) and, for a file-system scan,
    // the name it is saved under.
    std::vector<std::tuple<const char*, int, const char*>> expected;
  };
  const Row rows[] = {
      {"content scan, saved by rename", VXApp::smNone, 0,
       {{"Canon.jpg", 0, nullptr}, {"PNG.png", 0, nullptr}, {"GIF.gif", 0, nullptr}, {"BMP.bmp", 0, nullptr},
        {"PDF.pdf", 3, nullptr}}},
      // A deleted short name's lost first letter ("?") is saved as "_":
      // destinations with Windows name rules refuse "?".
      {"file-system scan, saved by copy", VXApp::smFileSystemNormal, EXDEV,
       {{"Canon.jpg", -1, "Canon.jpg"}, {"PNG.png", -1, "PNG.png"}, {"GIF.gif", -1, "GIF.gif"},
        {"BMP.bmp", -1, "BMP.bmp"}, {"PDF.pdf", -1, "_DF.pdf"}}},
  };
  const std::vector<std::uint8_t> imageBefore = TestKit::readFileBytes(FImage->path());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Machine m;
    VXAppTest::InjectedOperations operations;
    operations.FRenameError = row.renameError;
    m.controller->FOperations = &operations;
    auto& c = *m.controller;

    ASSERT_NE(c.addImageFileDevice(FImage->path()), nullptr);
    c.setSelectedDevice(FImage->path());
    EXPECT_EQ(c.scanSession().recommendedMode(), VXApp::smContentOverlapping);
    EXPECT_FALSE(c.scanSession().isModeAvailable(VXApp::smFileSystemUndelete));
    c.detectFileSystems();
    EXPECT_GT(c.scanSession().sureFileSystems(), 0);
    EXPECT_EQ(c.scanSession().recommendedMode(), VXApp::smFileSystemNormal);
    EXPECT_TRUE(c.scanSession().isModeAvailable(VXApp::smFileSystemUndelete));

    c.setScanMode(row.mode);
    // The content road alone: with the file-system part the card's own names
    // and folders would come first.
    c.setFileSystemScanEnabled(false);
    c.applyFileTypeSelection();
    c.startScan();
    EXPECT_TRUE(c.isBusy());
    ASSERT_TRUE(m.pumpUntil([&] { return !c.isBusy(); }));
    EXPECT_EQ(c.scanResult()->errorCode(), ErrorCodes::resOK);
    ASSERT_GE(c.scanResult()->count(), row.expected.size());
    // A name listed only refuses; every other item is kept.
    for (std::size_t i = 0; i < c.scanResult()->count(); ++i) {
      VXApp::ScanResultItem* item = c.scanResult()->item(i);
      EXPECT_EQ(item->setKeep(true), item->recoveryState() != VXApp::irsListed);
    }

    c.startSave();
    ASSERT_TRUE(m.pumpUntil([&] { return m.listener.ended(); }));
    EXPECT_EQ(m.listener.FNotes.back(), "saveCompleted");
    EXPECT_FALSE(c.isSaving());
    EXPECT_EQ(c.filesTotal(), c.scanResult()->count());
    EXPECT_EQ(c.filesSaved(), c.filesTotal());
    EXPECT_EQ(c.filesFailed(), 0u);
    EXPECT_FLOAT_EQ(c.saveSession().progress(), 1.0f);

    EXPECT_EQ(c.targetDirectory(0), m.saveFolder + "/" + c.destination().sessionFolder() + "/Image");
    const auto images = filesByContent(c.targetDirectory(0));
    const auto others = filesByContent(c.targetDirectory(3));
    const auto volume = filesByContent(m.saveFolder + "/" + c.destination().sessionFolder() + "/VX5TEST");
    for (const auto& [sample, category, name] : row.expected) {
      const auto& folder = category == 0 ? images : category == 3 ? others : volume;
      const auto found = folder.find(TestKit::readFileBytes(TestKit::samplePath(sample)));
      ASSERT_NE(found, folder.end()) << sample << " is not in its folder";
      if (name != nullptr) {
        EXPECT_EQ(found->second, name);
      }
    }
    // Every item now names its saved file.
    for (std::size_t i = 0; i < c.scanResult()->count(); ++i) {
      const std::string saved = c.scanResult()->item(i)->workFileName();
      EXPECT_TRUE(saved.rfind(m.saveFolder + "/" + c.destination().sessionFolder() + "/", 0) == 0) << saved;
      EXPECT_TRUE(pathExists(saved)) << saved;
    }
    EXPECT_TRUE(TestKit::workFileNames(m.workFolder()).empty());
  }
  EXPECT_TRUE(TestKit::readFileBytes(FImage->path()) == imageBefore) << "the scanned image was written to";
}

// A content scan of the image file, begun. Its files are copied into work
// files, which the tests of the event pump count as the scan's progress.
void startContentScan(VXApp::VXBaseController& c, const std::string& imagePath) {
  c.setCopyEveryFoundFile(true);
  c.addImageFileDevice(imagePath);
  c.setSelectedDevice(imagePath);
  c.setScanMode(VXApp::smContentNonOverlapping);
  c.startScan();
}

TEST(ScanEventPumpTest, ATickTakesTheWaitingEventsAlsoWhileSuspendedEachOnce) {
  // 404 found files: 808 events, far more than the thread's queue holds.
  // With little more than the queue, the files left when it fills could all
  // be handed over in the step in progress when the pause comes.
  constexpr std::size_t kFiles = 404;
  static_assert(kFiles > VXApp::ScanThread::queueCapacity);
  const auto image = cardImage({"PNG.png", "BMP.bmp", "Canon.jpg", "PDF.pdf"}, static_cast<int>(kFiles) - 4);
  Machine m;
  auto& c = *m.controller;
  EventCounter counter;
  c.scanResult()->setEventHandler(&counter);
  startContentScan(c, image->path());

  // Each work file is handed out just before its found file's first event
  // (besides the spares made ahead), and nothing is taken yet: once the
  // queue is full the scan is held, and it cannot end before events are
  // taken.
  const std::size_t held = VXApp::ScanThread::queueCapacity / 2 + 1;
  const auto handedOut = [&] { return m.workFilesHandedOut(); };
  ASSERT_TRUE(VXAppTest::waitUntil([&] { return handedOut() >= held; })) << "the scan does not fill its queue";
  ASSERT_TRUE(c.isScanning()) << "the scan ended before the queue was full";

  // The pause comes while the scan is held. It must come before any tick:
  // once a tick makes room, the rest of this small card is found in far
  // less time than one tick takes, and a pause after that finds the scan
  // over.
  c.pauseScan();
  EXPECT_TRUE(c.isScanSuspended());
  EXPECT_EQ(c.scanSuspendReason(), VXApp::EScanSuspendReason::none);

  // The files found before the pause still arrive while the engine stays
  // held. Ticks take what waits, a time budget's worth each: on a loaded
  // machine that may be fewer than all of them, so the test ticks until
  // they came.
  ASSERT_TRUE(VXAppTest::waitUntil([&] {
    c.onTimer();
    counter.count();
    return counter.events >= held - 1;
  })) << "the held events do not arrive";
  ASSERT_LT(counter.events, 2 * kFiles) << "the paused scan found every file";

  // Then the events run dry and no work file is added. The paused scan loop
  // looks about every 100 ms whether it may go on, taking the files written
  // meanwhile: the test ticks once per look, not by the clock.
  VX::Korvex& engine = *c.engine();
  const auto tickAfterNextLook = [&] {
    const std::uint64_t looks = engine.pauseChecks();
    const bool looked = VXAppTest::waitUntil([&] { return engine.pauseChecks() > looks; });
    c.onTimer();
    counter.count();
    return looked;
  };
  std::size_t previous = counter.events;
  for (int quietLooks = 0; quietLooks < 3; ++quietLooks) {
    ASSERT_TRUE(tickAfterNextLook()) << "the scan does not stand in its pause";
    if (counter.events != previous) quietLooks = -1;
    previous = counter.events;
  }
  const auto sortedWorkFiles = [&] {
    const std::set<std::string> names = TestKit::workFileNames(m.workFolder());
    return std::vector<std::string>(names.begin(), names.end());
  };
  // The spares taken before the pause are made again meanwhile, when they
  // ran low.
  VXApp::WorkDirectories& dirs = *c.workDirectories();
  ASSERT_TRUE(VXAppTest::waitUntil([&] {
    return !dirs.makingSpareFiles() && dirs.spareFileCount() >= VXApp::SpareWorkFiles::refillBelow;
  }));
  const std::size_t spares = dirs.spareFileCount();
  const std::vector<std::string> workFiles = sortedWorkFiles();
  for (int look = 0; look < 3; ++look) ASSERT_TRUE(tickAfterNextLook());
  EXPECT_EQ(counter.events, previous) << "the paused scan went on";
  EXPECT_EQ(sortedWorkFiles(), workFiles) << "the paused scan went on";
  EXPECT_TRUE(c.isScanSuspended());
  // Every file found so far is in the result, whole: its data came from
  // what the analysis had read, so the engine wrote it out and reported it.
  EXPECT_EQ(dirs.spareFileCount(), spares);
  ASSERT_EQ(c.scanResult()->count(), workFiles.size() - spares);
  for (std::size_t i = 0; i < c.scanResult()->count(); ++i)
    EXPECT_EQ(c.scanResult()->item(i)->recoveryState(), VXApp::irsRecovered) << i;

  c.resumeScan();
  ASSERT_TRUE(m.pumpUntil([&] { return !c.isBusy(); }));
  counter.count();
  EXPECT_GE(c.scanResult()->count(), kFiles);
  EXPECT_EQ(counter.events, 2 * c.scanResult()->count()) << "an event was lost or delivered twice";
  for (std::size_t i = 0; i < c.scanResult()->count(); ++i)
    EXPECT_EQ(c.scanResult()->item(i)->recoveryState(), VXApp::irsRecovered) << i;
  c.scanResult()->setEventHandler(nullptr);
}

// A pause that comes after the scan's last engine callback leaves the thread
// counting as suspended; its events must still all arrive.
TEST(ScanEventPumpTest, AnEndedScanIsDrainedInFullEvenWhenPaused) {
  const auto image = cardImage({"PNG.png", "GIF.gif", "BMP.bmp"});
  Machine m;
  auto& c = *m.controller;
  startContentScan(c, image->path());
  ASSERT_NE(c.scanThread(), nullptr);
  c.scanThread()->join();  // nothing is taken, but 6 events fit in the queue
  c.pauseScan();
  EXPECT_TRUE(c.isScanSuspended());

  c.onTimer();
  EXPECT_FALSE(c.isScanning()) << "the ended thread was not collected";
  EXPECT_EQ(c.scanResult()->errorCode(), ErrorCodes::resOK);
  ASSERT_EQ(c.scanResult()->count(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(c.scanResult()->item(i)->recoveryState(), VXApp::irsRecovered);
    EXPECT_TRUE(pathExists(c.scanResult()->item(i)->workFileName()));
  }
}

// At exit the work files go, those the found items hold and those made
// ahead alike, and the work folder with them.
TEST(ScanExitTest, EveryWorkFileAndTheWorkFolderGoAtExit) {
  const auto image = cardImage({"PNG.png", "GIF.gif", "BMP.bmp"});
  Machine m;
  auto& c = *m.controller;
  startContentScan(c, image->path());
  ASSERT_TRUE(m.pumpUntil([&] { return !c.isBusy(); }));
  ASSERT_EQ(c.scanResult()->count(), 3u);
  const std::string folder = m.workFolder();
  for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(pathExists(c.scanResult()->item(i)->workFileName()));
  ASSERT_TRUE(m.controller->workDirectories()->makeSpareFile());
  m.controller.reset();
  EXPECT_FALSE(pathExists(folder)) << "the work folder or a file in it stayed";
}

// The toolkit's half as far as ticks go: counts the ticks asked for.
class TickAsker : public Application::GUIToolkit {
 public:
  void start() override {}
  void setTimerInterval(int) override {}
  void openSplash(const OEM::Value&) override {}
  bool isSplashOpen() const override { return false; }
  void closeSplash() override {}
  void showFatalError(const std::wstring&, const std::wstring&) override {}
  void requestTick() override { ++FAsked; }
  std::atomic<int> FAsked{0};
};

// Starts a content scan of the image under a toolkit that counts the ticks
// asked for.
TickAsker& startCountingTicks(Machine& m, const std::string& imagePath) {
  auto owned = std::make_unique<TickAsker>();
  TickAsker& toolkit = *owned;
  auto& c = *m.controller;
  c.setToolkit(std::move(owned));
  startContentScan(c, imagePath);
  return toolkit;
}

// The scan's end asks for a tick at once, and that one tick collects the
// whole scan: the wizard need not wait for its next timer tick (50 ms).
TEST(ScanEventPumpTest, TheEndAsksForATickThatCollectsTheScan) {
  const auto image = cardImage({"PNG.png", "GIF.gif", "Canon.jpg"});
  Machine m;
  auto& c = *m.controller;
  TickAsker& toolkit = startCountingTicks(m, image->path());
  ASSERT_TRUE(VXAppTest::waitUntil([&] { return toolkit.FAsked > 0; })) << "the end asked for no tick";
  EXPECT_EQ(toolkit.FAsked, 1);
  ASSERT_TRUE(c.isScanning()) << "collected without a tick";
  c.onTimer();
  EXPECT_FALSE(c.isScanning()) << "the asked-for tick did not collect the ended scan";
  EXPECT_EQ(c.scanResult()->errorCode(), ErrorCodes::resOK);
  ASSERT_EQ(c.scanResult()->count(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(c.scanResult()->item(i)->recoveryState(), VXApp::irsRecovered);
}

// A filling queue asks for a tick once, rather than leaving the scan held
// until the timer's next one; a tick that takes a full queue asks for the
// next at once; once the events have run dry, ticks ask for nothing.
TEST(ScanEventPumpTest, ATickThatTookManyEventsAsksForTheNextAtOnce) {
  const auto image = cardImage({"PNG.png", "BMP.bmp", "Canon.jpg", "PDF.pdf"}, 140);
  Machine m;
  auto& c = *m.controller;
  TickAsker& toolkit = startCountingTicks(m, image->path());
  const std::size_t held = VXApp::ScanThread::queueCapacity / 2 + 1;
  ASSERT_TRUE(VXAppTest::waitUntil([&] { return m.workFilesHandedOut() >= held; })) << "the queue does not fill";
  // Paused, the scan cannot end and ask for its own tick.
  c.pauseScan();
  EXPECT_EQ(toolkit.FAsked, 1) << "the filling queue asked for no tick, or for one each event";

  const int before = toolkit.FAsked;
  c.onTimer();
  EXPECT_GT(toolkit.FAsked, before) << "a tick that took a full queue asked for no next one";
  ASSERT_TRUE(c.isScanning());

  // The paused scan hands over only what it had written: the events run dry.
  std::size_t count = c.scanResult()->count();
  for (int quiet = 0; quiet < 3; ++quiet) {
    c.onTimer();
    if (c.scanResult()->count() != count) quiet = -1;
    count = c.scanResult()->count();
  }
  const int asked = toolkit.FAsked;
  c.onTimer();
  EXPECT_EQ(toolkit.FAsked, asked) << "a tick that took nothing asked for another";

  c.resumeScan();
  ASSERT_TRUE(m.pumpUntil([&] { return !c.isBusy(); }));
  EXPECT_GE(c.scanResult()->count(), 144u);
}

TEST(ScanStartTest, SessionFoldersModesAndTheLastScansFigures) {
  Machine m;
  auto& c = *m.controller;
  const Utils::SystemTime now(std::uint64_t{1797264300} * 1000000);  // 2026-12-14 16:05 UTC
  c.FNow = now;
  const auto parts = now.toLocalParts();
  char first[32];
  std::snprintf(first, sizeof first, "%04i-%02i-%02i %02i.%02i", parts.year, parts.month + 1, parts.day, parts.hour,
                parts.minute);
  // An identifier nobody knows: the scan ends at once and says so.
  c.setSelectedDevice("/dev/nothing");
  EXPECT_EQ(c.scanSession().mode(), VXApp::smNone);
  const VXAppTests::DebugLevel debug;
  for (const std::string suffix : {"", " (2)", " (3)"}) {
    SCOPED_TRACE(suffix);
    TestKit::LogCapture log;
    c.startScan();
    EXPECT_EQ(c.destination().sessionFolder(), first + suffix);
    EXPECT_EQ(c.scanErrorBlocks(), 0u);
    c.setScanMode(VXApp::smFileSystemNormal);
    EXPECT_EQ(c.scanSession().mode(), VXApp::smNone) << "the mode changed under a running scan";
    c.startScan();  // busy: nothing happens
    EXPECT_EQ(c.destination().sessionFolder(), first + suffix);
    ASSERT_TRUE(m.pumpUntil([&] { return !c.isBusy(); }));
    EXPECT_EQ(c.scanResult()->errorCode(), ErrorCodes::resNotFound);
    EXPECT_TRUE(logged(log, "==== Start Scan ===="));
    EXPECT_TRUE(logged(log, "ENABLED : ExifJPEG"));
    EXPECT_TRUE(logged(log, "Scan Mode ContentOverlapping"));
    // The next scan of the same minute must not mix its files into this one's.
    ASSERT_TRUE(Files::createPath(c.targetDirectory(-1)));
  }

  struct Row {
    const char* name;
    int mode;
  };
  for (const Row& row : {Row{"ContentNonOverlapping", 0}, Row{"FileSystemExtended", 4}, Row{"None", -1}})
    EXPECT_EQ(VXApp::ScanSession::modeName(row.mode), row.name);
  EXPECT_EQ(VXApp::ScanSession::modeName(5), "None");
  EXPECT_EQ(VXApp::ScanSession::modeFromName("FileSystemUndelete"), 2);
  EXPECT_EQ(VXApp::ScanSession::modeFromName("None"), -1);
  EXPECT_EQ(VXApp::ScanSession::modeFromName("filesystemundelete"), -1);
  EXPECT_GT(c.scanModeImage(VXApp::smFileSystemNormal)->width(), 0u);
  EXPECT_FALSE(c.scanSession().isModeAvailable(VXApp::smNone));
  EXPECT_FALSE(c.scanSession().isModeAvailable(5));
  EXPECT_TRUE(c.scanSession().isModeAvailable(VXApp::smFileSystemExtended));

  std::wstring path = L"/mnt/card";
  VXApp::appendEndingSlash(path);
  EXPECT_EQ(path, L"/mnt/card/");
  VXApp::appendEndingSlash(path);
  EXPECT_EQ(path, L"/mnt/card/");
  path = L"";
  VXApp::appendEndingSlash(path);
  EXPECT_EQ(path, L"");
}

// Work folders go where the user keeps temporary data: a folder chosen in
// Options first, then the temporary folder, then the cache folder; any of
// them on the scanned device is left out for the scan.
TEST(ScanStartTest, WorkFoldersAreTheUsersPlacesAndNoneOnTheScannedDevice) {
  struct Row {
    const char* what;
    bool chosenOnDevice;  // else the temporary folder's volume is scanned
  };
  for (const Row row : {Row{"the chosen folder lies on the scanned device", true},
                        Row{"the temporary folder lies on the scanned device", false}}) {
    SCOPED_TRACE(row.what);
    const TestKit::ScopedEnv cacheEnv{"XDG_CACHE_HOME", nullptr};
    Machine m;
    auto& c = *m.controller;
    const std::string chosen = m.install.dir.file("work");
    c.setWorkFolder(chosen);
    c.updateDeviceList();
    VXApp::WorkDirectories& dirs = *c.workDirectories();
    ASSERT_EQ(dirs.volumeCount(), 3);
    EXPECT_EQ(Utils::wideToUtf8(dirs.volume(0).Root), chosen);
    EXPECT_EQ(Utils::wideToUtf8(dirs.volume(1).Root), m.tmp + "/vx5-" + std::to_string(::geteuid()));
    EXPECT_EQ(Utils::wideToUtf8(dirs.volume(2).Root), m.install.home + "/.cache/vx5");
    VXAppTest::addVolume(m.manager, {.FIdentifier = "/dev/sdq1", .FHolds = {row.chosenOnDevice ? chosen : m.disk.path()}});
    c.updateDeviceList();
    c.setSelectedDevice("/dev/sdq1");
    c.startScan();
    ASSERT_TRUE(m.pumpUntil([&] { return !c.isBusy(); }));
    EXPECT_EQ(dirs.volume(0).Enabled, !row.chosenOnDevice);
    EXPECT_EQ(dirs.volume(1).Enabled, row.chosenOnDevice);
    EXPECT_TRUE(dirs.volume(2).Enabled);
  }
}

// Work files never go to the device being scanned. Volumes are matched by
// device id, whatever the mount point's spelling.
// Nothing is written to the searched device: its work volume is disabled for
// the scan, and a destination on it is refused before anything is made there.
TEST(ScanStartTest, TheScannedDeviceGetsNoWorkFilesAndNoSavedFiles) {
  struct Row {
    const char* what;
    std::function<std::string(Machine&)> addScannedDevice;  // answers its identifier
    bool disabled;
  };
  const Row rows[] = {
      {"a volume mounted at the work volume",
       [](Machine& m) {
         VXAppTest::addVolume(m.manager, {.FIdentifier = "/dev/sdq1", .FMountPoints = {m.disk.path()}});
         return std::string("/dev/sdq1");
       },
       true},
      {"a disk whose volume's mount point is a link to the work volume",
       [](Machine& m) {
         const std::string link = m.install.dir.file("card");
         EXPECT_EQ(::symlink(m.disk.path().c_str(), link.c_str()), 0);
         VXAppTest::addDisk(m.manager, {.FIdentifier = "/dev/sdq", .FVolumes = {"/dev/sdq1"}});
         VXAppTest::addVolume(m.manager, {.FIdentifier = "/dev/sdq1", .FMountPoints = {"/proc", link + "/"}});
         return std::string("/dev/sdq");
       },
       true},
      {"a partition whose device-mapper volume holds the work volume, with no mount point of its own",
       [](Machine& m) {
         VXAppTest::addVolume(m.manager, {.FIdentifier = "/dev/sdq2", .FHolds = {m.disk.path()}});
         return std::string("/dev/sdq2");
       },
       true},
      {"a disk one of whose partitions carries the work volume's encrypted file system",
       [](Machine& m) {
         VXAppTest::addDisk(m.manager, {.FIdentifier = "/dev/sdq", .FVolumes = {"/dev/sdq1", "/dev/sdq2"}});
         VXAppTest::addVolume(m.manager, {.FIdentifier = "/dev/sdq1", .FMountPoints = {"/proc"}});
         VXAppTest::addVolume(m.manager, {.FIdentifier = "/dev/sdq2", .FHolds = {m.disk.path()}});
         return std::string("/dev/sdq");
       },
       true},
      {"an image file that is the node of the volume holding the work volume",
       [](Machine& m) {
         // Two nodes of one device number: the volume's, and the one opened as an image.
         const std::string volume = m.install.dir.file("sdq1");
         const std::string image = m.install.dir.file("image-of-sdq1");
         for (const std::string& node : {volume, image})
           if (::mknod(node.c_str(), S_IFBLK | 0400, makedev(7, 250)) != 0) return std::string();
         VXAppTest::addVolume(m.manager, {.FIdentifier = volume, .FHolds = {m.disk.path()}});
         VXAppTest::addImage(m.manager, image);
         return image;
       },
       true},
      {"a volume of another file system",
       [](Machine& m) {
         VXAppTest::addVolume(m.manager, {.FIdentifier = "/dev/sdq1", .FMountPoints = {"/proc"}});
         return std::string("/dev/sdq1");
       },
       false},
      {"an image file on the work volume",
       [](Machine& m) {
         const std::string image = m.disk.path() + "/card.img";
         VXAppTest::addImage(m.manager, image);
         return image;
       },
       false},
      {"an unknown identifier", [](Machine&) { return std::string("/dev/nothing"); }, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Machine m;
    auto& c = *m.controller;
    const std::string id = row.addScannedDevice(m);
    // Device nodes need the right to make them: without it that row has nothing to test.
    if (id.empty()) continue;
    c.updateDeviceList();
    c.setSelectedDevice(id);
    TestKit::LogCapture log;
    {
      // Until the scan has ended: its thread reads the level.
      const VXAppTests::DebugLevel debug;
      c.startScan();
      ASSERT_TRUE(m.pumpUntil([&] { return !c.isBusy(); }));
    }
    EXPECT_EQ(c.workDirectories()->volume(0).Enabled, !row.disabled);
    EXPECT_EQ(logged(log, "Disabled work directory on "), row.disabled);

    // The save folder lies on the work volume.
    EXPECT_EQ(c.isOnScannedDevice(m.saveFolder + "/not/made/yet"), row.disabled);
    c.startSave();
    ASSERT_TRUE(m.pumpUntil([&] { return m.listener.ended(); }));
    if (row.disabled) {
      EXPECT_EQ(m.listener.FNotes, std::vector<std::string>{"aborted resDestinationOnScannedDevice"});
      EXPECT_FALSE(pathExists(m.saveFolder));
      EXPECT_TRUE(logged(log, "Not saving onto the searched device: "));
    } else {
      EXPECT_EQ(m.listener.FNotes.back(), "saveCompleted");
    }
  }
}

}  // namespace

namespace {

std::uint64_t sizeOf(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

// The home folder on the device being searched (its file system built on
// that partition): while the scan reads it, neither the settings file nor the
// debug log in the home folder is written; what waited is written when the
// scan is over. A device elsewhere changes nothing.
TEST(DeferredWritesTest, NothingGoesToTheHomeFolderWhileTheDeviceHoldingItIsSearched) {
  for (const bool holdsHome : {true, false}) {
    SCOPED_TRACE(holdsHome ? "home on the searched device" : "home elsewhere");
    VXAppTest::Machine m;
    auto& c = *m.controller;
    VXAppTest::VolumeSpec card{.FIdentifier = "/dev/sdq1"};
    if (holdsHome) card.FHolds = {m.install.home};
    VXAppTest::addVolume(m.manager, card);
    c.updateDeviceList();
    c.setSelectedDevice("/dev/sdq1");
    const std::string settings = m.install.home + "/.config/vx5/settings.xml";
    const std::string logFile = m.install.home + "/vx5-debug.log";
    c.setDebugLog(true);
    c.saveConfiguration();
    const std::string settingsBefore = ControllerTestKit::readText(settings);
    ASSERT_NE(settingsBefore.find("DebugLog"), std::string::npos);

    c.startScan();
    EXPECT_EQ(c.settingsWritesDeferred(), holdsHome);
    EXPECT_EQ(c.logWritesDeferred(), holdsHome);
    const std::uint64_t logSize = sizeOf(logFile);
    LOGG_ERROR << "a line while searching";
    c.config().value("DeferredSetting")->set(std::string("changed while searching"));
    c.saveConfiguration();
    c.setDebugLogFile(m.install.home + "/other.log");  // switching waits too
    const std::string settingsDuring = ControllerTestKit::readText(settings);
    if (holdsHome) {
      EXPECT_EQ(settingsDuring, settingsBefore);
      EXPECT_EQ(sizeOf(logFile), logSize);
      EXPECT_FALSE(VXAppTest::pathExists(m.install.home + "/other.log"));
    } else {
      EXPECT_NE(settingsDuring.find("changed while searching"), std::string::npos);
      EXPECT_NE(ControllerTestKit::readText(logFile).find("a line while searching"), std::string::npos);
    }

    ASSERT_TRUE(m.pumpUntil([&] { return !c.isBusy(); }));
    EXPECT_FALSE(c.settingsWritesDeferred());
    EXPECT_FALSE(c.logWritesDeferred());
    EXPECT_NE(ControllerTestKit::readText(settings).find("changed while searching"), std::string::npos);
    EXPECT_NE(ControllerTestKit::readText(logFile).find("a line while searching"), std::string::npos);
    EXPECT_TRUE(VXAppTest::pathExists(m.install.home + "/other.log")) << "the switch asked for meanwhile";
  }
}

}  // namespace

}  // namespace VXBaseControllerScanTestFile
