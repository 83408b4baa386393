#include "VXApp/ScanResultItem.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "FileInfo/FileTypes.h"
#include "Foundation/PendingRemovals.h"
#include "Foundation/UnicodeConversion.h"
#include "TestKit/Fixtures.h"
#include "TestKit/OpenFiles.h"
#include "TestKit/LogCapture.h"
#include "VXApp/ScanResult.h"
#include "VXApp/ScanResultKit.h"

namespace ScanResultItemTestFile {

namespace {

using VXApp::ScanResultItem;
using VXAppTests::DebugLevel;
using VXAppTests::ScanResultHarness;

// One found file: by content (a file type, no name) or in a file system.
struct Found {
  FileInf::EFileType type;  // ftUnknown: found in a file system
  std::string name;
  static Found content(FileInf::EFileType type, std::string suggestion = "") { return {type, std::move(suggestion)}; }
  static Found file(std::string name) { return {FileInf::ftUnknown, std::move(name)}; }
};

std::string repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

bool isWellFormedUtf8(const std::string& text) { return Utils::wideToUtf8(Utils::utf8ToWide(text)) == text; }

TEST(ScanResultItemNamingTest, EveryFileGetsOneUniqueSafeName) {
  const std::string e150 = repeat("\xC3\xA9", 150);  // 300 bytes of "é"
  struct Case {
    const char* what;
    std::vector<Found> found;
    std::vector<std::string> names;  // in found order
  };
  const Case cases[] = {
      {"content files of one type count up",
       {Found::content(FileInf::ftExifJPEG), Found::content(FileInf::ftExifJPEG)},
       {"File001.jpg", "File002.jpg"}},
      {"another type starts again at 1",
       {Found::content(FileInf::ftExifJPEG), Found::content(FileInf::ftExifJPEG), Found::content(FileInf::ftPNG)},
       {"File001.jpg", "File002.jpg", "File001.png"}},
      {"a taken number is passed over, the counter moves once per file",
       {Found::file("file001.JPG"), Found::content(FileInf::ftExifJPEG), Found::content(FileInf::ftExifJPEG)},
       {"file001.JPG", "File002.jpg", "File003.jpg"}},
      {"letter case does not make a name free",
       {Found::file("PHOTO.JPG"), Found::file("photo.jpg"), Found::file("Photo.jpg")},
       {"PHOTO.JPG", "photo (1).jpg", "Photo (2).jpg"}},
      {"a name without a point gets one", {Found::file("README")}, {"README."}},
      {"a valid name starting with ? keeps it", {Found::file("?MG_0001.JPG")}, {"?MG_0001.JPG"}},
      {"an invalid name stays invalid after the ? goes: dropped", {Found::file("?MG:0001.JPG")}, {"File001."}},
      {"a content file's own suggestion", {Found::content(FileInf::ftPNG, "holiday.png")}, {"holiday.png"}},
      // Names from a device are one path component, never more.
      {"a backslash becomes _", {Found::file("DCIM\\IMG_0001.JPG")}, {"DCIM_IMG_0001.JPG"}},
      {"backslashes cannot climb", {Found::file("..\\..\\evil.jpg")}, {"File001."}},
      {"a slash is no name", {Found::file("../evil.jpg")}, {"File001."}},
      {"dot dot is no name", {Found::file("..")}, {"File001."}},
      {"control characters become _", {Found::file("new\nline\x7F.jpg")}, {"new_line_.jpg"}},
      {"a 300-byte UTF-8 name is cut at a character ahead of its suffix",
       {Found::file(e150 + ".jpg"), Found::file(e150 + ".jpg")},
       {repeat("\xC3\xA9", 125) + ".jpg", repeat("\xC3\xA9", 123) + " (1).jpg"}},
      {"a 300-byte extension is cut too",
       {Found::file("a." + repeat("x", 300))},
       {"a." + repeat("x", 250)}},
      {"names that are not UTF-8 still differ",
       {Found::file("\xFF\xFE.jpg"), Found::file("\xFF\xFE.jpg")},
       {"\xFF\xFE.jpg", "\xFF\xFE (1).jpg"}},
  };
  // One result for all rows: clear makes it new again.
  ScanResultHarness h;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    h.FResult->clear();
    std::vector<std::string> names;
    for (const Found& f : c.found) {
      ScanResultItem* item = f.type == FileInf::ftUnknown ? h.foundInFileSystem(f.name) : h.foundByContent(f.type, f.name);
      ASSERT_NE(item, nullptr);
      names.push_back(item->targetFileName());
      EXPECT_TRUE(ScanResultItem::isSafeTargetName(item->targetFileName())) << item->targetFileName();
      EXPECT_LE(item->targetFileName().size(), ScanResultItem::maxTargetNameBytes);
      if (isWellFormedUtf8(f.name)) {
        EXPECT_TRUE(isWellFormedUtf8(item->targetFileName()));
      }
    }
    EXPECT_EQ(names, c.names);
  }
}

TEST(ScanResultItemNamingTest, RenamingKeepsNamesUniqueAndSafe) {
  ScanResultHarness h;
  ScanResultItem* photo = h.foundInFileSystem("photo.jpg");
  ScanResultItem* other = h.foundInFileSystem("other.jpg");
  h.FListener.take();
  struct Case {
    const char* what;
    ScanResultItem* item;
    std::string name;
    bool accepted;
    std::vector<std::string> notes;
  };
  const Case cases[] = {
      {"the same name: nothing happens", photo, "photo.jpg", true, {}},
      {"its own name in other case", photo, "PHOTO.JPG", true, {"renamed PHOTO.JPG"}},
      {"another item's name in any case", other, "Photo.Jpg", false, {}},
      {"a path", photo, "../../etc/passwd", false, {}},
      {"a backslash", photo, "a\\b.jpg", false, {}},
      {"a control character", photo, "a\tb.jpg", false, {}},
      {"dot dot", photo, "..", false, {}},
      {"256 bytes", photo, repeat("x", 252) + ".jpg", false, {}},
      {"255 bytes", photo, repeat("x", 251) + ".jpg", true, {"renamed " + repeat("x", 251) + ".jpg"}},
      // Its own name is kept once, as the name it was found under.
      {"back to the name it was found under", photo, "photo.jpg", true, {"renamed photo.jpg"}},
      {"which another still cannot take", other, "PHOTO.jpg", false, {}},
      {"and away again", photo, repeat("x", 251) + ".jpg", true, {"renamed " + repeat("x", 251) + ".jpg"}},
      {"the old name is free again", other, "photo.jpg", true, {"renamed photo.jpg"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = c.item->targetFileName();
    EXPECT_EQ(c.item->setTargetFileName(c.name), c.accepted);
    EXPECT_EQ(c.item->targetFileName(), c.accepted ? c.name : before);
    EXPECT_EQ(h.FListener.take(), c.notes);
  }
  EXPECT_TRUE(h.FResult->isTargetNameUsed("PHOTO.JPG"));
  EXPECT_TRUE(h.FResult->isTargetNameUsed(repeat("X", 251) + ".JPG"));
  EXPECT_FALSE(h.FResult->isTargetNameUsed("other.jpg"));
  // A new file may take the name given up.
  EXPECT_EQ(h.foundInFileSystem("OTHER.jpg")->targetFileName(), "OTHER.jpg");
}

// A named file's name need only be unique in its own folder of its own volume
// (letter case aside, and folders as they are saved); files found by content
// share one space of names, apart from the named ones.
TEST(ScanResultItemNamingTest, NamedFilesAreUniqueWithinTheirFolder) {
  struct Named {
    std::string name, path;
    std::uint32_t volume;
  };
  const std::vector<std::pair<Named, std::string>> rows = {
      {{"IMG_0001.JPG", "DCIM/100CANON/", 1}, "IMG_0001.JPG"},
      {{"IMG_0001.JPG", "DCIM/101CANON/", 1}, "IMG_0001.JPG"},
      {{"IMG_0001.JPG", "DCIM/100CANON/", 2}, "IMG_0001.JPG"},
      {{"img_0001.jpg", "dcim/100canon/", 1}, "img_0001 (1).jpg"},
      {{"IMG_0001.JPG", "/DCIM//100CANON", 1}, "IMG_0001 (2).JPG"},
      {{"a.jpg", "x?/", 1}, "a.jpg"},
      {{"a.jpg", "x*/", 1}, "a (1).jpg"},
      {{"File001.jpg", "", 1}, "File001.jpg"},
      // Saved as the card has it: a trailing point would be refused or dropped.
      {{"README", "", 1}, "README"},
      {{"readme", "", 1}, "readme (1)"},
  };
  ScanResultHarness h;
  std::vector<ScanResultItem*> items;
  for (const auto& [file, expected] : rows) {
    ScanResultItem* item = h.foundNamedIn(file.name, file.path, file.volume);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->targetFileName(), expected) << file.path << file.name;
    items.push_back(item);
  }
  EXPECT_EQ(h.foundByContent(FileInf::ftExifJPEG)->targetFileName(), "File001.jpg");
  // Renaming asks the item's own folder.
  EXPECT_FALSE(items[3]->setTargetFileName("Img_0001.jpg")) << "the first file of that folder has it";
  EXPECT_TRUE(items[1]->setTargetFileName("img_0001 (1).jpg")) << "another folder";
  EXPECT_TRUE(items[2]->setTargetFileName("img_0001 (1).jpg")) << "another volume";
  EXPECT_TRUE(items[0]->isTargetFileNameAvailable("img_0001 (9).jpg"));
  EXPECT_FALSE(items[0]->isTargetFileNameAvailable("IMG_0001 (1).JPG"));
}

TEST(ScanResultItemOriginTest, EachFileTellsWhereItCameFrom) {
  ScanResultHarness h;
  ScanResultItem* live = h.foundNamedIn("IMG_0001.JPG", "DCIM/100CANON/", 1, VX::rsLive, "CANON");
  ScanResultItem* deleted = h.foundNamedIn("IMG_0002.JPG", "DCIM/100CANON/", 1, VX::rsDeleted, "CANON");
  ScanResultItem* overwritten = h.foundNamedIn("IMG_0003.JPG", "DCIM/", 2, VX::rsOverwritten);
  ScanResultItem* carved = h.foundByContent(FileInf::ftExifJPEG);
  EXPECT_TRUE(live->keep());
  EXPECT_TRUE(deleted->keep());
  EXPECT_FALSE(overwritten->keep()) << "never saved as a good file unless ticked";
  EXPECT_TRUE(carved->keep());
  EXPECT_TRUE(deleted->isNamed());
  EXPECT_FALSE(carved->isNamed());
  const VXApp::FoundFileOrigin origin = deleted->origin();
  EXPECT_EQ(origin.state, VX::rsDeleted);
  EXPECT_EQ(origin.name, "IMG_0002.JPG");
  EXPECT_EQ(origin.path, "DCIM/100CANON/");
  EXPECT_EQ(origin.volumeLabel, "CANON");
  EXPECT_EQ(origin.volumeIndex, 1u);
  EXPECT_EQ(carved->origin().state, VX::rsCarved);
  EXPECT_TRUE(carved->origin().name.empty());
}

// An overwritten entry's clusters hold another file now: the entry is told
// by its own name's type and size, a live or deleted one by its content.
TEST(ScanResultItemOriginTest, AnOverwrittenEntryIsDescribedByItsEntryNotByTheBytesInItsPlace) {
  ScanResultHarness h;
  std::vector<std::uint8_t> movie = TestKit::readFileBytes(TestKit::samplePath("QuickTime.mov"));
  ASSERT_FALSE(movie.empty());
  movie.resize(movie.size() + 40000, 0);  // the entry is larger than the movie in its place
  const FileInf::EFileType jpegByName = FileInf::fileTypeFromExtension("JPG");
  ASSERT_NE(jpegByName, FileInf::ftUnknown);
  struct Case {
    VX::ERecoveredState state;
    FileInf::EFileType expected;
  };
  for (const Case& c : {Case{VX::rsOverwritten, jpegByName}, Case{VX::rsDeleted, FileInf::ftMP4}}) {
    SCOPED_TRACE(static_cast<int>(c.state));
    ScanResultItem* item = h.foundNamed("?MG_0003.JPG", c.state, FileInf::ftMP4, movie);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->fileType(), c.expected);
    h.complete(item->key());
    if (c.state != VX::rsOverwritten) continue;
    EXPECT_EQ(item->fileInfo().fileType(), jpegByName) << "not the bytes now in the entry's place";
    EXPECT_EQ(item->fileInfo().fileSize(), movie.size()) << "the entry's size";
  }
}

// Names without data of their own (an overwritten entry, a second name of
// one file's data) come without a work file: listed, shown with their
// relation, never ticked, never saved; a name of its own data as before.
TEST(ScanResultItemOriginTest, NamesListedOnlyAreShownAndNeverKept) {
  ScanResultHarness h;
  struct Case {
    const char* FName;
    VX::ERecoveredState FState;
    VX::ERelation FRelation;
    const char* FRelated;
    bool FListed;
    bool FEncrypted = false;
  };
  const Case cases[] = {
      {"B.JPG", VX::rsLive, VX::relSameData, "DCIM/A.JPG", true},
      {"?LD.JPG", VX::rsOverwritten, VX::relOverlaps, "DCIM/A.JPG", true},
      {"?ONE.JPG", VX::rsOverwritten, VX::relNone, "", true},
      {"C.JPG", VX::rsLive, VX::relOverlaps, "DCIM/D.JPG", false},
      // Encrypted by NTFS: its clusters hold ciphertext.
      {"TAX.PDF", VX::rsLive, VX::relNone, "", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.FName);
    VX::RecoveredFileInfoImpl::Named named;
    named.FileSystem = "FAT16";
    named.Name = c.FName;
    named.Path = "DCIM/";
    named.VolumeIndex = 1;
    named.State = c.FState;
    named.Relation = c.FRelation;
    named.RelatedName = c.FRelated;
    named.Encrypted = c.FEncrypted;
    VX::RecoveredFileInfo info(new VX::RecoveredFileInfoImpl(std::move(named), 700, {{1048576, 700}}));
    ASSERT_EQ(info.isListedOnly(), c.FListed);
    const std::string key = c.FListed ? "listed:" + std::string(c.FName) : h.workFile(std::vector<std::uint8_t>(700));
    VXApp::ScanThreadEventFileRecoverableFileSystem event(info, key);
    h.FResult->handleEvent(event);
    ScanResultItem* item = h.FResult->findItem(key);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->relation(), c.FRelation);
    EXPECT_EQ(item->relatedName(), c.FRelated);
    EXPECT_EQ(item->originalName(), c.FName);
    EXPECT_EQ(item->fileSize(), 700u);
    EXPECT_EQ(item->encrypted(), c.FEncrypted);
    if (!c.FListed) {
      EXPECT_EQ(item->recoveryState(), VXApp::irsRecovering);
      EXPECT_TRUE(item->keep());
      continue;
    }
    EXPECT_EQ(item->recoveryState(), VXApp::irsListed);
    EXPECT_EQ(item->thumbnailState(), VXApp::iisUnsupported);
    EXPECT_EQ(item->previewState(), VXApp::iisUnsupported);
    EXPECT_FALSE(item->holdsWorkFile());
    EXPECT_FALSE(item->keep());
    EXPECT_FALSE(item->setKeep(true)) << "nothing to save";
    EXPECT_FALSE(item->keep());
    EXPECT_TRUE(item->setKeep(false));
    // A completion or cancel under its key changes nothing.
    h.cancel(key);
    EXPECT_EQ(item->recoveryState(), VXApp::irsListed);
  }
  h.FResult->deleteCanceledItems();
  EXPECT_EQ(h.FResult->count(), 5u);
  EXPECT_EQ(h.FResult->keptCount(), 1u);
}

