// Whom the program saves files for after the restart with administrator
// rights: only the user both the launcher and the place handed on name.
#include "Application/RestartedUser.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace RestartedUserTestFile {

namespace {

using Application::RestartState;
using Application::UserAccount;

std::optional<RestartState> placeOf(std::optional<unsigned> user) {
  RestartState place;
  place.FUser = user;
  return place;
}

TEST(RestartedUserTest, TakesTheUserOnlyFromTheLaunchersTrustedPath) {
  // Users 1000 and 1001 exist.
  const Application::UserLookup lookup = [](unsigned uid) -> std::optional<UserAccount> {
    if (uid != 1000 && uid != 1001) return std::nullopt;
    return UserAccount{uid, uid + 100, "/home/u" + std::to_string(uid)};
  };
  struct Case {
    const char* name;
    unsigned effective, real;
    std::optional<std::string> launcherUser;
    std::optional<RestartState> place;
    std::optional<unsigned> expected;
  } const cases[] = {
      {"restarted through the launcher", 0, 0, "1000", placeOf(1000), 1000},
      {"not root", 1000, 1000, "1000", placeOf(1000), std::nullopt},
      {"set-uid only: the real user is not root", 0, 1000, "1000", placeOf(1000), std::nullopt},
      {"no PKEXEC_UID", 0, 0, std::nullopt, placeOf(1000), std::nullopt},
      {"a root shell with PKEXEC_UID, no place", 0, 0, "1000", std::nullopt, std::nullopt},
      {"a place without a user", 0, 0, "1000", placeOf(std::nullopt), std::nullopt},
      {"another user before the restart", 0, 0, "1000", placeOf(1001), std::nullopt},
      {"root asked", 0, 0, "0", placeOf(0), std::nullopt},
      {"unknown user", 0, 0, "1002", placeOf(1002), std::nullopt},
      {"not a number", 0, 0, "1000x", placeOf(1000), std::nullopt},
      {"signed", 0, 0, "+1000", placeOf(1000), std::nullopt},
      {"blank", 0, 0, " 1000", placeOf(1000), std::nullopt},
      {"empty", 0, 0, "", placeOf(0), std::nullopt},
      {"too large", 0, 0, "99999999999", placeOf(1000), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<UserAccount> user = Application::restartedUser(c.effective, c.real, c.launcherUser, c.place, lookup);
    ASSERT_EQ(user.has_value(), c.expected.has_value());
    if (!user) continue;
    EXPECT_EQ(user->uid, *c.expected);
    EXPECT_EQ(user->gid, *c.expected + 100);
    EXPECT_EQ(user->home, "/home/u" + std::to_string(*c.expected));
  }
}

TEST(RestartedUserTest, TheSystemKnowsTheUserWeRunAs) {
  const std::optional<UserAccount> self = Application::systemUserAccount(::getuid());
  ASSERT_TRUE(self.has_value());
  EXPECT_EQ(self->uid, ::getuid());
  EXPECT_FALSE(self->home.empty());
  EXPECT_FALSE(Application::systemUserAccount(4000000000u).has_value());
}

}  // namespace

}  // namespace RestartedUserTestFile
