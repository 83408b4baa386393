#pragma once

#include <string>

namespace Log {
class ObjectLogger;
}

namespace Utils {

// Lets one process per identifier run as the primary instance. The first process
// to take an exclusive flock on the lock file is primary; a later one is
// secondary, leaves a signal file next to the lock file and quits, and the
// primary notices the file on its timer.
//
// Both files live in a folder that only this user can write: $XDG_RUNTIME_DIR,
// else "<temporary folder>/vx5-<uid>" (created 0700 and checked), so another
// user can neither hold the lock nor raise the signal. When the only folder at
// hand belongs to someone else, the process runs as primary without a lock
// rather than letting that user stop it. Used from the main thread only.
class SingleInstance {
public:
  explicit SingleInstance(const std::string& identifier);
  virtual ~SingleInstance();

  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  bool isPrimary() const { return FPrimary; }
  // A process that could not open its lock file is secondary too.
  bool isSecondary() const { return !FPrimary; }
  // Secondary only: creates the signal file.
  void signalPrimary();
  // Primary only: when the signal file exists, deletes it and calls
  // signalReceived once (several signals between two checks count as one).
  void checkForSignal();

  // Empty when no usable folder was found.
  const std::string& lockPath() const { return FLockPath; }

  void log(Log::ObjectLogger& logger) const;

protected:
  virtual void signalReceived() = 0;

private:
  std::string signalPath() const { return FLockPath + ".sig"; }

  int FLockFile = -1;
  std::string FLockPath;
  bool FPrimary = false;
};

}  // namespace Utils
