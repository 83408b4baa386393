#include "linux/discrec/SysfsRecorders.h"

#include "linux/SysfsBlockDevices.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace DiscRec::LibBurn {

namespace fs = std::filesystem;

namespace {

bool isOpticalName(const std::string& name) {
  return name.size() > 2 && name.starts_with("sr") &&
         std::all_of(name.begin() + 2, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The attribute's text without surrounding blanks (SCSI pads them); empty
// when the attribute is missing.
std::string attribute(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::string text(256, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

}  // namespace

std::vector<RecorderSpec> readSysfsRecorders(const std::string& sysRoot) {
  std::vector<RecorderSpec> recorders;
  std::error_code ec;
  const fs::path classDir = fs::path(sysRoot) / "class" / "block";
  const fs::path root = fs::weakly_canonical(sysRoot, ec);
  std::vector<std::string> names;
  for (fs::directory_iterator it(classDir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (isOpticalName(name)) names.push_back(name);
  }
  std::sort(names.begin(), names.end(), ::Platform::naturalLess);
  for (const std::string& name : names) {
    const fs::path entry = classDir / name;
    RecorderSpec spec;
    spec.address = "/dev/" + name;
    std::error_code realError;
    const fs::path real = fs::canonical(entry, realError);
    const std::string rootText = root.string();
    const std::string realText = real.string();
    if (!realError && !rootText.empty() && realText.size() > rootText.size() && realText.starts_with(rootText) &&
        realText[rootText.size()] == '/')
      spec.id = realText.substr(rootText.size());
    else
      spec.id = "/class/block/" + name;
    spec.vendor = attribute(entry / "device" / "vendor");
    spec.product = attribute(entry / "device" / "model");
    spec.revision = attribute(entry / "device" / "rev");
    recorders.push_back(std::move(spec));
  }
  return recorders;
}

}  // namespace DiscRec::LibBurn
