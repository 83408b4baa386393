// vx5-recover run as a user runs it, as a child process beside the resource
// folder it reads (the layout make install gives it), on cards made at test
// time: the report against the written files and the image's bytes, progress
// on a terminal and off it, stops by signal, and every exit code.

#include "BlockIO/BadSectorFile.h"
#include "CommandLine/RecoverLog.h"
#include "Foundation/Process.h"
#include "Recovery/LeftoverFiles.h"
#include "Recovery/OutputFolderLock.h"
#include "ReportSchema.h"
#include "TestKit/CardHistory.h"
#include "TestKit/FatImage.h"
#include "TestKit/Fixtures.h"
#include "TestKit/RunTool.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <thread>
#include "VX5BuildPaths.h"

namespace VX5RecoverTestFile {

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using TestKit::CardHistory;

struct ProgramRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs the program with stdout and stderr on pipes; `whileRunning` gets the
// running child. A child still running after 60 s is killed (a hang).
ProgramRun runRecover(const std::vector<std::string>& args, const std::function<void(Utils::Process&)>& whileRunning = {},
               std::uint64_t fileSizeLimit = 0) {
  Utils::Process process;
  process.setExecutable(fileSizeLimit != 0 ? "/usr/bin/prlimit" : VX5_RECOVER_PATH);
  if (fileSizeLimit != 0)
    for (const std::string& a : {"--fsize=" + std::to_string(fileSizeLimit), std::string("--"), std::string(VX5_RECOVER_PATH)})
      process.addArgument(a);
  for (const std::string& a : args) process.addArgument(a);
  ProgramRun run;
  if (!process.start()) {
    ADD_FAILURE() << "cannot start " << VX5_RECOVER_PATH;
    return run;
  }
  if (whileRunning) whileRunning(process);
  if (!process.waitFor(60000)) {
    ADD_FAILURE() << "vx5-recover still running after 60 s";
    process.kill(SIGKILL);
    process.waitForExit();
  }
  for (std::string line; process.readOutputLine(line);) run.out += line + "\n";
  for (std::string line; process.readErrorLine(line);) run.err += line + "\n";
  run.exitCode = process.exitCode();
  return run;
}

// Runs the program on a pseudo-terminal (stdout and stderr both): what the
// terminal received, and the exit code.
ProgramRun runOnTerminal(const std::vector<std::string>& args) {
  ProgramRun run;
  int master = -1;
  const pid_t child = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (child < 0) {
    ADD_FAILURE() << "forkpty failed";
    return run;
  }
  if (child == 0) {
    std::vector<char*> argv{const_cast<char*>(VX5_RECOVER_PATH)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(VX5_RECOVER_PATH, argv.data());
    ::_exit(127);
  }
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(master, buffer, sizeof buffer);
    if (got > 0) {
      run.out.append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    break;  // EIO once the child has closed the terminal
  }
  ::close(master);
  int status = 0;
  ::waitpid(child, &status, 0);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::string sha256sum(const std::string& path) {
  std::string output;
  if (TestKit::runToolWithIO({"sha256sum", path}, "", output) != 0) return "sha256sum failed on " + path;
  return output.substr(0, 64);
}

Bytes imageBytes(const std::string& image, std::uint64_t offset, std::uint64_t length) {
  std::ifstream in(image, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(offset));
  Bytes bytes(length);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(length));
  if (static_cast<std::uint64_t>(in.gcount()) != length) bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

const char* text(const TiXmlElement* element) { return element && element->GetText() ? element->GetText() : ""; }

// One fileobject of the report.
struct Reported {
  std::string savedPath;     // vx5:saved_path, relative to the output folder
  std::string originalPath;  // filename: as the file system names it
  std::string unsaved;       // vx5:unsaved: why a file meant to be written was not
  std::string intendedPath;  // vx5:intended_path: where it was meant to go
  std::uint64_t size = 0;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> runs;
  std::string sha256;
  std::string state;
  bool allocated = false;
  std::string mtime;
  std::string volumeOffset;  // of the volume element holding it
  std::string fileSystem;
};

struct Report {
  bool ok = false;
  std::string outcome;
  std::vector<Reported> files;
};

// Reads the report, failing the test on each element DFXML requires that is
// missing: the version, metadata, the creator's program, the source, and in
// each fileobject (inside its volume) a filename, a saved path or (unsaved,
// with the reason) the path it was meant to have, filesize and byte runs with
// offset and length.
Report readReport(const std::string& path) {
  Report report;
  TiXmlDocument document(path.c_str());
  if (!document.LoadFile()) {
    ADD_FAILURE() << "not XML: " << path << ": " << document.ErrorDesc();
    return report;
  }
  const TiXmlElement* root = document.RootElement();
  EXPECT_STREQ(root->Value(), "dfxml");
  EXPECT_STREQ(root->Attribute("xmlns"), "http://www.forensicswiki.org/wiki/Category:Digital_Forensics_XML");
  EXPECT_NE(root->Attribute("version"), nullptr);
  EXPECT_NE(root->FirstChildElement("metadata"), nullptr);
  const TiXmlElement* creator = root->FirstChildElement("creator");
  EXPECT_NE(creator, nullptr);
  if (creator) {
    EXPECT_STREQ(text(creator->FirstChildElement("program")), "vx5-recover");
  }
  const TiXmlElement* source = root->FirstChildElement("source");
  EXPECT_NE(source, nullptr);
  if (source) {
    EXPECT_STRNE(text(source->FirstChildElement("image_filename")), "");
  }
  if (const TiXmlElement* run = root->FirstChildElement("vx5:run")) report.outcome = text(run->FirstChildElement("vx5:outcome"));
  const auto readFile = [&report](const TiXmlElement* file, const TiXmlElement* volume) {
    Reported entry;
    entry.savedPath = text(file->FirstChildElement("vx5:saved_path"));
    entry.originalPath = text(file->FirstChildElement("filename"));
    EXPECT_EQ(entry.originalPath, text(file->FirstChildElement("vx5:original_path")));
    entry.unsaved = text(file->FirstChildElement("vx5:unsaved"));
    entry.intendedPath = text(file->FirstChildElement("vx5:intended_path"));
    if (!entry.intendedPath.empty()) {
      EXPECT_FALSE(entry.unsaved.empty()) << entry.intendedPath;
    }
    EXPECT_FALSE(entry.savedPath.empty() && entry.originalPath.empty() && entry.intendedPath.empty());
    const TiXmlElement* size = file->FirstChildElement("filesize");
    EXPECT_NE(size, nullptr) << entry.savedPath;
    entry.size = std::stoull(text(size));
    const TiXmlElement* runs = file->FirstChildElement("byte_runs");
    EXPECT_NE(runs, nullptr) << entry.savedPath;
    for (const TiXmlElement* r = runs ? runs->FirstChildElement("byte_run") : nullptr; r; r = r->NextSiblingElement("byte_run")) {
      EXPECT_NE(r->Attribute("img_offset"), nullptr);
      EXPECT_NE(r->Attribute("len"), nullptr);
      entry.runs.emplace_back(std::stoull(r->Attribute("img_offset")), std::stoull(r->Attribute("len")));
    }
    if (const TiXmlElement* hash = file->FirstChildElement("hashdigest")) {
      EXPECT_STREQ(hash->Attribute("type"), "sha256");
      entry.sha256 = text(hash);
    }
    entry.state = text(file->FirstChildElement("vx5:state"));
    entry.allocated = std::string(text(file->FirstChildElement("alloc"))) == "1";
    entry.mtime = text(file->FirstChildElement("mtime"));
    if (volume != nullptr) {
      entry.volumeOffset = volume->Attribute("offset") ? volume->Attribute("offset") : "";
      entry.fileSystem = text(volume->FirstChildElement("ftype_str"));
    }
    report.files.push_back(entry);
  };
  for (const TiXmlElement* volume = root->FirstChildElement("volume"); volume; volume = volume->NextSiblingElement("volume"))
    for (const TiXmlElement* file = volume->FirstChildElement("fileobject"); file; file = file->NextSiblingElement("fileobject"))
      readFile(file, volume);
  for (const TiXmlElement* file = root->FirstChildElement("fileobject"); file; file = file->NextSiblingElement("fileobject"))
    readFile(file, nullptr);
  report.ok = true;
  return report;
}

// A card the way a camera and its user leave it: photos in DCIM, one deleted
// and intact, one deleted and written over by the next photo.
std::unique_ptr<CardHistory> makeCard(bool fat) {
  auto card = fat ? CardHistory::fat32(260 * 1024, 8) : CardHistory::exfat(16 * 1024, "4K", "HOLIDAY");
  const Bytes canon = TestKit::readFileBytes(TestKit::samplePath("Canon.jpg"));
  const Bytes apple = TestKit::readFileBytes(TestKit::samplePath("Apple.jpg"));
  const Bytes bmp = TestKit::readFileBytes(TestKit::samplePath("BMP.bmp"));
  card->makeFolder("DCIM");
  card->makeFolder("DCIM/100CAMRA");
  card->write("DCIM/100CAMRA/", "IMG_0001.JPG", canon);
  card->write("DCIM/100CAMRA/", "IMG_0002.JPG", apple);
  card->write("DCIM/100CAMRA/", "IMG_0003.JPG", canon);
  card->write("", "NOTES.BMP", bmp);
  card->remove("DCIM/100CAMRA/", "IMG_0002.JPG");
  card->remove("DCIM/100CAMRA/", "IMG_0003.JPG");
  card->write("DCIM/100CAMRA/", "IMG_0004.JPG", bmp, true);
  return card;
}

class CardReportTest : public ::testing::TestWithParam<bool> {};

// Every file the card still holds comes back under its name, once; the
// report's hashes are the written files', its byte runs hold their bytes on
// the image, and the image is never written.
TEST_P(CardReportTest, ListsEveryFileWithItsHashAndBytesOnTheImage) {
  const std::unique_ptr<CardHistory> card = makeCard(GetParam());
  ASSERT_FALSE(::testing::Test::HasFailure());
  const std::uint64_t before = card->digest();
  TestKit::TempDir dir;
  const std::string out = dir.file("out");
  const ProgramRun run = runRecover({card->path(), out});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err.find('\r'), std::string::npos) << "progress without a terminal";
  EXPECT_NE(run.out.find("\ntotal "), std::string::npos) << run.out;
  EXPECT_EQ(card->digest(), before) << "the scanned image was written to";

  EXPECT_EQ(CommandLineTestKit::schemaErrors(out + "/vx5-report.xml"), "");
  const Report report = readReport(out + "/vx5-report.xml");
  ASSERT_TRUE(report.ok);
  EXPECT_EQ(report.outcome, "completed");
  std::map<std::string, const Reported*> byOriginal;
  for (const Reported& entry : report.files) {
    SCOPED_TRACE(entry.savedPath);
    if (!entry.originalPath.empty()) {
      EXPECT_TRUE(byOriginal.emplace(entry.originalPath, &entry).second) << "twice";
    }
    std::uint64_t runBytes = 0;
    for (const auto& [offset, length] : entry.runs) runBytes += length;
    EXPECT_EQ(runBytes, entry.size);
    if (entry.state == "overwritten") {
      EXPECT_EQ(entry.sha256, "");
      continue;
    }
    const std::string written = out + "/" + entry.savedPath;
    ASSERT_TRUE(fs::is_regular_file(written));
    EXPECT_EQ(sha256sum(written), entry.sha256);
    Bytes onImage;
    for (const auto& [offset, length] : entry.runs) {
      const Bytes piece = imageBytes(card->path(), offset, length);
      onImage.insert(onImage.end(), piece.begin(), piece.end());
    }
    EXPECT_EQ(onImage, TestKit::readFileBytes(written));
  }
  const std::string volume = GetParam() ? "VX5TEST" : "HOLIDAY";
  for (const CardHistory::File& file : card->files()) {
    SCOPED_TRACE(file.Folder + file.Name);
    const bool intact = card->intact(file);
    // A deleted FAT entry lost its first letter.
    std::string original = file.Folder + file.Name;
    if (GetParam() && file.Deleted) original = file.Folder + "?" + file.Name.substr(1);
    const auto found = byOriginal.find(original);
    // A deleted entry whose directory slot the next file took is gone; one
    // that is listed is flagged and not written.
    if (!intact) {
      if (found != byOriginal.end()) {
        EXPECT_EQ(found->second->state, "overwritten");
      }
      continue;
    }
    ASSERT_NE(found, byOriginal.end());
    const Reported& entry = *found->second;
    EXPECT_EQ(entry.state, file.Deleted ? "deleted" : "live");
    EXPECT_EQ(entry.allocated, !file.Deleted);
    EXPECT_NE(entry.mtime, "") << "the entry's time";
    EXPECT_EQ(entry.fileSystem, GetParam() ? "FAT32" : "ExFAT");
    EXPECT_EQ(entry.volumeOffset, "0");
    EXPECT_EQ(entry.runs.front().first, file.Clusters.front().first);
    if (!file.Deleted) {
      EXPECT_EQ(entry.savedPath, volume + "/" + file.Folder + file.Name);
    }
    EXPECT_EQ(TestKit::readFileBytes(out + "/" + entry.savedPath), file.Data);
  }
}

INSTANTIATE_TEST_SUITE_P(Cards, CardReportTest, ::testing::Values(true, false),
                         [](const auto& info) { return std::string(info.param ? "Fat32" : "Exfat"); });

// --hash md5,sha1,sha256: each written file's three sums in the report are
// what md5sum, sha1sum and sha256sum say of it, and the schema takes them.
TEST(HashTest, ReportsEachChosenSumOfTheWrittenBytes) {
  const std::unique_ptr<CardHistory> card = makeCard(true);
  ASSERT_FALSE(::testing::Test::HasFailure());
  TestKit::TempDir dir;
  const std::string out = dir.file("out");
  const ProgramRun run = runRecover({"--hash", "md5,sha1,sha256", card->path(), out});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string reportPath = out + "/vx5-report.xml";
  EXPECT_EQ(CommandLineTestKit::schemaErrors(reportPath), "");
  TiXmlDocument document(reportPath);
  ASSERT_TRUE(document.LoadFile());
  const auto toolSum = [](const char* tool, const std::string& path, std::size_t digits) {
    std::string output;
    if (TestKit::runToolWithIO({tool, path}, "", output) != 0) return std::string(tool) + " failed on " + path;
    return output.substr(0, digits);
  };
  std::size_t checked = 0;
  const auto checkFile = [&](const TiXmlElement* file) {
    const std::string saved = text(file->FirstChildElement("vx5:saved_path"));
    std::map<std::string, std::string> sums;
    for (const TiXmlElement* hash = file->FirstChildElement("hashdigest"); hash; hash = hash->NextSiblingElement("hashdigest"))
      EXPECT_TRUE(sums.emplace(hash->Attribute("type") ? hash->Attribute("type") : "", text(hash)).second) << saved;
    if (saved.empty()) {
      EXPECT_TRUE(sums.empty()) << "a file not written has no sums";
      return;
    }
    SCOPED_TRACE(saved);
    const std::string written = out + "/" + saved;
    EXPECT_EQ(sums.size(), 3u);
    EXPECT_EQ(sums["md5"], toolSum("md5sum", written, 32));
    EXPECT_EQ(sums["sha1"], toolSum("sha1sum", written, 40));
    EXPECT_EQ(sums["sha256"], toolSum("sha256sum", written, 64));
    ++checked;
  };
  const TiXmlElement* root = document.RootElement();
  ASSERT_NE(root, nullptr);
  for (const TiXmlElement* volume = root->FirstChildElement("volume"); volume; volume = volume->NextSiblingElement("volume"))
    for (const TiXmlElement* file = volume->FirstChildElement("fileobject"); file; file = file->NextSiblingElement("fileobject"))
      checkFile(file);
  for (const TiXmlElement* file = root->FirstChildElement("fileobject"); file; file = file->NextSiblingElement("fileobject"))
    checkFile(file);
  EXPECT_GE(checked, 3u);
}

// Without --hash a report holds SHA-256 alone, as before.
TEST(HashTest, DefaultsToSha256Alone) {
  const std::unique_ptr<CardHistory> card = makeCard(true);
  ASSERT_FALSE(::testing::Test::HasFailure());
  TestKit::TempDir dir;
  const std::string out = dir.file("out");
  const ProgramRun run = runRecover({card->path(), out});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::ifstream in(out + "/vx5-report.xml");
  const std::string report((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(report.find("<hashdigest type=\"sha256\">"), std::string::npos);
  EXPECT_EQ(report.find("type=\"md5\""), std::string::npos);
  EXPECT_EQ(report.find("type=\"sha1\""), std::string::npos);
}

// On a terminal the progress line redraws itself ("\r"), with the percent,
// the rate, the files and the time left; --quiet keeps it off.
TEST(ProgressTest, RedrawsOneLineOnATerminalOnly) {
  TestKit::TempDir dir;
  const Bytes jpeg = TestKit::readFileBytes(TestKit::samplePath("Canon.jpg"));
  std::string image = dir.writeFile("image.img", jpeg);
  fs::resize_file(image, 8 << 20);
  const ProgramRun shown = runOnTerminal({"--no-file-systems", image, dir.file("out")});
  EXPECT_EQ(shown.exitCode, 0) << shown.out;
  EXPECT_NE(shown.out.find("\r 100.0%"), std::string::npos) << shown.out;
  for (const char* part : {" MB/s", " file", " left"}) EXPECT_NE(shown.out.find(part), std::string::npos) << part;
  const ProgramRun quiet = runOnTerminal({"--quiet", "--no-file-systems", image, dir.file("quiet")});
  EXPECT_EQ(quiet.exitCode, 0) << quiet.out;
  EXPECT_EQ(quiet.out.find('\r' + std::string(" ")), std::string::npos) << quiet.out;
  EXPECT_EQ(quiet.out.find("MB/s"), std::string::npos) << quiet.out;
}

// Each progress line's percent ("\r  12.3%  ...") and file count, in order.
std::vector<std::pair<double, std::uint64_t>> progressLines(const std::string& terminal) {
  std::vector<std::pair<double, std::uint64_t>> lines;
  for (std::size_t at = terminal.find('\r'); at != std::string::npos; at = terminal.find('\r', at + 1)) {
    double percent = 0;
    unsigned long long files = 0;
    double rate = 0;
    if (std::sscanf(terminal.c_str() + at, "\r%lf%% %lf MB/s %llu file", &percent, &rate, &files) == 3)
      lines.emplace_back(percent, files);
  }
  return lines;
}

// The line never goes back over the two passes, and its last line has the
// summary's count of files written, at 100 %. (How the passes are weighed is
// PassWeightingTest's: when the engine's first event comes depends on the
// machine's speed.)
TEST(ProgressTest, WeighsThePassesAndEndsWithTheSummarysCount) {
  const std::unique_ptr<CardHistory> card = makeCard(true);
  ASSERT_FALSE(::testing::Test::HasFailure());
  TestKit::TempDir dir;
  const ProgramRun run = runOnTerminal({card->path(), dir.file("out")});
  ASSERT_EQ(run.exitCode, 0) << run.out;
  const std::vector<std::pair<double, std::uint64_t>> lines = progressLines(run.out);
  ASSERT_GE(lines.size(), 2u) << run.out;
  for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_GE(lines[i].first, lines[i - 1].first) << run.out;
  EXPECT_EQ(lines.back().first, 100.0);
  unsigned long long written = 0;
  const std::size_t summary = run.out.find(" files written, ");
  ASSERT_NE(summary, std::string::npos) << run.out;
  const std::size_t lineStart = run.out.rfind('\n', summary) + 1;
  ASSERT_EQ(std::sscanf(run.out.c_str() + lineStart, "%llu", &written), 1) << run.out;
  EXPECT_GT(written, 0u);
  EXPECT_EQ(lines.back().second, written);
}

// SIGINT and SIGTERM stop the scan: exit 130, every file written whole, the
// report written and saying so.
class StopSignalTest : public ::testing::TestWithParam<int> {};

// 1 GiB, mostly holes: 3000 copies of the photo, one each 16 KiB, then none.
std::string manyPhotosImage(const TestKit::TempDir& dir, const Bytes& jpeg) {
  const std::string image = dir.file("image.img");
  {
    std::ofstream file(image, std::ios::binary);
    for (int i = 0; i < 3000; ++i) {
      file.seekp(static_cast<std::streamoff>(i) * 16384);
      file.write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
    }
  }
  fs::resize_file(image, std::uint64_t{1} << 30);
  return image;
}

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_P(StopSignalTest, LeavesWholeFilesAndAReportThatSaysStopped) {
  TestKit::TempDir dir;
  const Bytes jpeg = TestKit::readFileBytes(TestKit::samplePath("Canon.jpg"));
  const std::string image = manyPhotosImage(dir, jpeg);
  const std::string out = dir.file("out");
  const std::string pictures = out + "/Pictures";
  const ProgramRun stopped = runRecover({"--no-file-systems", image, out}, [&](Utils::Process& p) {
    // Until the first file is there, or the deadline.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline && (!fs::exists(pictures) || fs::is_empty(pictures)))
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    p.kill(GetParam());
  });
  EXPECT_EQ(stopped.exitCode, 130) << stopped.err;
  EXPECT_NE(stopped.out.find("stopped by the user"), std::string::npos) << stopped.out;
  const Report report = readReport(out + "/vx5-report.xml");
  EXPECT_EQ(report.outcome, "stopped");
  EXPECT_LT(report.files.size(), 3000u) << "the signal came after the scan";
  std::size_t written = 0;
  for (const auto& entry : fs::directory_iterator(pictures)) {
    ++written;
    EXPECT_EQ(TestKit::readFileBytes(entry.path().string()), jpeg) << entry.path();
  }
  EXPECT_EQ(written, report.files.size());
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignalTest, ::testing::Values(SIGINT, SIGTERM));

// SIGKILL gives the program no time to end its report: every fileobject
// written before the kill is there, each naming a file written whole. The
// next run into the folder closes that report (it says the run did not
// finish, and DFXML's schema takes it) and writes its own beside it.
TEST(KilledRunTest, LeavesAReportTheNextRunCloses) {
  TestKit::TempDir dir;
  const Bytes jpeg = TestKit::readFileBytes(TestKit::samplePath("Canon.jpg"));
  const std::string jpegHash = sha256sum(TestKit::samplePath("Canon.jpg"));
  const std::string image = manyPhotosImage(dir, jpeg);
  const std::string out = dir.file("out");
  const std::string first = out + "/vx5-report.xml";
  runRecover({"--no-file-systems", image, out}, [&](Utils::Process& p) {
    // Until the report lists a few files, or the deadline.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline && readText(first).find("File003") == std::string::npos)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    p.kill(SIGKILL);
  });
  ASSERT_EQ(readText(first).find("</dfxml>"), std::string::npos) << "the run ended before the kill";
  std::size_t onDisk = 0;
  for (const auto& entry : fs::directory_iterator(out + "/Pictures")) onDisk += entry.path().extension() == ".jpg";

  const std::string small = dir.writeFile("small.img", jpeg);
  const ProgramRun next = runRecover({"--no-file-systems", small, out});
  EXPECT_EQ(next.exitCode, 0) << next.err;
  EXPECT_NE(next.err.find("closed 1 unfinished report of an earlier run"), std::string::npos) << next.err;
  EXPECT_NE(next.out.find("report: " + out + "/vx5-report-2.xml\n"), std::string::npos) << next.out;
  EXPECT_EQ(CommandLineTestKit::schemaErrors(first), "");
  EXPECT_EQ(CommandLineTestKit::schemaErrors(out + "/vx5-report-2.xml"), "");

  const Report killed = readReport(first);
  EXPECT_EQ(killed.outcome, "unfinished");
  EXPECT_GE(killed.files.size(), 3u);
  for (const Reported& entry : killed.files) {
    SCOPED_TRACE(entry.savedPath);
    EXPECT_EQ(entry.sha256, jpegHash);
    EXPECT_EQ(TestKit::readFileBytes(out + "/" + entry.savedPath), jpeg);
  }
  // The files written before the kill are listed, but for those the engine
  // had not handed back yet: it keeps at most 5 writes in hand, and one more
  // may be between its hand-back and its record.
  EXPECT_LE(killed.files.size(), onDisk);
  EXPECT_LE(onDisk - killed.files.size(), 6u) << onDisk << " written";
}

// A second run into the folder writes its own report beside the first, and
// the first stays byte for byte as it was.
TEST(SecondRunTest, WritesItsOwnReportBesideTheFirst) {
  const std::unique_ptr<CardHistory> card = makeCard(true);
  ASSERT_FALSE(::testing::Test::HasFailure());
  TestKit::TempDir dir;
  const std::string out = dir.file("out");
  ASSERT_EQ(runRecover({card->path(), out}).exitCode, 0);
  const std::string first = readText(out + "/vx5-report.xml");
  const ProgramRun again = runRecover({card->path(), out});
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_NE(again.out.find("report: " + out + "/vx5-report-2.xml\n"), std::string::npos) << again.out;
  EXPECT_EQ(readText(out + "/vx5-report.xml"), first);
  EXPECT_EQ(CommandLineTestKit::schemaErrors(out + "/vx5-report-2.xml"), "");
  EXPECT_EQ(readReport(out + "/vx5-report-2.xml").files.size(), readReport(out + "/vx5-report.xml").files.size());
}

// A card partitioned as cards come (MBR, its FAT32 volume at 1 MiB): the
// report's volume says where the volume begins and what it is, the byte
// runs count from the image's start, and the schema takes it.
TEST(PartitionedCardTest, VolumeSaysItsOffsetAndFileSystem) {
  auto card = CardHistory::fat32(40 * 1024, 1);
  const Bytes canon = TestKit::readFileBytes(TestKit::samplePath("Canon.jpg"));
  card->makeFolder("DCIM");
  card->write("DCIM/", "IMG_0001.JPG", canon);
  ASSERT_FALSE(::testing::Test::HasFailure());
  TestKit::TempDir dir;
  const std::string image = dir.file("disk.img");
  {
    Bytes mbr(1 << 20, 0);
    const std::uint64_t sectors = fs::file_size(card->path()) / 512;
    mbr[446 + 4] = 0x0C;  // FAT32 (LBA)
    for (int i = 0; i < 4; ++i) {
      mbr[446 + 8 + i] = static_cast<std::uint8_t>(2048 >> (8 * i));
      mbr[446 + 12 + i] = static_cast<std::uint8_t>(sectors >> (8 * i));
    }
    mbr[510] = 0x55;
    mbr[511] = 0xAA;
    std::ofstream file(image, std::ios::binary);
    file.write(reinterpret_cast<const char*>(mbr.data()), static_cast<std::streamsize>(mbr.size()));
    std::ifstream in(card->path(), std::ios::binary);
    file << in.rdbuf();
  }
  const std::string out = dir.file("out");
  const ProgramRun run = runRecover({image, out});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string reportPath = out + "/vx5-report.xml";
  EXPECT_EQ(CommandLineTestKit::schemaErrors(reportPath), "");
  EXPECT_NE(readText(reportPath).find("<volume offset=\"1048576\">\n    <partition_offset>1048576</partition_offset>\n"
                                      "    <ftype_str>FAT32</ftype_str>\n"),
            std::string::npos);
  const Report report = readReport(reportPath);
  const auto named = std::find_if(report.files.begin(), report.files.end(),
                                  [](const Reported& r) { return r.originalPath == "DCIM/IMG_0001.JPG"; });
  ASSERT_NE(named, report.files.end());
  EXPECT_EQ(named->volumeOffset, "1048576");
  EXPECT_EQ(named->runs.front().first, (1u << 20) + card->files().front().Clusters.front().first);
  EXPECT_EQ(TestKit::readFileBytes(out + "/" + named->savedPath), canon);
}

// Two FAT volumes behind an MBR (made by mkfs.vfat and mcopy): A.JPG on
// partition 1 at 1 MiB, B.JPG on partition 2 at 9 MiB. --partition and
// --offset scan only theirs, byte runs still counted from the image's
// start; a partition the table lacks or an offset off a sector is refused.
TEST(ScanRangeTest, PartitionOrOffsetScansOnlyThatPart) {
  TestKit::TempDir dir;
  const std::string canon = TestKit::samplePath("Canon.jpg");
  const std::string apple = TestKit::samplePath("Apple.jpg");
  const std::string image = dir.file("disk.img");
  {
    Bytes mbr(1 << 20, 0);
    for (const std::uint32_t slot : {0u, 1u}) {
      const std::uint32_t start = 2048 + slot * 16384;
      mbr[446 + 16 * slot + 4] = 0x01;  // FAT12, as mkfs.vfat makes 8 MiB
      for (int i = 0; i < 4; ++i) {
        mbr[446 + 16 * slot + 8 + i] = static_cast<std::uint8_t>(start >> (8 * i));
        mbr[446 + 16 * slot + 12 + i] = static_cast<std::uint8_t>(16384u >> (8 * i));
      }
    }
    mbr[510] = 0x55;
    mbr[511] = 0xAA;
    std::ofstream file(image, std::ios::binary);
    file.write(reinterpret_cast<const char*>(mbr.data()), static_cast<std::streamsize>(mbr.size()));
    for (const auto& [name, photo] : {std::pair<std::string, std::string>{"A.JPG", canon}, {"B.JPG", apple}}) {
      const std::string volume = dir.file(name + ".vol");
      { std::ofstream(volume, std::ios::binary).close(); }
      fs::resize_file(volume, 8 << 20);
      ASSERT_EQ(TestKit::runTool({"mkfs.vfat", "-n", "PART", volume}), 0);
      ASSERT_EQ(TestKit::runTool({"mcopy", "-i", volume, photo, "::" + name}), 0);
      std::ifstream in(volume, std::ios::binary);
      file << in.rdbuf();
    }
  }
  struct RangeCase {
    std::vector<std::string> FArguments;
    const char* FFound;  // the one named file written; "" when refused
    std::uint64_t FVolumeStart;
  };
  const RangeCase cases[] = {
      {{"--partition", "1"}, "A.JPG", 1u << 20},
      {{"--partition=2"}, "B.JPG", 9u << 20},
      {{"--offset", std::to_string(9u << 20)}, "B.JPG", 9u << 20},
      {{"--partition", "3"}, "", 0},
      {{"--offset", "7"}, "", 0},
      {{"--offset", std::to_string(18u << 20)}, "", 0},
  };
  int index = 0;
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(c.FArguments.front() + " " + (c.FArguments.size() > 1 ? c.FArguments[1] : ""));
    const std::string out = dir.file("out" + std::to_string(index++));
    std::vector<std::string> args = c.FArguments;
    args.push_back(image);
    args.push_back(out);
    const ProgramRun run = runRecover(args);
    if (*c.FFound == '\0') {
      EXPECT_EQ(run.exitCode, 2) << run.err;
      EXPECT_FALSE(fs::exists(out));
      continue;
    }
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Report report = readReport(out + "/vx5-report.xml");
    std::vector<std::string> named;
    for (const Reported& entry : report.files)
      if (!entry.originalPath.empty()) named.push_back(entry.originalPath);
    EXPECT_EQ(named, std::vector<std::string>{c.FFound});
    for (const Reported& entry : report.files) {
      ASSERT_FALSE(entry.runs.empty());
      EXPECT_GE(entry.runs.front().first, c.FVolumeStart) << entry.savedPath;
      EXPECT_LT(entry.runs.front().first, c.FVolumeStart + (8u << 20)) << entry.savedPath;
      if (entry.originalPath == c.FFound) {
        EXPECT_EQ(TestKit::readFileBytes(out + "/" + entry.savedPath),
                  TestKit::readFileBytes(std::string(c.FFound) == "A.JPG" ? canon : apple));
      }
    }
  }
  const ProgramRun both = runRecover({"--partition", "1", "--offset", "0", image, dir.file("both")});
  EXPECT_EQ(both.exitCode, 2);
  EXPECT_NE(both.err.find("exclude each other"), std::string::npos) << both.err;
}

// --list-files writes nothing at all (no folder, no report): its lines on
// stdout name the files a normal run reports, in each form, and nothing
// else is on stdout.
TEST(ListFilesTest, ListsWhatARunWouldWriteAndWritesNothing) {
  const std::unique_ptr<CardHistory> card = makeCard(true);
  ASSERT_FALSE(::testing::Test::HasFailure());
  const std::uint64_t before = card->digest();
  TestKit::TempDir dir;
  const ProgramRun written = runRecover({card->path(), dir.file("out")});
  ASSERT_EQ(written.exitCode, 0) << written.err;
  const Report report = readReport(dir.file("out") + "/vx5-report.xml");
  std::multiset<std::string> reported;
  for (const Reported& entry : report.files) reported.insert(entry.originalPath + " " + std::to_string(entry.size));
  const auto entriesBefore = std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator());

  for (const char* format : {"text", "jsonl", "csv"}) {
    SCOPED_TRACE(format);
    const ProgramRun listed = runRecover({"--list-files", "--format", format, card->path()});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < listed.out.size();) {
      const std::size_t end = listed.out.find('\n', at);
      std::string line = listed.out.substr(at, end - at);
      if (!line.empty() && line.back() == '\r') line.pop_back();  // CSV's line end
      lines.push_back(line);
      at = end + 1;
    }
    if (std::string(format) == "csv") {
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines.front(), "name,original_path,size,state,type,runs");
      lines.erase(lines.begin());
    }
    std::multiset<std::string> seen;
    for (const std::string& line : lines) {
      std::string path;
      std::string size;
      if (std::string(format) == "jsonl") {
        ASSERT_EQ(line.rfind("{\"name\":", 0), 0u) << line;
        const std::size_t p = line.find("\"original_path\":\"") + 17;
        path = line.substr(p, line.find('"', p) - p);
        const std::size_t z = line.find("\"size\":") + 7;
        size = line.substr(z, line.find(',', z) - z);
      } else {
        const char separator = std::string(format) == "csv" ? ',' : '\t';
        const std::size_t first = line.find(separator);
        const std::size_t second = line.find(separator, first + 1);
        const std::size_t third = line.find(separator, second + 1);
        path = line.substr(first + 1, second - first - 1);
        size = line.substr(second + 1, third - second - 1);
      }
      seen.insert(path + " " + size);
    }
    EXPECT_EQ(seen, reported) << listed.out;
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), entriesBefore);
  EXPECT_EQ(card->digest(), before);
}

