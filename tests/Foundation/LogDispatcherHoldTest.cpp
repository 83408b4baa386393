#include "Foundation/LogDispatcherHold.h"

#include "Foundation/Log.h"
#include "Foundation/LogDispatcherMultiplex.h"
#include "Foundation/LogSinkLock.h"
#include "LogSinkTestKit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace LogDispatcherHoldTestFile {

using Log::LogDispatcherHold;
using LogSinkTestKit::Record;
using LogSinkTestKit::RecordingSink;
using Strings = std::vector<std::string>;

TEST(LogDispatcherHoldTest, ReplaysKeptRecordsOldestFirstAsTheyWereMade) {
  LogDispatcherHold hold;
  std::vector<std::string> original;
  auto keep = [&](const Record& record) {
    original.push_back(Log::formatLogLine(record, true));
    hold.dispatch(record);
  };
  keep(Record("first", Log::llDebug));
  std::thread other([&] { keep(Record("from another thread", Log::llWarning)); });
  other.join();
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  keep(Record("last", Log::llError));

  auto target = std::make_shared<RecordingSink>();
  hold.dispatchThrough(target);
  // Same lines, same times and threads, although replayed later on this thread.
  EXPECT_EQ(target->lines(), original);
  hold.dispatchThrough(target);  // the records stay: a second replay repeats them
  EXPECT_EQ(target->messages(), (Strings{"first", "from another thread", "last",
                                         "first", "from another thread", "last"}));

  auto warnings = std::make_shared<RecordingSink>(Log::llWarning);
  hold.dispatchThrough(warnings);
  EXPECT_EQ(warnings->messages(), (Strings{"from another thread", "last"}));
  hold.dispatchThrough(nullptr);
  hold.flush();
}

