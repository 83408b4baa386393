#include "Foundation/PendingRemovals.h"

#include "Foundation/File.h"
#include "Foundation/Log.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unistd.h>
#include <vector>

namespace Files {

namespace {

std::mutex gMutex;
std::vector<std::string> gPending;

// Below this many files a thread costs more than it saves.
constexpr std::size_t filesForThreads = 256;

std::string_view folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string_view() : std::string_view(path).substr(0, slash);
}

// False when the deletion failed: logged, and the name kept for the retry.
[[nodiscard]] bool deletedOrKeptForExit(const std::string& path) {
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return true;
  const int error = errno;
  LOGG_WARNING << "Could not delete " << path << " (" << std::strerror(error) << "); trying again at exit";
  retryRemovalAtExit(path);
  return false;
}

}  // namespace

void removeOrRetryAtExit(File& file) {
  // What a failed close could not write is about to be deleted anyway.
  if (file.isOpen() && !file.close()) LOGG_DEBUG << "Closing " << file.name() << " failed: " << file.lastError();
  removeOrRetryAtExit(file.name());
}

void removeOrRetryAtExit(const std::string& path) { static_cast<void>(deletedOrKeptForExit(path)); }

std::size_t removeAllOrRetryAtExit(const std::vector<std::string>& paths) {
  std::atomic<std::size_t> failed{0};
  const auto remove = [&](const std::string& path) {
    if (!deletedOrKeptForExit(path)) failed.fetch_add(1, std::memory_order_relaxed);
  };
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  if (paths.size() < filesForThreads || cores == 1) {
    for (const std::string& path : paths) remove(path);
    return failed.load();
  }
  // One group a folder, each taken whole by the next free thread.
  std::unordered_map<std::string_view, std::size_t> groupOf;
  std::vector<std::vector<const std::string*>> byFolder;
  for (const std::string& path : paths) {
    const auto [group, added] = groupOf.try_emplace(folderOf(path), byFolder.size());
    if (added) byFolder.emplace_back();
    byFolder[group->second].push_back(&path);
  }
  const std::size_t groups = byFolder.size();
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t g = next.fetch_add(1); g < groups; g = next.fetch_add(1)) {
      for (const std::string* path : byFolder[g]) remove(*path);
    }
  };
  std::vector<std::thread> helpers;
  const std::size_t helperCount = std::min<std::size_t>(groups, cores) - 1;
  try {
    for (std::size_t i = 0; i < helperCount; ++i) helpers.emplace_back(work);
  } catch (const std::system_error&) {
    // No more threads to be had: those there are take every group.
  }
  work();
  for (std::thread& helper : helpers) helper.join();
  return failed.load();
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
