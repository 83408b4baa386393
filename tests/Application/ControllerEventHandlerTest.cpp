#include "Application/ControllerEventHandler.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace ControllerEventHandlerTestFile {

namespace {

using Application::ControllerEventHandler;
using Application::ControllerEventHandlerSet;

// Records each call and runs an optional action from inside it.
struct Recorder : ControllerEventHandler {
  std::vector<std::string>* journal;
  std::string name;
  std::function<void()> action;
  Recorder(std::vector<std::string>* j, std::string n) : journal(j), name(std::move(n)) {}
  void oemChanged() override {
    journal->push_back(name);
    if (action) action();
  }
  void translationChanged() override {}
  void configurationChanged() override {}
  void textEvent(const std::string& text) override { journal->push_back(name + ":" + text); }
};

TEST(ControllerEventHandlerSet, ChangesDuringANotification) {
  struct Case {
    const char* what;
    // Runs inside the first handler's notification.
    std::function<void(ControllerEventHandlerSet&, Recorder& a, Recorder& b, Recorder& c)> action;
    bool bCalledFirst, cCalledFirst;     // during the first notification
    bool aAfter, bAfter, cAfter;         // registered afterwards
  };
  const Case cases[] = {
      {"removes itself", [](auto& s, auto& a, auto&, auto&) { s.remove(&a); }, true, false, false, true, false},
      {"removes another", [](auto& s, auto&, auto& b, auto&) { s.remove(&b); }, false, false, true, false, false},
      {"adds another", [](auto& s, auto&, auto&, auto& c) { s.add(&c); }, true, false, true, true, true},
      {"adds and removes", [](auto& s, auto&, auto&, auto& c) { s.add(&c); s.remove(&c); }, true, false, true, true, false},
      {"removes and re-adds", [](auto& s, auto&, auto& b, auto&) { s.remove(&b); s.add(&b); }, true, false, true, true, false},
      {"nested call", [](auto& s, auto&, auto& b, auto&) {
         s.remove(&b);
         s.call(&ControllerEventHandler::textEvent, std::string("inner"));
       }, false, false, true, false, false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> journal;
    // Fixed order: a sits at the lowest address, so it runs first.
    Recorder handlers[3] = {{&journal, "a"}, {&journal, "b"}, {&journal, "c"}};
    Recorder &a = handlers[0], &b = handlers[1], &cc = handlers[2];
    ControllerEventHandlerSet set;
    set.add(&a);
    set.add(&b);
    bool once = false;
    a.action = [&] {
      if (once) return;
      once = true;
      c.action(set, a, b, cc);
    };
    set.call(&ControllerEventHandler::oemChanged);

    std::vector<std::string> expected = {"a"};
    if (std::string(c.what) == "nested call") expected.push_back("a:inner");  // b already removed
    if (c.bCalledFirst) expected.push_back("b");
    if (c.cCalledFirst) expected.push_back("c");
    EXPECT_EQ(journal, expected) << c.what;
    EXPECT_EQ(set.depth(), 0) << c.what;
    EXPECT_FALSE(set.hasPendingChanges()) << c.what;
    EXPECT_EQ(set.contains(&a), c.aAfter) << c.what;
    EXPECT_EQ(set.contains(&b), c.bAfter) << c.what;
    EXPECT_EQ(set.contains(&cc), c.cAfter) << c.what;

    // A handler added during the first call is called by the next one.
    journal.clear();
    set.call(&ControllerEventHandler::oemChanged);
    std::vector<std::string> next;
    for (Recorder* r : {&a, &b, &cc})
      if (set.contains(r)) next.push_back(r->name);
    EXPECT_EQ(journal, next) << c.what;
  }
}

TEST(ControllerEventHandlerSet, NestedChangesApplyOnlyWhenOutermostCallEnds) {
  std::vector<std::string> journal;
  Recorder handlers[2] = {{&journal, "a"}, {&journal, "b"}};
  ControllerEventHandlerSet set;
  set.add(&handlers[0]);
  handlers[0].action = [&] {
    set.lock();
    set.remove(&handlers[0]);
    set.add(&handlers[1]);
    set.unlock();  // still inside the outer call
    EXPECT_TRUE(set.contains(&handlers[0]));
    EXPECT_FALSE(set.contains(&handlers[1]));
    EXPECT_TRUE(set.hasPendingChanges());
  };
  set.call(&ControllerEventHandler::oemChanged);
  EXPECT_FALSE(set.contains(&handlers[0]));
  EXPECT_TRUE(set.contains(&handlers[1]));
  EXPECT_EQ(journal, std::vector<std::string>{"a"});
}

// A layer's own notification reaches only the listeners of that layer.
TEST(ControllerEventHandlerSet, CallsOnlyHandlersOfTheMembersClass) {
  struct Pages : Recorder {
    using Recorder::Recorder;
    void pageEntered(int page) { journal->push_back(name + ":" + std::to_string(page)); }
  };
  std::vector<std::string> journal;
  Recorder plain(&journal, "plain");
  Pages pages(&journal, "pages");
  ControllerEventHandlerSet set;
  set.add(&plain);
  set.add(&pages);
  set.call(&Pages::pageEntered, 4);
  EXPECT_EQ(journal, std::vector<std::string>{"pages:4"});
}

}  // namespace

}  // namespace ControllerEventHandlerTestFile
