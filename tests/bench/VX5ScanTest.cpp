// vx5-scan run as a user runs it, as a child process on tiny images: what it
// refuses and says, where it writes, and how it stops on a signal.

#include "Foundation/Process.h"
#include "Recovery/LeftoverFiles.h"
#include "Recovery/OutputFolderLock.h"
#include "TestKit/FatImage.h"
#include "TestKit/FatVolume.h"
#include "TestKit/Fixtures.h"
#include "TestKit/ScopedEnv.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <thread>
#include "VX5BuildPaths.h"

namespace VX5ScanTestFile {

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

struct ScanRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs vx5-scan with the arguments; `whileRunning` gets the running child. A
// child still running after 60 s is killed and fails the test (a hang).
// With a `fileSizeLimit`, it runs under prlimit: a write past that many bytes
// of one file fails with EFBIG (SIGXFSZ, which would end it, is ignored here
// and so in the child), the way a full destination fails a write.
ScanRun runScan(const std::vector<std::string>& args, const std::function<void(Utils::Process&)>& whileRunning = {},
                std::uint64_t fileSizeLimit = 0) {
  Utils::Process process;
  process.setExecutable(fileSizeLimit != 0 ? "/usr/bin/prlimit" : VX5_SCAN_PATH);
  if (fileSizeLimit != 0)
    for (const std::string& a : {"--fsize=" + std::to_string(fileSizeLimit), std::string("--"), std::string(VX5_SCAN_PATH)})
      process.addArgument(a);
  for (const std::string& a : args) process.addArgument(a);
  ScanRun run;
  if (!process.start()) {
    ADD_FAILURE() << "cannot start " << VX5_SCAN_PATH;
    return run;
  }
  if (whileRunning) whileRunning(process);
  if (!process.waitFor(60000)) {
    ADD_FAILURE() << "vx5-scan still running after 60 s";
    process.kill(SIGKILL);
    process.waitForExit();
  }
  for (std::string line; process.readOutputLine(line);) run.out += line + "\n";
  for (std::string line; process.readErrorLine(line);) run.err += line + "\n";
  run.exitCode = process.exitCode();
  return run;
}

std::vector<std::string> filesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void writeBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// An image holding `copies` copies of a sample, one every `spacing` bytes,
// and `size` bytes long (sparse after the last copy).
std::string plantedImage(const TestKit::TempDir& dir, const Bytes& sample, int copies, std::uint64_t spacing,
                         std::uint64_t size) {
  const std::string path = dir.file("image.img");
  {
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < copies; ++i) {
      out.seekp(static_cast<std::streamoff>(i * spacing));
      out.write(reinterpret_cast<const char*>(sample.data()), static_cast<std::streamsize>(sample.size()));
    }
  }
  fs::resize_file(path, size);
  return path;
}

// Images that cannot be scanned are refused with the system's reason, before
// the output folder is created, and never hang.
struct RefusedImageCase {
  const char* FName;
  std::function<std::string(const TestKit::TempDir&)> FMakeImage;
  const char* FReason;
};
void PrintTo(const RefusedImageCase& c, std::ostream* out) { *out << c.FName; }

class RefusedImageTest : public ::testing::TestWithParam<RefusedImageCase> {};

