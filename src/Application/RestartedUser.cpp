#include "Application/RestartedUser.h"

#include <pwd.h>
#include <unistd.h>

#include <charconv>
#include <vector>

namespace Application {

std::optional<UserAccount> systemUserAccount(unsigned uid) {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(static_cast<uid_t>(uid), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
    return std::nullopt;
  return UserAccount{static_cast<unsigned>(found->pw_uid), static_cast<unsigned>(found->pw_gid),
                     found->pw_dir != nullptr ? found->pw_dir : ""};
}

std::optional<UserAccount> restartedUser(unsigned effectiveUserId, unsigned realUserId,
                                         const std::optional<std::string>& launcherUser,
                                         const std::optional<RestartState>& place, const UserLookup& lookup) {
  if (effectiveUserId != 0 || realUserId != 0 || !launcherUser || !place || !place->FUser) return std::nullopt;
  const std::string& text = *launcherUser;
  // Digits only: from_chars alone would take a leading "-" or stop early.
  if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  unsigned uid = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), uid);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (uid == 0 || uid != *place->FUser || !lookup) return std::nullopt;
  std::optional<UserAccount> account = lookup(uid);
  if (!account || account->uid != uid) return std::nullopt;
  return account;
}

}  // namespace Application
