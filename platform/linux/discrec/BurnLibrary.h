#pragma once

// libburn and libisofs as this process uses them: started once, with no
// signal handlers of their own, their messages queued and handed to the
// program's log at their severity instead of being printed.

namespace DiscRec::LibBurn {

// Starts both libraries on the first call; later calls answer the first
// answer. False when either could not be started (nothing can be burned).
bool initialise();

// The worst severities among the messages drained so far; compared to learn
// whether an operation drew an error report.
struct MessageCounts {
  unsigned burnFailures = 0;     // libburn FAILURE or worse
  unsigned imageMishaps = 0;     // libisofs MISHAP or worse
};

// Moves every queued message of both libraries into the log and answers the
// running counts. Safe from any thread.
MessageCounts drainMessages();

}  // namespace DiscRec::LibBurn
