#include "TestKit/FatImage.h"

#include "TestKit/Fixtures.h"
#include "TestKit/RunTool.h"
#include "TestKit/ScopedEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace TestKit {

FatImage::FatImage(std::uint32_t kibibytes, std::uint32_t sectorsPerCluster) : FPath(FDir.file("volume.img")) {
  // A fixed volume id keeps runs alike; the tool takes the size in KiB.
  const int rc = runTool({"mkfs.vfat", "-C", "-F", "32", "-S", "512", "-s", std::to_string(sectorsPerCluster), "-i",
                          "1234ABCD", "-n", "VX5TEST", FPath, std::to_string(kibibytes)});
  EXPECT_EQ(rc, 0) << "mkfs.vfat (dosfstools) failed or is missing";
}

FatImage::FatImage(std::uint32_t kibibytes, std::uint32_t sectorsPerCluster, std::uint8_t fill)
    : FPath(FDir.file("volume.img")) {
  {
    std::ofstream out(FPath, std::ios::binary);
    const std::vector<char> kibibyte(1024, static_cast<char>(fill));
    for (std::uint32_t i = 0; i < kibibytes; ++i) out.write(kibibyte.data(), static_cast<std::streamsize>(kibibyte.size()));
    EXPECT_TRUE(out.good()) << "cannot write " << FPath;
  }
  const int rc = runTool({"mkfs.vfat", "-F", "32", "-S", "512", "-s", std::to_string(sectorsPerCluster), "-i",
                          "1234ABCD", "-n", "VX5TEST", FPath});
  EXPECT_EQ(rc, 0) << "mkfs.vfat (dosfstools) failed or is missing";
}

FatImage::FatImage(const FatFormat& format) : FPath(FDir.file("volume.img")) {
  EXPECT_EQ(format.OffsetSectors, 0u) << "FatImage makes a volume of its own";
  formatFat(FPath, format);
}

namespace {

// mtools takes names in the locale's character set.
int runMtool(const std::vector<std::string>& argv) {
  const ScopedEnv locale("LC_ALL", "C.UTF-8");
  return runTool(argv);
}

}  // namespace

bool FatImage::copyIn(const std::vector<std::string>& options, const std::string& name,
                      const std::vector<std::uint8_t>& bytes, const std::string& when) {
  const std::string source = FDir.writeFile("in" + std::to_string(FFileNumber++), bytes);
  if (!when.empty()) {
    EXPECT_EQ(runTool({"touch", "-d", when, source}), 0) << "touch -d " << when << " failed";
  }
  std::vector<std::string> argv{"mcopy"};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.insert(argv.end(), {"-i", FPath, source, "::" + name});
  const int rc = runMtool(argv);
  EXPECT_EQ(rc, 0) << "mcopy (mtools) failed for " << name;
  return rc == 0;
}

bool FatImage::add(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  return copyIn({}, name, bytes, "");
}

bool FatImage::addFiles(const std::string& folder,
                        const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& files) {
  // Each file under its own name in a folder of its own.
  const std::string staging = "batch" + std::to_string(FFileNumber++);
  std::error_code error;
  EXPECT_TRUE(std::filesystem::create_directory(FDir.file(staging), error)) << "cannot create " << staging;
  std::vector<std::string> argv{"mcopy", "-i", FPath};
  for (const auto& [name, bytes] : files) argv.push_back(FDir.writeFile(staging + "/" + name, bytes));
  argv.push_back("::" + folder + "/");
  const int rc = runMtool(argv);
  EXPECT_EQ(rc, 0) << "mcopy (mtools) failed for " << files.size() << " files into " << folder;
  return rc == 0;
}

bool FatImage::addDated(const std::string& name, const std::vector<std::uint8_t>& bytes, const std::string& when) {
  return copyIn({"-m"}, name, bytes, when);
}

bool FatImage::remove(const std::string& name) {
  const int rc = runMtool({"mdel", "-i", FPath, "::" + name});
  EXPECT_EQ(rc, 0) << "mdel (mtools) failed for " << name;
  return rc == 0;
}

bool FatImage::removeTree(const std::string& name) {
  const int rc = runMtool({"mdeltree", "-i", FPath, "::" + name});
  EXPECT_EQ(rc, 0) << "mdeltree (mtools) failed for " << name;
  return rc == 0;
}

