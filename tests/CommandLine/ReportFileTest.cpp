// The report written as the run goes: what it holds and that DFXML's schema
// takes it, the names it takes beside earlier reports without replacing
// anything, and the mend a later start gives a report whose run was cut
// short at any point.

#include "CommandLine/ReportFile.h"
#include "ReportSchema.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace ReportFileTestFile {

namespace {

namespace fs = std::filesystem;
using CommandLine::EMendResult;
using CommandLine::FoundFileRecord;

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t found = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++found;
  return found;
}

CommandLine::ReportFacts facts() {
  CommandLine::ReportFacts f;
  f.FCommandLine = "vx5-recover card.img out";
  f.FStartTime = "2026-12-17T10:00:00Z";
  f.FSource = "card.img";
  f.FSourceBytes = 68157440;
  return f;
}

FoundFileRecord named(const std::string& path, VX::ERecoveredState state, std::uint64_t offset, std::uint32_t volume) {
  FoundFileRecord r;
  r.FOriginalPath = path;
  r.FOutputPath = state == VX::rsOverwritten ? "" : "CARD/" + path;
  r.FVolumeLabel = "CARD";
  r.FVolumeIndex = volume;
  r.FFileSystem = "FAT32";
  r.FVolumeOffset = offset;
  r.FState = state;
  r.FTypeName = "ExifJPEG";
  r.FSize = 5000;
  r.FByteRuns = {{offset + 65536, 4096}, {offset + 81920, 904}};
  if (state != VX::rsOverwritten) r.FSha256 = std::string(64, 'a');
  // 2024-05-01 12:34:56 (as the card's clock said), created 0.25 s earlier.
  r.FModifiedUS = 1714566896000000ull;
  r.FCreatedUS = 1714566895750000ull;
  r.FAccessedUS = 1714521600000000ull;
  return r;
}

FoundFileRecord carved(const std::string& saved) {
  FoundFileRecord r;
  r.FOutputPath = saved;
  r.FState = VX::rsCarved;
  r.FTypeName = "PNG";
  r.FSize = 300;
  r.FByteRuns = {{9000000, 300}};
  r.FSha256 = std::string(64, 'b');
  return r;
}

// Named files of two volumes and found ones in turns, as a merged scan hands
// them over; a name with bytes no XML holds.
std::vector<FoundFileRecord> records() {
  FoundFileRecord damaged = named("DCIM/100CAMRA/?MG_0002.JPG", VX::rsDeleted, 1048576, 1);
  damaged.FUnreadable = true;  // zeros where its sectors could not be read
  return {named("DCIM/100CAMRA/IMG_0001.JPG", VX::rsLive, 1048576, 1),
          damaged,
          named("DCIM/100CAMRA/?MG_0003.JPG", VX::rsOverwritten, 1048576, 1),
          carved("Pictures/File001.png"),
          named(std::string("a<b&\x01\xe9\xff.JPG"), VX::rsLive, 1048576, 1),
          named("NOTES.JPG", VX::rsLive, 34603008, 2)};
}

std::string writeReport(const std::string& path) {
  CommandLine::ReportFile report;
  EXPECT_EQ(report.create(path, facts()), "");
  for (const FoundFileRecord& record : records()) report.add(record);
  CommandLine::ReportEnd end;
  end.FOutputFolder = "out";
  EXPECT_EQ(report.finish(end), "");
  return report.path();
}

const char* text(const TiXmlElement* element) { return element && element->GetText() ? element->GetText() : ""; }

