#pragma once

#include <string>

namespace VXApp {

// What the Welcome page needs of the application controller, which
// implements it. GUI thread only.
class WelcomePageModel {
 public:
  // The customer's name, which names the destination's folder; one that is
  // not one folder name is ignored (SaveDestination::isCustomerFolderName).
  virtual void setCustomerName(const std::wstring& name) = 0;

 protected:
  ~WelcomePageModel() = default;
};

}  // namespace VXApp
