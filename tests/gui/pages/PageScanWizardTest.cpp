// The Scan page inside the whole wizard: the program's own pages and timer,
// a card image scanned from the page, the real thumbnail strip, the themed
// message boxes answered by posted clicks.
#include "pages/PageScan.h"

#include "Application/ControllerTestKit.h"
#include "BlockIO/BadSectorFile.h"
#include "Application/GUIController.h"
#include "Configuration/OEM/Configuration.h"
#include "Engine/Korvex.h"
#include "Foundation/UnicodeConversion.h"
#include "MessageButtons.h"
#include "MessageWindow.h"
#include "ScanController.h"
#include "TestKit/FatImage.h"
#include "TestKit/Fixtures.h"
#include "VXApp/ScanResult.h"
#include "VXApp/ScanResultItem.h"
#include "VXApp/Support/ControllerMachine.h"
#include "VXController.h"
#include "WXUtils/OEMStyling.h"
#include "WXUtils/WXThumbnails.h"
#include "WXUtils/WXThumbnailsItem.h"
#include "WindowMain.h"
#include "gui/GuiTestKit.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/bmpbuttn.h>
#include <wx/statbmp.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>
#include "VX5BuildPaths.h"

namespace PageScanWizardTestFile {

namespace {

using namespace GuiTestKit;

constexpr std::uint64_t GiB = 1ULL << 30;

// The program's controller with its own pages on a machine with a fixed
// disk for the work files (TMP lies on it) and a card image. The card is
// chosen on the controller, as the Device page does.
class ScanWizard {
 public:
  explicit ScanWizard(const std::string& card) {
    install.writeOEM(install.sharedOEM());
    // The language files, as the program finds them beside its OEM file.
    if (::symlink(VX5_LNG_DIR, (install.share + "/lng").c_str()) != 0) ADD_FAILURE() << "cannot link " << VX5_LNG_DIR;
    // The raw converter and the raw helper, as the build puts them beside the program.
    if (::symlink(VX5_CONVERTER_PATH, (install.bin + "/VazArad").c_str()) != 0)
      ADD_FAILURE() << "cannot link " << VX5_CONVERTER_PATH;
    if (::symlink(VX5_RAW_PICTURE_PATH, (install.bin + "/vx5-raw-picture").c_str()) != 0)
      ADD_FAILURE() << "cannot link " << VX5_RAW_PICTURE_PATH;
    EXPECT_EQ(::mkdir(tmp.c_str(), 0700), 0) << tmp;
    VXAppTest::addVolume(devices, {.FIdentifier = "/dev/vx5work1",
                                   .FType = Devices::ldtFixedDisk,
                                   .FMountPoints = {disk.path()}});
    controller = std::make_unique<VXController>(install.facts,
                                                [this] { return std::make_unique<VX::Korvex>(&devices); });
    controller->updateDeviceList();
    controller->workDirectories()->setFreeSpaceQuery([this](const std::string&) {
      ++spaceQueries;
      return std::optional<std::uint64_t>(spaceQueries > roomyQueries ? GiB - 1 : 4 * GiB);
    });
    EXPECT_NE(controller->addImageFileDevice(card), nullptr) << card;
    controller->setSelectedDevice(card);
  }

  ~ScanWizard() {
    if (WindowMain* main = controller->mainWindow()) {
      controller->setPage(pgNone);
      main->Destroy();
    }
    pumpUntilIdle();
    controller.reset();
  }

  // Enters the Scan page and waits for the first idle event to start the scan.
  PageScan& enterScanPage() {
    controller->setPage(pgScan);
    auto* page = dynamic_cast<PageScan*>(controller->currentPage());
    if (!page) throw std::runtime_error("the Scan page is not the program's own");
    EXPECT_TRUE(pumpUntil([&] { return page->scanController() != nullptr; }));
    return *page;
  }

  VXApp::ScanResult& result() { return *controller->scanResult(); }
  // An OEM colour as 0xRRGGBB.
  std::uint32_t oemColour(const std::string& path) {
    const wxColour colour = WXUtils::colourFromOEM(controller->oem()(path)->value().getInteger());
    return (std::uint32_t(colour.Red()) << 16) | (std::uint32_t(colour.Green()) << 8) | colour.Blue();
  }
  std::wstring text(const std::string& key) {
    const Translation::VariableSet none;
    return controller->translations().expandw(key, none);
  }

