#pragma once

#include <optional>
#include <string>

namespace VXApp {

// The application bundle that holds a companion program found at `path`: the
// path cut just after its last ".app" folder. None when the path is empty or
// lies in no bundle; the companion is then not offered.
std::optional<std::wstring> companionBundle(const std::wstring& path);

}  // namespace VXApp
