// vx5-scan IMAGE OUTDIR [--types NAME,NAME...] [--defrag] [--defrag-unit N] [--cache-mib N] [--threads N] [--range-mib N] [--verbose]
// vx5-scan IMAGE OUTDIR --fs LEVEL [--deleted-only] [--cache-mib N] [--verbose]
// vx5-scan IMAGE OUTDIR --merged [--deleted-only] [--types ...] [--defrag] [--defrag-unit N] [--cache-mib N]
// vx5-scan IMAGE --no-output [options as above]
//
// Development tool over the command-line recovery library (src/CommandLine,
// which vx5-recover uses too): runs the engine's content scan over a disk image (a
// regular file or a block device) with the engine's default settings and
// writes every file it finds into OUTDIR (f000001.jpg, f000002.lnk, ...,
// numbered on after the highest fNNNNNN file already there; existing files are
// never overwritten), then prints how many files and bytes it recovered, the
// seconds the scan took and the image's scan rate in MB/s (10^6 bytes), and
// the most bytes of found files that waited to be written at once (offered
// to the writer and not yet handed back): the read cache keeps their chunks.
// The image is checked first, then OUTDIR (created when missing), before
// anything is scanned; an OUTDIR on the block device to be scanned (on it, a
// partition of it, or a volume built on either) is refused before either is
// opened or made. Unfinished files (".vx5-*.part") that a killed run left
// in OUTDIR or below are removed first. SIGINT or SIGTERM cancels the scan: the file being
// written is removed, the summary is printed and the exit code is 128 + the
// signal's number. A file that cannot be created or written (a full
// destination) ends the scan: its path and the reason go to stderr, the
// files written before stay, and the exit code is 1. Blocks that cannot be
// read are named on stderr ("unreadable: blocks 2048..2055"; the sectors
// around them are still read, and read as zeros) and make the exit code 3
// when the scan otherwise succeeded.
//   --types    recover only these file types (names as the engine lists
//              them, e.g. ExifJPEG,PNG); all by default
//   --defrag   reassemble fragmented files
//   --defrag-unit  the reassembly unit in bytes, a power of two from 512
//              (default: the cluster size of the image's FAT or exFAT
//              volume when below 16384, else 16384): gaps are searched in
//              steps of it
//   --cache-mib  the read cache's memory limit (default 128, the engine's
//              and the application's)
//   --threads N  threads the content scan uses, its own included (default
//              0: one per processor, as the application)
//   --range-mib N  the content scan without reassembly in ranges of N MiB
//              on the threads (0, the default: on one thread; "auto": of
//              the size the engine chooses)
//   --verbose  log at debug level (slow: one line per file and more)
//   --no-output  copies every found file as usual but only counts its bytes:
//              no OUTDIR, nothing written (images whose files claim more
//              than the image holds would otherwise fill the disk)
//   --fs LEVEL  a file-system scan instead: the files of the image's FAT and
//              exFAT file systems, deleted ones included, each written to
//              OUTDIR/<folders>/<name> with its modification time (a name
//              already there gets " (2)", " (3)" ... before its extension).
//              LEVEL is one of the application's three scans: 0 quick (from
//              the root folders), 1 the whole data area, 2 thorough (every
//              sector: rebuilds file systems whose boot sectors are lost)
//   --deleted-only  with --fs or --merged: only files whose entry is marked
//              deleted
//   --merged   the file systems first, then the content scan (with
//              --defrag, reassembly) over the whole image, one result: named
//              files written as --fs writes them (layout and volume level 1,
//              the application's), every other file as the content scan
//              writes it; deleted entries whose clusters hold other data now
//              are not written (counted as overwritten). The summary adds a
//              line of counts by state.

#include "CommandLine/FoundFileHandler.h"
#include "CommandLine/FoundFileNaming.h"
#include "CommandLine/OutputFolder.h"
#include "CommandLine/ScanRun.h"
#include "CommandLine/StopSignals.h"
#include "Engine/FileTypeFunctions.h"
#include "Engine/Korvex.h"
#include "Engine/OutputBound.h"
#include "Foundation/ErrorCodes.h"
#include "Foundation/LogDispatcher.h"
#include "Foundation/LogLevel.h"
#include "Recovery/ScanOptions.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

int usage() {
  std::fprintf(stderr, "usage: vx5-scan IMAGE OUTDIR|--no-output [--types NAME,NAME...] [--defrag] [--defrag-unit N] "
               "[--cache-mib N] [--threads N] [--range-mib N] [--verbose]\n"
               "       vx5-scan IMAGE OUTDIR|--no-output --fs 0|1|2 [--deleted-only] [--cache-mib N] [--verbose]\n"
               "       vx5-scan IMAGE OUTDIR|--no-output --merged [--deleted-only] [--types NAME,NAME...] [--defrag] "
               "[--defrag-unit N] [--cache-mib N] [--threads N] [--range-mib N] [--verbose]\n");
  return 2;
}

