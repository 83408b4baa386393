#include "PageHostKit.h"

#include "Foundation/UnicodeConversion.h"
#include "MessageContent.h"
#include "Translation/VariableSet.h"

#include <wx/colour.h>
#include <wx/font.h>
#include <wx/gdicmn.h>

#include <stdexcept>

namespace PageHostKit {

OEM::Configuration& FakeHost::oem() { throw std::logic_error("the fake wizard has no OEM file"); }

std::wstring FakeHost::expandw(const std::string& id, const Translation::VariableSet& variables) {
  std::string text = id;
  for (const std::string& name : shownVariables)
    if (variables.has(name)) text += " " + variables.get(name);
  return Utils::utf8ToWide(text);
}

int FakeHost::messageBox(const std::wstring& message, const std::wstring&, unsigned, wxWindow*) {
  questions.push_back(Utils::wideToUtf8(message));
  if (whileAsked) whileAsked();
  return nextAnswer();
}

int FakeHost::messageBox(const MessageContent& content, wxWindow*, const MessageFollower& follower) {
  questions.push_back(Utils::wideToUtf8(content.FMessage));
  if (whileAsked) whileAsked();
  if (follower) {
    const MessageFollowUp now = follower();
    if (now.FEndAnswer) return *now.FEndAnswer;
  }
  return nextAnswer();
}

wxColour FakeHost::styleBackgroundColor(const std::string&) { return *wxWHITE; }
wxColour FakeHost::styleTextColor(const std::string&) { return *wxBLACK; }
wxFont FakeHost::styleFont(const std::string&) { return *wxNORMAL_FONT; }

int FakeHost::nextAnswer() {
  if (answers.empty()) return answerWhenNone;
  const int answer = answers.front();
  answers.pop_front();
  return answer;
}

}  // namespace PageHostKit