// Each volume with its file system and offset, each fileobject with its
// original path, allocation, times, saved path and unreadable-sector mark;
// and xmllint takes it.
TEST(ReportFileTest, WritesDfxmlThatTheSchemaTakes) {
  TestKit::TempDir dir;
  const std::string path = writeReport(dir.file("vx5-report.xml"));
  EXPECT_EQ(CommandLineTestKit::schemaErrors(path), "");

  TiXmlDocument document(path.c_str());
  ASSERT_TRUE(document.LoadFile()) << document.ErrorDesc();
  const TiXmlElement* root = document.RootElement();
  EXPECT_STREQ(text(root->FirstChildElement("source")->FirstChildElement("vx5:image_size")), "68157440");
  struct Volume {
    std::string offset, partitionOffset, fileSystem;
    std::vector<const TiXmlElement*> files;
  };
  std::vector<Volume> volumes;
  for (const TiXmlElement* v = root->FirstChildElement("volume"); v; v = v->NextSiblingElement("volume")) {
    Volume volume{v->Attribute("offset") ? v->Attribute("offset") : "", text(v->FirstChildElement("partition_offset")),
                  text(v->FirstChildElement("ftype_str")), {}};
    for (const TiXmlElement* f = v->FirstChildElement("fileobject"); f; f = f->NextSiblingElement("fileobject"))
      volume.files.push_back(f);
    volumes.push_back(volume);
  }
  // The found file comes between the first volume's files: that volume is
  // opened again after it.
  ASSERT_EQ(volumes.size(), 4u);
  EXPECT_EQ(volumes[0].offset, "1048576");
  EXPECT_EQ(volumes[0].partitionOffset, "1048576");
  EXPECT_EQ(volumes[0].fileSystem, "FAT32");
  EXPECT_EQ(volumes[0].files.size(), 3u);
  EXPECT_EQ(volumes[1].fileSystem, "");
  EXPECT_EQ(volumes[1].offset, "0");
  ASSERT_EQ(volumes[1].files.size(), 1u);
  EXPECT_EQ(volumes[1].files[0]->FirstChildElement("filename"), nullptr);
  EXPECT_STREQ(text(volumes[1].files[0]->FirstChildElement("vx5:saved_path")), "Pictures/File001.png");
  EXPECT_EQ(volumes[2].files.size(), 1u);
  // Bytes XML cannot hold come back from their \xHH.
  EXPECT_STREQ(text(volumes[2].files[0]->FirstChildElement("filename")), "a<b&\\x01\\xe9\\xff.JPG");
  EXPECT_EQ(CommandLine::bytesUnescaped(text(volumes[2].files[0]->FirstChildElement("filename"))),
            "a<b&\x01\xe9\xff.JPG");
  EXPECT_EQ(volumes[3].offset, "34603008");

  const TiXmlElement* live = volumes[0].files[0];
  EXPECT_STREQ(text(live->FirstChildElement("filename")), "DCIM/100CAMRA/IMG_0001.JPG");
  EXPECT_STREQ(text(live->FirstChildElement("vx5:saved_path")), "CARD/DCIM/100CAMRA/IMG_0001.JPG");
  EXPECT_STREQ(text(live->FirstChildElement("alloc")), "1");
  // FAT's local times, without a zone, to their precision.
  EXPECT_STREQ(text(live->FirstChildElement("mtime")), "2024-05-01T12:34:56");
  EXPECT_STREQ(live->FirstChildElement("mtime")->Attribute("prec"), "2");
  EXPECT_STREQ(text(live->FirstChildElement("atime")), "2024-05-01T00:00:00");
  EXPECT_STREQ(text(live->FirstChildElement("crtime")), "2024-05-01T12:34:55.75");
  EXPECT_STREQ(text(volumes[0].files[1]->FirstChildElement("unalloc")), "1");
  EXPECT_EQ(live->FirstChildElement("vx5:unreadable_sectors"), nullptr);
  EXPECT_STREQ(text(volumes[0].files[1]->FirstChildElement("vx5:unreadable_sectors")), "true");
  const TiXmlElement* overwritten = volumes[0].files[2];
  EXPECT_EQ(overwritten->FirstChildElement("vx5:saved_path"), nullptr);
  EXPECT_EQ(overwritten->FirstChildElement("hashdigest"), nullptr);
  EXPECT_STREQ(text(overwritten->FirstChildElement("vx5:saved")), "false");
}

struct CutCase {
  const char* FName;
  // Where the report is cut, from its whole text.
  std::size_t (*FCut)(const std::string& whole);
  std::string FAppended;  // what follows the cut (zeros a crash left)
};
void PrintTo(const CutCase& c, std::ostream* out) { *out << c.FName; }

std::size_t after(const std::string& whole, const std::string& what, std::size_t nth, std::ptrdiff_t plus) {
  std::size_t at = 0;
  for (std::size_t i = 0; i < nth; ++i) at = whole.find(what, i == 0 ? 0 : at + 1);
  return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(at + what.size()) + plus);
}

class MendTest : public ::testing::TestWithParam<CutCase> {};

