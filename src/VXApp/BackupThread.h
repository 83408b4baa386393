#pragma once

#include <cstdint>
#include <string>

#include "Foundation/ErrorCodes.h"
#include "Foundation/FileOwner.h"
#include "Foundation/Mutex.h"
#include "Foundation/Thread.h"

namespace Utils {
class BlockReader;
}
namespace VX {
class Device;
}

namespace VXApp {

// Copies a whole device, block by block, into an image file that holds exactly
// its blocks (no header, no trailer). The device is only ever opened
// read-only. The image is the user's: made with the mode their umask leaves,
// and under administrator rights gained through the restart given to the
// user who asked for them (the owner), as is its list of unreadable sectors
// (Files::File::createForUser). A failed or cancelled copy leaves the
// partial file where it is.
//
// A dying device is read as a scan reads it (Utils::RescueBlockReader): its
// unreadable sectors are zeros in the image, each read at most twice, and a
// complete copy lists them beside it in "<image>.badsectors" (see
// BadSectorFile.h; an empty list when every sector was read), which names
// the image by its size and the sum of its first and last MiB; a scan of
// that image reads it, so the copy tells what the card could not. Only a
// device that stops answering ends the copy (resNotReady).
//
// Threads: execute runs on the backup thread; percent, result, isFinished,
// terminate and the destructor come from the owner's thread. The owner joins
// (or waits for isFinished) before deleting.
class BackupThread : public Threads::Thread {
 public:
  // Blocks per read and write; the percentage is published once per run.
  static constexpr std::uint32_t runBlocks = 1024;

  // The device is borrowed; its block size and count are taken here.
  BackupThread(VX::Device* device, std::string targetPath, Files::FileOwner owner = {});
  // Copies from an open reader in place of a device (borrowed, never
  // released here): for callers that already read the device.
  BackupThread(Utils::BlockReader& source, std::string targetPath, Files::FileOwner owner = {});
  ~BackupThread() override;

  int execute() override;

  // 0 to 100.
  int percent();
  void setPercent(int percent);
  bool isFinished() { return !isRunning(); }
  // resBusy while the copy runs; afterwards the outcome.
  ErrorCodes::EResult result();
  // The device's sectors the copy could not read (zeros in the image).
  std::uint64_t unreadableSectors();

 private:
  ErrorCodes::EResult copy(Utils::BlockReader& reader);

  Threads::Mutex FMutex;
  int FPercent = 0;
  std::uint64_t FUnreadableSectors = 0;
  std::uint64_t FBlockCount;
  std::uint32_t FBlockSize;
  ErrorCodes::EResult FResult = ErrorCodes::resOK;
  VX::Device* FDevice = nullptr;
  Utils::BlockReader* FSource = nullptr;
  std::string FTargetPath;
  Files::FileOwner FOwner;
};

}  // namespace VXApp