  ControllerTestKit::Install install;
  TestKit::TempDir disk;
  std::string tmp = disk.path() + "/tmp";
  TestKit::ScopedEnv tmpEnv{"TMP", tmp.c_str()};
  VXAppTest::ImageFileDeviceManager devices;
  // Work files created before the disk counts as full.
  std::atomic<int> roomyQueries{1 << 30};
  std::atomic<int> spaceQueries{0};
  std::unique_ptr<VXController> controller;
};

// Counts the wizard's timer ticks that reach the application layer.
struct TickCounter : Application::GUIControllerEventHandler {
  explicit TickCounter(VXController& c) : controller(c) { controller.addEventHandler(this); }
  ~TickCounter() override { controller.removeEventHandler(this); }
  void onGUITimer() override { ++ticks; }
  void oemChanged() override {}
  void translationChanged() override {}
  void configurationChanged() override {}
  void textEvent(const std::string&) override {}
  VXController& controller;
  int ticks = 0;
};

// Answers every modal message window with its first button (Ok, Yes) by a
// posted click, a while after it opened, and writes down each one's caption
// and the ticks that ran while it was open.
struct MessageAnswerer {
  MessageAnswerer(TickCounter& counter, int openMs) : counter(counter) {
    timer.Bind(wxEVT_TIMER, [this, openMs](wxTimerEvent&) {
      MessageWindow* message = nullptr;
      for (wxWindow* window : wxTopLevelWindows) {
        auto* candidate = dynamic_cast<MessageWindow*>(window);
        if (candidate && candidate->IsModal()) message = candidate;
      }
      // A closed window's memory may hold the next one: forget it once gone.
      if (!message) {
        seen = nullptr;
        answered = false;
        return;
      }
      const auto now = std::chrono::steady_clock::now();
      if (!seen) {
        seen = message;
        openedAt = now;
        ticksAtOpen = this->counter.ticks;
        captions.push_back(message->GetTitle().ToStdWstring());
        if (onOpen) onOpen();
      }
      if (answered || now - openedAt < std::chrono::milliseconds(openMs)) return;
      wxWindow* button = message->FindWindow(messageFirstButtonId);
      if (!button) return;
      answered = true;
      ticksWhileOpen.push_back(this->counter.ticks - ticksAtOpen);
      wxCommandEvent event(wxEVT_BUTTON, messageFirstButtonId);
      event.SetEventObject(button);
      button->GetEventHandler()->AddPendingEvent(event);
    });
    timer.Start(20);
  }

  TickCounter& counter;
  wxTimer timer;
  MessageWindow* seen = nullptr;
  bool answered = false;
  std::chrono::steady_clock::time_point openedAt;
  int ticksAtOpen = 0;
  std::vector<std::wstring> captions;
  std::vector<int> ticksWhileOpen;
  std::function<void()> onOpen;
};

void clickButton(wxWindow* button) {
  wxCommandEvent event(wxEVT_BUTTON, button->GetId());
  event.SetEventObject(button);
  postAndPump(button, event);
}

class PageScanWizardTest : public ::testing::Test {
 protected:
  // A memory card: two camera pictures and a raw file as they come from the
  // cameras, two whole ImageMagick pictures larger than a thumbnail; some of
  // them deleted.
  static void SetUpTestSuite() {
    FCard = new TestKit::FatImage();
    const auto add = [](const std::string& name, const std::string& path) {
      const std::vector<std::uint8_t> bytes = TestKit::readFileBytes(path);
      FSizes[name] = bytes.size();
      FCard->add(name, bytes);
    };
    for (const char* sample : {"Canon.jpg", "Nikon.jpg"}) add(sample, TestKit::samplePath(sample));
    for (const char* picture : {"landscape.jpg", "portrait.jpg"})
      add(picture, TestKit::fixturePath(std::string("gui/") + picture));
    // Last: a JPEG at the next sector behind a DNG would count as the DNG's
    // appended preview.
    add("DNG.dng", TestKit::samplePath("DNG.dng"));
    FCard->remove("Canon.jpg");
    FCard->remove("DNG.dng");
    FCard->remove("portrait.jpg");
  }
  static void TearDownTestSuite() {
    delete FCard;
    FCard = nullptr;
  }

  // The found file of the card's file of that name, or null.
  static VXApp::ScanResultItem* foundFile(VXApp::ScanResult& result, const std::string& name) {
    for (std::size_t i = 0; i < result.count(); ++i)
      if (result.item(i)->fileSize() == FSizes[name]) return result.item(i);
    return nullptr;
  }

