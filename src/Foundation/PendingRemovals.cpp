#include "Foundation/PendingRemovals.h"

#include "Foundation/File.h"
#include "Foundation/Log.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace Files {

namespace {

std::mutex gMutex;
std::vector<std::string> gPending;

}  // namespace

bool removeOrRetryAtExit(File& file) {
  // What a failed close could not write is about to be deleted anyway.
  if (file.isOpen() && !file.close()) LOGG_DEBUG << "Closing " << file.name() << " failed: " << file.lastError();
  return removeOrRetryAtExit(file.name());
}

bool removeOrRetryAtExit(const std::string& path) {
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return true;
  const int error = errno;
  LOGG_WARNING << "Could not delete " << path << " (" << std::strerror(error) << "); trying again at exit";
  retryRemovalAtExit(path);
  return false;
}

void retryRemovalAtExit(const std::string& path) {
  std::lock_guard<std::mutex> lock(gMutex);
  gPending.push_back(path);
}

std::size_t retryPendingRemovals() {
  std::lock_guard<std::mutex> lock(gMutex);
  std::vector<std::string> left;
  for (const std::string& path : gPending) {
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) continue;
    LOGG_ERROR << "Could not delete " << path << ": " << std::strerror(errno);
    left.push_back(path);
  }
  gPending.swap(left);
  return gPending.size();
}

std::size_t pendingRemovalCount() {
  std::lock_guard<std::mutex> lock(gMutex);
  return gPending.size();
}

}  // namespace Files
