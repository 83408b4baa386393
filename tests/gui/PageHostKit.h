#pragma once

// One fake wizard for the page-model tests: the host every page (and the
// burn window) asks for texts, styles and messages, standing in for the
// wizard controller, with no OEM file, no language file and no screen but
// the test's own frame.

#include "Burn/Recorders.h"
#include "pages/CompletedPageHost.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace PageHostKit {

// A machine without disc recorders; rebuilds are counted.
class NoRecorders : public Burn::Recorders {
 public:
  void rebuild() override { ++FRebuilds; }
  int count() const override { return 0; }
  Burn::RecorderInfo* recorder(int) const override { return nullptr; }
  Burn::RecorderInfo* recorderById(const std::string&) const override { return nullptr; }

  int FRebuilds = 0;
};

// Texts are their keys, followed by the values of the variables named in
// `shownVariables` that the text is given. Every message is written down
// (its text) and answered from `answers`, then with `answerWhenNone`;
// `whileAsked` runs while the box would be up, and the box ends early when
// its follower says the question is over. The wizard's own moves (restart)
// are written down in `calls`. oem() raises std::logic_error: the answers
// under test read no OEM value.
class FakeHost : public CompletedPageHost {
 public:
  OEM::Configuration& oem() override;
  std::wstring expandw(const std::string& id, const Translation::VariableSet& variables) override;
  void applyStyle(wxWindow*, const std::string&) override {}
  int messageBox(const std::wstring& message, const std::wstring& caption, unsigned flags,
                 wxWindow* parent) override;
  int messageBox(const MessageContent& content, wxWindow* parent, const MessageFollower& follower) override;
  void updateButtons() override {}
  void updateState() override {}
  void pressDefaultButton() override {}
  wxColour styleBackgroundColor(const std::string& style) override;
  wxColour styleTextColor(const std::string& style) override;
  wxFont styleFont(const std::string& style) override;
  void restartWizard() override { calls.push_back("restart"); }
  Burn::Recorders& recorders() override { return noRecorders; }

  std::vector<std::string> shownVariables;
  std::deque<int> answers;
  int answerWhenNone = 0;
  std::function<void()> whileAsked;
  std::vector<std::string> questions;
  std::vector<std::string> calls;
  NoRecorders noRecorders;

 private:
  int nextAnswer();
};

}  // namespace PageHostKit