  static TestKit::FatImage* FCard;
  static std::map<std::string, std::size_t> FSizes;
};

TestKit::FatImage* PageScanWizardTest::FCard = nullptr;
std::map<std::string, std::size_t> PageScanWizardTest::FSizes;

// A point of the strip (client coordinates) where the item's element of that
// type lies, found by asking the strip itself.
std::optional<wxPoint> pointOn(WXUtils::WXThumbnails& strip, int index, WXUtils::EVisibleElementType type) {
  const wxSize size = strip.GetClientSize();
  for (int y = 0; y < size.y; y += 2)
    for (int x = 0; x < size.x; x += 2) {
      const WXUtils::VisibleElement hit = strip.hitTest(wxPoint(x, y));
      if (hit.type == type && hit.index == index) return wxPoint(x, y);
    }
  return std::nullopt;
}

TEST_F(PageScanWizardTest, AScanFromTheWizardFillsTheStripWithNamedThumbnailsTheUserCanUntickAndRename) {
  ScanWizard w(FCard->path());
  ASSERT_TRUE(showAndWait(w.controller->mainWindow()));
  PageScan& page = w.enterScanPage();
  ScanController* scan = page.scanController();
  ASSERT_NE(scan, nullptr);
  ASSERT_TRUE(pumpUntil([&] { return scan->isDone(); }, 60000));

  // Completed at 100 %, the wizard buttons free again.
  EXPECT_EQ(w.result().errorCode(), ErrorCodes::resOK);
  EXPECT_EQ(page.progress(), 100);
  const std::wstring progress = page.progressLabel()->GetLabel().ToStdWstring();
  EXPECT_EQ(progress.rfind(L"Search complete: ", 0), 0u) << Utils::wideToUtf8(progress);
  EXPECT_NE(progress.find(std::to_wstring(w.result().count()) + L" files found"), std::wstring::npos);
  EXPECT_FALSE(page.pauseButton()->IsEnabled());
  EXPECT_FALSE(page.stopButton()->IsEnabled());
  EXPECT_TRUE(page.isNextEnabled());
  // The bar is filled, behind its text too.
  const wxImage bar = grabClientArea(page.progressLabel());
  ASSERT_TRUE(bar.IsOk()) << "import could not read the screen";
  EXPECT_EQ(pixelAt(bar, 2, bar.GetHeight() / 2), w.oemColour("UI/Styles/ProgressBar/ProgressColor"));

  // Every file of the card, deleted or not, once in the strip under its target name.
  VXApp::ScanResult& result = w.result();
  WXUtils::WXThumbnails& strip = *page.thumbnailStrip();
  for (const auto& [name, size] : FSizes) EXPECT_NE(foundFile(result, name), nullptr) << name << " not found";
  ASSERT_EQ(strip.count(), static_cast<int>(result.count()));
  std::set<std::string> targetNames;
  for (int i = 0; i < strip.count(); ++i) {
    VXApp::ScanResultItem* item = result.item(static_cast<std::size_t>(i));
    SCOPED_TRACE(item->targetFileName());
    EXPECT_EQ(strip.item(i)->label(), Utils::utf8ToWide(item->targetFileName()));
    EXPECT_EQ(strip.item(i)->key, item->key());
    EXPECT_EQ(item->guiCell(), strip.item(i));
    EXPECT_TRUE(strip.item(i)->isCheckboxChecked());
    EXPECT_TRUE(targetNames.insert(item->targetFileName()).second) << "target names are unique";
  }

  // The cells in view get their thumbnails without the user scrolling; the
  // whole pictures come back shrunk to the thumbnail size.
  ASSERT_GT(strip.lastVisibleItem(), strip.firstVisibleItem());
  const auto settled = [&] {
    for (int i = strip.firstVisibleItem(); i < strip.lastVisibleItem(); ++i)
      if (result.item(static_cast<std::size_t>(i))->thumbnailState() <= VXApp::iisGenerating) return false;
    return true;
  };
  EXPECT_TRUE(pumpUntil(settled, 20000)) << "thumbnails of the visible cells";
  for (int i = strip.firstVisibleItem(); i < strip.lastVisibleItem(); ++i) {
    SCOPED_TRACE(result.item(static_cast<std::size_t>(i))->targetFileName());
    const wxBitmap image = strip.item(i)->getImage();
    ASSERT_TRUE(image.IsOk());
    EXPECT_LE(image.GetWidth(), static_cast<int>(result.thumbnailWidth()));
    EXPECT_LE(image.GetHeight(), static_cast<int>(result.thumbnailHeight()));
  }
  for (const char* whole : {"landscape.jpg", "portrait.jpg"}) {
    SCOPED_TRACE(whole);
    VXApp::ScanResultItem* item = foundFile(result, whole);
    ASSERT_NE(item, nullptr);
    auto* cell = static_cast<WXUtils::WXThumbnailsItem*>(item->guiCell());
    ASSERT_NE(cell, nullptr);
    const int index = cell->index();
    strip.ensureVisible(index);
    ASSERT_TRUE(pumpUntil([&] { return item->thumbnailState() > VXApp::iisGenerating; }, 20000));
    EXPECT_EQ(item->thumbnailState(), VXApp::iisLoaded);
    const wxBitmap image = strip.item(index)->getImage();
    ASSERT_TRUE(image.IsOk());
    EXPECT_TRUE(image.GetWidth() == static_cast<int>(result.thumbnailWidth()) ||
                image.GetHeight() == static_cast<int>(result.thumbnailHeight()))
        << image.GetWidth() << " x " << image.GetHeight();
  }
  // The camera raw gets its thumbnail from the raw helper beside the program.
  {
    VXApp::ScanResultItem* raw = foundFile(result, "DNG.dng");
    ASSERT_NE(raw, nullptr);
    auto* cell = static_cast<WXUtils::WXThumbnailsItem*>(raw->guiCell());
    ASSERT_NE(cell, nullptr);
    strip.ensureVisible(cell->index());
    ASSERT_TRUE(pumpUntil([&] { return raw->thumbnailState() > VXApp::iisGenerating; }, 20000));
    EXPECT_EQ(raw->thumbnailState(), VXApp::iisLoaded);
    const wxBitmap image = strip.item(cell->index())->getImage();
    ASSERT_TRUE(image.IsOk());
    EXPECT_GT(image.GetWidth(), 16);
    EXPECT_GT(image.GetHeight(), 16);
  }
  strip.setScrollPosition(0);
  pumpUntilIdle();
  screenshot(w.controller->mainWindow(), "PageScan-completed");

  // A click on a cell's check box clears its file's keep flag, a second sets it again.
  wxUIActionSimulator mouse;
  const auto click = [&](wxPoint at) {
    moveMouseAndWait(mouse, strip.ClientToScreen(at));
    clickAndWait(mouse);
  };
  const std::optional<wxPoint> box = pointOn(strip, 1, WXUtils::veItemCheckBox);
  ASSERT_TRUE(box.has_value());
  click(*box);
  EXPECT_FALSE(strip.item(1)->isCheckboxChecked());
  EXPECT_FALSE(result.item(1)->keep());
  EXPECT_TRUE(result.item(0)->keep());
  click(*box);
  EXPECT_TRUE(result.item(1)->keep());

  // Selecting shows the file's details; the mouse over another cell changes
  // nothing: the details stay with the selected file, as the preview does.
  const std::optional<wxPoint> picture0 = pointOn(strip, 0, WXUtils::veItemImage);
  ASSERT_TRUE(picture0.has_value());
  click(*picture0);
  EXPECT_EQ(strip.selection(), 0);
  EXPECT_EQ(page.infoHeader()->GetLabel().ToStdWstring(), Utils::utf8ToWide(result.item(0)->targetFileName()));
  const std::optional<wxPoint> picture2 = pointOn(strip, 2, WXUtils::veItemImage);
  ASSERT_TRUE(picture2.has_value());
  moveMouseAndWait(mouse, strip.ClientToScreen(*picture2));
  EXPECT_EQ(page.infoHeader()->GetLabel().ToStdWstring(), Utils::utf8ToWide(result.item(0)->targetFileName()));
  mouse.MouseMove(strip.ClientToScreen(wxPoint(strip.GetClientSize().x / 2, -40)));
  EXPECT_TRUE(pumpUntil([&] {
    return page.infoHeader()->GetLabel().ToStdWstring() == Utils::utf8ToWide(result.item(0)->targetFileName());
  }));

  // Renaming in place: another file's name is refused, a free one is stored.
  const std::string before = result.item(0)->targetFileName();
  const std::string taken = result.item(1)->targetFileName();
  strip.startEditing(0);
  ASSERT_TRUE(strip.isEditing());
  strip.editor()->SetValue(wxString::FromUTF8(taken));
  EXPECT_FALSE(strip.isEditedLabelValid());
  strip.completeEditing();
  EXPECT_EQ(result.item(0)->targetFileName(), before);
  EXPECT_EQ(strip.item(0)->label(), Utils::utf8ToWide(before));

  const std::string free = "Holiday \xc3\xa9t\xc3\xa9.jpg";
  strip.startEditing(0);
  strip.editor()->SetValue(wxString::FromUTF8(free));
  EXPECT_TRUE(strip.isEditedLabelValid());
  strip.completeEditing();
  pumpUntilIdle();
  EXPECT_EQ(result.item(0)->targetFileName(), free);
  EXPECT_EQ(strip.item(0)->label(), Utils::utf8ToWide(free));
  EXPECT_EQ(page.infoHeader()->GetLabel().ToStdWstring(), Utils::utf8ToWide(free));

  // A file the scan reported and then gave up on: its cell leaves the real
  // strip on the next tick, selected as it was, and the details go blank.
  const std::size_t found = result.count();
  const std::string work = w.disk.path() + "/given-up";
  std::filesystem::copy_file(TestKit::samplePath("GIF.gif"), work);
  VX::RecoveredFileInfo info(new VX::RecoveredFileInfoImpl(FileInf::ftGIF, std::filesystem::file_size(work), ""));
  VXApp::ScanThreadEventFileRecoverableContent recoverable(info, work);
  result.handleEvent(recoverable);
  ASSERT_EQ(strip.count(), static_cast<int>(found) + 1);
  strip.setSelection(static_cast<int>(found));
  EXPECT_EQ(page.infoHeader()->GetLabel().ToStdWstring(), Utils::utf8ToWide(result.item(found)->targetFileName()));
  VXApp::ScanThreadEventFileRecoveryCanceled canceled(work);
  result.handleEvent(canceled);
  ASSERT_TRUE(pumpUntil([&] { return strip.count() == static_cast<int>(found); }));
  EXPECT_EQ(result.count(), found);
  EXPECT_EQ(strip.selection(), -1);
  EXPECT_TRUE(page.infoHeader()->GetLabel().IsEmpty());
  for (int i = 0; i < strip.count(); ++i)
    EXPECT_EQ(strip.item(i)->label(), Utils::utf8ToWide(result.item(static_cast<std::size_t>(i))->targetFileName()));

  // A whole picture selected: its preview beside its details.
  auto* landscape = static_cast<WXUtils::WXThumbnailsItem*>(foundFile(result, "landscape.jpg")->guiCell());
  strip.setSelection(landscape->index());
  EXPECT_TRUE(pumpUntil([&] { return page.previewControl()->IsShown(); }, 20000));
  pumpUntilIdle();
  screenshot(w.controller->mainWindow(), "PageScan-selected");
  // Every row of details filled, and still the details and the buttons lie
  // whole inside the page, apart.
  const auto& rows = page.metaInfoLabels();
  // Rows without a value are hidden, never shown empty.
  ASSERT_FALSE(rows.front().second->GetLabel().IsEmpty()) << "a picture has details";
  for (const auto& [prefix, value] : rows) EXPECT_EQ(value->IsShown(), !value->GetLabel().IsEmpty());
  const wxRect pageRect = page.GetScreenRect();
  for (wxWindow* button : {page.pauseButton(), page.resumeButton(), page.stopButton()}) {
    const wxRect rect = button->GetScreenRect();
    EXPECT_TRUE(pageRect.Contains(rect)) << "a button outside the page";
    EXPECT_GE(rect.GetHeight(), 32) << "a squeezed button";
    for (const auto& [prefix, value] : rows) {
      EXPECT_FALSE(rect.Intersects(prefix->GetScreenRect())) << prefix->GetLabel();
      EXPECT_FALSE(rect.Intersects(value->GetScreenRect())) << value->GetLabel();
    }
  }
  for (const auto& [prefix, value] : rows) {
    EXPECT_TRUE(pageRect.Contains(prefix->GetScreenRect())) << prefix->GetLabel();
    EXPECT_TRUE(pageRect.Contains(value->GetScreenRect())) << value->GetLabel();
  }
}

// A copy of a card with a map of unreadable sectors beside it. One made for
// another image is not used: the page says so under the bar. With the copy's
// own map, the photo its sectors touch says in its details that parts of it
// are blank. Shown at two window sizes; the bar's tooltip holds the whole
// text where the bar is too short for it.
TEST(PageScanBadSectorMapTest, AMapNotUsedIsToldOnThePageAndAMarkedFileInItsDetails) {
  const std::vector<std::uint8_t> jpeg = TestKit::readFileBytes(TestKit::samplePath("Canon.jpg"));
  for (const bool own : {false, true}) {
    SCOPED_TRACE(own ? "its own map" : "another image's map");
    TestKit::TempDir dir;
    std::vector<std::uint8_t> bytes(1 << 20, 0);
    std::copy(jpeg.begin(), jpeg.end(), bytes.begin() + 65536);
    const std::string image = dir.writeFile("copy.img", bytes);
    Utils::ImageIdentity identity;
    ASSERT_EQ(Utils::identifyImage(image, identity), ErrorCodes::resOK);
    // Sectors 130 and 131: inside the photo.
    std::ofstream(image + ".badsectors") << "# VX5 bad-sector map 2\n# image size " << (own ? 1 << 20 : (1 << 20) + 512)
                                         << " bytes\n# image sha256 of first and last MiB " << identity.sha256
                                         << "\n130 2\n";
    ScanWizard w(image);
    ASSERT_TRUE(showAndWait(w.controller->mainWindow()));
    PageScan& page = w.enterScanPage();
    ASSERT_TRUE(pumpUntil([&] { return page.scanController()->isDone(); }, 60000));
    pumpUntilIdle();
    const std::wstring notice = w.text("PageScan.BadSectorMap.OtherImage");
    ASSERT_FALSE(notice.empty());
    const std::wstring progress = page.progressLabel()->GetLabel().ToStdWstring();
    EXPECT_EQ(progress.find(notice) != std::wstring::npos, !own) << Utils::wideToUtf8(progress);
    ASSERT_EQ(w.result().count(), 1u);
    EXPECT_EQ(w.result().item(0)->unreadableSectors(), own);
    page.thumbnailStrip()->setSelection(0);
    const auto damagedRow = [&] {
      for (const auto& [prefix, value] : page.originLabels())
        if (prefix->IsShown() && prefix->GetLabel() == w.text("FoundFile.Info.Unreadable.Label")) return true;
      return false;
    };
    if (own) {
      EXPECT_TRUE(pumpUntil(damagedRow)) << "the details tell the blank parts";
    } else {
      pumpUntilIdle();
      EXPECT_FALSE(damagedRow());
    }
    wxTopLevelWindow* main = w.controller->mainWindow();
    const std::string name = own ? "PageScan-damaged-file" : "PageScan-map-not-used";
    pumpUntilIdle();
    screenshot(main, name);
    EXPECT_EQ(page.progressLabel()->GetToolTipText().ToStdWstring(), progress) << "the whole text";
    // From the screen's corner, so that the grown window stays on the screen.
    const wxSize wide = main->GetSize() + wxSize(320, 0);
    main->SetSize(wxRect(wxPoint(0, 0), wide));
    pumpUntil([&] { return main->GetSize() == wide; });
    pumpUntilIdle();
    screenshot(main, name + "-wide");
    const wxRect pageRect = page.GetScreenRect();
    EXPECT_TRUE(pageRect.Contains(page.progressLabel()->GetScreenRect())) << "the notice lies inside the page";
  }
}

// A movie rebuilt by a guess (an AV1 movie in 8 KiB units, two foreign
// units inside one of its frames, photos around it): selected in the strip,
// its details carry the "Not verified:" row, its whole text inside the
// page, at the smallest window and at a common laptop's.
TEST(PageScanUnconfirmedTest, AGuessedMovieShowsTheNotVerifiedRowWhole) {
  constexpr std::size_t unit = 8192;
  using Bytes = std::vector<std::uint8_t>;
  Bytes image;
  const auto pad = [&] { image.resize((image.size() + unit - 1) / unit * unit, 0); };
  // Whole photos on odd multiples of the unit, so that the unit is inferred.
  const auto photos = [&](std::initializer_list<const char*> names) {
    for (const char* name : names) {
      pad();
      if (image.size() / unit % 2 == 0) image.resize(image.size() + unit, 0);
      const Bytes photo = TestKit::readFileBytes(TestKit::samplePath(name));
      image.insert(image.end(), photo.begin(), photo.end());
    }
    pad();
  };
  const Bytes movie = TestKit::readFileBytes(TestKit::fixturePath("movie-codecs/av1-video.mp4"));
  photos({"Canon.jpg", "Kodak.jpg", "NikonD70.jpg"});
  if (image.size() / unit % 2 == 0) image.resize(image.size() + unit, 0);
  std::uint32_t seed = 21;
  const auto foreign = [&] {
    for (std::size_t i = 0; i < unit; ++i) {
      seed = seed * 1664525u + 1013904223u;
      image.push_back(static_cast<std::uint8_t>(seed >> 24));
    }
  };
  const auto at = [&](std::size_t n) { return movie.begin() + static_cast<std::ptrdiff_t>(n * unit); };
  image.insert(image.end(), movie.begin(), at(5));
  foreign();
  image.insert(image.end(), at(5), at(6));
  foreign();
  image.insert(image.end(), at(6), movie.end());
  photos({"Google.jpg", "GoPro.jpg"});
  image.resize(image.size() + 8 * unit, 0);
  TestKit::TempDir dir;
  ScanWizard w(dir.writeFile("raw.img", image));
  w.controller->setScanMode(VXApp::smContentNonOverlapping);
  ASSERT_TRUE(showAndWait(w.controller->mainWindow()));
  PageScan& page = w.enterScanPage();
  ASSERT_TRUE(pumpUntil([&] { return page.scanController()->isDone(); }, 60000));
  pumpUntilIdle();
  VXApp::ScanResultItem* guessed = nullptr;
  for (std::size_t i = 0; i < w.result().count(); ++i)
    if (w.result().item(i)->unconfirmed()) guessed = w.result().item(i);
  ASSERT_NE(guessed, nullptr) << "the movie is rebuilt by a guess";
  page.thumbnailStrip()->setSelection(static_cast<WXUtils::WXThumbnailsItem*>(guessed->guiCell())->index());
  const std::wstring label = w.text("FoundFile.Info.Unconfirmed.Label");
  const std::wstring text = w.text("FoundFile.Info.Unconfirmed.Value");
  const auto row = [&]() -> std::optional<std::pair<wxWindow*, wxWindow*>> {
    for (const auto& line : page.originLabels())
      if (line.first->IsShown() && line.first->GetLabel() == label) return line;
    return std::nullopt;
  };
  ASSERT_TRUE(pumpUntil([&] { return row().has_value(); })) << "the details tell the guess";
  wxTopLevelWindow* main = w.controller->mainWindow();
  for (const wxSize size : {wxSize(800, 600), wxSize(1280, 720)}) {
    SCOPED_TRACE(size.GetWidth());
    // From the screen's corner, so that the window stays on the screen.
    main->SetSize(wxRect(wxPoint(0, 0), size));
    pumpUntil([&] { return main->GetSize() == size; });
    pumpUntilIdle();
    // The cells in view show their pictures in the shot, not blank frames.
    WXUtils::WXThumbnails& strip = *page.thumbnailStrip();
    const auto settled = [&] {
      for (int i = strip.firstVisibleItem(); i < strip.lastVisibleItem(); ++i)
        if (w.result().item(static_cast<std::size_t>(i))->thumbnailState() <= VXApp::iisGenerating) return false;
      return true;
    };
    EXPECT_TRUE(pumpUntil(settled, 20000)) << "thumbnails of the visible cells";
    for (int i = strip.firstVisibleItem(); i < strip.lastVisibleItem(); ++i) {
      const VXApp::ScanResultItem* item = w.result().item(static_cast<std::size_t>(i));
      if (item->targetFileName().ends_with(".jpg")) EXPECT_EQ(item->thumbnailState(), VXApp::iisLoaded) << i;
    }
    pumpUntilIdle();
    screenshot(main, "PageScan-not-verified-" + std::to_string(size.GetWidth()) + "x" + std::to_string(size.GetHeight()));
    const auto [prefix, value] = *row();
    EXPECT_TRUE(value->IsShown());
    // The whole sentence, wrapped where it must, never cut.
    wxString shown = value->GetLabel();
    shown.Replace("\n", " ");
    EXPECT_EQ(shown.ToStdWstring(), text);
    const wxRect pageRect = page.GetScreenRect();
    EXPECT_TRUE(pageRect.Contains(prefix->GetScreenRect()));
    EXPECT_TRUE(pageRect.Contains(value->GetScreenRect()));
    EXPECT_FALSE(prefix->GetScreenRect().Intersects(value->GetScreenRect()));
    for (wxWindow* button : {page.pauseButton(), page.resumeButton(), page.stopButton()}) {
      if (button->IsShown()) {
        EXPECT_FALSE(button->GetScreenRect().Intersects(value->GetScreenRect()));
      }
    }
  }
}

// The out-of-space message comes from inside the wizard's tick; while it is
// open, no further tick runs the page and the application layer's pumps.
TEST_F(PageScanWizardTest, PauseMessagesAreShownFromTheTickWithoutFurtherTicksUnderThem) {
  ScanWizard w(FCard->path());
  // The content scan only: its progress stands at 0 % when the third file
  // finds the disk full (the file-system part would have read the card first).
  w.controller->setFileSystemScanEnabled(false);
  // Only a copied file needs work space.
  w.controller->setCopyEveryFoundFile(true);
  w.roomyQueries = w.spaceQueries + 2;  // two files fit, the third finds the disk full
  ASSERT_TRUE(showAndWait(w.controller->mainWindow()));
  TickCounter ticks(*w.controller);
  MessageAnswerer answerer(ticks, 400);
  PageScan* page = nullptr;
  std::wstring stateUnderTheBox;
  answerer.onOpen = [&] {
    if (page) stateUnderTheBox = page->progressLabel()->GetLabel().ToStdWstring();
    // A tick that reaches the wizard while its own tick waits for the box
    // (GTK never fires the same timer inside itself; another toolkit or
    // timer may): it must run nothing.
    w.controller->onTimer();
  };
  page = &w.enterScanPage();
  ScanController& scan = *page->scanController();
  ASSERT_TRUE(pumpUntil([&] { return answerer.ticksWhileOpen.size() == 1 && !answerer.seen; }, 20000));
  EXPECT_EQ(answerer.captions, std::vector<std::wstring>{w.text("Scan.CaptionPausedOutOfSpace")});
  EXPECT_EQ(answerer.ticksWhileOpen[0], 0) << "ticks ran under the open message";
  EXPECT_EQ(scan.lastPauseReason(), VXApp::EScanSuspendReason::outOfWorkSpace);
  EXPECT_TRUE(scan.isPaused());
  const int ticksAfter = ticks.ticks;
  ASSERT_TRUE(pumpUntil([&] { return ticks.ticks > ticksAfter + 2; })) << "the timer runs again";
  EXPECT_EQ(answerer.captions.size(), 1u) << "once per pause";
  // The two files found before the disk filled are in the strip while the scan waits.
  EXPECT_TRUE(pumpUntil([&] { return page->thumbnailStrip()->count() == 2; })) << "found files held back";
  EXPECT_EQ(w.result().count(), 2u);
  EXPECT_TRUE(scan.isPaused());
  EXPECT_EQ(page->progressLabel()->GetLabel().ToStdWstring().rfind(L"Paused at ", 0), 0u);
  EXPECT_NE(page->progressLabel()->GetLabel().Find("full"), wxNOT_FOUND);
  EXPECT_EQ(stateUnderTheBox, page->progressLabel()->GetLabel().ToStdWstring())
      << "the page behind the message shows why the scan waits";
  EXPECT_TRUE(page->resumeButton()->IsEnabled());
  EXPECT_FALSE(page->isNextEnabled());
  const wxImage bar = grabClientArea(page->progressLabel());
  ASSERT_TRUE(bar.IsOk()) << "import could not read the screen";
  EXPECT_EQ(pixelAt(bar, 2, bar.GetHeight() / 2), w.oemColour("UI/Styles/ProgressBar/BackgroundColor"))
      << "nothing filled at 0 %";
  screenshot(w.controller->mainWindow(), "PageScan-paused");

  // Resume without room: the next work file pauses again, with the message again.
  clickButton(page->resumeButton());
  ASSERT_TRUE(pumpUntil([&] { return answerer.ticksWhileOpen.size() == 2 && !answerer.seen; }, 20000));
  EXPECT_EQ(answerer.captions.size(), 2u);
  EXPECT_EQ(answerer.ticksWhileOpen[1], 0);

  // Room made, Resume: the scan runs to its end with no further message.
  w.roomyQueries = 1 << 30;
  clickButton(page->resumeButton());
  ASSERT_TRUE(pumpUntil([&] { return scan.isDone(); }, 60000));
  EXPECT_EQ(answerer.captions.size(), 2u);
  EXPECT_EQ(w.result().errorCode(), ErrorCodes::resOK);
  EXPECT_EQ(page->progress(), 100);
}

}  // namespace

}  // namespace PageScanWizardTestFile
