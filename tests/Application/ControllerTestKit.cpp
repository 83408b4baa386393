#include "ControllerTestKit.h"

#include "Configuration/OEM/Configuration.h"
#include "Foundation/File.h"
#include "Foundation/FileSystem.h"
#include "Foundation/PathNames.h"
#include "Foundation/Random.h"
#include "Foundation/StaticVariant.h"
#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include "VX5BuildPaths.h"

namespace ControllerTestKit {

namespace {

std::string made(const std::string& path) {
  if (!Files::createPath(path)) throw std::runtime_error("cannot make " + path);
  return path;
}

void splitLeaf(const std::string& path, std::string& group, std::string& leaf) {
  const size_t slash = path.rfind('/');
  group = path.substr(0, slash);
  leaf = path.substr(slash + 1);
}

OEM::Group& groupOf(OEM::Configuration& oem, const std::string& path) {
  std::string group, leaf;
  splitLeaf(path, group, leaf);
  OEM::Group* current = &oem.root();
  std::string rest = group;
  while (!rest.empty()) {
    const size_t slash = rest.find('/');
    const std::string name = rest.substr(0, slash);
    rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
    if (current->groupIndex(name) < 0) current->addGroup(name);
    current = current->group(current->groupIndex(name));
  }
  return *current;
}

std::string leafOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

}  // namespace

Install::Install()
    : bin(made(dir.file("bin"))),
      share(dir.file("share/vx5")),
      home(made(dir.file("home"))),
      cwd(made(dir.file("cwd"))),
      run(made(dir.file("run"))),
      instanceId("vx5-test-" + std::to_string(Utils::random64())),
      homeEnv("HOME", home.c_str()),
      xdgEnv("XDG_DATA_HOME", nullptr),
      runtimeEnv("XDG_RUNTIME_DIR", run.c_str()) {
  ::chmod(run.c_str(), 0700);
  facts.executablePath = bin + "/vx5";
  facts.workingDirectory = cwd;
  facts.versionText = "5.32.1";
  facts.identifier = "vx5";
  facts.hostName = "testhost";
  facts.home = home;
  facts.homeSet = true;
  facts.effectiveUserId = ::geteuid();
  facts.realUserId = ::getuid();
  // A test never replaces its own process: a restart it did not ask for fails.
  facts.replaceProcess = [](const std::string& program, const std::vector<std::string>&) {
    ADD_FAILURE() << "unexpected restart through " << program;
    return ENOEXEC;
  };
}

void Install::writeOEM(const std::string& path, const std::function<void(OEM::Configuration&)>& edit) const {
  Files::File in(std::string(VX5_OEM_FILE));
  if (!in.open(false)) throw std::runtime_error("missing fixture " + std::string(VX5_OEM_FILE));
  OEM::Configuration oem;
  if (!oem.load(in)) throw std::runtime_error("cannot read " + std::string(VX5_OEM_FILE));
  setOEMString(oem, "Settings/SingleInstanceID", instanceId);
  if (edit) edit(oem);
  ASSERT_TRUE(Files::createPath(Files::directoryOf(path))) << path;
  Files::File out(path);
  ASSERT_TRUE(out.create()) << path;
  ASSERT_TRUE(oem.save(out)) << path;
  ASSERT_TRUE(out.close()) << path;
}

void Install::writeDamagedOEM(const std::string& path) const {
  const std::vector<std::uint8_t> bytes = TestKit::readFileBytes(VX5_OEM_FILE);
  ASSERT_TRUE(Files::createPath(Files::directoryOf(path))) << path;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size() / 2));
}

void setOEMString(OEM::Configuration& oem, const std::string& path, const std::string& value) {
  OEM::Group& group = groupOf(oem, path);
  group.removeValue(leafOf(path));
  group.addValue(leafOf(path), Utils::StaticVariant(value));
}

void setOEMBool(OEM::Configuration& oem, const std::string& path, bool value) {
  OEM::Group& group = groupOf(oem, path);
  group.removeValue(leafOf(path));
  group.addValue(leafOf(path), Utils::StaticVariant(value));
}

void setOEMInteger(OEM::Configuration& oem, const std::string& path, int value) {
  OEM::Group& group = groupOf(oem, path);
  group.removeValue(leafOf(path));
  group.addValue(leafOf(path), Utils::StaticVariant(value));
}

void setOEMBlob(OEM::Configuration& oem, const std::string& path, const std::vector<std::uint8_t>& bytes) {
  OEM::Group& group = groupOf(oem, path);
  group.removeValue(leafOf(path));
  group.addValue(leafOf(path), Utils::StaticVariant(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void removeOEMValue(OEM::Configuration& oem, const std::string& path) { groupOf(oem, path).removeValue(leafOf(path)); }

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeText(const std::string& path, const std::string& text) {
  ASSERT_TRUE(Files::createPath(Files::directoryOf(path))) << path;
  std::ofstream(path, std::ios::binary) << text;
}

void copyTranslationFixtures(const std::string& folder) {
  for (const char* name : {"de.lng", "en.lng", "pt.lng", "functions.lua"}) {
    const std::vector<std::uint8_t> bytes = TestKit::readFileBytes(TestKit::fixturePath(std::string("translation/") + name));
    writeText(folder + "/" + name, std::string(bytes.begin(), bytes.end()));
  }
}

}  // namespace ControllerTestKit