TEST_P(RefusedImageTest, SaysWhyAndCreatesNothing) {
  const RefusedImageCase& c = GetParam();
  if (std::string(c.FName) == "Unreadable" && ::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  TestKit::TempDir dir;
  const std::string image = c.FMakeImage(dir);
  const std::string out = dir.file("out");
  const ScanRun run = runScan({image, out});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find(image), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(c.FReason), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("resOK"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(out));
}

INSTANTIATE_TEST_SUITE_P(Images, RefusedImageTest, ::testing::Values(
  RefusedImageCase{"Missing", [](const TestKit::TempDir& d) { return d.file("no-such.img"); },
                   "No such file or directory"},
  RefusedImageCase{"Folder", [](const TestKit::TempDir& d) { return d.path(); }, "Is a directory"},
  RefusedImageCase{"FifoWithoutWriter", [](const TestKit::TempDir& d) {
                     const std::string path = d.file("pipe");
                     EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
                     return path;
                   }, "not a regular file or a block device"},
  RefusedImageCase{"Unreadable", [](const TestKit::TempDir& d) {
                     const std::string path = d.writeFile("locked.img", Bytes(4096, 1));
                     ::chmod(path.c_str(), 0);
                     return path;
                   }, "Permission denied"}),
  [](const auto& i) { return std::string(i.param.FName); });

// An image smaller than one block holds nothing to find, whatever its size.
class TinyImageTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(TinyImageTest, FindsNothingAndSucceeds) {
  TestKit::TempDir dir;
  const std::string image = dir.writeFile("tiny.img", Bytes(GetParam(), 0xFF));
  const ScanRun run = runScan({image, dir.file("out")});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out.rfind("files 0 bytes 0 ", 0), 0u) << run.out;
  EXPECT_TRUE(filesIn(dir.file("out")).empty());
}

INSTANTIATE_TEST_SUITE_P(Sizes, TinyImageTest, ::testing::Values(0, 1, 511));

// The output folder must be a folder we can write in; it is checked before
// the scan, whether or not anything is found.
struct OutputFolderCase {
  const char* FName;
  std::function<std::string(const TestKit::TempDir&)> FMakeFolder;
  const char* FReason;
};
void PrintTo(const OutputFolderCase& c, std::ostream* out) { *out << c.FName; }

class OutputFolderTest : public ::testing::TestWithParam<OutputFolderCase> {};

TEST_P(OutputFolderTest, IsRefusedBeforeTheScan) {
  const OutputFolderCase& c = GetParam();
  if (std::string(c.FName) == "ReadOnlyFolder" && ::geteuid() == 0) GTEST_SKIP() << "root writes everywhere";
  TestKit::TempDir dir;
  const std::string image = dir.writeFile("blank.img", Bytes(4096, 0));
  const ScanRun run = runScan({image, c.FMakeFolder(dir)});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find(c.FReason), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
}

INSTANTIATE_TEST_SUITE_P(Folders, OutputFolderTest, ::testing::Values(
  OutputFolderCase{"AFile", [](const TestKit::TempDir& d) { return d.writeFile("taken", Bytes{1}); },
                   "Not a directory"},
  OutputFolderCase{"ParentMissing", [](const TestKit::TempDir& d) { return d.file("no/out"); },
                   "No such file or directory"},
  OutputFolderCase{"ReadOnlyFolder", [](const TestKit::TempDir& d) {
                     fs::create_directory(d.file("ro"));
                     ::chmod(d.file("ro").c_str(), 0500);
                     return d.file("ro");
                   }, "Permission denied"}),
  [](const auto& i) { return std::string(i.param.FName); });

// Found files written onto the block device being scanned would overwrite
// the deleted ones still to be found: such an output folder is refused before
// it is made. The scanned device is a node of the test folder's own block
// device (made read-only, never written); where no such node can be made
// there is nothing to test.
TEST(OutputOnScannedDeviceTest, IsRefusedBeforeTheFolderIsMade) {
  TestKit::TempDir dir;
  struct stat folder {};
  ASSERT_EQ(::stat(dir.path().c_str(), &folder), 0);
  if (major(folder.st_dev) == 0) GTEST_SKIP() << "the test folder lies on no block device";
  const std::string node = dir.file("disk");
  if (::mknod(node.c_str(), S_IFBLK | 0400, folder.st_dev) != 0) GTEST_SKIP() << "cannot make a block device node";

  for (const std::string& out : {dir.file("out"), dir.file("new/out")}) {
    SCOPED_TRACE(out);
    // Were it not refused, the machine's disk would be scanned: stop that at once.
    const ScanRun run = runScan({node, out, "--types", "PNG"}, [](Utils::Process& process) {
      if (!process.waitFor(5000)) process.kill(SIGKILL);
    });
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find(out + " lies on the scanned device: refusing to write there"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(out));
  }
}

