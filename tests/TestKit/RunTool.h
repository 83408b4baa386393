#pragma once

#include <string>
#include <vector>

namespace TestKit {

// Runs a Debian tool (argv[0] searched on PATH, then /usr/sbin and /sbin) with
// an argv array, no shell, waits for it and answers its exit code; -1 when the
// program cannot be found. Its output is collected and dropped.
int runTool(const std::vector<std::string>& argv);

}  // namespace TestKit
