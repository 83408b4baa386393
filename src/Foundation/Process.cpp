#include "Foundation/Process.h"

#include "Foundation/ProcessUnix.h"

namespace Utils {

Process::Process() : FImpl(std::make_unique<ProcessImpl>()) {}
Process::~Process() = default;

void Process::setExecutable(const std::string& path) { FImpl->setExecutable(path); }
void Process::addArgument(const std::string& argument) { FImpl->addArgument(argument); }
void Process::setWorkDir(const std::string& path) { FImpl->setWorkDir(path); }
void Process::setEnvironmentVariable(const std::string& name, const std::string& value) {
  FImpl->setEnvironmentVariable(name, value);
}
bool Process::start() { return FImpl->start(); }
bool Process::isRunning() { return FImpl->isRunning(); }
std::uint32_t Process::readOutput(void* destination, std::uint32_t count) {
  return FImpl->readOutput(destination, count);
}
bool Process::readOutputLine(std::string& line) { return FImpl->readOutputLine(line); }
bool Process::readErrorLine(std::string& line) { return FImpl->readErrorLine(line); }
bool Process::writeInput(const std::string& text) { return FImpl->writeInput(text); }
bool Process::writeInputWithin(const void* data, std::size_t size, std::uint32_t timeoutMs) {
  return FImpl->writeInputWithin(data, size, timeoutMs);
}
void Process::inheritDescriptor(int fd) { FImpl->inheritDescriptor(fd); }
void Process::kill(int signalNumber) { FImpl->kill(signalNumber); }
bool Process::waitFor(std::uint32_t timeoutMs) { return FImpl->waitFor(timeoutMs); }
void Process::waitForExit() { FImpl->waitForExit(); }
void Process::waitForActivity(std::uint32_t timeoutMs) { FImpl->waitForActivity(timeoutMs); }
std::int32_t Process::pid() const { return FImpl->pid(); }
std::int32_t Process::exitCode() const { return FImpl->exitCode(); }

}  // namespace Utils
