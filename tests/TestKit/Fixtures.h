#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace TestKit {

// Path of a file in the shared real-world samples folder.
std::string samplePath(const std::string& name);
// Path of a file in the project's own tests/fixtures folder.
std::string fixturePath(const std::string& name);
// Whole file as bytes. Throws std::runtime_error naming the path when it
// cannot be read; the test that asked fails with that text.
std::vector<std::uint8_t> readFileBytes(const std::string& path);

// What a tool (ffprobe and the like) read from fixture files: file name ->
// fact -> value.
using FactTable = std::map<std::string, std::map<std::string, std::string>>;
// A table of tests/fixtures, one fact a line: file, fact and value separated
// by tabs; empty lines and lines starting with '#' are skipped. A missing
// table fails the current test naming its path (and answers no facts).
FactTable readFactTable(const std::string& fixture);

}  // namespace TestKit