using VXAppTests::tickUntil;

int linesWith(const TestKit::LogCapture& log, const std::string& text) {
  int count = 0;
  for (const std::string& m : log.messages())
    if (m.find(text) != std::string::npos) ++count;
  return count;
}

int requestLines(const TestKit::LogCapture& log) { return linesWith(log, "requestImageData "); }

Image::Picture solid(std::uint8_t value) {
  Image::Picture picture(160, 120);
  for (std::uint32_t y = 0; y < 120; ++y) std::fill(picture.row(y), picture.row(y) + picture.rowBytes(), value);
  return picture;
}

TEST(ScanResultItemStateTest, ARealJpegGetsItsThumbnailAndPreviewThroughTick) {
  DebugLevel debug;
  TestKit::LogCapture log;
  ScanResultHarness h;
  const std::vector<std::uint8_t> jpeg = TestKit::readFileBytes(TestKit::samplePath("Canon.jpg"));
  ScanResultItem* item = h.foundByContent(FileInf::ftExifJPEG, "", jpeg);
  ASSERT_NE(item, nullptr);
  // Before the file is complete no cache knows it: nothing is asked for.
  item->requestThumbnail();
  EXPECT_EQ(item->thumbnailState(), VXApp::iisIdle);
  h.complete(item->key());
  EXPECT_EQ(h.FListener.take(), (std::vector<std::string>{"added File001.jpg", "recovery File001.jpg Recovered"}));
  // A cache entry is made when a picture is first asked for, not for every file.
  EXPECT_EQ(linesWith(log, "addImage "), 0);

  item->requestThumbnail();
  item->requestThumbnail();
  EXPECT_EQ(item->thumbnailState(), VXApp::iisGenerating);
  EXPECT_EQ(requestLines(log), 1) << "two requests, one cache request";
  EXPECT_EQ(linesWith(log, "addImage "), 1) << "the thumbnail cache's entry, once";
  EXPECT_TRUE(h.FListener.take().empty()) << "a request tells nobody";
  tickUntil(*h.FResult, [&] { return h.FListener.saw("thumbnail File001.jpg Loaded"); });
  EXPECT_EQ(h.FListener.take(), std::vector<std::string>{"thumbnail File001.jpg Loaded"});
  const Image::Picture& thumbnail = item->thumbnailBitmap();
  // The sample is 8 x 8: smaller than a thumbnail, so not scaled.
  EXPECT_EQ(thumbnail.width(), 8u);
  EXPECT_EQ(thumbnail.height(), 8u);
  EXPECT_EQ(thumbnail.row(0)[3], 255) << "opaque";

  // The preview is asked for by showing it.
  h.FResult->setPreviewGeneratingBitmap(0, solid(7));
  EXPECT_EQ(item->previewBitmap(), h.FResult->getPreviewGeneratingBitmap(0));
  EXPECT_EQ(item->previewState(), VXApp::iisGenerating);
  tickUntil(*h.FResult, [&] { return h.FListener.saw("preview File001.jpg Loaded"); });
  EXPECT_EQ(item->previewBitmap().width(), 8u);
  EXPECT_EQ(item->previewBitmap().height(), 8u);
}

