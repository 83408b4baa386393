// vx5-recover: the wizard's scan without a display. See `vx5-recover --help`
// and the manual page (assets/man/vx5-recover.1).

#include "CommandLine/CutRecordingRepairs.h"
#include "CommandLine/DeviceListing.h"
#include "CommandLine/DfxmlReport.h"
#include "CommandLine/FileListing.h"
#include "CommandLine/FoundFileHandler.h"
#include "CommandLine/FoundFileNaming.h"
#include "CommandLine/ProgramResources.h"
#include "CommandLine/RecoverLog.h"
#include "CommandLine/RecoverOptions.h"
#include "CommandLine/RecoverScanOptions.h"
#include "CommandLine/RecoverSummary.h"
#include "CommandLine/ReportFile.h"
#include "CommandLine/ScanProgress.h"
#include "CommandLine/ScanRangeChoice.h"
#include "CommandLine/ScanRun.h"
#include "CommandLine/StopSignals.h"
#include "Engine/FileTypeFunctions.h"
#include "Engine/Korvex.h"
#include "Foundation/ErrorCodes.h"
#include "Foundation/LogDispatcher.h"
#include "Foundation/LogLevel.h"

#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// The documented exit codes.
constexpr int exitOk = 0;
constexpr int exitWriteFailed = 1;
constexpr int exitUsage = 2;
constexpr int exitUnreadable = 3;
constexpr int exitStopped = 130;

const char* const helpText =
    "Usage: vx5-recover [OPTIONS] SOURCE OUTPUT-FOLDER\n"
    "       vx5-recover --list-files [--format text|jsonl|csv] [OPTIONS] SOURCE\n"
    "       vx5-recover --list | --list-types | --help | --version\n"
    "\n"
    "Finds the photos, videos, music and documents on SOURCE (a disk, memory card\n"
    "or disk image file) and writes every file found into OUTPUT-FOLDER: files a\n"
    "file system still names under <volume label or \"Volume N\">/<their folders>/,\n"
    "files found by their content in category folders (Pictures/File001.jpg).\n"
    "SOURCE is only read. Writes a DFXML report of every file as it goes\n"
    "(OUTPUT-FOLDER/vx5-report.xml, or vx5-report-2.xml ... beside the reports of\n"
    "earlier runs) and prints a summary by type and state. A report that a killed\n"
    "run left unfinished is closed by the next run into the folder.\n"
    "\n"
    "  -l, --list            list the devices as the wizard shows them\n"
    "      --list-types      list the file types TYPES may name\n"
    "  -t, --types TYPES     look only for these types (comma-separated names)\n"
    "      --no-file-systems the content scan only: no names, folders or states\n"
    "      --deleted-only    of the files a file system names, only deleted ones\n"
    "      --fs-search MODE  quick or full file-system search (default: quick, then\n"
    "                        full when the quick one finds no file system)\n"
    "      --no-reassembly   do not rebuild fragmented files\n"
    "      --threads N       threads of the content scan, 1 to 256 (default: one\n"
    "                        per processor)\n"
    "      --writers N       found files written at once, 1 to 16 (default 1); each\n"
    "                        still gets its name in the order found\n"
    "      --cache-mib N     the read cache in MiB, 1 to 4095 (default 96)\n"
    "      --report FILE     write the report there instead\n"
    "      --list-files      list the files found on stdout and write nothing\n"
    "      --format FORMAT   the list's form: text (default), jsonl or csv\n"
    "      --partition N     scan only partition N (as --list names them: sdb2 is 2)\n"
    "      --offset BYTES    scan from that byte on (a multiple of 512)\n"
    "      --hash LIST       sums of each written file for the report: md5,sha1,sha256\n"
    "                        (default sha256)\n"
    "  -q, --quiet           no progress line\n"
    "      --verbose         debug lines too in the log (else warnings and errors),\n"
    "                        and on stderr whole (else cut at 300 bytes)\n"
    "      --log FILE        log lines into FILE (made new) instead of stderr\n"
    "  -h, --help            this text\n"
    "      --version         the program's version\n"
    "\n"
    "Progress shows on stderr when it is a terminal. Ctrl+C or SIGTERM stops the\n"
    "scan: the files written stay whole and the report says it was stopped.\n"
    "\n"
    "A file that cannot be written is listed in the summary with the reason, and\n"
    "the run goes on; it stops writing only when nothing more fits or the folder\n"
    "is gone. No file is ever replaced (--report FILE is refused when FILE\n"
    "exists). One run at a time writes into a folder.\n"
    "\n"
    "Exit status: 0 everything read and written; 1 a file or the report could not\n"
    "be written; 2 bad usage (also a source that cannot be opened, an output\n"
    "folder or report on the scanned source or on a file system it backs, a\n"
    "report path that exists, or a folder another run writes into); 3 some\n"
    "ranges of SOURCE could not be read (listed on stderr and in the report);\n"
    "130 stopped by the user.\n";

