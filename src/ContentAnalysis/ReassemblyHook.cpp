#include "ContentAnalysis/ReassemblyHook.h"

namespace ContentRecognition {

ReassemblyFactory defaultReassemblyFactory() { return {}; }

}  // namespace ContentRecognition
