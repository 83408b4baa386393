#include "linux/PartitionNaming.h"

#include <algorithm>
#include <string_view>

namespace Platform {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool endsInDigit(const std::string& text) { return !text.empty() && isDigit(text.back()); }

}  // namespace

std::string partitionName(const std::string& disk, unsigned number) {
  return disk + (endsInDigit(disk) ? "p" : "") + std::to_string(number);
}

bool isDiskOrPartitionOf(const std::string& name, const std::string& disk) {
  if (disk.empty() || !name.starts_with(disk)) return false;
  std::string_view rest(name);
  rest.remove_prefix(disk.size());
  if (rest.empty()) return true;
  if (endsInDigit(disk)) {
    if (rest.front() != 'p') return false;
    rest.remove_prefix(1);
  }
  // A partition number has no leading zero.
  return !rest.empty() && rest.front() != '0' && std::all_of(rest.begin(), rest.end(), isDigit);
}

}  // namespace Platform
