#pragma once

#include "Application/RestartState.h"

#include <functional>
#include <optional>
#include <string>

namespace Application {

// A user of the system: ids and home folder.
struct UserAccount {
  unsigned uid = 0;
  unsigned gid = 0;
  std::string home;

  bool operator==(const UserAccount&) const = default;
};

// The account of a user id; nothing for an id the system does not know.
using UserLookup = std::function<std::optional<UserAccount>(unsigned uid)>;
// The system's user database (getpwuid_r).
std::optional<UserAccount> systemUserAccount(unsigned uid);

// The user the program runs for after the restart with administrator rights,
// to whom what it saves belongs; nothing otherwise. Taken only when all of
// these hold: we run as root (effective and real), the launcher's polkit
// request names the user who asked for the rights (PKEXEC_UID: a decimal
// number, set by pkexec for what it starts, never by the caller), the place
// the program before the restart handed on names the same real user
// ("user=" of the "--restart=" argument), that user is not root, and the
// system knows the user. A root shell that merely inherited PKEXEC_UID, or a
// place handed on by anyone else, gives nothing.
std::optional<UserAccount> restartedUser(unsigned effectiveUserId, unsigned realUserId,
                                         const std::optional<std::string>& launcherUser,
                                         const std::optional<RestartState>& place, const UserLookup& lookup);

}  // namespace Application
