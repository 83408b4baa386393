// What the report tells of files of a file system that numbers its entries
// (NTFS): each fileobject's entry number as DFXML's inode, in the place
// DFXML's order gives it; an encrypted file marked and unsaved; and xmllint
// takes it.

#include "CommandLine/ReportFile.h"
#include "CommandLine/RecoverSummary.h"
#include "ReportSchema.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

namespace NtfsReportTestFile {

namespace {

using CommandLine::FoundFileRecord;

const char* text(const TiXmlElement* element) { return element && element->GetText() ? element->GetText() : ""; }

FoundFileRecord ntfsFile(const std::string& path, std::uint64_t entry, VX::ERecoveredState state) {
  FoundFileRecord r;
  r.FOriginalPath = path;
  r.FOutputPath = "Expansion/" + path;
  r.FVolumeLabel = "Expansion";
  r.FVolumeIndex = 1;
  r.FFileSystem = "NTFS";
  r.FVolumeOffset = 17825792;
  r.FState = state;
  r.FSize = 300;
  r.FEntryNumber = entry;
  r.FSha256 = std::string(64, 'c');
  r.FModifiedUS = 1714566896123456ull;
  return r;
}

TEST(NtfsReportTest, GivesEntryNumbersAndMarksEncryptedFiles) {
  TestKit::TempDir dir;
  CommandLine::ReportFacts facts;
  facts.FCommandLine = "vx5-recover disk.img out";
  facts.FStartTime = "2026-12-17T10:00:00Z";
  facts.FSource = "disk.img";
  facts.FSourceBytes = 4294967296;
  FoundFileRecord resident = ntfsFile("Notes/note01.txt", 64, VX::rsLive);
  resident.FByteRuns.clear();  // kept in its MFT record: no run on the device
  FoundFileRecord deleted = ntfsFile("DCIM/IMG_0002.JPG", 0, VX::rsDeleted);
  deleted.FByteRuns = {{17825792 + 65536, 4096}};
  FoundFileRecord secret = ntfsFile("Private/tax.pdf", 4294967301ull, VX::rsLive);
  secret.FOutputPath.clear();
  secret.FSha256.clear();
  secret.FEncrypted = true;
  FoundFileRecord carved;
  carved.FOutputPath = "Pictures/File001.jpg";
  carved.FByteRuns = {{9000000, 300}};
  carved.FSize = 300;
  const std::vector<FoundFileRecord> records = {resident, deleted, secret, carved};
  std::string path;
  {
    CommandLine::ReportFile report;
    ASSERT_EQ(report.create(dir.file("vx5-report.xml"), facts), "");
    for (const FoundFileRecord& record : records) report.add(record);
    ASSERT_EQ(report.finish(CommandLine::ReportEnd{}), "");
    path = report.path();
  }
  EXPECT_EQ(CommandLineTestKit::schemaErrors(path), "");
  TiXmlDocument document(path.c_str());
  ASSERT_TRUE(document.LoadFile()) << document.ErrorDesc();
  std::vector<const TiXmlElement*> files;
  for (const TiXmlElement* v = document.RootElement()->FirstChildElement("volume"); v;
       v = v->NextSiblingElement("volume"))
    for (const TiXmlElement* f = v->FirstChildElement("fileobject"); f; f = f->NextSiblingElement("fileobject"))
      files.push_back(f);
  ASSERT_EQ(files.size(), 4u);
  EXPECT_STREQ(text(files[0]->FirstChildElement("inode")), "64");
  EXPECT_NE(files[0]->FirstChildElement("byte_runs"), nullptr);
  EXPECT_STREQ(text(files[1]->FirstChildElement("inode")), "0");  // $MFT's own number is a number
  EXPECT_STREQ(text(files[2]->FirstChildElement("inode")), "4294967301");
  EXPECT_STREQ(text(files[2]->FirstChildElement("vx5:encrypted")), "true");
  EXPECT_STREQ(text(files[2]->FirstChildElement("vx5:saved")), "false");
  EXPECT_EQ(files[0]->FirstChildElement("vx5:encrypted"), nullptr);
  // Found by content: no entry, no inode.
  EXPECT_EQ(files[3]->FirstChildElement("inode"), nullptr);

  const std::string summary = CommandLine::summaryText(records);
  EXPECT_NE(summary.find("1 encrypted file listed, not saved"), std::string::npos) << summary;
}

}  // namespace

}  // namespace NtfsReportTestFile
