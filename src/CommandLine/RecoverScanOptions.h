#pragma once

#include "CommandLine/RecoverOptions.h"
#include "Recovery/ScanOptions.h"

#include <string>

namespace VX {
class Korvex;
}

namespace CommandLine {

// The wizard's scan (merged file systems and content, reassembly, every type)
// as the options change it. A type name the engine does not list goes to
// `unknownType` (then the options are not to be used).
VXApp::ScanOptions scanOptionsOf(const VX::Korvex& engine, const RecoverOptions& options, std::string& unknownType);

}  // namespace CommandLine
