#pragma once

#include <set>
#include <string>

namespace Application {

// Listener for the controller's notifications. A handler made while the
// process-wide controller exists registers itself with it and unregisters
// when it goes (unless the controller went first).
class ControllerEventHandler {
 public:
  ControllerEventHandler();
  ControllerEventHandler(const ControllerEventHandler&);
  ControllerEventHandler& operator=(const ControllerEventHandler&) = default;
  virtual ~ControllerEventHandler();
  virtual void oemChanged() = 0;
  virtual void translationChanged() = 0;
  virtual void configurationChanged() = 0;
  virtual void textEvent(const std::string& text) = 0;
  virtual void keySequence(const std::string& /*sequence*/) {}
  virtual void secondaryInstanceSignal() {}
};

// The controller's registered handlers. Handlers may add or remove handlers
// (themselves included) from inside a notification: such changes are parked
// and applied when the outermost call ends, so the iteration never sees the
// set change under it. A handler removed during a call is not called for the
// rest of it; one added is first called by the next call.
class ControllerEventHandlerSet {
 public:
  void add(ControllerEventHandler* handler);
  void remove(ControllerEventHandler* handler);

  // Calls (handler->*member)(args...) on every registered handler that is
  // a T, in ascending address order; handlers of other kinds are skipped.
  template <class T, class... Params, class... Args>
  void call(void (T::*member)(Params...), Args&&... args) {
    lock();
    for (ControllerEventHandler* handler : handlers_) {
      if (pendingRemovals_.count(handler)) continue;
      if (T* listener = dynamic_cast<T*>(handler)) (listener->*member)(args...);
    }
    unlock();
  }

  void lock() { ++depth_; }
  void unlock();

  bool contains(ControllerEventHandler* handler) const { return handlers_.count(handler) != 0; }
  size_t size() const { return handlers_.size(); }
  int depth() const { return depth_; }
  bool hasPendingChanges() const { return !pendingAdditions_.empty() || !pendingRemovals_.empty(); }

 private:
  std::set<ControllerEventHandler*> handlers_;
  std::set<ControllerEventHandler*> pendingAdditions_;
  std::set<ControllerEventHandler*> pendingRemovals_;
  int depth_ = 0;
};

// The set that handlers join when made and leave when they go: the
// process-wide controller's, which sets it when made and clears it (null)
// when it goes.
void setProcessHandlerSet(ControllerEventHandlerSet* handlers);

}  // namespace Application
