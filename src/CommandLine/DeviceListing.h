#pragma once

#include <string>
#include <vector>

namespace VX {
class Korvex;
}

namespace CommandLine {

class ProgramResources;

// The devices the wizard's device page lists, in its order, each as one line
// of its two texts ("Generic- SD/MMC (/dev/sdb): 15.9 GB memory card, USB");
// volumes indented. The engine's devices are refreshed first.
std::vector<std::string> deviceListLines(VX::Korvex& engine, ProgramResources& resources);

}  // namespace CommandLine
