#pragma once

// The OEM configuration the build makes from the shipped source.

#include "Configuration/OEM/Configuration.h"
#include "Foundation/File.h"

#include <gtest/gtest.h>

#include <string>

namespace VXAppTest {

inline bool loadShippedOEM(OEM::Configuration& config) {
  Files::File file{std::string(VX5_OEM_FILE)};
  if (!file.open(false)) {
    ADD_FAILURE() << "missing " << VX5_OEM_FILE;
    return false;
  }
  return config.load(file);
}

}  // namespace VXAppTest
