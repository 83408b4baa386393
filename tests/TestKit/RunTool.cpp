#include "TestKit/RunTool.h"

#include "Foundation/Process.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>

namespace TestKit {

namespace {

std::string findProgram(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::stringstream folders(std::string(path != nullptr ? path : "") + ":/usr/sbin:/sbin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    if (folder.empty()) continue;
    const std::string candidate = folder + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

}  // namespace

int runTool(const std::vector<std::string>& argv) {
  if (argv.empty()) return -1;
  const std::string program = findProgram(argv[0]);
  if (program.empty()) return -1;
  Utils::Process process;
  process.setExecutable(program);
  for (std::size_t i = 1; i < argv.size(); ++i) process.addArgument(argv[i]);
  if (!process.start()) return -1;
  process.waitForExit();
  return process.exitCode();
}

}  // namespace TestKit