// The exit codes other than 0 and 130 (above): a failed write, bad usage.
struct ExitCase {
  const char* FName;
  std::function<std::vector<std::string>(const TestKit::TempDir&, const std::string& image)> FArguments;
  std::uint64_t FFileSizeLimit;
  int FExitCode;
  const char* FError;
};
void PrintTo(const ExitCase& c, std::ostream* out) { *out << c.FName; }

class ExitCodeTest : public ::testing::TestWithParam<ExitCase> {};

TEST_P(ExitCodeTest, TellsWhatWentWrong) {
  const ExitCase& c = GetParam();
  TestKit::TempDir dir;
  const Bytes jpeg = TestKit::readFileBytes(TestKit::samplePath("Canon.jpg"));
  std::string image = dir.writeFile("image.img", jpeg);
  fs::resize_file(image, 1 << 20);
  // A write past the limit fails with EFBIG instead of ending the program
  // (ignored here, so in the child too).
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &previous);
  const ProgramRun run = runRecover(c.FArguments(dir, image), {}, c.FFileSizeLimit);
  sigaction(SIGXFSZ, &previous, nullptr);
  EXPECT_EQ(run.exitCode, c.FExitCode) << run.err;
  EXPECT_NE(run.err.find(c.FError), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Runs, ExitCodeTest, ::testing::Values(
  // The photo is bigger than a file may grow: its write fails.
  ExitCase{"WriteFailed", [](const TestKit::TempDir& d, const std::string& i) {
             return std::vector<std::string>{i, d.file("out")}; }, 1000, 1, "File too large"},
  ExitCase{"OutputFolderCannotBeMade", [](const TestKit::TempDir& d, const std::string& i) {
             return std::vector<std::string>{i, d.file("no/out")}; }, 0, 1, "No such file or directory"},
  ExitCase{"UnknownOption", [](const TestKit::TempDir& d, const std::string& i) {
             return std::vector<std::string>{"--fast", i, d.file("out")}; }, 0, 2, "unknown option --fast"},
  ExitCase{"UnknownType", [](const TestKit::TempDir& d, const std::string& i) {
             return std::vector<std::string>{"--types", "ExifJPEG,Nope", i, d.file("out")}; }, 0, 2,
           "no file type is named Nope"},
  ExitCase{"NoSource", [](const TestKit::TempDir& d, const std::string&) {
             return std::vector<std::string>{d.file("missing.img"), d.file("out")}; }, 0, 2,
           "No such file or directory"},
  ExitCase{"SourceIsAFolder", [](const TestKit::TempDir& d, const std::string&) {
             return std::vector<std::string>{d.path(), d.file("out")}; }, 0, 2, "Is a directory"}),
  [](const auto& i) { return std::string(i.param.FName); });

