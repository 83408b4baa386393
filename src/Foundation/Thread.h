#pragma once

#include <memory>
#include <string>

namespace Threads {

class ThreadEventHandler;
class ThreadImpl;

// Runs a subclass's execute on a new POSIX thread. Threads stop cooperatively:
// the owner calls terminate, the body polls terminated and returns, the owner
// joins (or waits until isRunning is false) and only then deletes the object.
// The owner's calls (start, isRunning, join, destruction) come from one thread;
// terminate and terminated may be called from any thread.
class Thread {
public:
  // The handler, when given, is borrowed and must outlive every run.
  explicit Thread(ThreadEventHandler* handler = nullptr);
  // A body still running here is asked to terminate and joined (with a warning),
  // never killed. That is a last resort: by now the subclass's part of the
  // object is gone, so every owner terminates and joins before deleting, and a
  // subclass whose body uses its own fields does so in its own destructor.
  virtual ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // False when a body is still running or the thread could not be created (the
  // error number is then the result). A body that has returned is joined first
  // and may be run again.
  [[nodiscard]] virtual bool start();
  // The body. It returns soon after terminated() becomes true; an exception that
  // escapes it is logged and ends the run with result -1.
  virtual int execute() = 0;

  void terminate();
  bool terminated() const;
  // False once the body has returned; the first such call joins the thread.
  bool isRunning();
  // Waits until the body has returned; later calls return at once.
  void join();

  // The value execute returned (0 before it has), or the error number of a
  // failed creation.
  int result() const;

  // Stored for logs only; not given to the operating system.
  void setName(const std::string& name);
  const std::string& getName() const;

private:
  std::unique_ptr<ThreadImpl> FImpl;
};

}  // namespace Threads
