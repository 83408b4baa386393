#include "Foundation/LogDispatcherMultiplex.h"

#include "Foundation/Log.h"
#include "LogSinkTestKit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace LogDispatcherMultiplexTestFile {

using Log::LogDispatcherMultiplex;
using LogSinkTestKit::Record;
using LogSinkTestKit::RecordingSink;
using Strings = std::vector<std::string>;

TEST(LogDispatcherMultiplexTest, HandsEachRecordToEveryListedSinkItReaches) {
  LogDispatcherMultiplex multiplex;
  multiplex.dispatch(Record("nobody listens"));  // an empty multiplex accepts records

  auto all = std::make_shared<RecordingSink>();
  auto warnings = std::make_shared<RecordingSink>(Log::llWarning);
  auto never = std::make_shared<RecordingSink>();
  multiplex.addDispatcher(all);
  multiplex.addDispatcher(warnings);
  multiplex.addDispatcher(all);  // listed once only
  multiplex.addDispatcher(nullptr);
  multiplex.removeDispatcher(never);  // not listed: nothing changes

  multiplex.dispatch(Record("trace", Log::llTrace));
  multiplex.dispatch(Record("error", Log::llError));
  multiplex.flush();
  EXPECT_EQ(all->messages(), (Strings{"trace", "error"}));
  EXPECT_EQ(warnings->messages(), (Strings{"error"}));
  EXPECT_EQ(all->flushes(), 1);
  EXPECT_EQ(warnings->flushes(), 1);

  multiplex.removeDispatcher(warnings);
  multiplex.dispatch(Record("after"));
  EXPECT_EQ(all->messages(), (Strings{"trace", "error", "after"}));
  EXPECT_EQ(warnings->messages(), (Strings{"error"}));
  EXPECT_TRUE(never->messages().empty());
}

TEST(LogDispatcherMultiplexTest, SinksComeAndGoWhileThreadsLog) {
  LogDispatcherMultiplex multiplex;
  auto steady = std::make_shared<RecordingSink>();
  multiplex.addDispatcher(steady);
  constexpr int threads = 4, perThread = 500;
  std::atomic<bool> stop{false};
  std::thread churn([&] {
    while (!stop) {
      auto passing = std::make_shared<RecordingSink>();
      multiplex.addDispatcher(passing);
      multiplex.removeDispatcher(passing);
    }
  });
  std::vector<std::thread> loggers;
  for (int t = 0; t < threads; ++t)
    loggers.emplace_back([&] {
      for (int i = 0; i < perThread; ++i) multiplex.dispatch(Record("line"));
    });
  for (auto& t : loggers) t.join();
  stop = true;
  churn.join();
  EXPECT_EQ(steady->messages().size(), static_cast<std::size_t>(threads * perThread));
}

TEST(LogDispatcherMultiplexTest, ASinkThatLogsFromItsDispatchDoesNotHangTheProcess) {
  auto multiplex = std::make_shared<LogDispatcherMultiplex>();
  auto sink = std::make_shared<RecordingSink>();
  sink->FOnDispatch = [] { LOGG_WARNING << "logged from inside a sink"; };
  multiplex->addDispatcher(sink);
  const auto previous = Log::globalDispatcher;
  Log::globalDispatcher = multiplex;
  LOGG_INFO << "outer";
  Log::globalDispatcher = previous;
  // The record logged from inside the dispatch is dropped, not waited on.
  EXPECT_EQ(sink->messages(), (Strings{"outer"}));
}

}  // namespace LogDispatcherMultiplexTestFile
