#pragma once

#include "Foundation/SystemTime.h"
#include "Recovery/SaveOutcome.h"
#include "Recovery/SavePaths.h"
#include "VXApp/SaveFolders.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Application {
class Controller;
}
namespace Log {
class ObjectLogger;
}

namespace VXApp {

class UserSettings;

// Where saved files go: the destination folder (a customer's folder below
// the default one, the folder chosen in this run, the one the settings keep,
// or the default), the session folder below it named when a scan starts, and
// below that a found file's category folder or a named file's volume and own
// folders. Texts come from the application's translations. GUI thread only.
class SaveDestination : public SaveFolders {
 public:
  SaveDestination(Application::Controller& app, UserSettings& settings) : FApp(app), FSettings(settings) {}
  SaveDestination(const SaveDestination&) = delete;
  SaveDestination& operator=(const SaveDestination&) = delete;

  void setCustomerName(const std::wstring& name) { FCustomerName = name; }
  // Whether a customer name (UTF-8) stays one folder below the default save
  // folder when joined to it: not empty, not "." or "..", no "/" or "\".
  // saveDirectory ignores any other name.
  static bool isCustomerFolderName(const std::string& name);

  const std::string& sessionFolder() const { return FSessionFolder; }
  void setSessionFolder(const std::string& name) { FSessionFolder = name; }
  // "2024-05-01 14.03" from the scan's start; " (2)" and on when a folder of
  // that name exists at the destination already.
  void nameSessionFolder(const Utils::SystemTime& start);

  std::string saveDirectory() const;
  // The folder is the destination from now on; the settings keep it for the
  // next start only when it can take files.
  void setSaveDirectory(const std::string& path);
  // In the home folder of the user the files are saved for.
  std::string defaultSaveDirectory() const;
  // The category's folder below the session folder when the OEM asks for
  // category folders; "" otherwise and for -1.
  std::string categorySaveDirectory(int category) const;
  // The session folder at the destination, with the category's folder.
  std::string targetDirectory(int category) const;

  // "Volume 2": a volume without a label, in the user's language.
  std::string unnamedVolumeText(std::uint32_t index) const;

  // SaveFolders: the session folder is targetDirectory(-1); a named file
  // goes below its volume's folder and its own folders, a file found by
  // its content into its category's folder.
  std::string sessionPath() const override { return targetDirectory(-1); }
  VolumeFolders volumeFolders(const ScanResult* result) const override;
  std::string itemSaveFolder(const ScanResultItem& item, const VolumeFolders& volumes) const override;

  // How a folder is asked whether it takes files; tests give their own.
  const DestinationProbe& probe() const override { return FProbe; }
  void setProbe(DestinationProbe probe) { FProbe = std::move(probe); }

  void log(Log::ObjectLogger& logger) const;

 private:
  Application::Controller& FApp;
  UserSettings& FSettings;
  std::wstring FCustomerName;
  std::optional<std::string> FChosen;  // this run's, when set
  std::string FSessionFolder;
  DestinationProbe FProbe = systemDestinationProbe();
};

}  // namespace VXApp
