#pragma once

#include "Foundation/ByteBufferList.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Log {
class ObjectLogger;
}

namespace Utils {

// The POSIX side of Utils::Process. The child gets the input, output and error
// pipes as descriptors 0, 1 and 2 and no other descriptor of ours. A child
// that fails before its program runs reaches the parent only as its exit
// status: the error number of a working folder it could not enter, 1 when the
// program did not start.
class ProcessImpl {
public:
  ProcessImpl() = default;
  ~ProcessImpl();

  ProcessImpl(const ProcessImpl&) = delete;
  ProcessImpl& operator=(const ProcessImpl&) = delete;

  void setExecutable(const std::string& path) { FExecutable = path; }
  void addArgument(const std::string& argument) { FArgs.push_back(argument); }
  void setWorkDir(const std::string& path) { FWorkDir = path; }
  void setEnvironmentVariable(const std::string& name, const std::string& value);

  [[nodiscard]] bool start();
  // Pumps the pipes, then answers whether a child is held.
  bool isRunning();
  [[nodiscard]] std::uint32_t readOutput(void* destination, std::uint32_t count);
  // One complete line (CR, LF or CR LF ends it); an unfinished last line is
  // never handed out.
  [[nodiscard]] bool readOutputLine(std::string& line);
  [[nodiscard]] bool readErrorLine(std::string& line);
  // One write; a partial write counts as success. A child that closed its
  // input gives false, never a SIGPIPE for this process.
  [[nodiscard]] bool writeInput(const std::string& text);
  [[nodiscard]] bool writeInputWithin(const void* data, std::size_t size, std::uint32_t timeoutMs);
  void inheritDescriptor(int fd) { FInherited = fd; }
  void kill(int signalNumber);
  // True when the child has ended (and is reaped) or there is none.
  [[nodiscard]] bool waitFor(std::uint32_t timeoutMs);
  void waitForExit();
  // Returns once output is waiting, the child has ended or timeoutMs passed,
  // whichever comes first; at once when there is no child.
  void waitForActivity(std::uint32_t timeoutMs);
  std::int32_t pid() const { return FProcessID; }
  std::int32_t exitCode() const { return FExitCode; }

  void log(Log::ObjectLogger& logger) const;

private:
  // The pump's check leaves the pipes open for its own final reads.
  [[nodiscard]] bool waitFor(std::uint32_t timeoutMs, bool drainAndClose);
  void pumpOutput();
  void drainAfterExit();
  void readAvailable(int fd, ByteBufferList& buffer);
  [[nodiscard]] bool readLine(ByteBufferList& buffer, std::string& line);
  void closePipes();
  // This process's environment with the variables set for the child; empty
  // when none are (the child then shares ours as it is).
  std::vector<std::string> childEnvironment() const;

  std::string FExecutable;
  std::string FWorkDir;
  std::vector<std::string> FArgs;
  // NAME=value, each name once.
  std::vector<std::string> FEnvironment;
  ByteBufferList FOutput{4096};
  ByteBufferList FErrors{4096};
  std::int32_t FExitCode = 0;
  std::int32_t FProcessID = 0;
  int FInputRead = -1;
  int FInputWrite = -1;
  int FOutputRead = -1;
  int FOutputWrite = -1;
  int FErrorRead = -1;
  int FErrorWrite = -1;
  // Handed to the child as its descriptor 3 (not owned).
  int FInherited = -1;
  // Readable once the child has ended; -1 where the kernel gives none.
  int FProcessFd = -1;
  // A pipe whose writers have all closed it: it has no more output to wait for.
  bool FOutputEnded = false;
  bool FErrorEnded = false;
};

}  // namespace Utils