TEST(ScanResultItemStateTest, CompletedAndCanceledFilesTellEachChangeOnce) {
  DebugLevel debug;
  TestKit::LogCapture log;
  ScanResultHarness h;
  for (std::uint32_t category = 0; category < VXApp::ScanResult::categoryCount; ++category) {
    h.FResult->setThumbnailGeneratingBitmap(category, solid(1));
    h.FResult->setThumbnailUnsupportedBitmap(category, solid(2));
    h.FResult->setThumbnailFailedBitmap(category, solid(3));
    h.FResult->setPreviewUnsupportedBitmap(category, solid(4));
    h.FResult->setPreviewGeneratingBitmap(category, solid(5));
  }
  // A real PDF: its information says Document, so no picture is ever made.
  ScanResultItem* pdf = h.foundByContent(FileInf::ftPDF, "", TestKit::readFileBytes(TestKit::samplePath("PDF.pdf")));
  ScanResultItem* lost = h.foundByContent(FileInf::ftExifJPEG);
  h.complete(pdf->key());
  h.complete(pdf->key());  // a second report of the same file changes nothing
  h.cancel(lost->key());
  h.cancel(lost->key());
  EXPECT_EQ(h.FListener.take(), (std::vector<std::string>{
                                    "added File001.pdf",
                                    "added File001.jpg",
                                    "thumbnail File001.pdf Unsupported",
                                    "preview File001.pdf Unsupported",
                                    "recovery File001.pdf Recovered",
                                    "recovery File001.jpg Canceled",
                                    "thumbnail File001.jpg Failed",
                                    "preview File001.jpg Failed",
                                }));
  pdf->requestThumbnail();
  pdf->requestPreview();
  EXPECT_EQ(pdf->thumbnailBitmap(), solid(2));
  EXPECT_EQ(pdf->previewBitmap(), solid(4));
  EXPECT_EQ(requestLines(log), 0);
  EXPECT_EQ(lost->thumbnailBitmap(), solid(3));
  EXPECT_EQ(lost->previewBitmap(), solid(5)) << "not recovered: still the Generating placeholder";

  // Equal states tell nothing; cache results follow the table.
  pdf->setThumbnailState(VXApp::iisUnsupported);
  pdf->thumbnailDataReady(static_cast<Image::EImageParseResult>(4), nullptr);
  EXPECT_TRUE(h.FListener.take().empty());
  struct Result {
    Image::EImageParseResult result;
    VXApp::EItemImageState state;
  };
  for (const Result& r : {Result{Image::iprFailed, VXApp::iisFailed}, Result{Image::iprCanceled, VXApp::iisIdle},
                          Result{Image::iprUnsupported, VXApp::iisUnsupported},
                          Result{Image::iprSuccess, VXApp::iisFailed}}) {  // success without a picture
    pdf->previewDataReady(r.result, nullptr);
    EXPECT_EQ(pdf->previewState(), r.state) << r.result;
  }
  EXPECT_EQ(h.FListener.take(),
            (std::vector<std::string>{"preview File001.pdf Failed", "preview File001.pdf Idle",
                                      "preview File001.pdf Unsupported", "preview File001.pdf Failed"}));
}

