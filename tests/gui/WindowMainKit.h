#pragma once

// The wizard as the main window's and the Welcome page's tests start it: the
// shipped OEM file (edited) and the shipped language files on a temp
// install, the real Welcome page, recording pages for the others, and the
// scan and save thread state the test sets.

#include "gui/WizardKit.h"

#include "Foundation/StaticVariant.h"

#include <functional>
#include <memory>
#include <string>

class PageWelcome;
class WindowMain;

namespace WindowMainKit {

using OEMEdit = std::function<void(OEM::Configuration&)>;

// Replaces or adds the value at "Group/.../Name".
void setOEMValue(OEM::Configuration& oem, const std::string& path, const Utils::StaticVariant& value);

class Controller : public WizardKit::TestController {
 public:
  using TestController::TestController;
  // The thread state the base controller reports, as the test sets it.
  bool FScanThread = false;
  bool FSaveThread = false;
  bool FScanSuspended = false;

 protected:
  BasePage* createPage(EPage page, wxWindow* parent) override;
  bool scanThreadExists() const override { return FScanThread; }
  bool saveThreadExists() const override { return FSaveThread; }
  bool scanThreadSuspended() const override { return FScanThread && FScanSuspended; }
};

struct Wizard {
  explicit Wizard(const OEMEdit& edit = {});
  ~Wizard();
  WindowMain& mainWindow() const;
  // The Welcome page when it is the current page, else null.
  PageWelcome* welcomePage() const;
  // Shows the main window and lets it lay out and paint once.
  WindowMain& shown() const;

  ControllerTestKit::Install install;
  EngineTest::FakeDeviceManager devices;
  std::unique_ptr<Controller> controller;
};

}  // namespace WindowMainKit