// A report cut anywhere after its header is closed after its last whole
// fileobject, takes the schema, and says its run did not finish.
TEST_P(MendTest, ClosesAfterTheLastWholeFileobject) {
  TestKit::TempDir dir;
  const std::string whole = readText(writeReport(dir.file("whole.xml")));
  const std::size_t cut = GetParam().FCut(whole);
  ASSERT_LE(cut, whole.size());
  const std::string path = dir.file("vx5-report.xml");
  writeText(path, whole.substr(0, cut) + GetParam().FAppended);

  ASSERT_EQ(CommandLine::mendReport(path, "2026-12-17T11:00:00Z"), EMendResult::mended);
  EXPECT_EQ(CommandLineTestKit::schemaErrors(path), "");
  const std::string mended = readText(path);
  EXPECT_EQ(count(mended, "</fileobject>"), count(whole.substr(0, cut), "</fileobject>\n"));
  // What came before the cut stays, to the end of its last whole piece.
  const std::string before = whole.substr(0, cut);
  const std::size_t lastFile = before.rfind("</fileobject>\n");
  const std::size_t kept = lastFile != std::string::npos ? lastFile + 14 : before.find("</source>\n") + 10;
  EXPECT_EQ(mended.compare(0, kept, whole, 0, kept), 0);
  EXPECT_NE(mended.find("<vx5:outcome>unfinished</vx5:outcome>"), std::string::npos);
  EXPECT_NE(mended.find("<vx5:mended>2026-12-17T11:00:00Z</vx5:mended>"), std::string::npos);
  // Mended once: the next start leaves it as it is.
  EXPECT_EQ(CommandLine::mendReport(path, "2026-12-17T12:00:00Z"), EMendResult::whole);
  EXPECT_EQ(readText(path), mended);
}

INSTANTIATE_TEST_SUITE_P(Cuts, MendTest, ::testing::Values(
  CutCase{"AfterTheHeader", [](const std::string& w) { return after(w, "</source>\n", 1, 0); }, ""},
  CutCase{"InTheFirstFileobject", [](const std::string& w) { return after(w, "<filesize>", 1, 0); }, ""},
  CutCase{"AfterTheSecondFileobject", [](const std::string& w) { return after(w, "</fileobject>\n", 2, 0); }, ""},
  CutCase{"InsideAClosingTag", [](const std::string& w) { return after(w, "</fileobject>\n", 3, -4); }, ""},
  CutCase{"InANewVolumesStart", [](const std::string& w) { return after(w, "<volume offset=\"0\"", 1, 0); }, ""},
  CutCase{"InTheRunRecord", [](const std::string& w) { return after(w, "<vx5:outcome>", 1, 0); }, ""},
  CutCase{"BeforeTheClosingTag", [](const std::string& w) { return w.size() - 3; }, ""},
  CutCase{"ZerosAfterAFileobject", [](const std::string& w) { return after(w, "</fileobject>\n", 4, 0); },
          std::string(4096, '\0')}),
  [](const auto& i) { return std::string(i.param.FName); });

