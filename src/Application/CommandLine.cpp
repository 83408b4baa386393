#include "Application/CommandLine.h"

namespace Application {

int argc = 0;
char** argv = nullptr;

}  // namespace Application
