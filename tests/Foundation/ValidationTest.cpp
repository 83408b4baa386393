#include "Foundation/Random.h"
#include "Foundation/Validation.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <set>
#include <string>

namespace ValidationTestFile {

TEST(ValidationTest, HostNames) {
  struct Row { const char* name; bool fullyQualified; bool want; };
  const Row rows[] = {
      {"a1.b-c.de", true, true},  {"host.", true, true},      {"a.b.c", true, true},
      {"localhost", true, false}, {"-a.com", true, false},    {".com", true, false},
      {"a..b", true, false},      {"a.b1", true, false},      {"", true, false},
      {"localhost", false, true}, {"a.b-c", false, true},     {"9host.x", false, true},
      {"a.1b", false, false},     {"host.", false, false},    {"", false, false},
      {"a_b", false, false},      {"a.b.", false, false},
  };
  for (const auto& r : rows) EXPECT_EQ(Utils::isValidHostName(r.name, r.fullyQualified), r.want) << r.name;

  // A long name that almost matches is answered at once: no backtracking.
  std::string nearMiss(100000, 'a');
  nearMiss += '!';
  EXPECT_FALSE(Utils::isValidHostName(nearMiss, false));
  EXPECT_TRUE(Utils::isValidHostName(std::string(100000, 'a'), false));
}

TEST(ValidationTest, IPAddresses) {
  struct Row { const char* text; bool v4, v6, want; };
  const Row rows[] = {
      {"1.2.3.255", true, false, true},
      {"0.0.0.0", true, false, true},
      {"256.1.1.1", true, false, false},
      {"1.2.3", true, false, false},
      {"1.2.3.4.5", true, false, false},
      {"1..2.3.4", true, false, false},   // empty parts are not numbers
      {".1.2.3.4.", true, false, false},
      {" 1.2.3.4", true, false, false},
      {"1.2.3.-4", true, false, false},
      {"1.2.3.0004", true, false, false},
      {"1.2.3.4", false, true, false},     // v4 not allowed
      {"1:2:3:4:5:6:7:8", false, true, true},
      {"fe80:0:0:0:202:b3ff:fe1e:8329", false, true, true},
      {"1:2:3:4:5:6:7:g", false, true, false},
      {"1:2:3:4:5:6:7", false, true, false},
      {"1:2:3:4:5:6:7:8:9", false, true, false},
      {"12345::1", false, true, false},
      {"fe80::1", false, true, true},
      {"::1", false, true, true},
      {"::", false, true, true},
      {"1::2::3", false, true, false},
      {"1:2:3:4::5:6:7:8", false, true, false},  // "::" must stand for at least one group
      {":1:2:3:4:5:6:7", false, true, false},
      {"1:2:3:4:5:6:7:8", true, false, false},   // v6 not allowed
      {"10.0.0.1", true, true, true},
      {"", true, true, false},
  };
  for (const auto& r : rows) EXPECT_EQ(Utils::isValidIPAddress(r.text, r.v4, r.v6), r.want) << r.text;
}

TEST(ValidationTest, Ports) {
  struct Row { const char* text; bool want; };
  const Row rows[] = {{" 80 ", true}, {"1", true},      {"65535", true}, {"0", false},
                      {"65536", false}, {"80x", false}, {"", false},     {"  ", false},
                      {"99999999999999999999", false}, {"\t443\t", true}};
  for (const auto& r : rows) EXPECT_EQ(Utils::isValidPort(r.text), r.want) << r.text;
}

TEST(ValidationTest, ByteFieldTests) {
  using B = std::basic_string<unsigned char>;
  struct Row { const char* name; B bytes; bool strict, anyPadding; };
  const Row rows[] = {
      {"FFPadding", B{'A', 'B', 0, 0xFF, 0xFF}, false, true},
      {"NulPadding", B{'A', 'B', 0, 0, 0}, true, true},
      {"MixedPadding", B{'A', 0, 0x20, 0x21}, false, false},
      {"ControlChar", B{'A', 0x09}, false, false},
      {"HighByte", B{'A', 0x80, 0}, false, false},
      {"NoNul", B{'A', 'B', 0x7F}, true, true},
      {"NulLast", B{'A', 0}, true, true},
      {"Empty", B{}, true, true},
      {"OnlyNuls", B{0, 0, 0}, true, true},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(Utils::isPrintableText(r.bytes.data(), r.bytes.size(), false), r.strict) << r.name;
    EXPECT_EQ(Utils::isPrintableText(r.bytes.data(), r.bytes.size(), true), r.anyPadding) << r.name;
  }
  EXPECT_TRUE(Utils::isAllByte("\xFF\xFF", 2, '\xFF'));
  EXPECT_FALSE(Utils::isAllByte("\xFF\xFE", 2, '\xFF'));
  EXPECT_TRUE(Utils::isAllZero("", 0));
  EXPECT_TRUE(Utils::isAllZero("\0\0\0", 3));
  EXPECT_FALSE(Utils::isAllZero("\0\0\1", 3));
}

TEST(RandomTest, ValuesDifferBetweenCallsAndProcesses) {
  std::set<unsigned long long> seen;
  unsigned long long anyBit = 0;
  unsigned long long allBits = ~0ull;
  for (int i = 0; i < 1000; ++i) {
    const auto v = Utils::random64();
    seen.insert(v);
    anyBit |= v;
    allBits &= v;
  }
  EXPECT_EQ(seen.size(), 1000u);
  EXPECT_EQ(anyBit, ~0ull);  // every bit is sometimes set...
  EXPECT_EQ(allBits, 0ull);  // ...and sometimes clear

  // The platform's rand() repeats its sequence in every process; these must
  // not: two forked children (sharing all our state) draw different values.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  for (int child = 0; child < 2; ++child) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const auto v = Utils::random64();
      _exit(write(fds[1], &v, sizeof v) == sizeof v ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  unsigned long long values[2] = {};
  ASSERT_EQ(read(fds[0], values, sizeof values), static_cast<ssize_t>(sizeof values));
  close(fds[0]);
  close(fds[1]);
  EXPECT_NE(values[0], values[1]);
  EXPECT_EQ(seen.count(values[0]) + seen.count(values[1]), 0u);
}

}  // namespace ValidationTestFile
