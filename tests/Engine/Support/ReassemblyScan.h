#pragma once

// Scans a disk image file with reassembly of fragmented files on.

#include "Engine/Device.h"
#include "Engine/Korvex.h"
#include "RecordingHandler.h"

#include <gtest/gtest.h>

#include <string>

namespace EngineTest {

// Lists the image at `path` as a virtual device of `engine` and scans it
// with reassembly on, in steps of `unit` bytes (0: the engine's choice);
// `handler` records what comes out. Call through ASSERT_NO_FATAL_FAILURE.
inline void scanWithReassembly(VX::Korvex& engine, const std::string& path, RecordingHandler& handler,
                               std::uint32_t unit = 0) {
  ASSERT_EQ(engine.addVirtualDevice(path.c_str(), 512, 0, 0), ErrorCodes::resOK);
  ASSERT_EQ(engine.refreshDevices(), ErrorCodes::resOK);
  VX::Device* device = engine.findVirtualDevice(path.c_str());
  ASSERT_NE(device, nullptr);
  engine.setFragmentedEnabled(true);
  engine.setReassemblyUnit(unit);
  engine.setEventHandler(&handler);
  ASSERT_EQ(engine.scan(device), ErrorCodes::resOK);
  EXPECT_TRUE(handler.violations().empty());
}

}  // namespace EngineTest
