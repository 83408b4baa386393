// bad_sector_bench IMAGE [--bad FIRST:COUNT]... [--fail-ms N] [--scans content,quick,dataarea,thorough]
//
// A dying card, scanned: the image's bytes are read into memory and served
// as a device whose listed sectors (512-byte sectors FIRST to
// FIRST + COUNT - 1) fail every read that touches them, after sleeping N ms
// (default 20, as a dying card's reads take; 0 fails at once). Each scan runs
// on the sound device and on the failing one, and the bench prints, per
// scan: the seconds each took, the reads and failed reads the failing one
// made, the most reads any bad sector got, and the ranges the scan reported
// unreadable. The card time is what the reads would take on the probe's card
// (52 MB/s, 20 ms per failed read, 0.1 ms per read), counted, not slept.
// Found files are copied into memory and dropped.

#include "Engine/Device.h"
#include "Engine/EventHandler.h"
#include "Engine/FileWriter.h"
#include "Engine/Korvex.h"
#include "Engine/RecoveredFileInfo.h"
#include "Engine/Support/FakeDevices.h"
#include "Foundation/LogDispatcher.h"
#include "Foundation/LogLevel.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

class CountingWriter : public VX::FileWriter {
 public:
  bool write(const void*, std::uint32_t length) override {
    FBytes += length;
    return true;
  }
  void finish() override {}
  void abort() override {}
  std::uint64_t FBytes = 0;
};

class Handler : public VX::EventHandler {
 public:
  VX::EScanAnswer handleProgressEvent(std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t) override {
    return VX::EScanAnswer::Continue;
  }
  VX::EScanAnswer handleDefectEvent(std::uint64_t, std::uint32_t count) override {
    FDefectEvents += 1;
    FDefectSectors += count;
    return VX::EScanAnswer::Continue;
  }
  VX::EScanAnswer handleReadCompletedEvent(std::uint64_t, std::uint32_t) override { return VX::EScanAnswer::Continue; }
  VX::EScanAnswer handleFileRecoverableEvent(VX::RecoveredFileInfo*, VX::FileWriter*& writer) override {
    writer = new CountingWriter();
    ++FFiles;
    return VX::EScanAnswer::Continue;
  }
  void handleFileRecoveryCompletedEvent(VX::RecoveredFileInfo*, VX::FileWriter* writer) override { delete writer; }
  void handleFileRecoveryCanceledEvent(VX::RecoveredFileInfo*, VX::FileWriter* writer) override { delete writer; }
  std::atomic<std::uint64_t> FDefectEvents{0};
  std::atomic<std::uint64_t> FDefectSectors{0};
  std::atomic<std::uint64_t> FFiles{0};
};

struct Scan {
  const char* name;
  std::uint32_t mode;
  std::uint32_t layout;
  std::uint32_t volume;
};
constexpr Scan kScans[] = {{"content", 0, 1, 0}, {"quick", 1, 1, 0}, {"dataarea", 1, 1, 1}, {"thorough", 1, 2, 2}};

