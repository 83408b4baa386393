#include "TestKit/RecoverRun.h"

#include "Foundation/Process.h"

#include <gtest/gtest.h>

#include <csignal>

namespace TestKit {

RecoverRun runRecover(const std::string& program, const std::vector<std::string>& arguments) {
  Utils::Process process;
  process.setExecutable(program);
  for (const std::string& a : arguments) process.addArgument(a);
  RecoverRun run;
  if (!process.start()) {
    ADD_FAILURE() << "cannot start " << program;
    return run;
  }
  if (!process.waitFor(60000)) {
    process.kill(SIGKILL);
    process.waitForExit();
    ADD_FAILURE() << "vx5-recover still running after 60 s";
    return run;
  }
  for (std::string line; process.readOutputLine(line);) run.out += line + "\n";
  for (std::string line; process.readErrorLine(line);) run.err += line + "\n";
  run.exitCode = process.exitCode();
  return run;
}

}  // namespace TestKit