bool FatImage::makeDirectory(const std::string& name) {
  const int rc = runMtool({"mmd", "-i", FPath, "::" + name});
  EXPECT_EQ(rc, 0) << "mmd (mtools) failed for " << name;
  return rc == 0;
}

bool FatImage::setLabel(const std::string& label) {
  const int rc = runMtool({"mlabel", "-i", FPath, "::" + label});
  EXPECT_EQ(rc, 0) << "mlabel (mtools) failed for " << label;
  return rc == 0;
}

bool FatImage::rename(const std::string& from, const std::string& to) {
  const int rc = runMtool({"mren", "-i", FPath, "::" + from, "::" + to});
  EXPECT_EQ(rc, 0) << "mren (mtools) failed for " << from;
  return rc == 0;
}

bool FatImage::allocateFromStart() {
  std::fstream image(FPath, std::ios::binary | std::ios::in | std::ios::out);
  std::uint8_t field[2] = {};
  image.seekg(48);
  image.read(reinterpret_cast<char*>(field), 2);
  const std::streamoff fsInfo = static_cast<std::streamoff>(field[0] | field[1] << 8) * 512;
  EXPECT_TRUE(image.good() && fsInfo != 0) << "no FAT32 FSInfo sector in " << FPath;
  if (!image.good() || fsInfo == 0) return false;
  image.seekp(fsInfo + 0x1EC);
  image.write("\xFF\xFF\xFF\xFF", 4);
  EXPECT_TRUE(image.good()) << "cannot write " << FPath;
  return image.good();
}

std::vector<std::pair<std::uint64_t, std::uint64_t>> FatImage::clusterRuns(const std::string& name) const {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> runs;
  std::string report;
  {
    const ScopedEnv locale("LC_ALL", "C.UTF-8");
    const int rc = runToolWithIO({"mshowfat", "-i", FPath, "::" + name}, "", report);
    EXPECT_EQ(rc, 0) << "mshowfat (mtools) failed for " << name;
    if (rc != 0) return runs;
  }
  // The geometry stays; fsck.fat reads the whole table to tell it.
  if (FGeometry.BytesPerCluster == 0) FGeometry = fsckFatGeometry(FPath);
  const FatGeometry& geometry = FGeometry;
  // "::/NAME.EXT <3-10> <15-15>"
  for (std::size_t open = report.find('<'); open != std::string::npos; open = report.find('<', open + 1)) {
    unsigned long first = 0;
    unsigned long last = 0;
    const int read = std::sscanf(report.c_str() + open, "<%lu-%lu>", &first, &last);
    if (read == 1) last = first;  // "<682>": one cluster
    if (read < 1 || first < 2 || last < first) continue;
    runs.emplace_back(geometry.DataByte + (first - 2) * std::uint64_t{geometry.BytesPerCluster},
                      (last - first + 1) * std::uint64_t{geometry.BytesPerCluster});
  }
  EXPECT_FALSE(runs.empty()) << "mshowfat named no clusters for " << name << ": " << report;
  return runs;
}

std::vector<std::uint8_t> FatImage::bytes() const { return readFileBytes(FPath); }

void setLongName(std::vector<std::uint8_t>& image, const std::string& oldName, const std::u16string& name) {
  ASSERT_LE(name.size(), 13u);
  ASSERT_GE(oldName.size(), 5u);
  std::vector<std::uint8_t> firstFive;
  for (char ch : oldName.substr(0, 5)) firstFive.insert(firstFive.end(), {static_cast<std::uint8_t>(ch), 0});
  const auto at = std::search(image.begin(), image.end(), firstFive.begin(), firstFive.end());
  ASSERT_NE(at, image.end()) << oldName;
  const std::size_t entry = static_cast<std::size_t>(at - image.begin()) - 1;
  constexpr std::size_t slots[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
  for (std::size_t i = 0; i < 13; ++i) {
    const char16_t unit = i < name.size() ? name[i] : i == name.size() ? 0 : 0xFFFF;
    image[entry + slots[i]] = static_cast<std::uint8_t>(unit);
    image[entry + slots[i] + 1] = static_cast<std::uint8_t>(unit >> 8);
  }
}

}  // namespace TestKit