int usage(const char* problem, const std::string& what) {
  std::fprintf(stderr, "vx5-scan: %s: %s\n", problem, what.c_str());
  return usage();
}

// A whole decimal number and nothing else: no sign, no space, no junk, no wrap.
bool parseCount(const std::string& text, std::uint64_t& value) {
  if (text.empty() || text[0] < '0' || text[0] > '9') return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

void printSummary(const CommandLine::FoundFileHandler& handler, double seconds, double imageBytes, bool merged) {
  std::printf("files %llu bytes %llu seconds %.3f MB/s %.1f\n", static_cast<unsigned long long>(handler.files()),
              static_cast<unsigned long long>(handler.bytes()), seconds,
              seconds > 0 ? imageBytes / seconds / 1e6 : 0.0);
  std::printf("most bytes waiting to be written %llu (%.1f MiB)\n",
              static_cast<unsigned long long>(handler.peakWaitingBytes()), handler.peakWaitingBytes() / 1048576.0);
  if (handler.canceled() != 0)
    std::printf("abandoned %llu files\n", static_cast<unsigned long long>(handler.canceled()));
  if (merged) {
    const auto count = [&](VX::ERecoveredState state) { return static_cast<unsigned long long>(handler.filesInState(state)); };
    std::printf("named %llu (live %llu, deleted %llu), overwritten %llu (not written), carved %llu, rebuilt %llu\n",
                count(VX::rsLive) + count(VX::rsDeleted), count(VX::rsLive), count(VX::rsDeleted),
                static_cast<unsigned long long>(handler.overwritten()), count(VX::rsCarved), count(VX::rsRebuilt));
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  CommandLine::StopSignals::blockStopSignals();

  std::vector<std::string> positional;
  std::set<std::string> types;
  bool typesGiven = false;
  bool defrag = false;
  std::uint32_t defragUnit = 0;  // the engine's choice from the image's volume
  bool verbose = false;
  bool noOutput = false;
  bool deletedOnly = false;
  bool fileSystems = false;
  bool merged = false;
  std::uint64_t fsLevel = 0;
  std::uint64_t cacheMiB = 0;
  std::uint64_t threads = 0;
  std::optional<std::uint64_t> rangeMiB;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--types" && i + 1 < argc) {
      typesGiven = true;
      std::stringstream list(argv[++i]);
      for (std::string name; std::getline(list, name, ',');)
        if (!name.empty()) types.insert(name);
      if (types.empty()) return usage("--types names no file type", argv[i]);
    } else if (arg == "--cache-mib" && i + 1 < argc) {
      ++i;
      if (!parseCount(argv[i], cacheMiB) || cacheMiB == 0 || cacheMiB > 4095)
        return usage("--cache-mib takes a whole number from 1 to 4095", argv[i]);
    } else if (arg == "--threads" && i + 1 < argc) {
      ++i;
      if (!parseCount(argv[i], threads) || threads > 64) return usage("--threads takes a whole number from 0 to 64", argv[i]);
    } else if (arg == "--range-mib" && i + 1 < argc) {
      ++i;
      std::uint64_t mib = 0;
      if (std::string(argv[i]) == "auto")
        mib = VX::Korvex::kScanRangeChosen;
      else if (!parseCount(argv[i], mib) || mib > 65536)
        return usage("--range-mib takes a whole number from 0 to 65536, or auto", argv[i]);
      rangeMiB = mib;
    } else if (arg == "--defrag-unit" && i + 1 < argc) {
      const unsigned long unit = std::strtoul(argv[++i], nullptr, 10);
      if (unit < 512 || unit > (1ul << 30) || (unit & (unit - 1)) != 0) return usage();
      defragUnit = static_cast<std::uint32_t>(unit);
    } else if (arg == "--defrag") {
      defrag = true;
    } else if (arg == "--verbose") {
      verbose = true;
    } else if (arg == "--no-output") {
      noOutput = true;
    } else if (arg == "--fs" && i + 1 < argc) {
      ++i;
      if (!parseCount(argv[i], fsLevel) || fsLevel > 2) return usage("--fs takes a level from 0 to 2", argv[i]);
      fileSystems = true;
    } else if (arg == "--merged") {
      merged = true;
    } else if (arg == "--deleted-only") {
      deletedOnly = true;
    } else if (!arg.empty() && arg[0] == '-') {
      return usage();
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != (noOutput ? 1u : 2u)) return usage();
  if (deletedOnly && !fileSystems && !merged) return usage("--deleted-only needs --fs or --merged", "--deleted-only");
  if (fileSystems && merged) return usage("--merged runs the file-system part itself", "--fs");
  if (fileSystems && (typesGiven || defrag)) return usage("--fs finds files by their file system", "--types, --defrag");
  const std::string& image = positional[0];
  const std::string folder = noOutput ? std::string() : positional[1];
  Log::globalLevel = verbose ? Log::llDebug : Log::llWarning;

  VX::Korvex engine;
  // Set up as the application sets it up (the same function).
  VXApp::ScanOptions options;
  // The application's three file-system scans: (layout, volume) levels (1, 0), (1, 1), (2, 2).
  const int fileSystemModes[] = {VXApp::smFileSystemUndelete, VXApp::smFileSystemNormal, VXApp::smFileSystemExtended};
  options.FMode = fileSystems ? fileSystemModes[fsLevel] : VXApp::smContentOverlapping;
  options.FFileSystems = merged;
  options.FDeletedOnly = deletedOnly;
  options.FReassembly = defrag;
  options.FReassemblyUnit = defragUnit;
  options.FCacheBytes = static_cast<std::uint32_t>(cacheMiB * 1024u * 1024u);
  options.FThreads = static_cast<std::uint32_t>(threads);
  if (typesGiven) {
    std::set<std::string> known;
    for (std::uint32_t i = 0; i < engine.getFileTypeCount(); ++i) known.insert(VX::fileTypeName(engine.getFileType(i)));
    for (const std::string& name : types)
      if (!known.count(name)) return usage("no recoverable file type is named", name);
    options.FEnabledTypes.emplace();
    for (std::uint32_t i = 0; i < engine.getFileTypeCount(); ++i)
      if (types.count(VX::fileTypeName(engine.getFileType(i))) != 0) options.FEnabledTypes->insert(engine.getFileType(i));
  }
  if (const ErrorCodes::EResult refused = VXApp::applyScanOptions(engine, options); refused != ErrorCodes::resOK)
    return usage("the engine refused the options", ErrorCodes::resultAsString(refused));
  if (rangeMiB) engine.setScanRangeBytes(*rangeMiB == VX::Korvex::kScanRangeChosen ? *rangeMiB : *rangeMiB << 20);

  CommandLine::StopSignals signals(engine);
  CommandLine::NumberedNaming naming(noOutput || fileSystems ? 0 : CommandLine::highestFileNumber(folder));
  CommandLine::FoundFileHandler handler(folder, naming, signals.stopSignal());
  const CommandLine::ScanRunOutcome run = CommandLine::runScan(engine, image, folder, handler, signals.stopSignal());
  if (run.FRefusal != CommandLine::ERunRefusal::none) {
    std::fprintf(stderr, "%s\n", run.FProblem.c_str());
    return 1;
  }
  const ErrorCodes::EResult result = run.FResult;
  const double seconds = run.FSeconds;
  const double imageBytes = static_cast<double>(run.FDeviceBytes);

  printSummary(handler, seconds, imageBytes, merged);
  if (const VX::OutputBoundReport bound = engine.outputBoundReport(); bound.reached()) {
    std::fprintf(stderr, "output bound reached: %llu files of %llu bytes skipped (the files found would write %llu bytes, "
                 "a scan of this image writes at most %llu)\n",
                 static_cast<unsigned long long>(bound.skippedFiles), static_cast<unsigned long long>(bound.skippedBytes),
                 static_cast<unsigned long long>(bound.foundBytes), static_cast<unsigned long long>(bound.bound));
  }
  if (const FileSystems::LostFolderNote lost = engine.lostFolderNote(); lost.Folders != 0 || lost.Stopped) {
    std::fprintf(stderr, "lost-folder search: %llu folders, %llu entries kept; %llu duplicates, %llu outside, "
                 "%llu implausible left out%s\n",
                 static_cast<unsigned long long>(lost.Folders), static_cast<unsigned long long>(lost.Entries),
                 static_cast<unsigned long long>(lost.Duplicates), static_cast<unsigned long long>(lost.Outside),
                 static_cast<unsigned long long>(lost.Implausible), lost.Stopped ? "; stopped at its limits" : "");
  }
  if (const int signal = signals.stopSignal(); signal != 0) {
    std::fprintf(stderr, "scan canceled by %s\n", strsignal(signal));
    return 128 + signal;
  }
  if (result != ErrorCodes::resOK) {
    std::fprintf(stderr, "scan ended with %s\n", ErrorCodes::resultAsString(result));
    return 1;
  }
  if (handler.writeFailed()) return 1;
  // Everything readable was scanned, but not the whole device: a caller
  // must not take the result for complete.
  if (handler.unreadableBlocks() != 0) {
    std::fprintf(stderr, "%llu blocks could not be read\n", static_cast<unsigned long long>(handler.unreadableBlocks()));
    return 3;
  }
  return 0;
}
