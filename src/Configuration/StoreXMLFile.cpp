#include "Configuration/StoreXMLFile.h"

#include "Configuration/Group.h"
#include "Foundation/FileSystem.h"
#include "Foundation/Log.h"
#include "Foundation/PathNames.h"
#include "Foundation/StringConversion.h"
#include "XML/Document.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace Configuration {

namespace {

// Element names must be XML names, or the saved file would not load again
// and every setting in it would be lost at the next start.
bool isElementName(const std::string& name) {
  if (name.empty()) return false;
  // As the XML library reads names: a letter, "_" or a UTF-8 byte first.
  auto letter = [](unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80; };
  if (!letter(static_cast<unsigned char>(name[0]))) return false;
  for (unsigned char c : name)
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '-' && c != '.' && c != ':') return false;
  return true;
}

void writeGroup(const Group& group, XML::Element element) {
  element.setAttribute("Type", "Group");
  for (std::size_t i = 0; i < group.directChildGroupCount(); ++i) {
    const Group* child = group.directChildGroupPtr(i);
    if (!isElementName(child->name())) {
      LOGG_WARNING << "Setting group '" << child->name() << "' not saved: not an XML element name";
      continue;
    }
    writeGroup(*child, element.insertEndChild(child->name()));
  }
  for (std::size_t i = 0; i < group.directChildValueCount(); ++i) {
    const Value* value = group.directChildValuePtr(i);
    if (value->type() == Value::vtNone) continue;
    if (!isElementName(value->name())) {
      LOGG_WARNING << "Setting '" << value->name() << "' not saved: not an XML element name";
      continue;
    }
    XML::Element child = element.insertEndChild(value->name());
    switch (value->type()) {
      case Value::vtInteger:
        child.setAttribute("Type", "Integer");
        child.setAttribute("Value", value->asInteger());
        break;
      case Value::vtString:
        child.setAttribute("Type", "String");
        child.setAttribute("Value", value->asString());
        break;
      default:
        child.setAttribute("Type", "Float");
        child.setAttribute("Value", Utils::toString<float>(value->asFloat()));
        break;
    }
  }
}

bool readGroup(Group& group, const XML::Element& element, int depth) {
  if (depth >= StoreXMLFile::maxDepth) return false;
  for (XML::Element child = element.firstChildElement(); child; child = child.nextSiblingElement()) {
    const char* type = child.attribute("Type");
    if (!type) return false;
    const std::string_view kind(type);
    const std::string& name = child.valueStr();
    if (kind == "Group") {
      if (!readGroup(*group.group(name), child, depth + 1)) return false;
      continue;
    }
    const char* text = child.attribute("Value");
    if (!text) return false;
    if (kind == "Integer") {
      Value parsed(name);
      parsed.set(std::string(text));
      group.value(name)->set(parsed.asInteger());
    } else if (kind == "String")
      group.value(name)->set(std::string(text));
    else if (kind == "Float")
      group.value(name)->set(static_cast<float>(child.attributeDouble("Value")));
    else
      return false;
  }
  return true;
}

// The whole text to a new file in the target's folder, synced, then renamed
// over the target: a crash leaves the old file or the new one, never half.
bool writeAtomically(const std::string& fileName, const std::string& text) {
  std::string temp = fileName + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  const char* data = text.data();
  std::size_t left = text.size();
  bool ok = true;
  while (ok && left > 0) {
    const ssize_t n = ::write(fd, data, left);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) {
      data += n;
      left -= static_cast<std::size_t>(n);
    }
  }
  ok = ok && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temp.c_str(), fileName.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  // The rename itself reaches the disk with the folder.
  const std::string folder = Files::directoryOf(fileName);
  const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

}  // namespace

StoreXMLFile::StoreXMLFile(const std::string& fileName) : FFileName(fileName) {
  const char* home = std::getenv("HOME");
  if (!FFileName.empty() && FFileName[0] == '~' && home) FFileName = std::string(home) + "/" + FFileName.substr(1);
  LOG_TRACE << "";
}

void StoreXMLFile::log(Log::ObjectLogger& logger) const { Log::logField(logger, "FFileName", FFileName); }

bool StoreXMLFile::moveAside() {
  struct stat info;
  if (::lstat(FFileName.c_str(), &info) != 0) return errno == ENOENT;
  for (int n = 0; n < 1000; ++n) {
    const std::string backup = FFileName + ".bak" + (n == 0 ? std::string() : "." + std::to_string(n));
    if (::renameat2(AT_FDCWD, FFileName.c_str(), AT_FDCWD, backup.c_str(), RENAME_NOREPLACE) == 0) {
      LOG_WARNING << "Settings file could not be loaded; kept it as " << backup;
      return true;
    }
    if (errno == EEXIST) continue;
    // File systems without RENAME_NOREPLACE: link refuses an existing name too.
    if (errno != EINVAL || ::link(FFileName.c_str(), backup.c_str()) != 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    ::unlink(FFileName.c_str());
    LOG_WARNING << "Settings file could not be loaded; kept it as " << backup;
    return true;
  }
  return false;
}

bool StoreXMLFile::create() {
  if (!moveAside()) {
    LOG_ERROR << "Could not move the settings file aside; it is left as it is";
    return false;
  }
  return save(Group());
}

Group* StoreXMLFile::load() {
  if (FFileName.empty()) return nullptr;
  XML::Document document;
  if (!document.loadFile(FFileName)) return nullptr;
  const XML::Element root = document.rootElement();
  if (!root) return nullptr;
  auto group = std::make_unique<Group>();
  if (!readGroup(*group, root, 0)) return nullptr;
  return group.release();
}

bool StoreXMLFile::save(const Group& root) {
  XML::Document document;
  writeGroup(root, document.insertEndChild("Config"));
  const std::string folder = Files::directoryOf(FFileName);
  if (!folder.empty() && !Files::createPath(folder)) {
    LOG_WARNING << "Settings not saved: could not make the folder " << folder;
    return false;
  }
  return writeAtomically(FFileName, document.toText());
}

}  // namespace Configuration

namespace Configuration {

// The factory lives with the one kind it makes, so the interface needs no
// implementation.
Store* Store::createStore(int kind, const std::string& fileName) {
  return kind == kindXMLFile ? new StoreXMLFile(fileName) : nullptr;
}

}  // namespace Configuration
