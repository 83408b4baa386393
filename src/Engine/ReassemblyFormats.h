#pragma once

#include "ContentAnalysis/ReassemblyHook.h"
#include "Defragmenter/DefragHandlerFactory.h"

namespace VX {

// The program's reassembly formats, in the order the manager creates and asks
// them (at one position the later one wins): QuickTime/MP4, JPEG.
ContentRecognition::DefragHandlerFactories defragHandlerFactories();

// The engine's reassembly: a manager with the formats above.
ContentRecognition::ReassemblyFactory programReassemblyFactory();

}  // namespace VX
