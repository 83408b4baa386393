// The program vx5 itself, started as a child process on this test's virtual
// X server, as a new user starts it.
#include "Application/ControllerTestKit.h"
#include "Configuration/OEM/Configuration.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include "VX5BuildPaths.h"

// The C library's, outside this file's namespace.
extern char** environ;

namespace ProgramTestFile {

namespace {

using ControllerTestKit::Install;

// vx5 linked into the install's bin folder: the program finds its resource
// folder beside its own executable, never in the working directory.
struct ProgramInstall {
  ProgramInstall() {
    const std::string program = install.bin + "/vx5";
    if (::link(VX5_PROGRAM_PATH, program.c_str()) == 0) return;
    // A user other than the build's may not link to its file (protected hard
    // links): a copy runs the same.
    std::error_code error;
    if (!std::filesystem::copy_file(VX5_PROGRAM_PATH, program, error))
      ADD_FAILURE() << "cannot link or copy " << VX5_PROGRAM_PATH << ": " << error.message();
  }
  Install install;
};

class Child {
 public:
  explicit Child(const Install& install) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    posix_spawn_file_actions_addchdir_np(&actions, install.cwd.c_str());
    const std::string program = install.bin + "/vx5";
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    if (posix_spawn(&FPid, program.c_str(), &actions, nullptr, argv, environ) != 0) FPid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    FErrors = pipeFds[0];
  }
  ~Child() {
    if (FPid > 0 && !FEnded) {
      ::kill(FPid, SIGKILL);
      ::waitpid(FPid, nullptr, 0);
    }
    if (FErrors >= 0) ::close(FErrors);
  }
  pid_t pid() const { return FPid; }

  // The exit status, or -1 when it has not ended within the time.
  int waitForExit(std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      drain();
      int status = 0;
      if (::waitpid(FPid, &status, WNOHANG) == FPid) {
        FEnded = true;
        drain();
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }
  const std::string& errors() {
    drain();
    return FErrorText;
  }

 private:
  void drain() {
    pollfd p{FErrors, POLLIN, 0};
    char buffer[4096];
    while (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
      const ssize_t n = ::read(FErrors, buffer, sizeof buffer);
      if (n <= 0) break;
      FErrorText.append(buffer, static_cast<std::size_t>(n));
    }
  }
  pid_t FPid = -1;
  int FErrors = -1;
  bool FEnded = false;
  std::string FErrorText;
};

// The top-level X windows of a process, found by the _NET_WM_PID that the
// toolkit sets on its windows.
class XWindows {
 public:
  XWindows() : FDisplay(XOpenDisplay(nullptr)) {}
  ~XWindows() {
    if (FDisplay) XCloseDisplay(FDisplay);
  }
  bool ok() const { return FDisplay != nullptr; }

  std::vector<Window> windowsOf(pid_t pid) {
    std::vector<Window> found;
    Window root = DefaultRootWindow(FDisplay), parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(FDisplay, root, &root, &parent, &children, &count)) return found;
    const Atom pidAtom = XInternAtom(FDisplay, "_NET_WM_PID", False);
    for (unsigned i = 0; i < count; ++i) {
      Atom type;
      int format;
      unsigned long items, after;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(FDisplay, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                             &after, &data) == Success &&
          data && items == 1) {
        XWindowAttributes attributes;
        if (static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid &&
            XGetWindowAttributes(FDisplay, children[i], &attributes) && attributes.map_state == IsViewable)
          found.push_back(children[i]);
      }
      if (data) XFree(data);
    }
    if (children) XFree(children);
    return found;
  }

  // What the window manager sends when the user clicks the close box.
  void requestClose(Window window) {
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(FDisplay, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(FDisplay, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(FDisplay, window, False, NoEventMask, &event);
    XFlush(FDisplay);
  }

 private:
  Display* FDisplay;
};

TEST(ProgramTest, StartsOnTheShippedFilesAndEndsWithZeroWhenClosed) {
  ProgramInstall p;
  // The build's own resource folder, as make run uses it.
  ASSERT_EQ(::mkdir(p.install.dir.file("share").c_str(), 0700), 0);
  ASSERT_EQ(::symlink(VX5_SHARE_DIR, p.install.share.c_str()), 0) << VX5_SHARE_DIR;
  XWindows x;
  ASSERT_TRUE(x.ok());
  Child child(p.install);
  ASSERT_GT(child.pid(), 0);
  std::vector<Window> windows;
  for (int i = 0; i < 500 && windows.empty(); ++i) {
    windows = x.windowsOf(child.pid());
    if (windows.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(windows.size(), 1u) << "the main window alone; errors: " << child.errors();
  x.requestClose(windows.front());
  EXPECT_EQ(child.waitForExit(std::chrono::seconds(10)), 0) << child.errors();
}

// SIGTERM and SIGINT end the program as a normal quit does: status 0, the
// settings written (the settings file appears in the empty home folder).
TEST(ProgramTest, TerminationSignalsQuitAsTheCloseBoxDoes) {
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
    ProgramInstall p;
    ASSERT_EQ(::mkdir(p.install.dir.file("share").c_str(), 0700), 0);
    ASSERT_EQ(::symlink(VX5_SHARE_DIR, p.install.share.c_str()), 0) << VX5_SHARE_DIR;
    XWindows x;
    ASSERT_TRUE(x.ok());
    Child child(p.install);
    ASSERT_GT(child.pid(), 0);
    std::vector<Window> windows;
    for (int i = 0; i < 500 && windows.empty(); ++i) {
      windows = x.windowsOf(child.pid());
      if (windows.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(windows.size(), 1u) << child.errors();
    ASSERT_EQ(::kill(child.pid(), signal), 0);
    EXPECT_EQ(child.waitForExit(std::chrono::seconds(10)), 0) << child.errors();
    struct stat info {};
    EXPECT_EQ(::stat((p.install.home + "/.config/vx5/settings.xml").c_str(), &info), 0) << "settings not written";
  }
}

TEST(ProgramTest, AnOEMFileLackingAGUIKeyEndsWithOneBeforeAnyWindow) {
  ProgramInstall p;
  p.install.writeOEM(p.install.sharedOEM(), [](OEM::Configuration& oem) {
    ControllerTestKit::removeOEMValue(oem, "Settings/WindowLayoutType");
  });
  Child child(p.install);
  ASSERT_GT(child.pid(), 0);
  EXPECT_EQ(child.waitForExit(std::chrono::seconds(20)), 1);
  // The start-up check refuses the file before the controller builds a window.
  EXPECT_NE(child.errors().find("Could not load OEM"), std::string::npos) << child.errors();
  EXPECT_NE(child.errors().find("Settings/WindowLayoutType"), std::string::npos) << child.errors();
}

}  // namespace

}  // namespace ProgramTestFile