int usage() {
  std::fprintf(stderr,
               "usage: bad_sector_bench IMAGE [--bad FIRST:COUNT]... [--fail-ms N] "
               "[--scans content,quick,dataarea,thorough]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string imagePath = argv[1];
  std::vector<std::pair<std::uint64_t, std::uint64_t>> bad;
  unsigned failMs = 20;
  std::string scans = "content,quick,dataarea,thorough";
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--bad" && i + 1 < argc) {
      const std::string spec = argv[++i];
      const auto colon = spec.find(':');
      if (colon == std::string::npos) return usage();
      bad.emplace_back(std::strtoull(spec.c_str(), nullptr, 10), std::strtoull(spec.c_str() + colon + 1, nullptr, 10));
    } else if (arg == "--fail-ms" && i + 1 < argc) {
      failMs = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
    } else if (arg == "--scans" && i + 1 < argc) {
      scans = argv[++i];
    } else {
      return usage();
    }
  }
  Log::globalLevel = Log::llWarning;
  std::ifstream in(imagePath, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", imagePath.c_str());
    return 1;
  }
  auto bytes = std::make_shared<std::vector<std::uint8_t>>(std::istreambuf_iterator<char>(in),
                                                            std::istreambuf_iterator<char>());
  EngineTest::FakeDeviceManager manager;
  EngineTest::FakeDeviceSetup sound;
  sound.FIdentifier = "sound";
  sound.FBytes = bytes;
  EngineTest::FakeDeviceSetup failing = sound;
  failing.FIdentifier = "failing";
  failing.FFaults = std::make_shared<EngineTest::BlockFaults>();
  failing.FFaults->FFailureDelay = std::chrono::milliseconds(failMs);
  for (const auto& [first, count] : bad) failing.FFaults->add(first, first + count, ErrorCodes::resIOError);
  manager.addVirtual(sound);
  manager.addVirtual(failing);
  VX::Korvex engine(&manager);
  if (engine.refreshDevices() != ErrorCodes::resOK) return 1;

  std::printf("%s: %zu MiB, %zu bad ranges, %u ms per failed read\n", imagePath.c_str(), bytes->size() >> 20,
              bad.size(), failMs);
  for (const Scan& scan : kScans) {
    if (scans.find(scan.name) == std::string::npos) continue;
    double seconds[2] = {0, 0};
    for (int which = 0; which < 2; ++which) {
      const EngineTest::FakeDeviceSetup& setup = which == 0 ? sound : failing;
      setup.FFaults->FLedger.reset();
      (void)engine.setScanMode(scan.mode);
      (void)engine.setLayoutAnalysisLevel(scan.layout);
      (void)engine.setVolumeAnalysisLevel(scan.volume);
      Handler handler;
      engine.setEventHandler(&handler);
      const auto start = std::chrono::steady_clock::now();
      const ErrorCodes::EResult result = engine.scan(engine.findVirtualDevice(setup.FIdentifier.c_str()));
      seconds[which] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      engine.setEventHandler(nullptr);
      const TestKit::ReadLedger& ledger = setup.FFaults->FLedger;
      std::printf("%-9s %-7s %s: %.2f s, card %.2f s, %llu reads, %llu failed, at most %u reads of a bad sector, "
                  "%llu files, %llu defect events of %llu sectors\n",
                  scan.name, setup.FIdentifier.c_str(), ErrorCodes::resultAsString(result), seconds[which],
                  ledger.cardSeconds(), static_cast<unsigned long long>(ledger.reads()),
                  static_cast<unsigned long long>(ledger.failedReads()), ledger.mostReadsOfAFaultyBlock(),
                  static_cast<unsigned long long>(handler.FFiles.load()),
                  static_cast<unsigned long long>(handler.FDefectEvents.load()),
                  static_cast<unsigned long long>(handler.FDefectSectors.load()));
#ifndef VX5_BENCH_BEFORE_UNREADABLE_LIST
      if (which == 1)
        for (const VX::UnreadableRange& r : engine.getUnreadableRanges()) {
          std::printf("          unreadable: sectors %llu..%llu (%llu)", static_cast<unsigned long long>(r.firstSector),
                      static_cast<unsigned long long>(r.firstSector + r.sectorCount - 1),
                      static_cast<unsigned long long>(r.sectorCount));
          for (const VX::UnreadableFile& f : r.files)
            std::printf(", in %s at byte %llu", f.name.empty() ? "a found file" : f.name.c_str(),
                        static_cast<unsigned long long>(f.firstByte));
          std::printf("\n");
        }
#endif
    }
    std::printf("%-9s failing/sound: %.2f x\n", scan.name, seconds[0] > 0 ? seconds[1] / seconds[0] : 0.0);
  }
  return 0;
}
