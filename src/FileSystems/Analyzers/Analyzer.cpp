#include "FileSystems/Analyzers/Analyzer.h"

#include "FileSystems/Analyzers/Component.h"

namespace FileSystems {

Analyzer::~Analyzer() = default;

void Analyzer::log(Log::ObjectLogger&) const {}

}  // namespace FileSystems
