#include "WizardHost.h"

#include "Application/Controller.h"

WizardHost* WizardHost::instance() { return dynamic_cast<WizardHost*>(Application::globalController); }
