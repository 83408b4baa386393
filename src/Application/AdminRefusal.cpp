#include "Application/AdminRefusal.h"

#include <string_view>

namespace Application {

AdminRefusal adminRefusalFromEnvironment(const char* value) {
  if (value == nullptr || *value == '\0') return AdminRefusal::None;
  const std::string_view text(value);
  if (text == "dismissed") return AdminRefusal::Dismissed;
  if (text == "not-authorised") return AdminRefusal::NotAuthorised;
  if (text == "no-agent") return AdminRefusal::NoAgent;
  if (text == "no-pkexec") return AdminRefusal::NoPkexec;
  // Still a refusal: asking again at once would ask the same question for ever.
  return AdminRefusal::Unknown;
}

std::string adminRefusalTextKey(AdminRefusal refusal) {
  switch (refusal) {
    case AdminRefusal::None:
      return {};
    case AdminRefusal::Dismissed:
      return "AdminRights.Dismissed";
    case AdminRefusal::NotAuthorised:
      return "AdminRights.NotAuthorised";
    case AdminRefusal::NoAgent:
      return "AdminRights.NoAgent";
    case AdminRefusal::NoPkexec:
      return "AdminRights.NoPkexec";
    case AdminRefusal::Unknown:
      break;
  }
  return "AdminRights.Declined";
}

bool adminRestartWorthOffering(AdminRefusal refusal) {
  return refusal != AdminRefusal::NoAgent && refusal != AdminRefusal::NoPkexec;
}

}  // namespace Application
