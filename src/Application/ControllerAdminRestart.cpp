#include "Application/Controller.h"

#include "Configuration/OEM/Configuration.h"
#include "Foundation/FileSystem.h"
#include "Foundation/Log.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace Application {

namespace {

int execvProcess(const std::string& program, const std::vector<std::string>& argv) {
  std::vector<char*> pointers;
  for (const std::string& arg : argv) pointers.push_back(const_cast<char*>(arg.c_str()));
  pointers.push_back(nullptr);
  ::execv(program.c_str(), pointers.data());
  return errno;
}

}  // namespace

std::string Controller::adminRestartProgram() const {
  // Every system version qualifies: the launcher asks polkit, which every
  // supported system has.
  if (!FOEM || !FOEM->valueExists("Settings/OSXSUDO") || FFacts.effectiveUserId == 0) return {};
  const std::string program = FPaths.applicationExecutablePath + "/" + oemString("Settings/OSXSUDO");
  if (!Files::isFile(program)) {
    LOG_DEBUG << "Couldn't find sudo";
    return {};
  }
  return program;
}

void Controller::replaceWithAdminRestart(const std::string& program, RestartState state) {
  // The program with rights gives what it saves to this user, once the
  // launcher names the same one.
  state.FUser = FFacts.realUserId;
  const std::vector<std::string> argv{program, executablePath(), restartArgument(state)};
  const int error = FFacts.replaceProcess ? FFacts.replaceProcess(program, argv) : execvProcess(program, argv);
  // The user gets the program without rights rather than no program at all.
  LOG_ERROR << "execv error:" << error << " " << std::strerror(error);
}

void Controller::restartAsAdminIfNeeded() {
  if (!FOEM || !FOEM->valueExists("Settings/OSXSUDO") || FFacts.effectiveUserId == 0) return;
  // The launcher starts us again without rights when the user says no; a
  // second request then would ask the same question for ever.
  if (FFacts.adminRestartDeclined) {
    LOG_DEBUG << "Administrator privileges were declined - going on without them";
    return;
  }
  LOG_DEBUG << "Requesting administrator privileges";
  const std::string program = adminRestartProgram();
  // A place handed to us goes on to the program with rights.
  if (!program.empty()) replaceWithAdminRestart(program, FFacts.restartState.value_or(RestartState()));
}

bool Controller::restartAsAdmin(const RestartState& state) {
  const std::string program = adminRestartProgram();
  if (program.empty()) return false;
  LOG_DEBUG << "Requesting administrator privileges";
  // What the user chose so far must survive the new process, and the new
  // process must not find us holding the single-instance lock.
  saveConfiguration();
  const bool hadSingleInstance = hasSingleInstance();
  releaseSingleInstance();
  replaceWithAdminRestart(program, state);
  if (hadSingleInstance) initSingleInstance();
  return false;
}

}  // namespace Application
