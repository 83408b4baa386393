#include "Application/SystemInfo.h"

#include "Application/CommandLine.h"

#include "Foundation/FileSystem.h"
#include "Foundation/PathNames.h"

#include <cstdlib>
#include <unistd.h>
#include <vector>

#ifndef VX5_VERSION_TEXT
#define VX5_VERSION_TEXT "0.0.0"
#endif

namespace Application {

namespace {

std::string readLink(const char* path) {
  std::vector<char> buffer(8192);
  const ssize_t n = ::readlink(path, buffer.data(), buffer.size());
  if (n <= 0 || static_cast<size_t>(n) >= buffer.size()) return {};
  return std::string(buffer.data(), static_cast<size_t>(n));
}

std::string environment(const char* name, bool* set = nullptr) {
  const char* value = ::getenv(name);
  if (set) *set = value != nullptr;
  return value ? std::string(value) : std::string();
}

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

}  // namespace

SystemFacts currentSystemFacts() {
  SystemFacts facts;
  facts.executablePath = readLink("/proc/self/exe");
  std::vector<char> cwd(8192);
  if (::getcwd(cwd.data(), cwd.size())) facts.workingDirectory = cwd.data();
  facts.versionText = VX5_VERSION_TEXT;
  facts.identifier = "vx5";
  char host[512] = {};
  if (::gethostname(host, sizeof(host) - 1) == 0) facts.hostName = host;
  facts.home = environment("HOME", &facts.homeSet);
  facts.xdgDataHome = environment("XDG_DATA_HOME");
  facts.effectiveUserId = ::geteuid();
  facts.realUserId = ::getuid();
  if (const char* launcherUser = ::getenv("PKEXEC_UID")) facts.launcherUser = launcherUser;
  facts.adminRefusal = adminRefusalFromEnvironment(::getenv("VX5_ADMIN_RESTART"));
  facts.adminRestartDeclined = facts.adminRefusal != AdminRefusal::None;
  facts.restartState = restartStateFromCommandLine(argc, argv);
  return facts;
}

std::string ApplicationPaths::executablePath() const {
  std::string path = applicationExecutablePath + "/" + executableNameWithoutPath;
  Files::normalizeSeparators(path);
  return path;
}

void computeInstallPaths(const SystemFacts& facts, ApplicationPaths& paths) {
  const std::string& exe = facts.executablePath;
  const size_t slash = exe.rfind('/');
  paths.applicationExecutablePath = slash == std::string::npos ? std::string() : exe.substr(0, slash);
  paths.executableNameWithoutPath = slash == std::string::npos ? exe : exe.substr(slash + 1);
  paths.startupPath = facts.workingDirectory;

  const std::string shared = paths.applicationExecutablePath + "/../share/vx5";
  if (!paths.applicationExecutablePath.empty() && Files::isDirectory(shared)) {
    paths.applicationRootPath = paths.applicationExecutablePath + "/..";
    paths.applicationResourcePath = shared;
  } else {
    paths.applicationRootPath = paths.applicationExecutablePath;
    paths.applicationResourcePath = paths.applicationExecutablePath;
  }
}

bool computeUserPaths(const SystemFacts& facts, ApplicationPaths& paths) {
  if (!facts.homeSet || facts.home.empty()) return false;
  paths.userHomePath = facts.home;
  // A relative XDG_DATA_HOME is invalid by the base-directory rules and would
  // put the data folder wherever the program happens to start.
  if (!facts.xdgDataHome.empty() && facts.xdgDataHome.front() == '/')
    paths.userDataPath = facts.xdgDataHome;
  else
    paths.userDataPath = facts.home + "/.local/share";
  paths.appUserDataPath = paths.userDataPath + "/" + facts.identifier;
  return true;
}

VersionTexts versionTexts(const std::string& text) {
  VersionTexts result;
  if (text.empty()) return result;
  const std::vector<std::string> parts = split(text, '.');
  if (parts.size() != 3) return result;
  const std::string& b = parts[1];
  const std::string middle = b.size() == 2 ? std::string(1, b[0]) + "." + b[1] : "0." + b;
  result.full = parts[0] + "." + middle + "." + parts[2];
  result.shortText = result.full.substr(0, 3);
  result.valid = true;
  return result;
}

std::string expandPathVariables(const std::string& text, const ApplicationPaths& paths) {
  const auto valueOf = [&](const std::string& name) -> std::string {
    if (name == "APPROOTPATH") return paths.applicationRootPath;
    if (name == "APPRESOURCEPATH") return paths.applicationResourcePath;
    if (name == "APPEXEPATH") return paths.applicationExecutablePath;
    if (name == "USERDATAPATH") return paths.userDataPath;
    if (name == "APPUSERDATAPATH") return paths.appUserDataPath;
    if (name == "USERHOMEPATH") return paths.userHomePath;
    if (name == "EXENAME") return paths.executableNameWithoutPath;
    if (name == "EXENAMEPATH") return paths.executablePath();
    if (name == "STARTUPPATH") return paths.startupPath;
    return {};
  };
  std::string result = text;
  size_t open = result.find('%');
  while (open != std::string::npos) {
    const size_t close = result.find('%', open + 1);
    if (close == std::string::npos) break;
    const std::string value = valueOf(result.substr(open + 1, close - open - 1));
    if (value.empty()) {
      open = close;
      continue;
    }
    result.replace(open, close - open + 1, value);
    open = result.find('%', open + value.size());
  }
  return result;
}

}  // namespace Application
