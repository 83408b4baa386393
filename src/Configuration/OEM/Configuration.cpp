#include "Configuration/OEM/Configuration.h"

#include "Configuration/OEM/FileRecords.h"

namespace OEM {

namespace {
constexpr const char* beginTag = "QKOEMB0";
constexpr const char* endTag = "QKOEME0";
}  // namespace

Configuration::Configuration() : FRoot(std::make_unique<Group>()) {}

Configuration::~Configuration() = default;

bool Configuration::load(Utils::RandomAccessStream& stream) {
  FRoot = std::make_unique<Group>();
  if (!FileRecords::readTag(stream, beginTag)) return false;
  auto root = std::make_unique<Group>();
  if (!root->read(stream)) return false;
  // Only the presence of the 7 end bytes counts, not their content.
  std::string end;
  if (!FileRecords::readBytes(stream, 7, end)) return false;
  FRoot = std::move(root);
  return true;
}

bool Configuration::save(Utils::RandomAccessStream& stream) const {
  return FileRecords::writeTag(stream, beginTag) && FRoot->write(stream) && FileRecords::writeTag(stream, endTag);
}

}  // namespace OEM
