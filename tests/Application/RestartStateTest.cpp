// The wizard's place across a restart: one argument out, the same place in;
// anything else in the argument drops the whole place.
#include "Application/AdminRefusal.h"
#include "Application/RestartState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace RestartStateTestFile {

namespace {

using Application::RestartState;

TEST(RestartStateTest, APlaceComesBackAsItWentOutWhateverItsPathsHold) {
  RestartState full;
  full.FPage = "Device";
  full.FCategories = 11;
  full.FFragmented = true;
  full.FBrand = "Canon";
  full.FDevice = "/home/ann/card image & more=1%.img";
  full.FDestination = "/home/ann/Recovered Files/\"$(rm -rf ~)\"\n`x`;|<>";
  full.FUser = 1000;
  RestartState partial;
  partial.FPage = "TypeBrand";
  partial.FCategories = 0;
  const std::vector<RestartState> places = {full, RestartState{}, partial};
  for (const RestartState& place : places) {
    const std::string argument = Application::restartArgument(place);
    EXPECT_EQ(argument.rfind("--restart=", 0), 0u);
    // Nothing a shell would read: no blank, quote, dollar or newline.
    EXPECT_EQ(argument.find_first_of(" \"'$`;|<>\n\\"), std::string::npos) << argument;
    EXPECT_EQ(Application::parseRestartArgument(argument), place) << argument;
  }
}

TEST(RestartStateTest, AnythingUnknownRepeatedOrOutOfBoundsDropsThePlace) {
  const std::string longPath = "%2F" + std::string(Application::restartPathLimit, 'a');
  const char* const refused[] = {
      "--restart=page=Scan",                   // a page that needs a scan the restart does not keep
      "--restart=page=Device&page=Device",     // repeated
      "--restart=owner=1000",                  // unknown
      "--restart=user=root",                   // a user is a number
      "--restart=user=4294967295",             // (uid_t)-1 is no user
      "--restart=user=1000&user=1000",         // repeated
      "--restart=user=%2D1",
      "--restart=categories=16",               // beyond the four categories
      "--restart=categories=-1",
      "--restart=categories=1x",
      "--restart=fragmented=2",
      "--restart=brand=Can%0Aon",              // a control character in a name
      "--restart=brand=",                      // empty
      "--restart=destination=relative%2Fpath", // not absolute
      "--restart=destination=%2Fa%00b",        // NUL
      "--restart=device=%2Fa%2",               // cut escape
      "--restart=device=%2Fa%zz",              // not hex
      "--restart=device=/a",                   // "/" is written encoded only
      "--restart=page=Device&",                // trailing "&"
      "--restart=page",                        // no "="
      "--restart==Device",                     // no name
      "--restartpage=Device",                  // not the argument
      "-restart=page=Device",
  };
  for (const char* argument : refused) EXPECT_FALSE(Application::parseRestartArgument(argument)) << argument;
  EXPECT_FALSE(Application::parseRestartArgument("--restart=destination=" + longPath));
  EXPECT_FALSE(Application::parseRestartArgument("--restart=page=Device" +
                                                 std::string(Application::restartArgumentLimit, '~')));
  EXPECT_TRUE(Application::parseRestartArgument("--restart="));
}

TEST(RestartStateTest, TheCommandLineHasAtMostOnePlace) {
  const char* one[] = {"vx5", "--sync", "--restart=page=Device", nullptr};
  ASSERT_TRUE(Application::restartStateFromCommandLine(3, one));
  EXPECT_EQ(Application::restartStateFromCommandLine(3, one)->FPage, "Device");
  const char* none[] = {"vx5", nullptr};
  EXPECT_FALSE(Application::restartStateFromCommandLine(1, none));
  const char* two[] = {"vx5", "--restart=page=Device", "--restart=page=Welcome", nullptr};
  EXPECT_FALSE(Application::restartStateFromCommandLine(3, two));
  const char* bad[] = {"vx5", "--restart=page=Scan", nullptr};
  EXPECT_FALSE(Application::restartStateFromCommandLine(2, bad));
}

TEST(RestartStateTest, TheLaunchersReasonNamesItsMessage) {
  using Application::AdminRefusal;
  struct Case {
    const char* value;
    AdminRefusal refusal;
    const char* key;
    bool offeredAgain;  // the Device page may offer the restart once more
  };
  const Case cases[] = {
      {nullptr, AdminRefusal::None, "", true},
      {"", AdminRefusal::None, "", true},
      // The user may answer the request this time, or type the password right.
      {"dismissed", AdminRefusal::Dismissed, "AdminRights.Dismissed", true},
      {"not-authorised", AdminRefusal::NotAuthorised, "AdminRights.NotAuthorised", true},
      // Nothing can ask for a password: the same request fails the same way.
      {"no-agent", AdminRefusal::NoAgent, "AdminRights.NoAgent", false},
      {"no-pkexec", AdminRefusal::NoPkexec, "AdminRights.NoPkexec", false},
      // An older launcher, or anything else: still no second question at start.
      {"declined", AdminRefusal::Unknown, "AdminRights.Declined", true},
      {"Dismissed", AdminRefusal::Unknown, "AdminRights.Declined", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    EXPECT_EQ(Application::adminRefusalFromEnvironment(c.value), c.refusal);
    EXPECT_EQ(Application::adminRefusalTextKey(c.refusal), c.key);
    EXPECT_EQ(Application::adminRestartWorthOffering(c.refusal), c.offeredAgain);
  }
}

}  // namespace

}  // namespace RestartStateTestFile
