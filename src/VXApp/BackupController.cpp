#include "VXApp/BackupController.h"

#include "BlockIO/BadSectorFile.h"
#include "Engine/Device.h"
#include "VXApp/BackupThread.h"
#include "Recovery/DeviceVariables.h"
#include "VXApp/DevicePageModel.h"

namespace VXApp {

BackupController::BackupController()
    : FThreadFactory([](VX::Device* device, const std::string& targetPath) {
        return std::make_unique<BackupThread>(device, targetPath);
      }) {}

BackupController::~BackupController() {
  // The thread's own destructor stops and joins it.
  FThread.reset();
}

ErrorCodes::EResult BackupController::checkTarget(const VX::Device* device, const std::string& targetPath) {
  if (device == nullptr || targetPath.empty()) return ErrorCodes::resInvalidParameter;
  if (device->isFileOnDevice(targetPath.c_str())) return ErrorCodes::resDestinationOnScannedDevice;
  return ErrorCodes::resOK;
}

bool BackupController::canCopy(const VX::Device* device) {
  return device != nullptr && device->deviceClass() != VX::dcVirtual && device->ready() &&
         !needsAdministratorRights(*device);
}

ErrorCodes::EResult BackupController::start(VX::Device* device, const std::string& targetPath) {
  if (FState != EBackupState::Idle) return ErrorCodes::resActive;
  const ErrorCodes::EResult check = checkTarget(device, targetPath);
  if (check != ErrorCodes::resOK) return check;
  FThread = FThreadFactory(device, targetPath);
  if (!FThread || !FThread->start()) {
    FThread.reset();
    return ErrorCodes::resInternalError;
  }
  FTargetPath = targetPath;
  FState = EBackupState::Copying;
  return ErrorCodes::resOK;
}

void BackupController::cancel() {
  if (FState != EBackupState::Copying || FCancelRequested) return;
  FCancelRequested = true;
  FThread->terminate();
}

void BackupController::tick() {
  if (FState != EBackupState::Copying) return;
  FPercent = FThread->percent();
  if (!FThread->isFinished()) return;
  FThread->join();
  FResult = FThread->result();
  FUnreadableSectors = FThread->unreadableSectors();
  FState = FResult == ErrorCodes::resOK ? EBackupState::Completed : EBackupState::Failed;
  FThread.reset();
}

void BackupController::waitForEnd() {
  if (FState != EBackupState::Copying) return;
  FThread->join();
  tick();
}

ErrorCodes::EResult BackupController::result() const {
  return FState == EBackupState::Copying ? ErrorCodes::resBusy : FResult;
}

std::string BackupController::outcomeKey() const {
  switch (FState) {
    case EBackupState::Completed:
      return "DialogSave.SaveCompleted";
    case EBackupState::Failed:
      return "DialogSave.SaveFailed";
    default:
      return {};
  }
}

Translation::VariableSet BackupController::outcomeVariables(const VX::Device* device) const {
  Translation::VariableSet variables;
  if (device != nullptr) fillInDeviceVars(*device, variables);
  if (FState == EBackupState::Completed) {
    variables.add("UnreadableSectors", FUnreadableSectors);
    variables.add("BadSectorsFile", Utils::badSectorFilePath(FTargetPath));
  }
  if (FState == EBackupState::Failed) variables.add("Error", FResult);
  return variables;
}

bool BackupController::adoptImage(DeviceListModel& devices) const {
  if (FState != EBackupState::Completed) return false;
  if (devices.addImageFileDevice(FTargetPath) == nullptr) return false;
  devices.setSelectedDevice(FTargetPath);
  return true;
}

}  // namespace VXApp
