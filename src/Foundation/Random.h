#pragma once

namespace Utils {

// A 64-bit random number from the kernel (getrandom), different in every
// process and after every fork; for work-file names and simulated faults.
// Should getrandom be unavailable, a generator seeded once per process from
// the best source left takes over. Thread-safe.
unsigned long long random64();

}  // namespace Utils