// Options are parsed whole: a value that wraps, carries junk or names no file
// type is refused before anything is opened or created.
struct BadOptionCase {
  const char* FName;
  std::vector<std::string> FOptions;
};
void PrintTo(const BadOptionCase& c, std::ostream* out) { *out << c.FName; }

class BadOptionTest : public ::testing::TestWithParam<BadOptionCase> {};

TEST_P(BadOptionTest, IsRefused) {
  TestKit::TempDir dir;
  const std::string image = dir.writeFile("blank.img", Bytes(4096, 0));
  std::vector<std::string> args{image, dir.file("out")};
  args.insert(args.end(), GetParam().FOptions.begin(), GetParam().FOptions.end());
  const ScanRun run = runScan(args);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("usage"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(dir.file("out")));
}

INSTANTIATE_TEST_SUITE_P(Options, BadOptionTest, ::testing::Values(
  BadOptionCase{"CacheWrapsTo1", {"--cache-mib", "4294967297"}},
  BadOptionCase{"CacheWithJunk", {"--cache-mib", "64junk"}},
  BadOptionCase{"CacheNegative", {"--cache-mib", "-1"}},
  BadOptionCase{"CacheLeadingSpace", {"--cache-mib", " 64"}},
  BadOptionCase{"CacheZero", {"--cache-mib", "0"}},
  BadOptionCase{"CacheEmpty", {"--cache-mib", ""}},
  BadOptionCase{"UnknownType", {"--types", "ExifJPEG,NoSuchType"}},
  BadOptionCase{"NoTypes", {"--types", ","}},
  BadOptionCase{"FsLevelTooHigh", {"--fs", "3"}},
  BadOptionCase{"FsLevelWithJunk", {"--fs", "1x"}},
  BadOptionCase{"DeletedOnlyWithoutFs", {"--deleted-only"}},
  BadOptionCase{"FsWithTypes", {"--fs", "1", "--types", "ExifJPEG"}},
  BadOptionCase{"MergedWithFs", {"--merged", "--fs", "1"}}),
  [](const auto& i) { return std::string(i.param.FName); });

// A file that reaches the end of an image whose size is not a multiple of
// 512 comes back byte for byte, without the padding of the last block.
struct CutImageCase {
  const char* FName;
  const char* FSample;
  std::size_t FCut;  // 0: the whole sample
};
void PrintTo(const CutImageCase& c, std::ostream* out) { *out << c.FName; }

class CutImageTest : public ::testing::TestWithParam<CutImageCase> {};

