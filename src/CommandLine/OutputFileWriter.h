#pragma once

#include "CommandLine/Sha256.h"
#include "Engine/FileWriter.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace CommandLine {

// One found file, written straight into its own new file in the output folder
// or in a folder below it. The file (and its folders) is created on the first
// write (or at finish, for an empty file), that is on the engine's writer
// thread: creating 40,000 files on the scan thread cost it a tenth of its
// time. Folders are entered one by one without following links, so nothing
// is written outside the output folder whatever the names say. The bytes are
// written into a file of no name (O_TMPFILE), or where the file system has
// none such under a temporary ".vx5-*.part" name, locked and marked as ours
// while written (claimPartFile); the file gets its name, never replacing a
// file, only when whole. Why a file failed goes to stderr and stays in
// failure().
class OutputFileWriter : public VX::FileWriter {
 public:
  // The number each name of each folder was last written under, once it
  // clashed: the next file of that name tries the following one first, so a
  // thousand files of one name cost no thousand tries each. Shared by the
  // writers of a scan.
  struct NameNumbers {
    std::mutex mutex;
    std::map<std::string, unsigned> last;
  };
  // The names the folders of the last files were entered under: entering
  // each folder of each file anew (a mkdir and an open a level) was a
  // quarter of a run's CPU on a disk of many small files. A folder known
  // is opened in one call below the output folder, which is opened by its
  // path for each file as before, so a folder moved or removed meanwhile is
  // never written into. Shared by the writers of a scan.
  class FolderCache {
   public:
    // The names `subfolders` were entered under below `folder`; false when
    // not known.
    bool find(const std::string& folder, const std::vector<std::string>& subfolders, std::vector<std::string>& entered);
    void keep(const std::string& folder, const std::vector<std::string>& subfolders,
              const std::vector<std::string>& entered);

   private:
    struct Entry {
      std::string key;
      std::vector<std::string> entered;
    };
    static std::string keyOf(const std::string& folder, const std::vector<std::string>& subfolders);
    std::mutex FMutex;
    std::vector<Entry> FEntries;  // the most recently used first
  };
  struct Target {
    std::string folder;                   // the output folder
    std::vector<std::string> subfolders;  // below it, created when missing
    std::string name;
    bool renameOnClash = false;           // else an existing name fails the file
    std::uint64_t modifiedUS = 0;         // set on the file when not 0
    NameNumbers* numbers = nullptr;       // with renameOnClash
    HashChoice hashes;                    // the sums taken while writing
    FolderCache* folders = nullptr;       // none: every folder is entered level by level
  };
  // `createFailed` is set when a file cannot be created or named.
  OutputFileWriter(Target target, std::atomic<bool>& createFailed) : FTarget(std::move(target)), FCreateFailed(createFailed) {}
  ~OutputFileWriter() override { closeFile(); }

  [[nodiscard]] bool write(const void* data, std::uint32_t length) override;
  ErrorCodes::EResult writeError() const override { return FError; }
  void abort() override;
  void finish() override;

  // After finish: whether the file is complete under its own name, that name
  // relative to the output folder ("DCIM/IMG_0001 (2).JPG"), and the SHA-256
  // of its bytes.
  bool saved() const { return FSaved; }
  // When not saved: why ("cannot write: No space left on device"), and the
  // errno that said so (0 when none did).
  const std::string& failure() const { return FFailure; }
  int failureError() const { return FFailureError; }
  // The file itself could not be made (no folder, no room for a new file).
  bool failedAtCreate() const { return FFailedAtCreate; }
  std::string relativePath() const;
  const std::string& sha256() const { return FDigest; }
  // "" unless chosen in Target::hashes.
  const std::string& md5() const { return FMd5Digest; }
  const std::string& sha1() const { return FSha1Digest; }
  // Its bytes 4 to 7 are "ftyp" (the QuickTime family): only such a file
  // can be a recording cut before its index, and the run's end looks into
  // no other.
  bool startsWithFileType() const { return FHeadSize == sizeof FHead && std::memcmp(FHead + 4, "ftyp", 4) == 0; }

 private:
  [[nodiscard]] bool create();
  // FDirFd: the folder the file goes into, entered (and made) level by level.
  void enterFolders();
  // FDirFd: the folder as FTarget.folders knows it, in one open without
  // following links; false (nothing open) when unknown or not there.
  bool openKnownFolder();
  [[nodiscard]] bool giveName();
  void finishUnnamed();
  void failed(const char* what, int error);
  std::string displayPath() const;
  void closeFile();

  Target FTarget;
  std::atomic<bool>& FCreateFailed;
  int FFd = -1;
  int FDirFd = -1;
  bool FUnnamed = false;     // made with O_TMPFILE: no name while written
  std::string FPartName;     // else the name while the file is written
  std::string FCreatedName;  // its own name, once complete
  std::vector<std::string> FCreatedFolders;  // the folders as entered (" (2)" where a file had the name)
  bool FTried = false;
  bool FSaved = false;
  ErrorCodes::EResult FError = ErrorCodes::resOK;
  std::string FFailure;
  int FFailureError = 0;
  bool FFailedAtCreate = false;
  Sha256 FHash;
  Utils::Md5 FMd5;
  Utils::Sha1 FSha1;
  std::string FDigest;
  std::string FMd5Digest;
  std::string FSha1Digest;
  std::uint8_t FHead[8] = {};
  std::uint32_t FHeadSize = 0;
};

// "name", then "name (2).ext", "name (3).ext" ...; a name of none becomes
// "unnamed". Cut to what a file name may hold, at a character's start.
std::string numberedCandidate(const std::string& name, unsigned attempt, bool keepExtension = true);

}  // namespace CommandLine
