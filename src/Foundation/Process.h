#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Utils {

class ProcessImpl;

// A child process with its standard input, output and error on pipes. Output is
// collected without blocking whenever one of the pumping operations runs (see
// ProcessImpl). Belongs to the thread that created it; no locking.
class Process {
public:
  Process();
  // A child still running is ended and reaped (bounded wait, then SIGKILL).
  ~Process();

  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  void setExecutable(const std::string& path);
  void addArgument(const std::string& argument);
  void setWorkDir(const std::string& path);
  // The child gets this process's environment with NAME set to value.
  void setEnvironmentVariable(const std::string& name, const std::string& value);
  [[nodiscard]] bool start();
  bool isRunning();
  [[nodiscard]] std::uint32_t readOutput(void* destination, std::uint32_t count);
  [[nodiscard]] bool readOutputLine(std::string& line);
  [[nodiscard]] bool readErrorLine(std::string& line);
  [[nodiscard]] bool writeInput(const std::string& text);
  // Writes all of `data` to the child's input, waiting while the pipe is full
  // but never past timeoutMs: false when the time ran out, the child closed
  // its input or ended. A child that stops reading cannot hold the caller.
  [[nodiscard]] bool writeInputWithin(const void* data, std::size_t size, std::uint32_t timeoutMs);
  // A descriptor of ours (read-only data, a sealed memory file) that the next
  // start hands to the child as its descriptor 3, so that it can open it as
  // "/proc/self/fd/3"; -1 for none. The caller keeps it open until start.
  void inheritDescriptor(int fd);
  void kill(int signalNumber);
  [[nodiscard]] bool waitFor(std::uint32_t timeoutMs);
  void waitForExit();
  // Returns once output is waiting, the child has ended or timeoutMs passed:
  // a reader's pause that ends as soon as there is something to do.
  void waitForActivity(std::uint32_t timeoutMs);
  std::int32_t pid() const;
  // The signal that ended the child, or its exit status; after a failed start
  // the error number of the failing call.
  std::int32_t exitCode() const;

private:
  std::unique_ptr<ProcessImpl> FImpl;
};

}  // namespace Utils
