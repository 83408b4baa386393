#pragma once

#include "Foundation/ErrorCodes.h"
#include "Foundation/FileOwner.h"
#include "Recovery/SaveOutcome.h"
#include "Recovery/SavePaths.h"
#include "VXApp/SaveFolders.h"
#include "VXApp/TextDigestSet.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Log {
class ObjectLogger;
}

namespace VXApp {

class SaveEventHandler;
class SaveThread;
class ScanResult;
class ScanResultItem;

// One save run at a time: every kept item of the scan result not saved yet
// is moved (or copied) into the destination on the save thread. Keeps the
// queue, the counters, the files left out for want of room and the names
// this run gave; its reports go to the event handler. GUI thread only; the
// timer calls pump.
class SaveSession {
 public:
  // What a run asks of the rest of the program.
  struct Links {
    // A new save thread, not started.
    std::function<std::unique_ptr<SaveThread>()> makeThread;
    // Whether the path (or the folder it would be made in) lies on the
    // searched device: nothing is saved there.
    std::function<bool(const std::string& path)> isOnScannedDevice;
    // True when a run starts, false when it ends: settings and log writes
    // wait in between, as a save may read found files from the searched
    // device. May be empty.
    std::function<void(bool running)> runningChanged;
    // Asks the toolkit for a timer tick at once; any thread. May be empty.
    std::function<void()> requestTick;
    // Who the folders made at the destination belong to (the save thread
    // gives the files).
    Files::FileOwner owner;
  };

  SaveSession(ScanResult& result, const SaveFolders& folders, Links links);
  // A save still running ends here; its unsaved work files stay.
  ~SaveSession();
  SaveSession(const SaveSession&) = delete;
  SaveSession& operator=(const SaveSession&) = delete;

  // Not owned; null skips every report and refuses both retry questions.
  void setEventHandler(SaveEventHandler* handler) { FHandler = handler; }

  // Files handed to the save thread and not reported back yet, at most: the
  // thread has the next ones at hand, and a million files queued at once held
  // a job (names, the runs to read) for each.
  static constexpr unsigned maxFilesInFlight = 256;

  bool isRunning() const { return FThread != nullptr; }
  // See VXBaseController::startSave; the caller checks that nothing else
  // runs.
  void start();
  void stop();
  void pause();
  void resume();
  // Takes the save thread's reports.
  void pump();
  // Ends a running save at once, recording what the thread finished.
  void end();

  ErrorCodes::EResult checkDestination(const std::string& folder) const;
  unsigned unsavedFileCount() const;
  const SaveOutcome& lastOutcome() const { return FOutcome; }
  unsigned filesTotal() const { return FFilesTotal; }
  unsigned filesSaved() const { return FFilesSaved; }
  unsigned filesFailed() const { return FFilesFailed; }
  unsigned filesLeftOut() const { return FFilesLeftOut; }
  float progress() const;

  void log(Log::ObjectLogger& logger) const;

 private:
  static bool isCandidate(const ScanResultItem& item);
  void refuse(ErrorCodes::EResult code);
  void queueNext();
  // Hands the item of that key to the save thread: a runs item as a read of
  // the scanned device, any other as its work file.
  void queueJob(const std::string& key, const std::string& destination);
  // Every file was tried: the files that found no room are offered again
  // (once the user freed space) or the run ends.
  void endOfQueue();
  // The item's target name as every destination takes it, numbered on when
  // this run gave that name in the folder already.
  std::string destinationNameIn(const std::string& folder, const std::string& targetName);
  // A "File001"-style name free in the folder, for a file whose own name the
  // destination refused.
  std::string generatedNameIn(const std::string& folder, const std::string& refusedName);
  // The destination folder of a found file of that key; created with every
  // missing parent, each given to the owner.
  std::string destinationFolder(const std::string& key);
  void handleCompleted(const std::string& source, const std::string& destination, const std::string& savedName,
                       bool mayBeRecording);
  void handleFailed(const std::string& source, const std::string& destination, ErrorCodes::EResult result);
  void countFailed(const std::string& source, const std::string& destination, ErrorCodes::EResult result);
  // mayBeRecording: SaveThreadEventFileSaveCompleted's.
  void recordSaved(const std::string& source, const std::string& saved, bool mayBeRecording);
  void abort(ErrorCodes::EResult code);
  // Every recording cut before its index that this run saved gets a
  // playable copy beside it, set up from a finished movie of the scan.
  void repairCutRecordings();
  void finish();
  void recordOutcome(ErrorCodes::EResult endCode);

  ScanResult& FResult;
  const SaveFolders& FFolders;
  Links FLinks;
  SaveEventHandler* FHandler = nullptr;
  std::unique_ptr<SaveThread> FThread;
  ErrorCodes::EResult FStopCode = ErrorCodes::resOK;
  bool FPaused = false;
  bool FPumping = false;
  std::size_t FNextItem = 0;
  unsigned FFilesInFlight = 0;
  unsigned FFilesSaved = 0;
  unsigned FFilesTotal = 0;
  unsigned FFilesFailed = 0;
  unsigned FFilesRenamed = 0;
  unsigned FFilesLeftOut = 0;
  std::vector<std::pair<std::string, std::string>> FLeftOut;  // key, destination name
  // The destinations this run gave (name keys, as digests: a million paths
  // held some 170 MB), and the files that got a generated name after a
  // refusal (keys): a second refusal fails them.
  TextDigestSet FGivenDestinations;
  std::set<std::string> FGeneratedNameKeys;
  // Where this run's files that may be (cut) recordings went: opening every
  // saved file to see took most of the end of a save of many small files.
  std::vector<std::string> FSavedRecordings;
  // The items this run saved, compared only (sorted at the end): whose work
  // file is a donor for the repairs and whose was just saved.
  std::vector<const ScanResultItem*> FSavedItems;
  // Folders this run has made or found: a folder is made once, not once for
  // each of its files (a walk of its path, a stat a component, each time).
  std::set<std::string> FMadeFolders;
  SaveOutcome FOutcome;
  // The volumes' folders of the running save.
  VolumeFolders FVolumes{[](std::uint32_t) { return std::string(); }};
};

}  // namespace VXApp
