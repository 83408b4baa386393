#pragma once

#include <string>
#include <vector>

namespace TestKit {

struct RecoverRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs the recovery program `program` (the test's VX5_RECOVER_PATH) with an
// argv array and collects what it says. A run that cannot start or is still
// running after 60 s (a hang, then killed) is a test failure.
RecoverRun runRecover(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace TestKit