TEST_P(CutImageTest, TheFileEndsWithTheImage) {
  const CutImageCase& c = GetParam();
  Bytes bytes = TestKit::readFileBytes(TestKit::samplePath(c.FSample));
  if (c.FCut != 0) bytes.resize(c.FCut);
  ASSERT_NE(bytes.size() % 512, 0u);
  TestKit::TempDir dir;
  const std::string image = dir.writeFile("cut.img", bytes);
  const ScanRun run = runScan({image, dir.file("out")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<std::string> files = filesIn(dir.file("out"));
  ASSERT_EQ(files.size(), 1u) << run.out;
  EXPECT_EQ(TestKit::readFileBytes(dir.file("out/" + files[0])), bytes);
}

INSTANTIATE_TEST_SUITE_P(Images, CutImageTest, ::testing::Values(
  CutImageCase{"CutDNG", "DNG.dng", 3000},
  CutImageCase{"InternetShortcut", "LNK.url", 0}),
  [](const auto& i) { return std::string(i.param.FName); });

TEST(VX5ScanTest, NumbersOnAfterTheFilesAlreadyInTheFolder) {
  TestKit::TempDir dir;
  const Bytes jpeg = TestKit::readFileBytes(TestKit::samplePath("Canon.jpg"));
  const std::string image = plantedImage(dir, jpeg, 2, 16384, 65536);
  const std::string out = dir.file("out");
  fs::create_directory(out);
  writeBytes(out + "/f000007.jpg", Bytes{'o', 'l', 'd'});
  writeBytes(out + "/f000123", Bytes{'o', 'l', 'd'});
  writeBytes(out + "/f99.jpg", Bytes{'o', 'l', 'd'});      // not six digits: not ours
  writeBytes(out + "/f0009999x", Bytes{'o', 'l', 'd'});    // not a number: not ours
  const ScanRun run = runScan({image, out});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(filesIn(out), (std::vector<std::string>{"f000007.jpg", "f000123", "f000124.jpg", "f000125.jpg",
                                                    "f0009999x", "f99.jpg"}));
  EXPECT_EQ(TestKit::readFileBytes(out + "/f000007.jpg"), (Bytes{'o', 'l', 'd'}));
  EXPECT_EQ(TestKit::readFileBytes(out + "/f000125.jpg"), jpeg);

  const ScanRun again = runScan({image, out});  // a second run goes on numbering too
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_TRUE(fs::exists(out + "/f000127.jpg"));
}

// What a killed run left under its temporary names, marked as ours, goes
// when the next run starts there; the user's own files stay, whatever their
// names, those of a temporary name too.
TEST(VX5ScanTest, TheNextRunRemovesTheUnfinishedFilesOfAKilledOne) {
  TestKit::TempDir dir;
  const Bytes jpeg = TestKit::readFileBytes(TestKit::samplePath("Canon.jpg"));
  const std::string image = plantedImage(dir, jpeg, 1, 16384, 65536);
  const std::string out = dir.file("out");
  fs::create_directories(out + "/DCIM");
  bool marked = true;
  for (const std::string& path : {out + "/.vx5-00000000deadbeef.part", out + "/DCIM/.vx5-0123456789abcdef.part"}) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path;
    marked = VXApp::claimPartFile(fd) && marked;
    ::close(fd);
  }
  if (!marked) GTEST_SKIP() << "the test folder's file system keeps no extended attributes";
  writeBytes(out + "/notes.part", Bytes{'m', 'i', 'n', 'e'});
  writeBytes(out + "/.vx5-0000000000000001.part", Bytes{'m', 'i', 'n', 'e'});
  const ScanRun run = runScan({image, out});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("removed 2 unfinished files of an earlier run"), std::string::npos) << run.err;
  EXPECT_EQ(filesIn(out),
            (std::vector<std::string>{".vx5-0000000000000001.part", "DCIM", "f000001.jpg", "notes.part"}));
  EXPECT_TRUE(fs::is_empty(out + "/DCIM"));
}