std::string commandLineText(int argc, char** argv) {
  std::string text;
  for (int i = 0; i < argc; ++i) {
    const std::string argument = argv[i];
    if (!text.empty()) text += ' ';
    const bool quote = argument.empty() || argument.find_first_of(" \t'\"\\$`") != std::string::npos;
    if (!quote) {
      text += argument;
      continue;
    }
    text += '\'';
    for (const char c : argument) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    text += '\'';
  }
  return text;
}

std::string utcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

int usageError(const std::string& problem) {
  std::fprintf(stderr, "vx5-recover: %s\nTry 'vx5-recover --help'.\n", problem.c_str());
  return exitUsage;
}

int listTypes(const VX::Korvex& engine) {
  for (std::uint32_t i = 0; i < engine.getFileTypeCount(); ++i) {
    const VX::EFileType type = engine.getFileType(i);
    std::printf("%-24s %-6s %s\n", VX::fileTypeName(type), VX::fileTypeExtension(type), VX::fileTypeDescription(type));
  }
  return exitOk;
}

// What the scan's limits left out, on stderr: files past the engine's bound
// on what a scan hands out (the source's size and 64 MiB), and folders past
// the lost-folder search's.
void tellLimits(const VX::Korvex& engine, const std::string& source) {
  if (const VX::OutputBoundReport bound = engine.outputBoundReport(); bound.reached())
    std::fprintf(stderr, "vx5-recover: %llu files of %llu bytes left out: they would write more than %s holds\n",
                 static_cast<unsigned long long>(bound.skippedFiles), static_cast<unsigned long long>(bound.skippedBytes),
                 source.c_str());
  if (const FileSystems::LostFolderNote lost = engine.lostFolderNote(); lost.Stopped)
    std::fprintf(stderr, "vx5-recover: the lost-folder search stopped after %llu folders (%llu entries): "
                 "folders that no entry names beyond them were not read\n",
                 static_cast<unsigned long long>(lost.Folders), static_cast<unsigned long long>(lost.Entries));
}

