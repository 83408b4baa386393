#include "gui/WindowMainKit.h"

#include "Application/ControllerTestKit.h"
#include "Configuration/OEM/Configuration.h"
#include "WindowMain.h"
#include "gui/GuiTestKit.h"
#include "pages/PageWelcome.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include "VX5BuildPaths.h"

namespace WindowMainKit {

void setOEMValue(OEM::Configuration& oem, const std::string& path, const Utils::StaticVariant& value) {
  const std::size_t slash = path.rfind('/');
  const std::string group = path.substr(0, slash);
  const std::string name = path.substr(slash + 1);
  if (!oem.groupExists(group)) oem.root().addGroup(group);
  oem.group(group)->removeValue(name);
  oem.group(group)->addValue(name, value);
}

BasePage* Controller::createPage(EPage page, wxWindow* parent) {
  if (page == pgWelcome) return VXController::createPage(page, parent);
  return TestController::createPage(page, parent);
}

Wizard::Wizard(const OEMEdit& edit) {
  install.writeOEM(install.sharedOEM(), edit);
  // The shipped language files, as the program finds them beside its OEM file.
  if (::symlink(VX5_LNG_DIR, (install.share + "/lng").c_str()) != 0) ADD_FAILURE() << "cannot link " << VX5_LNG_DIR;
  controller = std::make_unique<Controller>(install, devices);
}

Wizard::~Wizard() {
  if (!controller) return;
  controller->FScanThread = controller->FSaveThread = false;
  if (WindowMain* main = controller->mainWindow()) {
    controller->setPage(pgNone);
    main->Destroy();
  }
  WizardKit::pumpEvents();
  controller.reset();
}

WindowMain& Wizard::mainWindow() const { return *controller->mainWindow(); }

PageWelcome* Wizard::welcomePage() const { return dynamic_cast<PageWelcome*>(controller->currentPage()); }

WindowMain& Wizard::shown() const {
  WindowMain& main = mainWindow();
  GuiTestKit::showAndWait(&main);
  return main;
}

}  // namespace WindowMainKit
