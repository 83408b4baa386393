#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Utils {
class DataView;
}

namespace ContentRecognition::QuickTime {

// The offset in [begin, end) where the nearest of the patterns begins, all
// bits set when none. The view's search goes window by window: the first
// ends 4 bytes past the next multiple of 4 MiB above begin, each next one
// 4 MiB later, so the nearest hit ends the search without the rest of a long
// range being searched. An occurrence that begins inside a window and
// reaches past its end is found there.
std::uint64_t findNextPattern(Utils::DataView& view, const std::vector<std::string>& patterns, std::uint64_t begin,
                              std::uint64_t end);

}  // namespace ContentRecognition::QuickTime
