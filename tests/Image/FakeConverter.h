#pragma once

#include "TestKit/TempDir.h"

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

namespace ImageTests {

// A stand-in converter: a shell script that writes what a case needs and notes
// each run in a file beside it.
class FakeConverter {
public:
  explicit FakeConverter(const std::string& body) {
    FPath = FDir.path() + "/VazArad";
    std::ofstream script(FPath);
    script << "#!/bin/sh\nfor a; do last=$a; done\necho \"$last\" >> '" << runsPath() << "'\n" << body << "\n";
    script.close();
    ::chmod(FPath.c_str(), 0755);
  }
  const std::string& path() const { return FPath; }
  std::string file(const std::string& name) const { return FDir.path() + "/" + name; }
  std::string runsPath() const { return FDir.path() + "/runs"; }
  // The file name of every run, in order.
  std::vector<std::string> runNames() const {
    std::ifstream in(runsPath());
    std::vector<std::string> names;
    for (std::string line; std::getline(in, line);) names.push_back(line);
    return names;
  }
  int runs() const {
    std::ifstream in(runsPath());
    int count = 0;
    for (std::string line; std::getline(in, line);) ++count;
    return count;
  }

private:
  TestKit::TempDir FDir;
  std::string FPath;
};

}  // namespace ImageTests
