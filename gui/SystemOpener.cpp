#include "SystemOpener.h"

#include "Foundation/Log.h"
#include "MessageButtons.h"
#include "VXApp/VXBaseController.h"
#include "WizardHost.h"

#include <wx/app.h>

#include <mutex>

namespace {

// Held while a reaping thread queues its report, and while the application
// says it is ending: a report is queued on a living application or not at all.
std::mutex reportLock;
bool reportsWanted = true;

void tell(Utils::EOpenFailure failure, const std::string& target, wxWindow* parent) {
  WizardHost* c = WizardHost::instance();
  if (!c) return;
  LOGG_WARNING << "Could not open " << target << ": " << Utils::openFailureName(failure);
  Translation::VariableSet variables;
  variables.add("Target", target);
  variables.add("Reason", Utils::openFailureName(failure));
  VXApp::VXBaseController& application = c->application();
  c->messageBox(application.expandw("OpenFailed.Message", variables), application.expandw("OpenFailed.Title", variables),
                mfOk, parent ? parent : c->mainFrame());
}

}  // namespace

void stopTellingOpenerFailures() {
  const std::lock_guard<std::mutex> hold(reportLock);
  reportsWanted = false;
}

void openAndTell(const std::string& target, const std::string& folder, wxWindow* parent,
                 const Utils::Launcher& launcher) {
  if (!launcher && Utils::localTargetMissing(target, folder)) {
    tell(Utils::EOpenFailure::TargetMissing, target, parent);
    return;
  }
  const Utils::Launcher real = [target](const std::vector<std::string>& argv, const std::string& workDir) {
    // On the reaping thread: only a queued call reaches the GUI.
    const Utils::EndReport ended = [target](int status, bool early) {
      const Utils::EOpenFailure failure = Utils::openerExitFailure(status);
      if (!Utils::openerEndWorthTelling(failure, early)) return;
      const std::lock_guard<std::mutex> hold(reportLock);
      if (reportsWanted && wxTheApp) wxTheApp->CallAfter([target, failure] { tell(failure, target, nullptr); });
    };
    return Utils::spawnReported(argv, workDir, ended, openerWatchMs);
  };
  if (!Utils::openWithSystem(target, folder, launcher ? launcher : real))
    tell(Utils::EOpenFailure::NoOpener, target, parent);
}
