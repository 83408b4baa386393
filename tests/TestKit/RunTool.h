#pragma once

#include <string>
#include <vector>

namespace TestKit {

// Runs a Debian tool (argv[0] searched on PATH, then /usr/sbin and /sbin) with
// an argv array, no shell, waits for it and answers its exit code; -1 when the
// program cannot be found. Its output is collected and dropped.
int runTool(const std::vector<std::string>& argv);

// As runTool, with standard input read from the file `inputPath` (empty: no
// input) and standard output collected into `output`; standard error is
// dropped. For tools that take a script on their input (sfdisk) or whose
// report the test reads (fsck.fat -v, dump.exfat).
int runToolWithIO(const std::vector<std::string>& argv, const std::string& inputPath, std::string& output);

}  // namespace TestKit