TEST(LogDispatcherHoldTest, KeepsTheFirstRecordsAndEndsTheReplayWithTheDroppedCount) {
  struct Case { std::size_t max; int sent; std::size_t held; std::uint64_t dropped; Strings replay; };
  const Case cases[] = {
      {3, 2, 2, 0, {"0", "1"}},
      {3, 3, 3, 0, {"0", "1", "2"}},
      {3, 10, 3, 7, {"0", "1", "2", "Later log lines not kept: 7"}},
      {0, 4, 0, 4, {"Later log lines not kept: 4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("max " + std::to_string(c.max) + ", sent " + std::to_string(c.sent));
    LogDispatcherHold hold(c.max);
    for (int i = 0; i < c.sent; ++i) hold.dispatch(Record(std::to_string(i)));
    EXPECT_EQ(hold.heldCount(), c.held);
    EXPECT_EQ(hold.droppedCount(), c.dropped);
    auto target = std::make_shared<RecordingSink>();
    hold.dispatchThrough(target);
    EXPECT_EQ(target->messages(), c.replay);
  }

  LogDispatcherHold unbounded;  // the default bound keeps memory flat too
  for (std::size_t i = 0; i < LogDispatcherHold::defaultMaxRecords + 5; ++i)
    unbounded.dispatch(Record(std::to_string(i)));
  EXPECT_EQ(unbounded.heldCount(), LogDispatcherHold::defaultMaxRecords);
  EXPECT_EQ(unbounded.droppedCount(), 5u);
  auto target = std::make_shared<RecordingSink>();
  unbounded.dispatchThrough(target);
  ASSERT_EQ(target->messages().size(), LogDispatcherHold::defaultMaxRecords + 1);
  EXPECT_EQ(target->messages().front(), "0");
  EXPECT_EQ(target->messages().back(), "Later log lines not kept: 5");
}

// An object whose log dump counts how often it is made: a record that no
// sink keeps must not be built at all.
class Dumped {
 public:
  explicit Dumped(int& dumps) : FDumps(dumps) {}
  void log(Log::ObjectLogger& logger) const {
    ++FDumps;
    Log::logField(logger, "FDumps", FDumps);
  }
  void report(const char* text) const { LOG_DEBUG << text; }

 private:
  int& FDumps;
};

TEST(LogDispatcherHoldTest, AFullHoldLeavesLaterRecordsUnbuiltButCounted) {
  auto multiplex = std::make_shared<Log::LogDispatcherMultiplex>();
  auto hold = std::make_shared<LogDispatcherHold>(2);
  multiplex->addDispatcher(hold);
  const auto previous = Log::globalDispatcher;
  Log::globalDispatcher = multiplex;
  int dumps = 0;
  const Dumped object(dumps);
  for (const char* text : {"a", "b", "c", "d", "e"}) object.report(text);
  const int dumpsWhileOnlyHeld = dumps;
  // A sink that writes everything makes every record worth building again.
  auto file = std::make_shared<RecordingSink>();
  multiplex->addDispatcher(file);
  object.report("f");
  // One that takes warnings only does not.
  multiplex->removeDispatcher(file);
  auto warnings = std::make_shared<RecordingSink>(Log::llWarning);
  multiplex->addDispatcher(warnings);
  object.report("g");
  Log::globalDispatcher = previous;

  EXPECT_EQ(dumpsWhileOnlyHeld, 2);
  EXPECT_EQ(dumps, 3);
  EXPECT_EQ(file->messages(), Strings{"f"});
  EXPECT_TRUE(warnings->messages().empty());
  EXPECT_EQ(hold->heldCount(), 2u);
  EXPECT_EQ(hold->droppedCount(), 5u);  // c, d, e, f and g, built or not
  auto target = std::make_shared<RecordingSink>();
  hold->dispatchThrough(target);
  EXPECT_EQ(target->messages(), (Strings{"a", "b", "Later log lines not kept: 5"}));
}

TEST(LogDispatcherHoldTest, AFullHoldCountsEveryThreadsUnbuiltLines) {
  auto multiplex = std::make_shared<Log::LogDispatcherMultiplex>();
  auto hold = std::make_shared<LogDispatcherHold>(1);
  multiplex->addDispatcher(hold);
  const auto previous = Log::globalDispatcher;
  Log::globalDispatcher = multiplex;
  constexpr int threads = 4;
  constexpr int linesEach = 2000;
  int dumps = 0;
  {
    std::vector<std::jthread> loggers;
    for (int t = 0; t < threads; ++t)
      loggers.emplace_back([] {
        for (int line = 0; line < linesEach; ++line) LOGG_DEBUG << "line";
      });
  }
  const Dumped object(dumps);
  object.report("after");
  Log::globalDispatcher = previous;

  // The first line is held; each later one is counted once, none built.
  EXPECT_EQ(hold->heldCount(), 1u);
  EXPECT_EQ(hold->droppedCount(), std::uint64_t{threads} * linesEach);
  EXPECT_EQ(dumps, 0);
}

TEST(LogDispatcherHoldTest, LinesLoggedDuringAReplayLandAfterIt) {
  // The arrangement a program starts with: the global sink is a multiplex with
  // the hold sink inside, and the replay target logs while it is fed.
  auto multiplex = std::make_shared<Log::LogDispatcherMultiplex>();
  auto hold = std::make_shared<LogDispatcherHold>();
  multiplex->addDispatcher(hold);
  const auto previous = Log::globalDispatcher;
  Log::globalDispatcher = multiplex;
  LOGG_INFO << "held 1";
  LOGG_INFO << "held 2";

  auto target = std::make_shared<RecordingSink>();
  std::thread other;
  target->FOnDispatch = [&] {
    LOGG_INFO << "from the replaying thread";  // would wait on the hold sink for ever
    if (!other.joinable()) other = std::thread([] { LOGG_INFO << "from another thread"; });
  };
  hold->dispatchThrough(target);
  other.join();
  Log::globalDispatcher = previous;

  EXPECT_EQ(target->messages(), (Strings{"held 1", "held 2"}));
  auto after = std::make_shared<RecordingSink>();
  hold->dispatchThrough(after);
  EXPECT_EQ(after->messages(), (Strings{"held 1", "held 2", "from another thread"}));
}

// A sink that counts how often it is asked whether it keeps a record.
class AskedSink : public RecordingSink {
 public:
  bool keeps(int level) const override {
    ++FAsked;
    return RecordingSink::keeps(level);
  }
  mutable std::atomic<int> FAsked{0};
};

// A thread feeding a replay target drops what it logs meanwhile; it must
// not even ask the sinks, whose locks a thread waiting for the replay may
// hold (a multiplex sink is asked under its lock).
TEST(LogDispatcherHoldTest, ARecordMadeDuringAReplayAsksNoSink) {
  auto sink = std::make_shared<AskedSink>();
  const auto previous = Log::globalDispatcher;
  Log::globalDispatcher = sink;
  {
    Log::ReplayScope replay;
    LOGG_INFO << "made while replaying";
  }
  const int askedDuringReplay = sink->FAsked;
  LOGG_INFO << "made after it";
  Log::globalDispatcher = previous;
  EXPECT_EQ(askedDuringReplay, 0);
  EXPECT_EQ(sink->FAsked, 1);
  EXPECT_EQ(sink->messages(), Strings{"made after it"});
}

TEST(LogDispatcherHoldTest, ReplaysThroughAMultiplexTarget) {
  LogDispatcherHold hold(2);
  for (const char* text : {"a", "b", "c"}) hold.dispatch(Record(text));
  auto multiplex = std::make_shared<Log::LogDispatcherMultiplex>();
  auto file = std::make_shared<RecordingSink>();
  multiplex->addDispatcher(file);
  hold.dispatchThrough(multiplex);
  EXPECT_EQ(file->messages(), (Strings{"a", "b", "Later log lines not kept: 1"}));
}

}  // namespace LogDispatcherHoldTestFile