// Each unreadable range with the files it touches (by their output path
// where they were written), on stderr.
// A file written with unreadable sectors is named by where it was written.
void listUnreadable(const CommandLine::ScanRunOutcome& run, const CommandLine::FoundFileTally& tally) {
  const std::map<std::uint64_t, std::string>& writtenAt = tally.unreadableWritten();
  for (const VX::UnreadableRange& range : run.FUnreadable) {
    std::fprintf(stderr, "unreadable: bytes %llu..%llu\n",
                 static_cast<unsigned long long>(range.firstSector * run.FBlockSize),
                 static_cast<unsigned long long>((range.firstSector + range.sectorCount) * run.FBlockSize - 1));
    for (const VX::UnreadableFile& file : range.files) {
      const auto written = writtenAt.find(file.firstByte);
      const std::string name = written != writtenAt.end() ? written->second
                               : !file.name.empty()       ? file.name
                                                          : "the file at byte " + std::to_string(file.firstByte);
      std::fprintf(stderr, "  in %s (zeros there)\n", name.c_str());
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  CommandLine::StopSignals::blockStopSignals();
  const CommandLine::ParsedArguments parsed = CommandLine::parseRecoverArguments({argv + 1, argv + argc});
  if (!parsed.FError.empty()) return usageError(parsed.FError);
  const CommandLine::RecoverOptions& options = parsed.FOptions;
  if (options.FAction == CommandLine::RecoverOptions::EAction::help) {
    std::fputs(helpText, stdout);
    return exitOk;
  }
  if (options.FAction == CommandLine::RecoverOptions::EAction::version) {
    std::printf("vx5-recover %s\n", VX5_VERSION);
    return exitOk;
  }
  // Log lines never on stdout, which carries the summary.
  const int logLevel = options.FVerbose ? Log::llDebug : Log::llWarning;
  Log::globalLevel = logLevel;
  if (options.FLog.empty()) {
    const std::size_t maxLineBytes = options.FVerbose ? 0 : CommandLine::stderrLogLineBytes;
    Log::globalDispatcher =
        std::make_shared<CommandLine::LogLineSink>(STDERR_FILENO, logLevel, false, maxLineBytes);
  } else {
    const CommandLine::LogFileOpening log = CommandLine::openLogFile(options.FLog, options.FSource);
    if (log.FFd < 0) return usageError(log.FProblem);
    Log::globalDispatcher = std::make_shared<CommandLine::LogLineSink>(log.FFd, logLevel, true);
  }
  VX::Korvex engine;
  if (options.FAction == CommandLine::RecoverOptions::EAction::listTypes) return listTypes(engine);

  CommandLine::ProgramResources resources;
  resources.startLoading(CommandLine::ProgramResources::defaultFolder());
  if (options.FAction == CommandLine::RecoverOptions::EAction::listDevices) {
    if (const std::string resourceProblem = resources.problem(); !resourceProblem.empty()) {
      std::fprintf(stderr, "vx5-recover: %s\n", resourceProblem.c_str());
      return exitWriteFailed;
    }
    for (const std::string& line : CommandLine::deviceListLines(engine, resources)) std::printf("%s\n", line.c_str());
    return exitOk;
  }
  std::string unknownType;
  const VXApp::ScanOptions scanOptions = CommandLine::scanOptionsOf(engine, options, unknownType);
  if (!unknownType.empty()) return usageError("no file type is named " + unknownType + " (see --list-types)");
  if (const ErrorCodes::EResult refused = VXApp::applyScanOptions(engine, scanOptions); refused != ErrorCodes::resOK)
    return usageError(std::string("the options were refused: ") + ErrorCodes::resultAsString(refused));
  engine.setWriterThreads(options.FWriters);
  const CommandLine::ScanRangeChoice range =
      CommandLine::chooseScanRange(options.FSource, options.FPartition, options.FOffset);
  if (!range.FProblem.empty()) return usageError(range.FProblem);
  if (range.FEnd != 0)
    if (const ErrorCodes::EResult refused = engine.setScanRange(512, range.FBegin / 512, range.FEnd / 512);
        refused != ErrorCodes::resOK)
      return usageError(std::string("the range was refused: ") + ErrorCodes::resultAsString(refused));

  CommandLine::ReportFacts facts;
  facts.FCommandLine = commandLineText(argc, argv);
  facts.FStartTime = utcNow();
  facts.FSource = options.FSource;
  // A listing writes nothing: no folder, no report.
  const std::string reportPath = options.FListFiles      ? std::string()
                                 : options.FReport.empty() ? options.FOutput + "/" + CommandLine::defaultReportName
                                                           : options.FReport;
  CommandLine::ReportFile report;
  std::string reportProblem;
  // runScan made the report before anything was written; its header goes in
  // when the scan begins, the device's size known.
  const auto beginReport = [&](CommandLine::ScanRunOutcome& start) {
    if (options.FListFiles) return;
    report = std::move(start.FReport);
    facts.FSourceBytes = start.FDeviceBytes;
    reportProblem = report.begin(facts);
  };

  CommandLine::StopSignals signals(engine);
  CommandLine::SavedNaming naming([&resources](VX::EFileCategory category) { return resources.categoryFolder(category); },
                                  [&resources](std::uint32_t index) { return resources.unnamedVolume(index); });
  CommandLine::FoundFileHandler handler(options.FOutput, naming, signals.stopSignal());
  handler.setRecordOverwritten(true);
  // Listed once at the end, with the files they touch.
  handler.setTellDefects(false);
  handler.setHashes(options.FHashes);
  CommandLine::ProgressLine progress(stderr, !options.FQuiet && ::isatty(STDERR_FILENO) == 1);
  progress.weighPasses(VXApp::isMergedScan(scanOptions));
  handler.setProgressListener([&progress](const CommandLine::ScanPosition& position) { progress.show(position); });
  if (options.FListFiles) {
    std::fputs(CommandLine::listingHeader(options.FListFormat).c_str(), stdout);
    std::fflush(stdout);
    handler.setRecordListener([&options](const CommandLine::FoundFileRecord& record) {
      std::fputs(CommandLine::listingLine(record, options.FListFormat).c_str(), stdout);
      std::fflush(stdout);
    });
  } else {
    handler.setRecordListener([&report](const CommandLine::FoundFileRecord& record) { report.add(record); });
  }

  CommandLine::ScanRunSetup setup;
  setup.FReportPath = reportPath;
  setup.FReportNamed = !options.FReport.empty();
  setup.FMendTime = utcNow();
  CommandLine::ScanRunOutcome run =
      CommandLine::runScan(engine, options.FSource, options.FOutput, handler, signals.stopSignal(), setup, beginReport);
  // Told once the resources were needed: they load beside the scan.
  if (const std::string resourceProblem = resources.problem(); !resourceProblem.empty())
    std::fprintf(stderr, "vx5-recover: %s: folders get the program's own names\n", resourceProblem.c_str());
  const bool stopped = signals.stopSignal() != 0;
  const bool scanFailed = run.FResult != ErrorCodes::resOK && run.FResult != ErrorCodes::resCancelled;
  progress.finish(handler.files(), !stopped && !scanFailed && handler.writingStopped().empty());
  if (run.FRefusal == CommandLine::ERunRefusal::outputFolder) {
    std::fprintf(stderr, "vx5-recover: %s\n", run.FProblem.c_str());
    return exitWriteFailed;
  }
  if (run.FRefusal != CommandLine::ERunRefusal::none) return usageError(run.FProblem);

  if (options.FListFiles) {
    std::fflush(stdout);
    if (stopped) std::fprintf(stderr, "vx5-recover: stopped by the user: the rest of %s was not scanned\n",
                              options.FSource.c_str());
    tellLimits(engine, options.FSource);
    listUnreadable(run, handler.tally());
    if (stopped) return exitStopped;
    if (scanFailed) {
      std::fprintf(stderr, "vx5-recover: the scan ended with %s\n", ErrorCodes::resultAsString(run.FResult));
      return exitUnreadable;
    }
    return !run.FUnreadable.empty() || handler.unreadableBlocks() != 0 ? exitUnreadable : exitOk;
  }
  // Nothing was scanned (an empty image, a stop before the scan): the
  // report says so all the same.
  if (!report.created() && reportProblem.empty()) beginReport(run);
  // Recordings cut before their index get a playable copy beside them.
  const auto repairs = CommandLine::repairCutRecordings(options.FOutput, handler.tally().fileTypeBoxRecords(), options.FHashes,
                                                        signals.stopSignal());
  for (const auto& repair : repairs)
    if (!repair.FRepairedPath.empty()) report.add(repair.FRecord);
  CommandLine::ReportEnd end;
  end.FOutcome = stopped ? "stopped" : handler.writeFailed() ? "write failed" : scanFailed ? "failed" : "completed";
  end.FOutputFolder = options.FOutput;
  end.FBlockSize = run.FBlockSize;
  end.FUnreadable = run.FUnreadable;
  if (std::string problem = report.finish(end); reportProblem.empty()) reportProblem = std::move(problem);

  std::fputs(CommandLine::summaryText(handler.tally()).c_str(), stdout);
  std::fputs(CommandLine::cutRecordingSummary(repairs).c_str(), stdout);
  if (reportProblem.empty()) std::printf("report: %s\n", report.path().c_str());
  if (!handler.writingStopped().empty())
    std::printf("stopped writing: %s; the rest of %s was not scanned\n", handler.writingStopped().c_str(),
                options.FSource.c_str());
  if (stopped) std::printf("stopped by the user: the rest of %s was not scanned\n", options.FSource.c_str());
  std::fflush(stdout);
  if (!reportProblem.empty()) std::fprintf(stderr, "vx5-recover: %s\n", reportProblem.c_str());
  tellLimits(engine, options.FSource);
  listUnreadable(run, handler.tally());

  if (stopped) return exitStopped;
  if (handler.writeFailed() || !reportProblem.empty()) return exitWriteFailed;
  if (scanFailed) {
    std::fprintf(stderr, "vx5-recover: the scan ended with %s\n", ErrorCodes::resultAsString(run.FResult));
    return exitUnreadable;
  }
  if (!run.FUnreadable.empty() || handler.unreadableBlocks() != 0) return exitUnreadable;
  return exitOk;
}
