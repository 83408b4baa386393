#include "Image/MovieFrame/Confinement.h"

#include <linux/audit.h>
#include <linux/sched.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Image::MovieFrame {

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// A sanitizer's shadow memory needs terabytes of address space; the address
// sanitizer's leak check at exit starts a tracer thread with clone and
// ptrace, and the thread sanitizer runs a thread of its own.
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

#if defined(__x86_64__)
constexpr std::uint32_t auditArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t auditArch = AUDIT_ARCH_AARCH64;
#else
constexpr std::uint32_t auditArch = 0;  // no filter: the limits alone
#endif

bool limit(int resource, rlim_t soft, rlim_t hard) {
  const rlimit value{soft, hard};
  return ::setrlimit(resource, &value) == 0;
}

// What reading the open movie, decoding it and writing the picture to
// standard output need: reads and writes on descriptors already open, memory
// (never executable), futexes, clocks and the end. Everything else (opening a
// file, a socket, a new process, a signal to another) fails with EPERM.
const long allowedCalls[] = {
    SYS_read,  SYS_pread64,      SYS_readv,         SYS_write,       SYS_writev, SYS_lseek,
    SYS_close, SYS_fstat,        SYS_newfstatat,    SYS_brk,         SYS_munmap, SYS_mremap,
    SYS_madvise, SYS_futex,      SYS_sched_yield,   SYS_sched_getaffinity, SYS_clock_gettime,
    SYS_clock_nanosleep, SYS_gettimeofday, SYS_getpid, SYS_gettid, SYS_getrandom,
    SYS_rt_sigreturn, SYS_rt_sigprocmask, SYS_rt_sigaction, SYS_exit, SYS_exit_group,
};

// mmap and mprotect only without PROT_EXEC.
const long memoryCalls[] = {SYS_mmap, SYS_mprotect};

// What a thread of this process needs beyond the calls above: its robust
// futex list and restartable sequences, its stack's guard page (mprotect
// without PROT_EXEC, as above) and the scheduler's answers.
const long threadCalls[] = {SYS_set_robust_list, SYS_rseq, SYS_sched_setaffinity, SYS_getrlimit, SYS_prlimit64};

bool installFilter(EThreads threads) {
  if constexpr (auditArch == 0) return true;
  std::vector<sock_filter> program;
  auto add = [&](sock_filter f) { program.push_back(f); };
  add(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)));
  add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, auditArch, 1, 0));
  add(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS));
  add(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
  for (const long call : allowedCalls) {
    add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(call), 0, 1));
    add(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  }
  if (threads == EThreads::Allowed) {
    for (const long call : threadCalls) {
      add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(call), 0, 1));
      add(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    }
    // clone3 hides its flags in memory the filter cannot read: the C
    // library falls back to clone, whose flags it can.
    add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(SYS_clone3), 0, 1));
    add(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS));
    // clone: only with CLONE_THREAD (the flags are the first argument on
    // x86-64 and arm64, low word).
    add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(SYS_clone), 0, 4));
    add(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])));
    add(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, CLONE_THREAD, 0, 1));
    add(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    add(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM));
  }
  for (const long call : memoryCalls) {
    // nr matches: look at the protection (the third argument, low word).
    add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(call), 0, 4));
    add(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])));
    add(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, PROT_EXEC, 1, 0));
    add(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    add(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM));
  }
  add(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM));
  const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
  return ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter, 0, 0) == 0;
}

}  // namespace

bool confineProcess(EThreads threads, unsigned long cpuSeconds) {
  bool ok = limit(RLIMIT_CORE, 0, 0) && limit(RLIMIT_FSIZE, 0, 0) &&
            // SIGXCPU at the soft limit, SIGKILL a second later.
            limit(RLIMIT_CPU, cpuSeconds, cpuSeconds + 1);
  if (!sanitized && threads == EThreads::None) ok = ok && limit(RLIMIT_NPROC, 0, 0);
  if (!sanitized) ok = ok && limit(RLIMIT_AS, confinedAddressSpace, confinedAddressSpace);
  ok = ok && ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
  if (!sanitized) ok = ok && installFilter(threads);
  return ok;
}

}  // namespace Image::MovieFrame
