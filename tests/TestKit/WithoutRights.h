#pragma once

#include <functional>
#include <string>

namespace TestKit {

// Runs `body` as an ordinary user: where the tests run as root, in a forked
// child that has become "nobody" (65534) for good; otherwise right here, as
// the user the tests run as. The body answers what went wrong (empty when
// all went well), and that text is the answer; a child that dies says so.
// Keep the body to plain system calls and the code under test: the child is
// a fork of a process that may have threads.
std::string runWithoutRights(const std::function<std::string()>& body);

}  // namespace TestKit
