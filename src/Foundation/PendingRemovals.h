#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace Files {

class File;

// Files the program made for itself (work files of found data) must not stay
// behind: the data in them is the user's. When the system refuses to delete
// one, the failure is logged and its name kept, and retryPendingRemovals,
// run when the program ends, tries again. Any thread.

// Closes the file and deletes it; a deletion that fails is logged and its
// name kept for the retry, which is all a caller could do about it.
void removeOrRetryAtExit(File& file);
// The same for a closed file known by its path only.
void removeOrRetryAtExit(const std::string& path);

// Deletes many closed files at once, those of one folder on one thread and
// several folders side by side: a folder takes one deletion at a time, and
// on a disk of many small files the deletions at exit are seconds. Failures
// are kept for the retry as above; answers how many failed.
std::size_t removeAllOrRetryAtExit(const std::vector<std::string>& paths);

// Keeps a name whose deletion failed elsewhere (already logged there).
void retryRemovalAtExit(const std::string& path);

// Tries each kept name again; answers how many still could not be deleted
// (each logged). A name that no longer exists counts as deleted.
std::size_t retryPendingRemovals();

// The names still kept, for tests and the log.
std::size_t pendingRemovalCount();

}  // namespace Files