bool exists(const std::string& path) { return std::filesystem::exists(std::filesystem::symlink_status(path)); }

TEST(ScanResultItemWorkFileTest, TheWorkFileLivesAsLongAsItsHolder) {
  DebugLevel debug;
  ScanResultHarness h;
  const std::vector<std::uint8_t> jpeg = TestKit::readFileBytes(TestKit::samplePath("Canon.jpg"));
  auto found = [&] {
    ScanResultItem* item = h.foundByContent(FileInf::ftExifJPEG, "", jpeg);
    h.complete(item->key());
    return item;
  };
  {
    SCOPED_TRACE("deleting an item deletes its work file");
    ScanResultItem* item = found();
    const std::string path = item->workFileName();
    EXPECT_TRUE(exists(path));
    EXPECT_FALSE(TestKit::isOpenHere(path)) << "completed: closed";
    h.FListener.take();
    delete item;
    EXPECT_FALSE(exists(path));
    EXPECT_EQ(h.FListener.take(), std::vector<std::string>{"removed File001.jpg"});
    EXPECT_EQ(h.FResult->count(), 0u);
    EXPECT_FALSE(h.FResult->isTargetNameUsed("File001.jpg"));
  }
  {
    SCOPED_TRACE("a work file the system will not delete is deleted at exit");
    ScanResultItem* item = found();
    const std::string path = item->workFileName();
    // A non-empty folder where the file was: its name cannot be unlinked.
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    std::ofstream(path + "/inside") << "x";
    const std::size_t before = Files::pendingRemovalCount();
    delete item;
    EXPECT_EQ(Files::pendingRemovalCount(), before + 1);
    std::filesystem::remove_all(path);
    std::ofstream(path) << "found data";
    EXPECT_EQ(Files::retryPendingRemovals(), before);
    EXPECT_FALSE(exists(path));
  }
  {
    SCOPED_TRACE("an item that never completed leaves the caches alone");
    TestKit::LogCapture log;
    ScanResultItem* item = h.foundByContent(FileInf::ftExifJPEG);
    delete item;
    for (const std::string& m : log.messages()) EXPECT_EQ(m.find("removed "), std::string::npos) << m;
  }
  {
    SCOPED_TRACE("closeWorkFile hands the file over");
    ScanResultItem* item = found();
    const std::string path = item->workFileName();
    item->closeWorkFile();
    EXPECT_FALSE(item->holdsWorkFile());
    delete item;
    EXPECT_TRUE(exists(path));
  }
  {
    SCOPED_TRACE("setWorkFileName: pictures come from the saved file");
    ScanResultItem* item = found();
    const std::string key = item->key();
    const std::string saved = h.FDir.writeFile("saved.jpg", jpeg);
    item->setWorkFileName(saved);
    EXPECT_FALSE(exists(key)) << "the held work file is deleted";
    EXPECT_EQ(item->key(), key);
    EXPECT_EQ(item->workFileName(), saved);
    // Only the saved file is left to decode from, for both caches.
    item->requestThumbnail();
    item->previewBitmap();
    tickUntil(*h.FResult, [&] {
      return item->thumbnailState() != VXApp::iisGenerating && item->previewState() != VXApp::iisGenerating;
    });
    EXPECT_EQ(item->thumbnailState(), VXApp::iisLoaded);
    EXPECT_EQ(item->previewState(), VXApp::iisLoaded);
    delete item;
    EXPECT_TRUE(exists(saved)) << "no longer the item's";
  }
  {
    SCOPED_TRACE("clear deletes them all and restarts the numbering");
    const std::string first = found()->workFileName();
    const std::string second = found()->workFileName();
    h.FListener.take();
    h.FResult->clear();
    EXPECT_FALSE(exists(first));
    EXPECT_FALSE(exists(second));
    EXPECT_EQ(h.FResult->count(), 0u);
    EXPECT_EQ(h.FListener.take().size(), 2u);
    EXPECT_EQ(h.foundByContent(FileInf::ftExifJPEG)->targetFileName(), "File001.jpg");
  }
  {
    SCOPED_TRACE("a completion nobody claims takes its work file along");
    const std::size_t before = h.FResult->count();
    const std::string stray = h.workFile(jpeg);
    h.complete(stray);
    EXPECT_EQ(h.FResult->count(), before);
    EXPECT_FALSE(exists(stray));
  }
}