// Sectors a copy of a dying card could not read are listed beside it
// ("<image>.badsectors"), in a map that names the copy (or a GNU ddrescue
// mapfile whose command line names it): the scan reads zeros there, lists
// each range with the file it touches, marks that file in the summary and the
// report, and exits with 3; the file is written all the same. A map that
// names another image, or none, is not used: the program says so and reads
// the image as it is.
TEST(UnreadableRangesTest, AreListedFromAMapOfThisImageOnly) {
  struct Case {
    const char* Name;
    std::function<std::string(const std::string& image)> Map;
    bool Used;
    const char* Refusal;  // on stderr when not used
  };
  const auto named = [](const std::string& image, std::uint64_t size) {
    Utils::ImageIdentity identity;
    EXPECT_EQ(Utils::identifyImage(image, identity), ErrorCodes::resOK);
    return "# VX5 bad-sector map 2\n# image size " + std::to_string(size) +
           " bytes\n# image sha256 of first and last MiB " + identity.sha256 + "\n130 2\n";
  };
  const Case cases[] = {
      {"ItsOwnMap", [&](const std::string& image) { return named(image, 1 << 20); }, true, ""},
      {"ADdrescueMapfile",
       [](const std::string&) {
         return std::string("# Mapfile. Created by GNU ddrescue version 1.27\n"
                            "# Command line: ddrescue -d /dev/sdc copy.img copy.map\n"
                            "# current_pos  current_status  current_pass\n0x00010400     +               1\n"
                            "0x00000000  0x00010400  +\n0x00010400  0x00000400  -\n0x00010800  0x000EF800  +\n");
       },
       true, ""},
      {"AMapOfALargerImage", [&](const std::string& image) { return named(image, (1 << 20) + 512); }, false,
       "it was made for an image of 1049088 bytes; this one has 1048576"},
      {"AnOlderMapWithoutItsImage", [](const std::string&) { return std::string("# unreadable\n130 2\n"); }, false,
       "it does not name the image it was made for (an older map, or none of ours)"},
  };
  const Bytes jpeg = TestKit::readFileBytes(TestKit::samplePath("Canon.jpg"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TestKit::TempDir dir;
    Bytes bytes(1 << 20, 0);
    std::copy(jpeg.begin(), jpeg.end(), bytes.begin() + 65536);
    const std::string image = dir.writeFile("copy.img", bytes);
    // Sectors 130 and 131: bytes 66560 to 67583, inside the photo.
    std::ofstream(image + ".badsectors") << c.Map(image);
    const std::string out = dir.file("out");
    const ProgramRun run = runRecover({"--no-file-systems", image, out});
    const std::string report = [&] {
      std::ifstream in(out + "/vx5-report.xml");
      return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    Bytes expected = jpeg;
    if (c.Used) {
      EXPECT_EQ(run.exitCode, 3) << run.err;
      EXPECT_NE(run.err.find("unreadable: bytes 66560..67583\n  in Pictures/File001.jpg (zeros there)\n"),
                std::string::npos)
          << run.err;
      std::fill(expected.begin() + 1024, expected.begin() + 2048, 0);
      EXPECT_NE(report.find("<vx5:unreadable>\n      <byte_run img_offset=\"66560\" len=\"1024\"/>"),
                std::string::npos)
          << report;
      EXPECT_NE(report.find("<vx5:saved>true</vx5:saved>\n      <vx5:unreadable_sectors>true</vx5:unreadable_sectors>\n"
                            "    </fileobject>"),
                std::string::npos)
          << report;
      EXPECT_EQ(CommandLineTestKit::schemaErrors(out + "/vx5-report.xml"), "");
      EXPECT_NE(run.out.find("\n1 file with unreadable sectors (zeros there)\n"), std::string::npos) << run.out;
    } else {
      EXPECT_EQ(run.exitCode, 0) << run.err;
      EXPECT_NE(run.err.find("vx5-recover: the bad-sector map " + image + ".badsectors is not used: " + c.Refusal +
                             "; " + image + " is read as it is\n"),
                std::string::npos)
          << run.err;
      EXPECT_EQ(run.err.find("unreadable:"), std::string::npos) << run.err;
      EXPECT_EQ(report.find("unreadable_sectors"), std::string::npos) << report;
      EXPECT_EQ(run.out.find("unreadable sectors"), std::string::npos) << run.out;
    }
    EXPECT_EQ(TestKit::readFileBytes(out + "/Pictures/File001.jpg"), expected);
    // Used or refused, the image and its map are only read.
    EXPECT_TRUE(TestKit::readFileBytes(image) == bytes) << "the image was written to";
    const std::vector<std::uint8_t> map = TestKit::readFileBytes(image + ".badsectors");
    EXPECT_EQ(std::string(map.begin(), map.end()), c.Map(image));
  }
}

// What the run makes takes the mode the user's umask leaves: no fixed 0644
// or 0755 (a group-shared umask gets group-writable files).
TEST(OutputModesTest, FollowTheUsersUmask) {
  TestKit::TempDir dir;
  const Bytes jpeg = TestKit::readFileBytes(TestKit::samplePath("Canon.jpg"));
  Bytes bytes(1 << 20, 0);
  std::copy(jpeg.begin(), jpeg.end(), bytes.begin() + 65536);
  const std::string image = dir.writeFile("card.img", bytes);
  for (const mode_t mask : {mode_t{002}, mode_t{027}}) {
    SCOPED_TRACE(mask);
    const std::string out = dir.file("out" + std::to_string(mask));
    const mode_t previous = ::umask(mask);
    const ProgramRun run = runRecover({"--no-file-systems", image, out});
    ::umask(previous);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (const auto& [path, mode] : {std::pair{out, 0777}, std::pair{out + "/Pictures", 0777},
                                     std::pair{out + "/Pictures/File001.jpg", 0666},
                                     std::pair{out + "/vx5-report.xml", 0666}}) {
      struct stat info {};
      ASSERT_EQ(::stat(path.c_str(), &info), 0) << path;
      EXPECT_EQ(info.st_mode & 0777, static_cast<mode_t>(mode) & ~mask) << path;
    }
  }
}

// Found files written onto the device being scanned would overwrite the
// deleted ones still to be found: refused (bad usage) before the folder is
// made. The scanned device is a node of the test folder's own block device
// (never written); where no such node can be made there is nothing to test.
TEST(OutputOnScannedDeviceTest, IsRefusedBeforeTheFolderIsMade) {
  TestKit::TempDir dir;
  struct stat folder {};
  ASSERT_EQ(::stat(dir.path().c_str(), &folder), 0);
  if (major(folder.st_dev) == 0) GTEST_SKIP() << "the test folder lies on no block device";
  const std::string node = dir.file("disk");
  if (::mknod(node.c_str(), S_IFBLK | 0400, folder.st_dev) != 0) GTEST_SKIP() << "cannot make a block device node";
  const std::string out = dir.file("new/out");
  // Were it not refused, the machine's disk would be scanned: stop that at once.
  const ProgramRun run = runRecover({"--types", "PNG", node, out}, [](Utils::Process& process) {
    if (!process.waitFor(5000)) process.kill(SIGKILL);
  });
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find(out + " lies on the scanned device: refusing to write there"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(dir.file("new")));
}

// A file a killed run left in hand: made new, locked and marked as a run
// makes it, then let go. False where the file system keeps no marks.
bool plantLeftover(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    ADD_FAILURE() << "cannot make " << path;
    return false;
  }
  const bool marked = VXApp::claimPartFile(fd);
  ::close(fd);
  return marked;
}

std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A report or output folder that is the source, or a report path that is
// taken (a file, a link to the source, a link to nowhere), is refused before
// anything is written: bad usage, and the source's bytes stay as they were.
struct PlaceCase {
  const char* FName;
  std::function<std::vector<std::string>(const TestKit::TempDir&, const std::string& image)> FArguments;
  const char* FError;
};
void PrintTo(const PlaceCase& c, std::ostream* out) { *out << c.FName; }

class RefusedPlaceTest : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(RefusedPlaceTest, LeavesTheSourceAndEveryFileAsTheyWere) {
  const PlaceCase& c = GetParam();
  TestKit::TempDir dir;
  const Bytes jpeg = TestKit::readFileBytes(TestKit::samplePath("Canon.jpg"));
  Bytes bytes(1 << 20, 0);
  std::copy(jpeg.begin(), jpeg.end(), bytes.begin() + 65536);
  const std::string image = dir.writeFile("card.img", bytes);
  const std::string before = sha256sum(image);
  fs::create_symlink(image, dir.file("link.xml"));
  fs::create_symlink(dir.file("nowhere.xml"), dir.file("dangling.xml"));
  const Bytes mine{'m', 'i', 'n', 'e'};
  dir.writeFile("mine.xml", mine);
  const ProgramRun run = runRecover(c.FArguments(dir, image));
  EXPECT_EQ(run.exitCode, 2) << run.err;
  EXPECT_NE(run.err.find(c.FError), std::string::npos) << run.err;
  EXPECT_EQ(sha256sum(image), before) << "the source was written to";
  EXPECT_EQ(TestKit::readFileBytes(dir.file("mine.xml")), mine);
  EXPECT_TRUE(fs::is_symlink(dir.file("link.xml")));
  EXPECT_FALSE(fs::exists(dir.file("nowhere.xml")));
  EXPECT_FALSE(fs::exists(dir.file("out")));
}

INSTANTIATE_TEST_SUITE_P(Places, RefusedPlaceTest, ::testing::Values(
  PlaceCase{"ReportIsTheSource", [](const TestKit::TempDir& d, const std::string& i) {
              return std::vector<std::string>{"-q", "--report", i, i, d.file("out")}; }, "is the source"},
  PlaceCase{"ReportIsALinkToTheSource", [](const TestKit::TempDir& d, const std::string& i) {
              return std::vector<std::string>{"--report", d.file("link.xml"), i, d.file("out")}; }, "is the source"},
  PlaceCase{"ReportIsALinkToNowhere", [](const TestKit::TempDir& d, const std::string& i) {
              return std::vector<std::string>{"--report", d.file("dangling.xml"), i, d.file("out")}; },
            "dangling.xml exists: refusing to replace it with the report"},
  PlaceCase{"ReportExists", [](const TestKit::TempDir& d, const std::string& i) {
              return std::vector<std::string>{"--report", d.file("mine.xml"), i, d.file("out")}; },
            "mine.xml exists: refusing to replace it with the report"},
  PlaceCase{"OutputFolderIsTheSource", [](const TestKit::TempDir&, const std::string& i) {
              return std::vector<std::string>{i, i}; }, "is the source"}),
  [](const auto& i) { return std::string(i.param.FName); });

// A second run into the same folder: its report beside the first (which
// stays as it was), the files of the first kept, a recovered file whose own
// name looks like a leftover kept; only a leftover marked as ours goes.
TEST(SecondRunTest, KeepsTheFirstRunsReportAndFilesAndRemovesOnlyMarkedLeftovers) {
  auto card = CardHistory::exfat(16 * 1024, "4K", "HOLIDAY");
  const Bytes canon = TestKit::readFileBytes(TestKit::samplePath("Canon.jpg"));
  const Bytes apple = TestKit::readFileBytes(TestKit::samplePath("Apple.jpg"));
  card->write("", ".vx5-0123456789abcdef.part", apple);
  card->write("", "IMG_0001.JPG", canon);
  ASSERT_FALSE(::testing::Test::HasFailure());
  const std::uint64_t digest = card->digest();
  TestKit::TempDir dir;
  const std::string out = dir.file("out");
  const ProgramRun first = runRecover({card->path(), out});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  const std::string lookalike = out + "/HOLIDAY/.vx5-0123456789abcdef.part";
  ASSERT_EQ(TestKit::readFileBytes(lookalike), apple) << "the first run wrote it under its own name";
  const std::string firstReport = fileText(out + "/vx5-report.xml");
  EXPECT_FALSE(fs::exists(out + "/" + VXApp::OutputFolderLock::fileName)) << "the run's lock file goes with it";

  const std::string killed = out + "/HOLIDAY/.vx5-00000000000000aa.part";
  const bool marked = plantLeftover(killed);
  const ProgramRun second = runRecover({card->path(), out});
  ASSERT_EQ(second.exitCode, 0) << second.err;
  EXPECT_NE(second.out.find("report: " + out + "/vx5-report-2.xml"), std::string::npos) << second.out;
  EXPECT_EQ(fileText(out + "/vx5-report.xml"), firstReport);
  EXPECT_NE(fileText(out + "/vx5-report-2.xml").find("vx5-0123456789abcdef (2).part"), std::string::npos);
  EXPECT_EQ(TestKit::readFileBytes(lookalike), apple) << "a recovered file of that name stays";
  EXPECT_EQ(TestKit::readFileBytes(out + "/HOLIDAY/IMG_0001.JPG"), canon);
  EXPECT_EQ(TestKit::readFileBytes(out + "/HOLIDAY/IMG_0001 (2).JPG"), canon);
  if (marked) {
    EXPECT_FALSE(fs::exists(killed));
    EXPECT_NE(second.err.find("removed 1 unfinished file of an earlier run"), std::string::npos) << second.err;
  }
  EXPECT_NE(second.err.find("named like unfinished files in place"), std::string::npos) << second.err;
  EXPECT_EQ(card->digest(), digest);
}

// While a run writes into a folder, a second run into it is refused (and
// removes nothing there); once the first is done, it runs.
TEST(OutputFolderInUseTest, RefusesASecondRunWhileTheFirstWrites) {
  TestKit::TempDir dir;
  const Bytes jpeg = TestKit::readFileBytes(TestKit::samplePath("Canon.jpg"));
  Bytes bytes(1 << 20, 0);
  std::copy(jpeg.begin(), jpeg.end(), bytes.begin() + 65536);
  const std::string image = dir.writeFile("card.img", bytes);
  const std::string before = sha256sum(image);
  const std::string out = dir.file("out");
  fs::create_directories(out);
  const std::string inHand = out + "/.vx5-00000000000000bb.part";
  plantLeftover(inHand);
  VXApp::OutputFolderLock firstRun;
  std::string problem;
  ASSERT_EQ(firstRun.acquire(out, problem), VXApp::OutputFolderLock::EResult::locked) << problem;
  const ProgramRun refused = runRecover({"--no-file-systems", image, out});
  EXPECT_EQ(refused.exitCode, 2) << refused.err;
  EXPECT_NE(refused.err.find("another run is writing into " + out), std::string::npos) << refused.err;
  EXPECT_TRUE(fs::exists(inHand));
  EXPECT_FALSE(fs::exists(out + "/vx5-report.xml"));
  EXPECT_FALSE(fs::exists(out + "/Pictures"));
  EXPECT_EQ(sha256sum(image), before);
  firstRun.release();
  const ProgramRun after = runRecover({"--no-file-systems", image, out});
  EXPECT_EQ(after.exitCode, 0) << after.err;
  EXPECT_EQ(TestKit::readFileBytes(out + "/Pictures/File001.jpg"), jpeg);
  EXPECT_EQ(sha256sum(image), before);
}

// A file that cannot be written (bigger than a file may grow here) is listed
// with the reason, and the run goes on: the file after it is written whole.
TEST(FailedWriteTest, IsListedAndTheRunGoesOn) {
  TestKit::TempDir dir;
  const Bytes big = TestKit::readFileBytes(TestKit::samplePath("Google.jpg"));
  const Bytes small = TestKit::readFileBytes(TestKit::samplePath("Canon.jpg"));
  const Bytes bigger = TestKit::readFileBytes(TestKit::samplePath("ExifTool.jpg"));
  Bytes bytes(1 << 20, 0);
  std::copy(big.begin(), big.end(), bytes.begin() + 65536);
  std::copy(small.begin(), small.end(), bytes.begin() + 262144);
  std::copy(bigger.begin(), bigger.end(), bytes.begin() + 524288);
  const std::string image = dir.writeFile("card.img", bytes);
  const std::string out = dir.file("out");
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &previous);
  const ProgramRun run = runRecover({"--no-file-systems", image, out}, {}, 12000);
  sigaction(SIGXFSZ, &previous, nullptr);
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_NE(run.out.find("1 file written"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("2 files left unsaved:\n"
                         "  ExifJPEG at byte 65536 (41417 bytes): cannot write: File too large\n"
                         "  ExifJPEG at byte 524288 ("),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find(" bytes): cannot write: File too large\nreport: "), std::string::npos) << run.out;
  bool found = false;
  for (const auto& entry : fs::directory_iterator(out + "/Pictures")) {
    EXPECT_EQ(TestKit::readFileBytes(entry.path().string()), small) << entry.path();
    found = true;
  }
  EXPECT_TRUE(found);
  // Found by content, they have no original path: filename is left out, and
  // the path each was meant to have is the program's own element.
  const std::string report = fileText(out + "/vx5-report.xml");
  EXPECT_NE(report.find("<vx5:unsaved>cannot write: File too large</vx5:unsaved>"), std::string::npos) << report;
  EXPECT_NE(report.find("<vx5:intended_path>Pictures/"), std::string::npos) << report;
  EXPECT_EQ(report.find("<filename>"), std::string::npos) << report;
  EXPECT_EQ(CommandLineTestKit::schemaErrors(out + "/vx5-report.xml"), "");
}

// The output folder taken away during the run: it stops writing, says why,
// and exits 1; nothing is made where the folder was.
TEST(OutputFolderGoneTest, StopsTheRunAndSaysWhy) {
  TestKit::TempDir dir;
  const Bytes jpeg = TestKit::readFileBytes(TestKit::samplePath("Canon.jpg"));
  const std::string image = dir.file("image.img");
  {
    std::ofstream file(image, std::ios::binary);
    for (int i = 0; i < 3000; ++i) {
      file.seekp(static_cast<std::streamoff>(i) * 16384);
      file.write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
    }
  }
  fs::resize_file(image, std::uint64_t{1} << 30);
  const std::string out = dir.file("out");
  const std::string pictures = out + "/Pictures";
  const ProgramRun run = runRecover({"-q", "--no-file-systems", image, out}, [&](Utils::Process&) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline && (!fs::exists(pictures) || fs::is_empty(pictures)))
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    fs::rename(out, dir.file("moved"));
  });
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_NE(run.out.find("stopped writing: " + out + " is gone"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("left unsaved:"), std::string::npos) << run.out;
  EXPECT_FALSE(fs::exists(out));
  const Report report = readReport(dir.file("moved/vx5-report.xml"));
  EXPECT_EQ(report.outcome, "write failed");
  EXPECT_LT(report.files.size(), 3000u);
  EXPECT_EQ(CommandLineTestKit::schemaErrors(dir.file("moved/vx5-report.xml")), "");
}

