#include "Image/MovieFrame/Confinement.h"

#include "TestKit/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <system_error>
#include <thread>

namespace ConfinementTestFile {

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

// What code that a hostile movie took over could still do in the helper:
// each check runs in a confined child, which exits with the number of the
// first one that got through (0: none did).
// With threads allowed (the HEIF decoders), a thread starts, but no process.
class ConfinementTest : public ::testing::TestWithParam<Image::MovieFrame::EThreads> {};

TEST_P(ConfinementTest, HostileCodeInTheHelperCanNeitherWriteFilesNorOpenNorSpawn) {
  const Image::MovieFrame::EThreads threads = GetParam();
  TestKit::TempDir dir;
  const std::string written = dir.file("written");
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int file = ::open(written.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (file < 0 || !Image::MovieFrame::confineProcess(threads)) ::_exit(100);
    ::signal(SIGXFSZ, SIG_IGN);
    if (::write(pipeEnds[1], "ok", 2) != 2) ::_exit(101);  // standard output stays writable
    if (::write(file, "x", 1) >= 0) ::_exit(1);
    if (!sanitized) {
      if (::open("/etc/hostname", O_RDONLY) >= 0 || errno != EPERM) ::_exit(2);
      if (::fork() >= 0) ::_exit(3);
      if (::mmap(nullptr, 4096, PROT_READ | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) != MAP_FAILED) ::_exit(4);
      if (std::malloc(Image::MovieFrame::confinedAddressSpace) != nullptr) ::_exit(5);
      if (std::malloc(64 << 20) == nullptr) ::_exit(6);  // a decoder's working memory is there
      if (::vfork() >= 0) ::_exit(7);
    }
    if (threads == Image::MovieFrame::EThreads::Allowed) {
      int ran = 0;
      try {
        std::thread([&ran] { ran = 1; }).join();
      } catch (const std::system_error&) {
        ::_exit(8);
      }
      if (ran != 1) ::_exit(8);
    }
    ::_exit(0);
  }
  ::close(pipeEnds[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  char said[2] = {};
  EXPECT_EQ(::read(pipeEnds[0], said, 2), 2);
  ::close(pipeEnds[0]);
}

INSTANTIATE_TEST_SUITE_P(Threads, ConfinementTest,
                         ::testing::Values(Image::MovieFrame::EThreads::None, Image::MovieFrame::EThreads::Allowed),
                         [](const auto& i) {
                           return std::string(i.param == Image::MovieFrame::EThreads::None ? "None" : "Allowed");
                         });

}  // namespace

}  // namespace ConfinementTestFile