// Canceled items are the result's to delete: once each, only when asked (the
// cancel's own notification must return first), and never an item that took
// the place of one.
TEST(ScanResultOwnershipTest, CanceledItemsAreDeletedOnceWhenAsked) {
  ScanResultHarness h;
  ScanResultItem* lost = h.foundByContent(FileInf::ftExifJPEG);
  ScanResultItem* kept = h.foundByContent(FileInf::ftExifJPEG);
  const std::string lostKey = lost->key();
  h.cancel(lostKey);
  h.cancel(lostKey);  // a second report queues nothing new
  h.FListener.take();
  ASSERT_EQ(h.FResult->findItem(lostKey), lost) << "kept until asked";

  h.FResult->deleteCanceledItems();
  EXPECT_EQ(h.FListener.take(), (std::vector<std::string>{"removed File001.jpg"}));
  EXPECT_EQ(h.FResult->findItem(lostKey), nullptr);
  EXPECT_EQ(h.FResult->count(), 1u);
  EXPECT_EQ(h.FResult->item(0), kept);
  h.FResult->deleteCanceledItems();
  EXPECT_TRUE(h.FListener.take().empty()) << "deleted once";

  // A cancel waiting when the result is cleared for a new scan touches
  // nothing of the new one.
  h.cancel(kept->key());
  h.FResult->clear();
  ScanResultItem* next = h.foundByContent(FileInf::ftExifJPEG);
  h.FListener.take();
  h.FResult->deleteCanceledItems();
  EXPECT_TRUE(h.FListener.take().empty());
  EXPECT_EQ(h.FResult->findItem(next->key()), next);
}

}  // namespace

}  // namespace ScanResultItemTestFile
