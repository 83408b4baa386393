#pragma once

// A test fixture with one engine over a FakeDeviceManager, a recording
// handler, and helpers to make in-memory devices and to run a scan on a
// second thread.

#include "Engine/Device.h"
#include "Engine/Korvex.h"
#include "FakeDevices.h"
#include "RecordingHandler.h"
#include "TestKit/Fixtures.h"
#include "TestKit/Wait.h"

#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace EngineTest {

struct Placement {
  std::string FSample;
  std::uint64_t FBlock;  // 512-byte block where it starts
};

// A scan paused from one of its callbacks ends the step in progress first.
// Once it has looked whether it may go on (which it does about every 100 ms)
// and every file it handed out has come back (which it collects at each
// look), it stands still: false if that does not happen before the deadline.
inline bool waitUntilStill(const VX::Korvex& engine, const RecordingHandler& handler) {
  const std::uint64_t looks = engine.pauseChecks();
  return TestKit::waitUntil([&] { return engine.pauseChecks() > looks && handler.outstanding() == 0; });
}

// Waits until a paused scan has looked `times` more times whether it may go
// on; false if it stops looking (it went on, or it hangs).
inline bool waitForPauseLooks(const VX::Korvex& engine, std::uint64_t times) {
  const std::uint64_t looks = engine.pauseChecks();
  return TestKit::waitUntil([&] { return engine.pauseChecks() >= looks + times; });
}

class ScanFixture : public ::testing::Test {
 protected:
  // Zeros with the samples at their blocks.
  static std::shared_ptr<const std::vector<std::uint8_t>> deviceBytes(std::uint64_t blocks,
                                                                      const std::vector<Placement>& placements) {
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(blocks * 512, 0);
    for (const Placement& p : placements) {
      const std::vector<std::uint8_t> sample = TestKit::readFileBytes(TestKit::samplePath(p.FSample));
      std::memcpy(bytes->data() + p.FBlock * 512, sample.data(), sample.size());
    }
    return bytes;
  }

  // Lists a device with these bytes and answers its wrapper. The engine
  // lists its devices anew: wrappers answered before are gone (device()
  // finds them again).
  VX::Device* addDevice(std::shared_ptr<const std::vector<std::uint8_t>> bytes, FakeDeviceSetup setup = {}) {
    setup.FIdentifier = "device" + std::to_string(FManager.FVirtual.size());
    setup.FBytes = std::move(bytes);
    FFakes.push_back(FManager.addVirtual(setup));
    EXPECT_EQ(FEngine.refreshDevices(), ErrorCodes::resOK);
    return FEngine.findVirtualDevice(setup.FIdentifier.c_str());
  }
  // The wrapper of the index-th device added.
  VX::Device* device(std::size_t index) {
    return FEngine.findVirtualDevice(("device" + std::to_string(index)).c_str());
  }
  BlockFaults& faults(std::size_t device = 0) { return *FFakes.at(device)->FSetup.FFaults; }

  ErrorCodes::EResult scan(VX::Device* device) {
    FEngine.setEventHandler(&FHandler);
    return FEngine.scan(device);
  }
  std::future<ErrorCodes::EResult> scanAsync(VX::Device* device) {
    FEngine.setEventHandler(&FHandler);
    return std::async(std::launch::async, [this, device] { return FEngine.scan(device); });
  }

  static bool startsWith(const std::vector<std::uint8_t>& bytes, const std::vector<std::uint8_t>& prefix) {
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
  }
  // Whether a completed file begins with the sample's bytes.
  bool recovered(const std::string& sample) const {
    const std::vector<std::uint8_t> bytes = TestKit::readFileBytes(TestKit::samplePath(sample));
    for (const RecoveredFile& f : FHandler.completed())
      if (startsWith(f.FBytes, bytes)) return true;
    return false;
  }
  void expectCleanHandOver() const {
    EXPECT_EQ(FHandler.outstanding(), 0u);
    for (const std::string& v : FHandler.violations()) ADD_FAILURE() << v;
    EXPECT_FALSE(FEngine.scanning());
  }

  FakeDeviceManager FManager;
  std::vector<FakeVirtualDevice*> FFakes;
  VX::Korvex FEngine{&FManager};
  RecordingHandler FHandler;
};

}  // namespace EngineTest
