#pragma once

// Checks a report against DFXML's schema (tests/fixtures/dfxml, with the
// schema of the program's own elements) with xmllint, as a reader of the
// report would.

#include "Foundation/Process.h"
#include "VX5BuildPaths.h"

#include <string>

namespace CommandLineTestKit {

inline const std::string& dfxmlSchemaPath() {
  static const std::string path = std::string(VX5_FIXTURES_DIR) + "/dfxml/dfxml.xsd";
  return path;
}

// "" when `report` validates; else what xmllint said.
inline std::string schemaErrors(const std::string& report) {
  Utils::Process xmllint;
  xmllint.setExecutable("/usr/bin/xmllint");
  for (const char* argument : {"--noout", "--nonet", "--schema"}) xmllint.addArgument(argument);
  xmllint.addArgument(dfxmlSchemaPath());
  xmllint.addArgument(report);
  if (!xmllint.start()) return "xmllint cannot be started (package libxml2-utils)";
  if (!xmllint.waitFor(30000)) {
    xmllint.kill(9);
    xmllint.waitForExit();
    return "xmllint still running after 30 s";
  }
  std::string said;
  for (std::string line; xmllint.readErrorLine(line);) said += line + "\n";
  return xmllint.exitCode() == 0 ? std::string() : said.empty() ? "xmllint failed" : said;
}

}  // namespace CommandLineTestKit
