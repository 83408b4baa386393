#include "TestKit/FatVolume.h"

#include "TestKit/RunTool.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

namespace TestKit {

namespace {

// The first number that follows `pattern` (a regex with one group) in text.
std::uint64_t numberAfter(const std::string& text, const std::string& pattern, const char* what) {
  std::smatch match;
  if (!std::regex_search(text, match, std::regex(pattern))) {
    ADD_FAILURE() << "no " << what << " in the tool's report:\n" << text;
    return 0;
  }
  return std::stoull(match[1].str(), nullptr, 0);
}

}  // namespace

bool formatFat(const std::string& path, const FatFormat& format) {
  std::vector<std::string> argv{"mkfs.vfat"};
  if (format.OffsetSectors == 0) argv.push_back("-C");
  else argv.push_back("--offset=" + std::to_string(format.OffsetSectors));
  if (!format.Floppy) {
    argv.insert(argv.end(), {"-F", std::to_string(format.FatBits), "-S", std::to_string(format.SectorSize), "-s",
                             std::to_string(format.SectorsPerCluster)});
  }
  if (format.RootEntries != 0) argv.insert(argv.end(), {"-r", std::to_string(format.RootEntries)});
  // A fixed volume id keeps runs alike.
  argv.insert(argv.end(), {"-i", "1234ABCD", path, std::to_string(format.Kibibytes)});
  const int rc = runTool(argv);
  EXPECT_EQ(rc, 0) << "mkfs.vfat (dosfstools) failed or is missing for " << path;
  return rc == 0;
}

FatGeometry fsckFatGeometry(const std::string& volumePath) {
  std::string report;
  const int rc = runToolWithIO({"fsck.fat", "-n", "-v", volumePath}, "", report);
  EXPECT_EQ(rc, 0) << "fsck.fat (dosfstools) failed or is missing for " << volumePath << ":\n" << report;
  FatGeometry g;
  g.MediaByte = static_cast<unsigned>(numberAfter(report, R"(Media byte (0x[0-9a-f]+))", "media byte"));
  g.BytesPerSector = static_cast<std::uint32_t>(numberAfter(report, R"((\d+) bytes per logical sector)", "sector size"));
  g.BytesPerCluster = static_cast<std::uint32_t>(numberAfter(report, R"((\d+) bytes per cluster)", "cluster size"));
  g.ReservedSectors = static_cast<std::uint32_t>(numberAfter(report, R"((\d+) reserved sector)", "reserved sectors"));
  g.FirstFatByte = numberAfter(report, R"(First FAT starts at byte (\d+))", "first FAT");
  g.FatCount = static_cast<std::uint32_t>(numberAfter(report, R"((\d+) FATs)", "FAT count"));
  g.FatBits = static_cast<unsigned>(numberAfter(report, R"((\d+) bit entries)", "FAT width"));
  g.BytesPerFat = numberAfter(report, R"((\d+) bytes per FAT)", "FAT size");
  if (g.FatBits != 32) {
    g.RootDirByte = numberAfter(report, R"(Root directory starts at byte (\d+))", "root directory");
    g.RootEntries = static_cast<std::uint32_t>(numberAfter(report, R"((\d+) root directory entries)", "root entries"));
  }
  g.DataByte = numberAfter(report, R"(Data area starts at byte (\d+))", "data area");
  g.DataClusters = numberAfter(report, R"((\d+) data clusters)", "cluster count");
  g.TotalSectors = numberAfter(report, R"((\d+) sectors total)", "sector count");
  return g;
}

bool formatExfat(const std::string& path, std::uint64_t kibibytes, const std::string& clusterSize) {
  {
    std::ofstream create(path, std::ios::binary | std::ios::trunc);
    EXPECT_TRUE(create.good()) << "cannot create " << path;
  }
  EXPECT_EQ(runTool({"truncate", "-s", std::to_string(kibibytes) + "K", path}), 0) << "truncate failed for " << path;
  const int rc = runTool({"mkfs.exfat", "-c", clusterSize, path});
  EXPECT_EQ(rc, 0) << "mkfs.exfat (exfatprogs) failed or is missing for " << path;
  return rc == 0;
}

ExfatGeometry dumpExfatGeometry(const std::string& volumePath) {
  std::string report;
  const int rc = runToolWithIO({"dump.exfat", volumePath}, "", report);
  EXPECT_EQ(rc, 0) << "dump.exfat (exfatprogs) failed or is missing for " << volumePath;
  ExfatGeometry g;
  g.VolumeLength = numberAfter(report, R"(Volume Length\(sectors\):\s+(\d+))", "volume length");
  g.FatOffset = static_cast<std::uint32_t>(numberAfter(report, R"(FAT Offset\(sector offset\):\s+(\d+))", "FAT offset"));
  g.FatLength = static_cast<std::uint32_t>(numberAfter(report, R"(FAT Length\(sectors\):\s+(\d+))", "FAT length"));
  g.HeapOffset =
      static_cast<std::uint32_t>(numberAfter(report, R"(Cluster Heap Offset \(sector offset\):\s+(\d+))", "heap"));
  g.ClusterCount = static_cast<std::uint32_t>(numberAfter(report, R"(Cluster Count:\s+(\d+))", "cluster count"));
  g.RootCluster = static_cast<std::uint32_t>(numberAfter(report, R"(Root Cluster \(cluster offset\):\s+(\d+))", "root"));
  g.SectorBits = static_cast<unsigned>(numberAfter(report, R"(Sector Size Bits:\s+(\d+))", "sector bits"));
  g.ClusterBits = static_cast<unsigned>(numberAfter(report, R"(Sector per Cluster bits:\s+(\d+))", "cluster bits"));
  return g;
}

bool partitionDisk(const std::string& path, std::uint64_t bytes, const std::string& script) {
  {
    std::ofstream create(path, std::ios::binary | std::ios::trunc);
    EXPECT_TRUE(create.good()) << "cannot create " << path;
  }
  EXPECT_EQ(runTool({"truncate", "-s", std::to_string(bytes), path}), 0) << "truncate failed for " << path;
  const std::string scriptPath = path + ".sfdisk";
  {
    std::ofstream out(scriptPath, std::ios::trunc);
    out << script;
  }
  std::string report;
  const int rc = runToolWithIO({"sfdisk", "--no-reread", "--no-tell-kernel", path}, scriptPath, report);
  EXPECT_EQ(rc, 0) << "sfdisk (fdisk) failed or is missing for " << path << ":\n" << report;
  return rc == 0;
}

std::vector<PartitionEntry> sfdiskPartitions(const std::string& path) {
  std::string report;
  const int rc = runToolWithIO({"sfdisk", "-d", path}, "", report);
  EXPECT_EQ(rc, 0) << "sfdisk -d failed for " << path;
  std::vector<PartitionEntry> entries;
  const std::regex line(R"(start=\s*(\d+), size=\s*(\d+), type=([0-9a-f]+))");
  for (std::sregex_iterator it(report.begin(), report.end(), line), end; it != end; ++it)
    entries.push_back({std::stoull((*it)[1].str()), std::stoull((*it)[2].str()),
                       static_cast<unsigned>(std::stoul((*it)[3].str(), nullptr, 16))});
  return entries;
}

std::vector<std::uint8_t> readFileRange(const std::string& path, std::uint64_t offset, std::uint64_t length) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << "cannot open " << path;
  std::vector<std::uint8_t> bytes(length);
  in.seekg(static_cast<std::streamoff>(offset));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(length));
  EXPECT_EQ(static_cast<std::uint64_t>(in.gcount()), length) << "short read of " << path << " at " << offset;
  return bytes;
}

void patchFile(const std::string& path, std::uint64_t offset, const std::vector<std::uint8_t>& bytes) {
  std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
  EXPECT_TRUE(file.good()) << "cannot open " << path;
  file.seekp(static_cast<std::streamoff>(offset));
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  EXPECT_TRUE(file.good()) << "cannot write " << path;
}

}  // namespace TestKit
