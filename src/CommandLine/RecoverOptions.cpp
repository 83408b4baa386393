#include "CommandLine/RecoverOptions.h"

#include <charconv>
#include <set>
#include <sstream>

namespace CommandLine {

namespace {

// A whole decimal number from `least` to `most` and nothing else.
bool parseNumber(const std::string& text, std::uint64_t least, std::uint64_t most, std::uint64_t& value) {
  if (text.empty() || text[0] < '0' || text[0] > '9') return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && value >= least && value <= most;
}

}  // namespace

ParsedArguments parseRecoverArguments(const std::vector<std::string>& arguments) {
  ParsedArguments parsed;
  RecoverOptions& options = parsed.FOptions;
  std::vector<std::string> positional;
  std::set<std::string> seen;
  const auto fail = [&parsed](const std::string& error) {
    parsed.FError = error;
    return parsed;
  };
  // Asked for help or the version, the rest does not matter (help first).
  for (const std::string& argument : arguments) {
    if (argument == "--") break;
    if (argument == "-h" || argument == "--help") {
      options.FAction = RecoverOptions::EAction::help;
      return parsed;
    }
  }
  for (const std::string& argument : arguments) {
    if (argument == "--") break;
    if (argument == "--version") {
      options.FAction = RecoverOptions::EAction::version;
      return parsed;
    }
  }
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string argument = arguments[i];
    if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
      positional.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    // "--name=value" as well as "--name value".
    std::string value;
    bool inlineValue = false;
    if (const std::size_t equals = argument.find('='); argument.rfind("--", 0) == 0 && equals != std::string::npos) {
      value = argument.substr(equals + 1);
      argument.resize(equals);
      inlineValue = true;
    }
    static const std::set<std::string> withValue = {"--types",     "-t",     "--threads", "--cache-mib",
                                                    "--report",    "--log",  "--partition", "--offset",
                                                    "--format",    "--fs-search", "--hash",
                                                    "--writers"};
    const bool takesValue = withValue.count(argument) != 0;
    if (inlineValue && !takesValue) return fail(argument + " takes no value");
    if (takesValue && !inlineValue) {
      if (i + 1 >= arguments.size()) return fail(argument + " needs a value");
      value = arguments[++i];
    }
    const std::string name = argument == "-t" ? "--types" : argument == "-h" ? "--help" : argument == "-q" ? "--quiet"
                                                                                        : argument;
    if (!seen.insert(name).second) return fail(name + " is given twice");
    std::uint64_t number = 0;
    if (name == "--help") {
      options.FAction = RecoverOptions::EAction::help;
    } else if (name == "--list") {
      options.FAction = RecoverOptions::EAction::listDevices;
    } else if (name == "--list-types") {
      options.FAction = RecoverOptions::EAction::listTypes;
    } else if (name == "--types") {
      std::stringstream list(value);
      for (std::string type; std::getline(list, type, ',');)
        if (!type.empty()) options.FTypes.push_back(type);
      if (options.FTypes.empty()) return fail("--types names no file type");
    } else if (name == "--no-file-systems") {
      options.FFileSystems = false;
    } else if (name == "--deleted-only") {
      options.FDeletedOnly = true;
    } else if (name == "--fs-search") {
      if (value != "quick" && value != "full") return fail("--fs-search takes quick or full: " + value);
      options.FFsSearch = value == "quick" ? RecoverOptions::EFsSearch::quick : RecoverOptions::EFsSearch::full;
    } else if (name == "--no-reassembly") {
      options.FReassembly = false;
    } else if (name == "--threads") {
      if (!parseNumber(value, 1, 256, number)) return fail("--threads takes a whole number from 1 to 256: " + value);
      options.FThreads = static_cast<unsigned>(number);
    } else if (name == "--writers") {
      if (!parseNumber(value, 1, 16, number)) return fail("--writers takes a whole number from 1 to 16: " + value);
      options.FWriters = static_cast<unsigned>(number);
    } else if (name == "--cache-mib") {
      if (!parseNumber(value, 1, 4095, number)) return fail("--cache-mib takes a whole number from 1 to 4095: " + value);
      options.FCacheMiB = static_cast<std::uint32_t>(number);
    } else if (name == "--report") {
      if (value.empty()) return fail("--report needs a file name");
      options.FReport = value;
    } else if (name == "--list-files") {
      options.FListFiles = true;
    } else if (name == "--format") {
      if (value == "text") options.FListFormat = EListFormat::text;
      else if (value == "jsonl") options.FListFormat = EListFormat::jsonl;
      else if (value == "csv") options.FListFormat = EListFormat::csv;
      else return fail("--format takes text, jsonl or csv: " + value);
    } else if (name == "--partition") {
      if (!parseNumber(value, 1, 4096, number)) return fail("--partition takes a whole number from 1 to 4096: " + value);
      options.FPartition = static_cast<std::uint32_t>(number);
    } else if (name == "--offset") {
      if (!parseNumber(value, 0, UINT64_MAX, number)) return fail("--offset takes a byte offset: " + value);
      options.FOffset = number;
    } else if (name == "--log") {
      if (value.empty()) return fail("--log needs a file name");
      options.FLog = value;
    } else if (name == "--hash") {
      options.FHashes = HashChoice{false, false, false};
      std::stringstream list(value);
      for (std::string hash; std::getline(list, hash, ',');) {
        if (hash.empty()) continue;
        if (hash == "md5") options.FHashes.FMd5 = true;
        else if (hash == "sha1") options.FHashes.FSha1 = true;
        else if (hash == "sha256") options.FHashes.FSha256 = true;
        else return fail("--hash takes md5, sha1 and sha256, separated by commas: " + hash);
      }
      if (!options.FHashes.FMd5 && !options.FHashes.FSha1 && !options.FHashes.FSha256)
        return fail("--hash names no hash");
    } else if (name == "--verbose") {
      options.FVerbose = true;
    } else if (name == "--quiet") {
      options.FQuiet = true;
    } else {
      return fail("unknown option " + argument);
    }
  }
  if (options.FAction == RecoverOptions::EAction::help) return parsed;
  if (options.FAction != RecoverOptions::EAction::scan) {
    if (!positional.empty() || seen.size() > 1) return fail("--list and --list-types take nothing else");
    return parsed;
  }
  if (seen.count("--format") != 0 && !options.FListFiles) return fail("--format needs --list-files");
  if (options.FListFiles && !options.FReport.empty()) return fail("--list-files writes no report");
  if (options.FListFiles && seen.count("--hash") != 0) return fail("--list-files writes nothing to hash");
  const std::size_t needed = options.FListFiles ? 1 : 2;
  if (positional.size() < needed)
    return fail(options.FListFiles ? "a source is needed" : "a source and an output folder are needed");
  if (positional.size() > needed) return fail("too many arguments: " + positional[needed]);
  for (const std::string& path : positional)
    if (path.empty()) return fail("an empty path");
  if (options.FPartition && options.FOffset) return fail("--partition and --offset exclude each other");
  if (options.FDeletedOnly && !options.FFileSystems) return fail("--deleted-only needs the file-system part");
  if (seen.count("--fs-search") != 0 && !options.FFileSystems) return fail("--fs-search needs the file-system part");
  options.FSource = positional[0];
  if (!options.FListFiles) options.FOutput = positional[1];
  return parsed;
}

}  // namespace CommandLine
