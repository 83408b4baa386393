// How often the wizard's road reads the device: once. The files found stay
// on the device as their runs, and their types are read from the bytes the
// scan read (copied from its cache, or lent by the engine's writer thread),
// never from the device a second time.

#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/Korvex.h"
#include "FileInfo/FileInformation.h"
#include "Recovery/FoundFileStream.h"
#include "Recovery/ScanOptions.h"
#include "Recovery/ScanThread.h"
#include "Recovery/WorkDirectories.h"
#include "TestKit/FatImage.h"
#include "TestKit/Fixtures.h"
#include "TestKit/Noise.h"
#include "TestKit/ScopedEnv.h"
#include "TestKit/TempDir.h"

namespace ScanThreadReadsTestFile {

namespace {

using Bytes = std::vector<std::uint8_t>;

// The bytes this process has read so far through read and pread (every
// thread, every descriptor): the scan reads nothing but the device.
std::uint64_t bytesReadByProcess() {
  std::ifstream io("/proc/self/io");
  std::string key;
  std::uint64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  ADD_FAILURE() << "no rchar in /proc/self/io";
  return 0;
}

TEST(ScanThreadReadsTest, TheMergedScanReadsACameraCardOnceAndTypesEveryFile) {
  // A FAT32 card made by mkfs.vfat and mcopy: photos of a camera's size,
  // which the engine's writer thread lends, and small files, copied from the
  // cache as they are found.
  TestKit::FatImage image(64000);
  std::vector<std::pair<std::string, Bytes>> files;
  for (int i = 0; i < 16; ++i)
    files.emplace_back("DSC" + std::to_string(1000 + i) + ".JPG",
                       TestKit::noise(3000000 + static_cast<std::size_t>(i) * 4099, static_cast<std::uint64_t>(i) + 7));
  for (const char* sample : {"Canon.jpg", "PNG.png", "GIF.gif", "BMP.bmp"})
    files.emplace_back(sample, TestKit::readFileBytes(TestKit::samplePath(sample)));
  for (const auto& [name, bytes] : files) ASSERT_TRUE(image.add(name, bytes)) << name;
  struct stat status {};
  ASSERT_EQ(::stat(image.path().c_str(), &status), 0);
  const auto imageSize = static_cast<std::uint64_t>(status.st_size);

  TestKit::TempDir disk;
  const std::string tmp = disk.path() + "/tmp";
  ASSERT_EQ(::mkdir(tmp.c_str(), 0700), 0);
  TestKit::ScopedEnv env("TMP", tmp.c_str());
  VXApp::WorkDirectories dirs;
  dirs.initialize({.chosen = "", .temporary = tmp, .cache = ""}, L"VX5Work");
  VX::Korvex engine;
  ASSERT_EQ(engine.addVirtualDevice(image.path().c_str(), 512, 0, 0), ErrorCodes::resOK);
  ASSERT_EQ(engine.refreshDevices(), ErrorCodes::resOK);
  VXApp::ScanOptions options;
  options.FFileSystems = true;
  ASSERT_EQ(VXApp::applyScanOptions(engine, options), ErrorCodes::resOK);

  const std::uint64_t before = bytesReadByProcess();
  VXApp::ScanThread scan(&engine, image.path(), dirs);
  ASSERT_TRUE(scan.start());
  std::map<std::string, VXApp::FoundFileStream::Runs> runs;
  std::map<std::string, std::unique_ptr<FileInf::FileInformation>> infos;
  std::map<std::string, std::uint64_t> fingerprints;
  const auto take = [&](VXApp::ScanThreadEvent* event) {
    std::unique_ptr<VXApp::ScanThreadEvent> owned(event);
    if (event->type() == VXApp::stetFileRecoverableFileSystem || event->type() == VXApp::stetFileRecoverableContent) {
      const auto* found = static_cast<const VXApp::ScanThreadEventFileRecoverable*>(event);
      runs[found->workFileName()] = found->byteRuns();
    } else if (event->type() == VXApp::stetFileRecoveryCompleted) {
      auto* completed = static_cast<VXApp::ScanThreadEventFileRecoveryCompleted*>(event);
      infos[completed->workFileName()].reset(completed->detachFileInfo());
      fingerprints[completed->workFileName()] = completed->fingerprint();
    } else {
      ADD_FAILURE() << "unexpected event of type " << event->type();
    }
  };
  for (;;) {
    const bool running = scan.isRunning();
    for (auto popped = scan.events().pop(0); popped.first; popped = scan.events().pop(0)) take(popped.second);
    if (!running) break;
    if (const auto [taken, event] = scan.events().pop(20); taken) take(event);
  }
  const std::uint64_t read = bytesReadByProcess() - before;
  EXPECT_EQ(scan.scanResult(), ErrorCodes::resOK);
  EXPECT_EQ(scan.copiedFiles(), 0u);

  // Every file byte-exact from its runs, typed, its first bytes fingerprinted.
  ASSERT_EQ(infos.size(), runs.size());
  std::map<Bytes, std::string> found;
  for (const auto& [key, fileRuns] : runs) {
    SCOPED_TRACE(key);
    ASSERT_NE(infos[key], nullptr);
    VXApp::FoundFileStream stream(scan.foundFileDevice(), fileRuns);
    Bytes bytes(static_cast<std::size_t>(stream.size()));
    ASSERT_EQ(stream.read(bytes.data(), static_cast<std::uint32_t>(bytes.size())), bytes.size());
    EXPECT_EQ(infos[key]->fileSize(), bytes.size());
    EXPECT_EQ(fingerprints[key], VXApp::fingerprintOf(bytes.data(), std::min(bytes.size(), VXApp::fingerprintBytes)));
    found[bytes] = key;
  }
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    const auto at = found.find(bytes);
    ASSERT_NE(at, found.end());
    if (name == "Canon.jpg") EXPECT_EQ(infos[at->second]->fileType(), FileInf::ftExifJPEG);
    if (name == "PNG.png") EXPECT_EQ(infos[at->second]->fileType(), FileInf::ftPNG);
  }
  // The scan reads the card once, and the device's identity its first and
  // last MiB; reading the files' types from the device again would double it.
  // (The image's unwritten clusters are holes, which the scan does not
  // read; every file's bytes it does.)
  std::uint64_t fileBytes = 0;
  for (const auto& file : files) fileBytes += file.second.size();
  EXPECT_GE(read, fileBytes);
  EXPECT_LE(read, imageSize + imageSize / 10) << read << " bytes read for a card of " << imageSize;
}

}  // namespace

}  // namespace ScanThreadReadsTestFile
