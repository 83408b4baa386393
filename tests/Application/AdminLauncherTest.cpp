// The launcher that starts the program again with administrator rights
// (tools/vx5-admin, as the build puts it beside vx5), run against a fake
// pkexec on PATH and a fake program that records how it was started.
#include "ControllerTestKit.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include "VX5BuildPaths.h"

namespace AdminLauncherTestFile {

namespace {

using ControllerTestKit::readText;
using ControllerTestKit::writeText;

void writeScript(const std::string& path, const std::string& body) {
  writeText(path, "#!/bin/sh\n" + body);
  ASSERT_EQ(::chmod(path.c_str(), 0755), 0) << path;
}

// Runs argv with exactly `env` as its environment; the exit status.
int run(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  args.push_back(nullptr);
  envp.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::execve(args[0], args.data(), envp.data());
    ::_exit(99);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// As run, with the standard error written to the file `errors`.
int runWithErrors(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                  const std::string& errors) {
  const int saved = ::dup(2);
  const int file = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (saved < 0 || file < 0) return -1;
  ::dup2(file, 2);
  const int status = run(argv, env);
  ::dup2(saved, 2);
  ::close(saved);
  ::close(file);
  return status;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Environment lines "NAME=VALUE" as a map.
std::map<std::string, std::string> environmentOf(const std::string& text) {
  std::map<std::string, std::string> env;
  for (const std::string& line : lines(text)) {
    const size_t eq = line.find('=');
    if (eq != std::string::npos) env[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return env;
}

// <dir>/bin: the launcher and a fake vx5 that records its arguments and
// environment and ends with status 3. <dir>/path: the only folder on PATH,
// with the few tools the scripts use and, when a test says so, a fake pkexec.
class AdminLauncherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(FDir.file("bin"));
    std::filesystem::create_directories(FDir.file("path"));
    std::filesystem::copy_file(VX5_LAUNCHER_PATH, launcher());
    ASSERT_EQ(::chmod(launcher().c_str(), 0755), 0);
    writeScript(program(), "{ echo \"args=$#\"; for a in \"$@\"; do echo \"arg=$a\"; done; /usr/bin/env; } > "
                           "\"$(dirname \"$0\")/vx5.record\"\nexit 3\n");
    std::filesystem::create_directories(runtimeDir());
    for (const char* tool : {"dirname", "basename", "env", "stat"})
      std::filesystem::create_symlink(std::string("/usr/bin/") + tool, FDir.file("path/") + tool);
  }

  // A pkexec that records its arguments, then says `message` on its standard
  // error and ends with `status`, or with status 0 runs its arguments in a
  // clean environment as the real one does.
  void fakePkexec(int status, const std::string& message = "") {
    const std::string record = "for a in \"$@\"; do echo \"$a\"; done > " + FDir.file("pkexec.args") + "\n";
    const std::string say = message.empty() ? "" : "printf '%s\\n' '" + message + "' >&2\n";
    writeScript(FDir.file("path/pkexec"),
                record + say +
                    (status == 0 ? "exec /usr/bin/env -i PATH=/usr/bin:/bin HOME=/root PKEXEC_UID=" +
                                       std::to_string(::getuid()) + " \"$@\"\n"
                                 : "exit " + std::to_string(status) + "\n"));
  }

  std::string launcher() const { return FDir.file("bin/vx5-admin"); }
  std::string runtimeDir() const { return FDir.file("run-user"); }
  std::string program() const { return FDir.file("bin/vx5"); }
  std::vector<std::string> userEnvironment() const {
    return {"PATH=" + FDir.file("path"), "HOME=" + FDir.file("home"), "DISPLAY=:7",
            "XAUTHORITY=/run/user/1000/xauth_x", "WAYLAND_DISPLAY=wayland-0", "XDG_RUNTIME_DIR=" + runtimeDir(),
            "LD_PRELOAD=/tmp/evil.so"};
  }
  std::map<std::string, std::string> programEnvironment() const {
    return environmentOf(readText(FDir.file("bin/vx5.record")));
  }

  TestKit::TempDir FDir;
};

TEST_F(AdminLauncherTest, AuthorisedRestartRunsTheProgramBesideItWithTheDisplayVariablesOnly) {
  fakePkexec(0);
  EXPECT_EQ(run({launcher(), program()}, userEnvironment()), 3) << "the program's own status";
  EXPECT_EQ(lines(readText(FDir.file("pkexec.args"))),
            (std::vector<std::string>{launcher(), "--as-root", "DISPLAY=:7", "XAUTHORITY=/run/user/1000/xauth_x",
                                      "WAYLAND_DISPLAY=wayland-0", "XDG_RUNTIME_DIR=" + runtimeDir()}));
  const auto env = programEnvironment();
  EXPECT_EQ(readText(FDir.file("bin/vx5.record")).rfind("args=0\n", 0), 0u) << "no arguments";
  EXPECT_EQ(env.at("DISPLAY"), ":7");
  EXPECT_EQ(env.at("XAUTHORITY"), "/run/user/1000/xauth_x");
  EXPECT_EQ(env.at("WAYLAND_DISPLAY"), "wayland-0");
  EXPECT_EQ(env.at("XDG_RUNTIME_DIR"), runtimeDir());
  EXPECT_EQ(env.at("HOME"), "/root");
  // The user who asked, as pkexec names them: the program gives its saved files to them.
  EXPECT_EQ(env.at("PKEXEC_UID"), std::to_string(::getuid()));
  EXPECT_EQ(env.count("LD_PRELOAD"), 0u);
  EXPECT_EQ(env.count("VX5_ADMIN_RESTART"), 0u);
}

TEST_F(AdminLauncherTest, X11WithoutXauthorityPassesTheCookieOfTheUsersHome) {
  fakePkexec(0);
  writeText(FDir.file("home/.Xauthority"), "cookie");
  EXPECT_EQ(run({launcher(), program()}, {"PATH=" + FDir.file("path"), "HOME=" + FDir.file("home"), "DISPLAY=:0"}), 3);
  EXPECT_EQ(lines(readText(FDir.file("pkexec.args"))),
            (std::vector<std::string>{launcher(), "--as-root", "DISPLAY=:0",
                                      "XAUTHORITY=" + FDir.file("home/.Xauthority")}));
  EXPECT_EQ(programEnvironment().at("XAUTHORITY"), FDir.file("home/.Xauthority"));
}

// Every way pkexec refuses, as pkexec 122 says it: the program starts again
// as the user, told not to ask again and why, at the place it asked from;
// pkexec's own words reach our standard error.
TEST_F(AdminLauncherTest, WithoutRightsTheProgramStartsAgainAsTheUserWithTheReasonAndItsPlace) {
  struct Case {
    const char* name;
    int status;  // -1: no pkexec at all
    const char* message;
    const char* reason;
  };
  const Case cases[] = {
      {"dismissed", 126, "Error executing command as another user: Request dismissed", "dismissed"},
      {"not authorised", 127, "Error executing command as another user: Not authorized", "not-authorised"},
      {"no agent", 127, "Error executing command as another user: No authentication agent found.", "no-agent"},
      {"no polkit", 127,
       "Error getting authority: Error initializing authority: Could not connect: No such file or directory",
       "no-agent"},
      {"no pkexec", -1, "", "no-pkexec"},
  };
  const std::string place = "--restart=page=Device&device=IOService%3A%2F1-2%2Fsdb&destination=%2Fhome%2Fann%2F%24%28x%29";
  for (const Case& c : cases) {
    for (const bool withPlace : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (withPlace ? " with its place" : ""));
      std::filesystem::remove(FDir.file("bin/vx5.record"));
      std::filesystem::remove(FDir.file("path/pkexec"));
      if (c.status > 0) fakePkexec(c.status, c.message);
      std::vector<std::string> argv{launcher(), program()};
      if (withPlace) argv.push_back(place);
      const std::string errors = FDir.file("stderr");
      EXPECT_EQ(runWithErrors(argv, userEnvironment(), errors), 3);
      const auto env = programEnvironment();
      EXPECT_EQ(env.at("VX5_ADMIN_RESTART"), c.reason);
      EXPECT_EQ(env.at("HOME"), FDir.file("home")) << "the user's own environment";
      EXPECT_EQ(env.at("DISPLAY"), ":7");
      const std::string record = readText(FDir.file("bin/vx5.record"));
      EXPECT_EQ(record.rfind(withPlace ? "args=1\narg=" + place + "\n" : "args=0\n", 0), 0u) << record;
      if (*c.message) {
        EXPECT_NE(readText(errors).find(c.message), std::string::npos) << readText(errors);
      }
    }
  }
}

TEST_F(AdminLauncherTest, TheRootSideStartsTheProgramAtThePlaceItWasGiven) {
  fakePkexec(0);
  const std::string place = "--restart=page=Device&brand=Canon";
  EXPECT_EQ(run({launcher(), program(), place}, userEnvironment()), 3);
  const std::vector<std::string> pkexecArgs = lines(readText(FDir.file("pkexec.args")));
  ASSERT_FALSE(pkexecArgs.empty());
  EXPECT_EQ(pkexecArgs.back(), place);
  EXPECT_EQ(readText(FDir.file("bin/vx5.record")).rfind("args=1\narg=" + place + "\n", 0), 0u);
  EXPECT_EQ(programEnvironment().count("VX5_ADMIN_RESTART"), 0u);
}

// Anything but one place after the program is refused on both sides.
TEST_F(AdminLauncherTest, OnlyOnePlaceIsPassedOn) {
  fakePkexec(0);
  for (const std::vector<std::string>& extra :
       std::vector<std::vector<std::string>>{{"-x"}, {"--restart=a=1", "--restart=b=2"}, {"--gtk-module=evil"}}) {
    SCOPED_TRACE(extra.front());
    std::vector<std::string> argv{launcher(), program()};
    argv.insert(argv.end(), extra.begin(), extra.end());
    EXPECT_EQ(run(argv, userEnvironment()), 2);
    std::vector<std::string> rootArgv{launcher(), "--as-root"};
    rootArgv.insert(rootArgv.end(), extra.begin(), extra.end());
    EXPECT_EQ(run(rootArgv, {"PATH=" + FDir.file("path")}), 2);
    EXPECT_FALSE(std::filesystem::exists(FDir.file("bin/vx5.record")));
  }
}

// Root creates files in the runtime folder: one the calling user does not
// own is left out.
TEST_F(AdminLauncherTest, TheRootSideKeepsOnlyTheCallersOwnRuntimeFolder) {
  const std::string uid = "PKEXEC_UID=" + std::to_string(::getuid());
  const std::string path = "PATH=" + FDir.file("path");
  EXPECT_EQ(run({launcher(), "--as-root", "XDG_RUNTIME_DIR=" + runtimeDir()}, {path, uid}), 3);
  EXPECT_EQ(programEnvironment().at("XDG_RUNTIME_DIR"), runtimeDir());
  // Another user's folder: /etc, or where the tests run as root, one given to nobody.
  std::string others = "/etc";
  if (::getuid() == 0) {
    others = FDir.file("others");
    std::filesystem::create_directories(others);
    ASSERT_EQ(::chown(others.c_str(), 65534, 65534), 0);
  }
  for (const std::string& folder : {others, FDir.file("missing")}) {
    SCOPED_TRACE(folder);
    EXPECT_EQ(run({launcher(), "--as-root", "XDG_RUNTIME_DIR=" + folder}, {path, uid}), 3);
    EXPECT_EQ(programEnvironment().count("XDG_RUNTIME_DIR"), 0u);
  }
}

TEST_F(AdminLauncherTest, TheRootSideTakesOnlyDisplayVariables) {
  for (const char* foreign : {"LD_PRELOAD=/tmp/evil.so", "PATH=/tmp", "-x"}) {
    SCOPED_TRACE(foreign);
    EXPECT_EQ(run({launcher(), "--as-root", "DISPLAY=:0", foreign}, {"PATH=/usr/bin:/bin"}), 2);
    EXPECT_FALSE(std::filesystem::exists(FDir.file("bin/vx5.record")));
  }
}

}  // namespace

}  // namespace AdminLauncherTestFile
