#pragma once

#include <string>

namespace Application {

// Why the restart with administrator rights did not give them, as the
// launcher (tools/vx5-admin) tells the program it starts again without them:
// VX5_ADMIN_RESTART=<reason>.
enum class AdminRefusal {
  None,           // not started again by the launcher after a refusal
  Dismissed,      // "dismissed": the user closed the password request (pkexec 126)
  NotAuthorised,  // "not-authorised": polkit refused this user (pkexec 127)
  NoAgent,        // "no-agent": nothing could ask for a password, or polkit is not running
  NoPkexec,       // "no-pkexec": pkexec is not installed
  Unknown,        // any other value ("declined" of an older launcher)
};

// The reason of the variable's value; None for no value (null) or an empty one.
AdminRefusal adminRefusalFromEnvironment(const char* value);
// The language key of the message that says why and what to do:
// "AdminRights." + Dismissed, NotAuthorised, NoAgent, NoPkexec or Declined;
// empty for None.
std::string adminRefusalTextKey(AdminRefusal refusal);
// Whether the restart with administrator rights may be offered again after
// this refusal: not when nothing could ask for a password (no agent, no
// pkexec), since the same request would fail the same way.
bool adminRestartWorthOffering(AdminRefusal refusal);

}  // namespace Application
