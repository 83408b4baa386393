// vx5-oem-build SOURCE OUT: turns the readable OEM source (assets/oem/*.xml)
// into the binary OEM file the program reads. Blobs name files under the
// assets folder, the folder above the source's own. The output is written
// beside OUT and renamed over it only when complete and loadable again.

#include "Configuration/OEM/Configuration.h"
#include "Configuration/OEM/SourceBuilder.h"
#include "Foundation/File.h"
#include "Foundation/PathNames.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: vx5-oem-build SOURCE OUT\n");
    return 2;
  }
  const std::string source = argv[1];
  const std::string out = argv[2];
  std::string sourceDir = Files::directoryOf(source);
  if (sourceDir.empty()) sourceDir = ".";
  std::string assetsDir = Files::directoryOf(sourceDir);
  if (assetsDir.empty()) assetsDir = sourceDir == "." ? ".." : ".";

  OEM::Configuration config;
  OEM::SourceBuilder builder(assetsDir);
  if (!builder.build(source, config.root())) {
    std::fprintf(stderr, "vx5-oem-build: %s\n", builder.error().c_str());
    return 1;
  }
  const std::string temp = out + ".part";
  {
    Files::File file(temp);
    if (!file.create() || !config.save(file) || !file.close()) {
      std::fprintf(stderr, "vx5-oem-build: cannot write %s\n", temp.c_str());
      std::remove(temp.c_str());
      return 1;
    }
  }
  // What the program will read must load back.
  Files::File check(temp);
  OEM::Configuration reread;
  if (!check.open(false) || !reread.load(check)) {
    std::fprintf(stderr, "vx5-oem-build: %s does not load back\n", temp.c_str());
    std::remove(temp.c_str());
    return 1;
  }
  // Only read: a failed close loses nothing.
  (void)check.close();
  if (std::rename(temp.c_str(), out.c_str()) != 0) {
    std::fprintf(stderr, "vx5-oem-build: cannot rename %s to %s\n", temp.c_str(), out.c_str());
    std::remove(temp.c_str());
    return 1;
  }
  return 0;
}