// Nothing but an unfinished report of ours is written to: a whole report, a
// header cut short, another program's XML, a link, the scanned source, and
// the report a live run holds stay byte for byte as they were.
TEST(MendSparesTest, EverythingElse) {
  TestKit::TempDir dir;
  const std::string whole = readText(writeReport(dir.file("whole.xml")));
  const std::string unfinished = whole.substr(0, whole.find("</fileobject>\n") + 14);
  struct Case {
    const char* name;
    std::string content;
    EMendResult expected;
  };
  const Case cases[] = {
      {"whole", whole, EMendResult::whole},
      {"header", whole.substr(0, whole.find("<source>") + 20), EMendResult::notOurs},
      {"foreign", "<?xml version=\"1.0\"?>\n<dfxml version=\"1.2.0\">\n  <fileobject>\n", EMendResult::notOurs},
      {"empty", "", EMendResult::notOurs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file(std::string(c.name) + ".xml");
    writeText(path, c.content);
    EXPECT_EQ(CommandLine::mendReport(path, "2026-12-17T11:00:00Z"), c.expected);
    EXPECT_EQ(readText(path), c.content);
  }
  const std::string target = dir.file("target.xml");
  writeText(target, unfinished);
  fs::create_symlink(target, dir.file("link.xml"));
  EXPECT_EQ(CommandLine::mendReport(dir.file("link.xml"), "2026-12-17T11:00:00Z"), EMendResult::notOurs);
  EXPECT_EQ(CommandLine::mendReport(target, "2026-12-17T11:00:00Z", dir.file("link.xml")), EMendResult::notOurs) << "the source";
  EXPECT_EQ(readText(target), unfinished);

  CommandLine::ReportFile live;
  ASSERT_EQ(live.create(dir.file("live.xml"), facts()), "");
  live.add(records().front());
  const std::string written = readText(live.path());
  EXPECT_EQ(CommandLine::mendReport(live.path(), "2026-12-17T11:00:00Z"), EMendResult::inUse);
  EXPECT_EQ(readText(live.path()), written);
  EXPECT_EQ(live.finish({}), "");
  EXPECT_EQ(CommandLineTestKit::schemaErrors(live.path()), "");
}

// A run's report never replaces a file or follows a link at its name: it
// takes the next numbered name, and the files there stay as they were. A
// later run mends only the reports that bear its names.
TEST(ReportNamesTest, TakeTheNextFreeNameAndMendOnlyTheirOwn) {
  EXPECT_EQ(CommandLine::numberedReportPath("out/vx5-report.xml", 1), "out/vx5-report.xml");
  EXPECT_EQ(CommandLine::numberedReportPath("out/vx5-report.xml", 2), "out/vx5-report-2.xml");
  EXPECT_EQ(CommandLine::numberedReportPath("a.b/report", 3), "a.b/report-3");
  EXPECT_EQ(CommandLine::numberedReportPath(".report", 2), ".report-2");

  TestKit::TempDir dir;
  const std::string first = writeReport(dir.file("vx5-report.xml"));
  const std::string firstText = readText(first);
  const std::string other = dir.file("other.txt");
  writeText(other, "keep me");
  fs::create_symlink(other, dir.file("vx5-report-2.xml"));
  const std::string second = writeReport(dir.file("vx5-report.xml"));
  EXPECT_EQ(second, dir.file("vx5-report-3.xml"));
  EXPECT_EQ(readText(first), firstText);
  EXPECT_EQ(readText(other), "keep me");

  const std::string unfinished = firstText.substr(0, firstText.find("</fileobject>\n") + 14);
  for (const char* name : {"vx5-report-4.xml", "vx5-report-x.xml", "vx5-report-.xml", "my-vx5-report.xml"})
    writeText(dir.file(name), unfinished);
  EXPECT_EQ(CommandLine::mendUnfinishedReports(dir.file("vx5-report.xml"), "2026-12-17T11:00:00Z"), 1u);
  EXPECT_EQ(CommandLineTestKit::schemaErrors(dir.file("vx5-report-4.xml")), "");
  for (const char* name : {"vx5-report-x.xml", "vx5-report-.xml", "my-vx5-report.xml"})
    EXPECT_EQ(readText(dir.file(name)), unfinished) << name;
  EXPECT_EQ(readText(first), firstText);
}

// A report path the user named means that file: one there (or a link, even
// a dangling one) is refused, not numbered past, and stays as it was. The
// file is made before the scan and holds nothing until the run begins it.
// Files that could not be written keep their original path as filename (a
// carved one has none) and say where they were meant to go in our own
// elements, which the schema takes.
TEST(NamedReportTest, RefusesWhatIsThereAndListsUnsavedFiles) {
  TestKit::TempDir dir;
  const std::string mine = dir.file("mine.xml");
  writeText(mine, "keep me");
  fs::create_symlink(dir.file("nowhere.xml"), dir.file("dangling.xml"));
  for (const std::string& taken : {mine, dir.file("dangling.xml")}) {
    CommandLine::ReportFile report;
    EXPECT_EQ(report.open(taken, true), taken + " exists: refusing to replace it with the report");
    EXPECT_FALSE(report.isOpen());
  }
  EXPECT_EQ(readText(mine), "keep me");
  EXPECT_FALSE(fs::exists(dir.file("mine-2.xml")));
  EXPECT_FALSE(fs::exists(dir.file("nowhere.xml")));

  const std::string path = dir.file("report.xml");
  CommandLine::ReportFile report;
  ASSERT_EQ(report.open(path, true), "");
  EXPECT_EQ(report.path(), path);
  EXPECT_EQ(fs::file_size(path), 0u);
  EXPECT_FALSE(report.created());
  ASSERT_EQ(report.begin(facts()), "");
  FoundFileRecord lost = named("DCIM/IMG_0009.JPG", VX::rsDeleted, 1048576, 1);
  lost.FOutputPath.clear();
  lost.FSha256.clear();
  lost.FUnsaved = "cannot write: No space left on device";
  lost.FIntendedPath = "CARD/DCIM/IMG_0009.JPG";
  FoundFileRecord found = carved("");
  found.FSha256.clear();
  found.FUnsaved = "cannot write: File too large";
  found.FIntendedPath = "Pictures/File002.png";
  report.add(lost);
  report.add(found);
  EXPECT_EQ(report.finish({}), "");
  const std::string text = readText(path);
  EXPECT_EQ(CommandLineTestKit::schemaErrors(path), "") << text;
  EXPECT_EQ(count(text, "<filename>"), 1u) << text;
  EXPECT_NE(text.find("<filename>DCIM/IMG_0009.JPG</filename>"), std::string::npos) << text;
  EXPECT_NE(text.find("<vx5:intended_path>CARD/DCIM/IMG_0009.JPG</vx5:intended_path>"), std::string::npos);
  EXPECT_NE(text.find("<vx5:intended_path>Pictures/File002.png</vx5:intended_path>"), std::string::npos);
  EXPECT_EQ(count(text, "<vx5:unsaved>"), 2u) << text;
  EXPECT_EQ(text.find("<vx5:saved_path>"), std::string::npos) << text;
}

}  // namespace

}  // namespace ReportFileTestFile
