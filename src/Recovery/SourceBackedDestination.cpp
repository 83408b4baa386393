#include "Recovery/SourceBackedDestination.h"

#include <sys/stat.h>

namespace VXApp {

bool destinationOnSource(const std::string& source, const std::string& destination,
                         const Platform::BackingRoots& roots) {
  struct stat status {};
  if (source.empty() || destination.empty() || ::stat(source.c_str(), &status) != 0) return false;
  return Platform::SourceBacking(status, roots).check(destination).FOnSource;
}

}  // namespace VXApp
