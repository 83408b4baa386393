#pragma once

namespace Image::MovieFrame {

// Limits the helper puts on itself after opening the movie and before reading
// a byte of it, so that a decoder fault a hostile movie provokes cannot
// spread: no core file, no file written, bounded CPU time, no privilege gained
// through exec; outside the sanitizer builds (whose shadow memory and leak
// check need more) also bounded address space, no new process or thread, and
// a system-call filter that lets only reads and writes on open descriptors,
// non-executable memory, futexes, clocks and the exit through (x86-64 and
// arm64). False when one of them could not be set: the helper then refuses to
// run.
//
// With threads allowed (libheif's HEVC and AV1 decoders start worker threads
// of their own and cannot decode without them), the filter lets clone through
// only for a thread of this process (CLONE_THREAD), never a new process, and
// the process-count limit, which counts threads too, is left unset.
// cpuSeconds: the CPU time limit (a helper that decodes many files replaces
// itself before it is reached: see its reader).
inline constexpr unsigned long confinedCpuSeconds = 20;
enum class EThreads { None, Allowed };
[[nodiscard]] bool confineProcess(EThreads threads = EThreads::None, unsigned long cpuSeconds = confinedCpuSeconds);

// What confineProcess sets.
inline constexpr unsigned long long confinedAddressSpace = 1ull << 30;

}  // namespace Image::MovieFrame
