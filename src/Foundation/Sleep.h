#pragma once

namespace Utils {

// Suspends the calling thread for that many milliseconds (0 or less: returns).
// A signal does not cut the sleep short.
void sleepMS(int milliseconds);

}  // namespace Utils