// --list names the devices as the wizard's device page does, from the
// resource folder beside the program.
TEST(ListTest, NamesTheDevicesAsTheWizardDoes) {
  const ProgramRun run = runRecover({"--list"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  for (std::size_t at = 0; at < run.out.size();) {
    const std::size_t end = run.out.find('\n', at);
    const std::string line = run.out.substr(at, end - at);
    EXPECT_NE(line.find(" (/"), std::string::npos) << line;
    EXPECT_NE(line.find("): "), std::string::npos) << line;
    at = end + 1;
  }
  const ProgramRun help = runRecover({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("Exit status"), std::string::npos);
}

// A log line of the scan ("hh:mm:ss.mmm (warning) (T:...) File.cpp:130 ...").
bool hasLogLine(const std::string& text, const char* level) {
  return text.find(std::string(" (") + level + ") (T:") != std::string::npos;
}

// A camera raw cut short makes the movie parser warn. Log lines go to
// stderr, warnings and errors only unless --verbose, or with --log into a
// file made new; stdout carries the summary alone. A --log file that exists
// or is the source is refused before anything is written.
TEST(LogTest, GoesToStderrOrItsFileNeverToStdout) {
  TestKit::TempDir dir;
  const Bytes raw = TestKit::readFileBytes(TestKit::samplePath("CanonRaw.cr3"));
  const std::string image = dir.writeFile("raw.img", raw);
  fs::resize_file(image, 1 << 20);
  const Bytes before = TestKit::readFileBytes(image);

  const ProgramRun plain = runRecover({image, dir.file("plain")});
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  EXPECT_TRUE(hasLogLine(plain.err, "warning")) << plain.err;
  EXPECT_FALSE(hasLogLine(plain.err, "debug")) << plain.err;
  EXPECT_EQ(plain.out.find(" (T:"), std::string::npos) << plain.out;
  EXPECT_NE(plain.out.find("\ntotal "), std::string::npos) << plain.out;
  // The movie parser's structure dumps run to kilobytes a line: on stderr
  // every line is cut, in the log file and with --verbose none is.
  auto longestLine = [](const std::string& text) {
    std::size_t longest = 0;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = std::min(text.find('\n', at), text.size());
      longest = std::max(longest, end - at);
      at = end + 1;
    }
    return longest;
  };
  EXPECT_LE(longestLine(plain.err), CommandLine::stderrLogLineBytes + 80) << plain.err;
  EXPECT_NE(plain.err.find(" more bytes: --log FILE or --verbose keeps the whole line]"), std::string::npos);

  const ProgramRun verbose = runRecover({"--verbose", image, dir.file("verbose")});
  ASSERT_EQ(verbose.exitCode, 0) << verbose.err;
  EXPECT_TRUE(hasLogLine(verbose.err, "debug"));
  EXPECT_GT(longestLine(verbose.err), 1000u);
  EXPECT_EQ(verbose.out.find(" (T:"), std::string::npos) << verbose.out;

  const std::string log = dir.file("run.log");
  const ProgramRun logged = runRecover({"--log", log, image, dir.file("logged")});
  ASSERT_EQ(logged.exitCode, 0) << logged.err;
  EXPECT_EQ(logged.err.find(" (T:"), std::string::npos) << logged.err;
  EXPECT_EQ(logged.out.find(" (T:"), std::string::npos) << logged.out;
  const std::string logText = readText(log);
  EXPECT_TRUE(hasLogLine(logText, "warning")) << logText;
  EXPECT_GT(longestLine(logText), 1000u);
  struct stat status {};
  ASSERT_EQ(::stat(log.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);

  const ProgramRun again = runRecover({"--log", log, image, dir.file("again")});
  EXPECT_EQ(again.exitCode, 2);
  EXPECT_NE(again.err.find("exists: refusing to replace it with the log"), std::string::npos) << again.err;
  EXPECT_EQ(readText(log), logText);
  const ProgramRun onSource = runRecover({"--log", image, image, dir.file("onsource")});
  EXPECT_EQ(onSource.exitCode, 2);
  EXPECT_NE(onSource.err.find("is the source"), std::string::npos) << onSource.err;
  EXPECT_FALSE(fs::exists(dir.file("again")));
  EXPECT_FALSE(fs::exists(dir.file("onsource")));
  // On a terminal a log line first clears the progress line it would run into.
  const ProgramRun terminal = runOnTerminal({image, dir.file("terminal")});
  EXPECT_EQ(terminal.exitCode, 0) << terminal.out;
  const std::size_t warning = terminal.out.find(" (warning) (T:");
  ASSERT_NE(warning, std::string::npos) << terminal.out;
  const std::size_t lineStart = terminal.out.rfind("\r\033[K", warning);
  ASSERT_NE(lineStart, std::string::npos) << terminal.out;
  EXPECT_EQ(terminal.out.find_first_not_of("0123456789:.", lineStart + 4), warning) << terminal.out;
  EXPECT_EQ(TestKit::readFileBytes(image), before);
}

// The manual pages as groff reads them: no warnings; every option of
// --help described in vx5-recover(1); every page SEE ALSO names is there
// (vx5(1) for the wizard); the folders found files land in named,
// Archive among them.
TEST(ManualPageTest, IsCompleteAndNamesOnlyPagesThatExist) {
  const std::string manDir = std::string(VX5_FIXTURES_DIR) + "/../../assets/man";
  for (const char* page : {"vx5.1", "vx5-recover.1"}) {
    SCOPED_TRACE(page);
    std::string warnings;
    EXPECT_EQ(TestKit::runToolWithIO({"sh", "-c", "groff -man -ww -z \"$0\" 2>&1", manDir + "/" + page}, "", warnings), 0);
    EXPECT_EQ(warnings, "");
    const std::string text = readText(manDir + "/" + page);
    ASSERT_FALSE(text.empty());
    const std::size_t seeAlso = text.find(".SH SEE ALSO");
    ASSERT_NE(seeAlso, std::string::npos);
    for (std::size_t at = text.find(".BR ", seeAlso); at != std::string::npos; at = text.find(".BR ", at + 1)) {
      char name[64] = {};
      int section = 0;
      ASSERT_EQ(std::sscanf(text.c_str() + at, ".BR %63s (%d)", name, &section), 2) << text.substr(at, 40);
      EXPECT_TRUE(fs::is_regular_file(manDir + "/" + name + "." + std::to_string(section))) << name;
    }
  }
  const std::string recover = readText(manDir + "/vx5-recover.1");
  const ProgramRun help = runRecover({"--help"});
  for (std::size_t at = help.out.find("--"); at != std::string::npos; at = help.out.find("--", at + 2)) {
    std::size_t end = at + 2;
    while (end < help.out.size() && (std::isalnum(static_cast<unsigned char>(help.out[end])) || help.out[end] == '-')) ++end;
    std::string escaped;
    for (const char c : help.out.substr(at, end - at)) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
    if (end - at > 2) EXPECT_NE(recover.find(escaped), std::string::npos) << help.out.substr(at, end - at);
  }
  for (const char* folder : {"Pictures", "Videos", "Music", "Document", "Archive", "Other Files"})
    EXPECT_NE(recover.find(folder), std::string::npos) << folder;
}

// --version names the build's version alone, on stdout, whatever else is
// given (a script reads it without a source or folder).
TEST(VersionTest, PrintsTheBuildsVersion) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--version"},
                                               std::vector<std::string>{"--quiet", "--version", "no-such.img"}}) {
    const ProgramRun run = runRecover(args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, std::string("vx5-recover ") + VX5_VERSION + "\n");
    EXPECT_EQ(run.err, "");
  }
}

// --types picks among the named files as the wizard's ticks do (the
// wizard's road: NamedSaveCardTest): a PDF the file system names is not
// listed while only photos are asked for, and is once PDF is.
TEST(TypeChoiceTest, NamedFilesOfATypeNotAskedForAreLeftOut) {
  TestKit::FatImage card;
  ASSERT_TRUE(card.add("PHOTO.JPG", TestKit::readFileBytes(TestKit::samplePath("Canon.jpg"))));
  ASSERT_TRUE(card.add("REPORT.PDF", TestKit::readFileBytes(TestKit::samplePath("PDF.pdf"))));
  const struct {
    const char* FTypes;
    bool FReport;
  } rows[] = {{"ExifJPEG", false}, {"ExifJPEG,PDF", true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.FTypes);
    const ProgramRun listed = runRecover({"--list-files", "--types", row.FTypes, card.path()});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_NE(listed.out.find("PHOTO.JPG"), std::string::npos) << listed.out;
    EXPECT_EQ(listed.out.find("REPORT.PDF") != std::string::npos, row.FReport) << listed.out;
  }
}

}  // namespace

}  // namespace VX5RecoverTestFile
