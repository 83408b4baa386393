#pragma once

// The OEM configuration the build makes from the shipped source.

#include "Configuration/OEM/Configuration.h"
#include "Foundation/File.h"
#include "TestKit/ByteStream.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include "VX5BuildPaths.h"

namespace VXAppTest {

inline bool loadShippedOEM(OEM::Configuration& config) {
  Files::File file{std::string(VX5_OEM_FILE)};
  if (!file.open(false)) {
    ADD_FAILURE() << "missing " << VX5_OEM_FILE;
    return false;
  }
  return config.load(file);
}

// A copy of the shipped configuration with the tree changed by `edit`, read
// back through the file format as the program would meet it.
inline std::unique_ptr<OEM::Configuration> editedOEM(const std::function<void(OEM::Group& root)>& edit) {
  OEM::Configuration shipped;
  if (!loadShippedOEM(shipped)) return std::make_unique<OEM::Configuration>();
  OEM::Group copy(shipped.root());
  edit(copy);
  TestKit::ByteStream stream;
  stream.write("QKOEMB0", 7);
  EXPECT_TRUE(copy.write(stream));
  stream.write("QKOEME0", 7);
  stream.seek(0, Utils::RandomAccessStream::seekBegin);
  auto config = std::make_unique<OEM::Configuration>();
  EXPECT_TRUE(config->load(stream));
  return config;
}

// Sets a value below the root, replacing one of that name.
inline void setOEMValue(OEM::Group& root, const std::string& groupPath, const std::string& name,
                        const Utils::StaticVariant& value) {
  OEM::Group* group = root.group(groupPath);
  group->removeValue(name);
  group->addValue(name, value);
}

}  // namespace VXAppTest
