// vx5-recover on a FAT16 image with cross-linked names made at test time
// (mkfs.vfat and mtools, entries and FAT links written by hand): a second
// live entry on one photo's clusters, and a chain that runs into another
// photo. The report lists every name with its relation to the other one;
// the photo shared is written once; the summary counts them.

#include "Foundation/Process.h"
#include "TestKit/FatImage.h"
#include "TestKit/FatVolume.h"
#include "TestKit/Fixtures.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <vector>
#include <signal.h>
#include "VX5BuildPaths.h"

namespace CrossLinkedReportTestFile {

namespace {

using Bytes = std::vector<std::uint8_t>;

void putLE(Bytes& bytes, std::uint64_t at, std::uint32_t value, unsigned width) {
  for (unsigned i = 0; i < width; ++i) bytes.at(at + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t getLE(const Bytes& bytes, std::uint64_t at, unsigned width) {
  std::uint32_t value = 0;
  for (unsigned i = 0; i < width; ++i) value |= std::uint32_t{bytes.at(at + i)} << (8 * i);
  return value;
}

// The root region's entry of an 8.3 name ("A       JPG"), or with "" its
// first free slot.
std::uint64_t rootEntry(const Bytes& bytes, const TestKit::FatGeometry& g, const std::string& name83) {
  for (std::uint64_t at = g.RootDirByte; at < g.RootDirByte + 32ull * g.RootEntries; at += 32) {
    if (name83.empty() ? bytes[at] == 0 : std::memcmp(bytes.data() + at, name83.data(), 11) == 0) return at;
  }
  ADD_FAILURE() << "no root entry " << name83;
  return 0;
}

struct Listed {
  std::string FState;
  std::string FSaved;
  std::string FRelation;  // its kind; "" without one
  std::string FRelated;
};

// The report's fileobjects by original path.
std::map<std::string, Listed> readReport(const std::string& path) {
  std::map<std::string, Listed> listed;
  TiXmlDocument document(path.c_str());
  if (!document.LoadFile()) {
    ADD_FAILURE() << "no report at " << path;
    return listed;
  }
  const auto text = [](const TiXmlElement* parent, const char* name) {
    const TiXmlElement* e = parent->FirstChildElement(name);
    return e != nullptr && e->GetText() != nullptr ? std::string(e->GetText()) : std::string();
  };
  // Each file system's files sit in its volume element.
  std::vector<const TiXmlElement*> files;
  for (const TiXmlElement* volume = document.RootElement()->FirstChildElement("volume"); volume != nullptr;
       volume = volume->NextSiblingElement("volume"))
    for (const TiXmlElement* file = volume->FirstChildElement("fileobject"); file != nullptr;
         file = file->NextSiblingElement("fileobject"))
      files.push_back(file);
  for (const TiXmlElement* file : files) {
    Listed entry;
    entry.FState = text(file, "vx5:state");
    entry.FSaved = text(file, "vx5:saved");
    if (const TiXmlElement* relation = file->FirstChildElement("vx5:relation")) {
      entry.FRelation = relation->Attribute("kind") != nullptr ? relation->Attribute("kind") : "";
      entry.FRelated = relation->GetText() != nullptr ? relation->GetText() : "";
    }
    const std::string original = text(file, "vx5:original_path");
    if (!original.empty()) {
      EXPECT_TRUE(listed.emplace(original, entry).second) << "twice: " << original;
    }
  }
  return listed;
}

TEST(CrossLinkedReportTest, EveryNameIsListedWithItsRelationAndSharedDataIsWrittenOnce) {
  TestKit::FatImage image({16, 512, 1, 4096});
  const Bytes photo = TestKit::readFileBytes(TestKit::samplePath("Google.jpg"));
  const Bytes first = TestKit::readFileBytes(TestKit::samplePath("Minolta.jpg"));
  const Bytes second = TestKit::readFileBytes(TestKit::samplePath("ExifTool.jpg"));
  ASSERT_TRUE(image.add("A.JPG", photo));
  ASSERT_TRUE(image.add("C.JPG", first));
  ASSERT_TRUE(image.add("D.JPG", second));
  const TestKit::FatGeometry g = TestKit::fsckFatGeometry(image.path());
  ASSERT_EQ(g.FatBits, 16u);
  Bytes bytes = image.bytes();
  // B.JPG: a second live entry on A's clusters.
  const std::uint64_t a = rootEntry(bytes, g, "A       JPG");
  const std::uint64_t b = rootEntry(bytes, g, "");
  ASSERT_TRUE(a != 0 && b != 0);
  std::memcpy(bytes.data() + b, bytes.data() + a, 32);
  bytes[b] = 'B';
  // C's chain runs on into D's clusters, its size over both.
  const std::uint64_t c = rootEntry(bytes, g, "C       JPG");
  const std::uint64_t d = rootEntry(bytes, g, "D       JPG");
  const auto cClusters = static_cast<std::uint32_t>((first.size() + g.BytesPerCluster - 1) / g.BytesPerCluster);
  const std::uint32_t cLast = getLE(bytes, c + 26, 2) + cClusters - 1;
  for (std::uint32_t f = 0; f < g.FatCount; ++f) {
    const std::uint64_t link = g.FirstFatByte + f * g.BytesPerFat + 2ull * cLast;
    ASSERT_GE(getLE(bytes, link, 2), 0xFFF8u) << "C is not in one piece";
    putLE(bytes, link, getLE(bytes, d + 26, 2), 2);
  }
  putLE(bytes, c + 28, cClusters * g.BytesPerCluster + static_cast<std::uint32_t>(second.size()), 4);
  TestKit::TempDir dir;
  const std::string source = dir.writeFile("crosslinked.img", bytes);
  const std::string out = dir.file("out");

  Utils::Process process;
  process.setExecutable(VX5_RECOVER_PATH);
  for (const std::string& arg : {std::string("--quiet"), source, out}) process.addArgument(arg);
  ASSERT_TRUE(process.start());
  if (!process.waitFor(60000)) {
    process.kill(SIGKILL);
    process.waitForExit();
    FAIL() << "vx5-recover still running after 60 s";
  }
  std::string output;
  for (std::string line; process.readOutputLine(line);) output += line + "\n";
  ASSERT_EQ(process.exitCode(), 0) << output;
  EXPECT_NE(output.find("1 listed as the same data as another file, 2 overlap another file"), std::string::npos)
      << output;

  const std::map<std::string, Listed> listed = readReport(out + "/vx5-report.xml");
  ASSERT_EQ(listed.count("A.JPG"), 1u);
  ASSERT_EQ(listed.count("B.JPG"), 1u);
  ASSERT_EQ(listed.count("C.JPG"), 1u);
  ASSERT_EQ(listed.count("D.JPG"), 1u);
  EXPECT_EQ(listed.at("A.JPG").FSaved, "true");
  EXPECT_EQ(listed.at("A.JPG").FRelation, "");
  EXPECT_EQ(listed.at("B.JPG").FState, "live");
  EXPECT_EQ(listed.at("B.JPG").FSaved, "false") << "the same bytes are written once";
  EXPECT_EQ(listed.at("B.JPG").FRelation, "the same data as");
  EXPECT_EQ(listed.at("B.JPG").FRelated, "A.JPG");
  EXPECT_EQ(listed.at("C.JPG").FRelation, "overlaps");
  EXPECT_EQ(listed.at("C.JPG").FRelated, "D.JPG");
  EXPECT_EQ(listed.at("D.JPG").FRelation, "overlaps");
  EXPECT_EQ(listed.at("D.JPG").FRelated, "C.JPG");
  // The photo once in the output folder.
  unsigned copies = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(out))
    if (entry.is_regular_file() && TestKit::readFileBytes(entry.path().string()) == photo) ++copies;
  EXPECT_EQ(copies, 1u);
}

}  // namespace

}  // namespace CrossLinkedReportTestFile