// --fs: the files of a FAT card come back under their folders and names, with
// their times; a second run into the same folder keeps what is there and
// gives the newcomer another name; --deleted-only writes deleted files alone.
TEST(VX5ScanTest, FileSystemScanWritesFoldersNamesAndTimes) {
  const TestKit::ScopedEnv zone("TZ", "UTC");  // mtools and vx5-scan read FAT times as UTC
  TestKit::TempDir dir;
  TestKit::FatImage card(TestKit::FatFormat{16, 512, 2, 16384});
  const Bytes canon = TestKit::readFileBytes(TestKit::samplePath("Canon.jpg"));
  const Bytes kodak = TestKit::readFileBytes(TestKit::samplePath("Kodak.jpg"));
  const Bytes letter = TestKit::readFileBytes(TestKit::samplePath("PDF.pdf"));
  ASSERT_TRUE(card.makeDirectory("DCIM"));
  ASSERT_TRUE(card.makeDirectory("DCIM/100CANON"));
  ASSERT_TRUE(card.addDated("DCIM/100CANON/Holiday photo.jpg", canon, "2021-06-01 12:00:00"));
  ASSERT_TRUE(card.addDated("KODAK.JPG", kodak, "2020-02-03 04:05:06"));
  ASSERT_TRUE(card.addDated("Letter to Anna.pdf", letter, "2019-12-24 18:00:00"));
  ASSERT_TRUE(card.remove("Letter to Anna.pdf"));
  const std::string out = dir.file("out");
  const ScanRun run = runScan({card.path(), out, "--fs", "1"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out.rfind("files 3 ", 0), 0u) << run.out;
  EXPECT_EQ(filesIn(out), (std::vector<std::string>{"DCIM", "KODAK.JPG", "Letter to Anna.pdf"}));
  EXPECT_EQ(TestKit::readFileBytes(out + "/DCIM/100CANON/Holiday photo.jpg"), canon);
  EXPECT_EQ(TestKit::readFileBytes(out + "/Letter to Anna.pdf"), letter);
  struct stat st {};
  ASSERT_EQ(::stat((out + "/DCIM/100CANON/Holiday photo.jpg").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, 1622548800);
  ASSERT_EQ(::stat((out + "/KODAK.JPG").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, 1580702706);

  const ScanRun deleted = runScan({card.path(), out, "--fs", "0", "--deleted-only"});
  ASSERT_EQ(deleted.exitCode, 0) << deleted.err;
  EXPECT_EQ(deleted.out.rfind("files 1 ", 0), 0u) << deleted.out;
  EXPECT_EQ(filesIn(out), (std::vector<std::string>{"DCIM", "KODAK.JPG", "Letter to Anna (2).pdf",
                                                    "Letter to Anna.pdf"}));
  EXPECT_EQ(TestKit::readFileBytes(out + "/Letter to Anna (2).pdf"), letter);
}

// --merged: the card's named files under their folders and names, the
// deleted photo written over by another file not written at all, a photo
// that no entry names as a numbered file of its own; one line of counts.
TEST(VX5ScanTest, MergedScanWritesNamedAndCarvedFiles) {
  TestKit::TempDir dir;
  TestKit::FatImage card(40000, 1);
  const Bytes canon = TestKit::readFileBytes(TestKit::samplePath("Canon.jpg"));
  const Bytes kodak = TestKit::readFileBytes(TestKit::samplePath("Kodak.jpg"));
  const Bytes google = TestKit::readFileBytes(TestKit::samplePath("Google.jpg"));
  const Bytes letter = TestKit::readFileBytes(TestKit::samplePath("PDF.pdf"));
  const Bytes sony = TestKit::readFileBytes(TestKit::samplePath("Sony.jpg"));
  ASSERT_TRUE(card.makeDirectory("DCIM"));
  ASSERT_TRUE(card.makeDirectory("DCIM/100CANON"));
  ASSERT_TRUE(card.makeDirectory("DOCS"));
  ASSERT_TRUE(card.add("DCIM/100CANON/IMG_0001.JPG", canon));
  ASSERT_TRUE(card.add("OLD.JPG", google));
  ASSERT_TRUE(card.add("KODAK.JPG", kodak));
  ASSERT_TRUE(card.remove("KODAK.JPG"));
  ASSERT_TRUE(card.remove("OLD.JPG"));
  // Into OLD.JPG's clusters; in a folder of its own, so that the deleted
  // entries keep their slots.
  ASSERT_TRUE(card.allocateFromStart());
  ASSERT_TRUE(card.add("DOCS/LETTER.PDF", letter));
  // A photo in free space far behind every file.
  const TestKit::FatGeometry geometry = TestKit::fsckFatGeometry(card.path());
  TestKit::patchFile(card.path(), geometry.DataByte + 8 * 1024 * 1024, sony);
  const std::string out = dir.file("out");
  const ScanRun run = runScan({card.path(), out, "--merged"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("named 3 (live 2, deleted 1), overwritten 1 (not written), carved 1, rebuilt 0"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(filesIn(out), (std::vector<std::string>{"?ODAK.JPG", "DCIM", "DOCS", "f000001.jpg"}));
  EXPECT_EQ(TestKit::readFileBytes(out + "/DCIM/100CANON/IMG_0001.JPG"), canon);
  EXPECT_EQ(TestKit::readFileBytes(out + "/?ODAK.JPG"), kodak);
  EXPECT_EQ(TestKit::readFileBytes(out + "/DOCS/LETTER.PDF"), letter);
  EXPECT_EQ(TestKit::readFileBytes(out + "/f000001.jpg"), sony);
}

// A write that fails (here a file-size limit) is told with its reason and
// gives a nonzero exit; the run goes on, and the files before it stay whole.
TEST(VX5ScanTest, AFailedWriteIsAnErrorAndKeepsTheFilesBefore) {
  TestKit::TempDir dir;
  TestKit::FatImage card(TestKit::FatFormat{16, 512, 2, 16384});
  const Bytes small = TestKit::readFileBytes(TestKit::samplePath("Canon.jpg"));
  const Bytes big = TestKit::readFileBytes(TestKit::samplePath("Google.jpg"));
  ASSERT_LT(small.size() + 4096, big.size());
  ASSERT_TRUE(card.add("FIRST.JPG", small));
  ASSERT_TRUE(card.add("BIG.JPG", big));
  const std::string out = dir.file("out");
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &previous);
  const ScanRun run = runScan({card.path(), out, "--fs", "0"}, {}, small.size() + 1024);
  sigaction(SIGXFSZ, &previous, nullptr);
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  EXPECT_NE(run.err.find("cannot write " + out + "/BIG.JPG: File too large"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("scan ended with"), std::string::npos) << run.err;
  EXPECT_EQ(filesIn(out), std::vector<std::string>{"FIRST.JPG"});
  EXPECT_EQ(TestKit::readFileBytes(out + "/FIRST.JPG"), small);
}

// A folder whose entries all bear one name (a hostile card, or deleted
// files that differ in their lost first letter only): every file is written,
// numbered on past " (1000)".
TEST(VX5ScanTest, ElevenHundredFilesOfOneNameAreAllWritten) {
  TestKit::TempDir dir;
  TestKit::FatFormat format{16, 512, 1, 16384};
  format.RootEntries = 1200;
  TestKit::FatImage card(format);
  constexpr unsigned kCount = 1100;
  std::vector<std::pair<std::string, Bytes>> files;
  std::multiset<Bytes> contents;
  for (unsigned i = 0; i < kCount; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%04u.JPG", i);
    Bytes data(200 + i % 300);
    for (std::size_t b = 0; b < data.size(); ++b) data[b] = static_cast<std::uint8_t>(i * 13 + b + i / 256);
    files.emplace_back(name, data);
    contents.insert(data);
  }
  ASSERT_TRUE(card.addFiles("", files));
  const TestKit::FatGeometry geometry = TestKit::fsckFatGeometry(card.path());
  Bytes image = card.bytes();
  unsigned renamed = 0;
  for (std::uint64_t at = geometry.RootDirByte; at < geometry.RootDirByte + 32ull * geometry.RootEntries; at += 32) {
    if (image[at] != 'F' || std::string(image.begin() + at + 8, image.begin() + at + 11) != "JPG") continue;
    const std::string same = "SAME    JPG";
    std::copy(same.begin(), same.end(), image.begin() + static_cast<std::ptrdiff_t>(at));
    ++renamed;
  }
  ASSERT_EQ(renamed, kCount);
  const std::string path = dir.file("same.img");
  writeBytes(path, image);
  const std::string out = dir.file("out");
  const ScanRun run = runScan({path, out, "--fs", "0"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out.rfind("files 1100 ", 0), 0u) << run.out;
  std::multiset<Bytes> written;
  for (const std::string& name : filesIn(out)) written.insert(TestKit::readFileBytes(out + "/" + name));
  EXPECT_TRUE(written == contents);
  EXPECT_TRUE(fs::exists(out + "/SAME.JPG"));
  EXPECT_TRUE(fs::exists(out + "/SAME (1100).JPG"));
}

// Names a damaged or hostile card may hold ("../../x.jpg", a folder
// "zz/../..") write nothing outside the output folder.
TEST(VX5ScanTest, HostileNamesStayInsideTheOutputFolder) {
  TestKit::TempDir dir;
  TestKit::FatImage card(TestKit::FatFormat{16, 512, 2, 16384});
  const Bytes canon = TestKit::readFileBytes(TestKit::samplePath("Canon.jpg"));
  const Bytes kodak = TestKit::readFileBytes(TestKit::samplePath("Kodak.jpg"));
  ASSERT_TRUE(card.add("qqXXXxq.jpg", canon));
  ASSERT_TRUE(card.makeDirectory("qqWWzzyy"));
  ASSERT_TRUE(card.add("qqWWzzyy/inner.jpg", kodak));
  Bytes bytes = card.bytes();
  TestKit::setLongName(bytes, "qqXXXxq.jpg", u"../../x.jpg");
  TestKit::setLongName(bytes, "qqWWzzyy", u"zz/../..");
  const std::string image = dir.writeFile("hostile.img", bytes);
  fs::create_directories(dir.file("a/b"));
  const std::string out = dir.file("a/b/out");
  const ScanRun run = runScan({image, out, "--fs", "1"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::vector<std::string> written;
  for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
    if (entry.is_regular_file()) written.push_back(fs::relative(entry.path(), dir.path()).string());
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, (std::vector<std::string>{"a/b/out/.._.._x.jpg", "a/b/out/zz_.._../inner.jpg", "hostile.img"}));
  EXPECT_EQ(TestKit::readFileBytes(out + "/.._.._x.jpg"), canon);
}

// SIGINT and SIGTERM cancel the scan through the engine: the summary is
// printed, the exit code tells the signal, and every file left in the folder
// is whole (the one being written is removed).
class StopSignalTest : public ::testing::TestWithParam<int> {};

TEST_P(StopSignalTest, CancelsAndLeavesOnlyWholeFiles) {
  TestKit::TempDir dir;
  const Bytes jpeg = TestKit::readFileBytes(TestKit::samplePath("Canon.jpg"));
  // Sparse: thousands of files at the start, then far more to scan than the
  // signal needs to arrive.
  const std::string image = plantedImage(dir, jpeg, 3000, 16384, std::uint64_t{1} << 30);
  const std::string out = dir.file("out");
  const ScanRun stopped = runScan({image, out}, [&](Utils::Process& p) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline && (!fs::exists(out) || fs::is_empty(out)))
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    p.kill(GetParam());
  });
  EXPECT_EQ(stopped.exitCode, 128 + GetParam()) << stopped.err;
  // A warning logged while the scan winds down may come before the summary.
  const bool summaryLine = stopped.out.rfind("files ", 0) == 0 || stopped.out.find("\nfiles ") != std::string::npos;
  EXPECT_TRUE(summaryLine) << stopped.out;
  EXPECT_NE(stopped.err.find("canceled"), std::string::npos) << stopped.err;
  const std::vector<std::string> files = filesIn(out);
  EXPECT_LT(files.size(), 3000u) << "the signal came after the scan";
  for (const std::string& name : files) EXPECT_EQ(TestKit::readFileBytes(out + "/" + name), jpeg) << name;
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignalTest, ::testing::Values(SIGINT, SIGTERM));

// Killed outright (or a power cut): the file being written keeps its
// temporary ".vx5-*.part" name; every file under a name of its own is whole.
TEST(VX5ScanTest, AKilledScanLeavesNoCutFileUnderAFinalName) {
  TestKit::TempDir dir;
  const Bytes jpeg = TestKit::readFileBytes(TestKit::samplePath("Canon.jpg"));
  const std::string image = plantedImage(dir, jpeg, 3000, 16384, std::uint64_t{1} << 30);
  for (int run = 0; run < 5; ++run) {
    const std::string out = dir.file("out" + std::to_string(run));
    runScan({image, out}, [&](Utils::Process& p) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (std::chrono::steady_clock::now() < deadline && (!fs::exists(out) || fs::is_empty(out)))
        std::this_thread::sleep_for(std::chrono::microseconds(200 * run));
      p.kill(SIGKILL);
    });
    for (const std::string& name : filesIn(out)) {
      if (name.rfind(".vx5-", 0) == 0 && name.size() > 5 && name.substr(name.size() - 5) == ".part") continue;
      if (name == VXApp::OutputFolderLock::fileName) continue;  // the killed run's lock, let go
      EXPECT_EQ(TestKit::readFileBytes(out + "/" + name), jpeg) << name;
    }
  }
}

}  // namespace

}  // namespace VX5ScanTestFile
