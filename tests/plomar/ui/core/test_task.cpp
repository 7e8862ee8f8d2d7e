#include "plomar/ui/core/task.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "plomar/ui/core/program_lock.h"
#include "plomar/ui/core/ui_dispatch.h"

namespace plomar::ui {
namespace {

// The test thread plays the UI thread: it drains the default dispatcher.
class TaskFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUiDispatcher(&ui);
    task.OnBegin = [this] { log.push_back("Begin"); };
    task.OnFinished = [this] { log.push_back("Finished"); };
    task.OnKilled = [this] { log.push_back("Killed"); };
    task.OnUpdateUI = [this](const Dictionary& args) {
      std::string line = "UpdateUI";
      for (const auto& [k, v] : args) line += " " + k + "=" + AsText(v);
      log.push_back(line);
    };
  }
  void TearDown() override {
    task.Join();
    SetUiDispatcher(nullptr);
  }
  // Runs the UI side until the task has ended and nothing is queued.
  void RunUntilDone() {
    for (;;) {
      bool ended = task.GetState() == Thread::State::NotRunning;
      ui.RunPending();
      if (ended && ui.Empty()) break;
      std::this_thread::yield();
    }
    task.Join();
    ui.RunPending();
  }
  QueueDispatcher ui;
  Task task;
  std::vector<std::string> log;
};

TEST_F(TaskFixture, UpdatesArriveInOrderBetweenBeginAndFinished) {
  task.OnRun = [](Task& t) {
    t.UpdateUI({{"Step", int64_t{1}}});
    t.UpdateUI({{"Step", int64_t{2}}, {"step", int64_t{3}}});  // same key, later wins
    t.UpdateUI({});
  };
  task.Start();
  RunUntilDone();
  EXPECT_EQ(log, (std::vector<std::string>{"Begin", "UpdateUI Step=1", "UpdateUI Step=3", "UpdateUI", "Finished"}));
}

TEST_F(TaskFixture, ThousandUpdatesInOrder) {
  task.OnRun = [](Task& t) {
    for (int i = 0; i < 1000; ++i) {
      t.UpdateUI({{"i", int64_t{i}}});
      if (i % 10 == 0) t.Yield();
    }
  };
  std::vector<int64_t> seen;
  task.OnUpdateUI = [&](const Dictionary& args) { seen.push_back(AsInteger(args.at("i"))); };
  task.Start();
  RunUntilDone();
  ASSERT_EQ(seen.size(), 1000u);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(seen[i], i);
  EXPECT_EQ(log, (std::vector<std::string>{"Begin", "Finished"}));
}

TEST_F(TaskFixture, NoRunHandlerGivesBeginAndFinished) {
  task.Start();
  RunUntilDone();
  EXPECT_EQ(log, (std::vector<std::string>{"Begin", "Finished"}));
}

TEST_F(TaskFixture, KillAtYieldGivesKilledAndNoFinished) {
  std::atomic<int> loops{0};
  task.OnRun = [&](Task& t) {
    t.UpdateUI({{"Hide", int64_t{0}}});
    for (;;) {
      ++loops;
      t.Yield();
      if (loops > 1000000) t.UpdateUI({{"never", int64_t{0}}});
    }
  };
  task.Start();
  while (loops.load() < 3) std::this_thread::yield();
  task.Kill();
  RunUntilDone();
  EXPECT_EQ(log, (std::vector<std::string>{"Begin", "UpdateUI Hide=0", "Killed"}));
  // The task can be started again; the new run has its own events.
  log.clear();
  task.OnRun = nullptr;
  task.Start();
  RunUntilDone();
  EXPECT_EQ(log, (std::vector<std::string>{"Begin", "Finished"}));
}

TEST_F(TaskFixture, KillDuringSleepEndsTheWork) {
  task.OnRun = [](Task& t) {
    for (;;) t.Sleep(1);
  };
  task.Start();
  task.Kill();
  RunUntilDone();
  EXPECT_EQ(log, (std::vector<std::string>{"Begin", "Killed"}));
}

TEST_F(TaskFixture, OtherErrorStopsEventsAfterEarlierUpdates) {
  std::string error;
  task.on_unhandled_error = [&](const std::string& what) { error = what; };
  task.OnRun = [](Task& t) {
    t.UpdateUI({{"a", int64_t{1}}});
    throw std::runtime_error("bad file");
  };
  task.Start();
  RunUntilDone();
  EXPECT_EQ(log, (std::vector<std::string>{"Begin", "UpdateUI a=1"}));
  EXPECT_EQ(error, "bad file");
}

TEST_F(TaskFixture, FailingHandlerLeavesTheRestForTheNextEvent) {
  std::atomic<bool> release{false};
  task.OnRun = [&](Task& t) {
    t.UpdateUI({{"a", int64_t{1}}});
    t.UpdateUI({{"b", int64_t{2}}});
    while (!release.load()) t.Sleep(1);
    t.UpdateUI({{"c", int64_t{3}}});
  };
  bool thrown = false;
  task.OnUpdateUI = [&](const Dictionary& args) {
    if (args.count("a") && !thrown) {
      thrown = true;
      throw std::runtime_error("handler");
    }
    log.push_back("UpdateUI " + args.begin()->first);
  };
  task.Start();
  bool caught = false;
  while (!caught) {
    try {
      ui.RunPending();
    } catch (const std::runtime_error&) {
      caught = true;
    }
  }
  EXPECT_EQ(log, (std::vector<std::string>{"Begin"}));
  ui.RunPending();  // nothing new was queued: "b" waits
  EXPECT_EQ(log, (std::vector<std::string>{"Begin"}));
  release = true;
  RunUntilDone();
  EXPECT_EQ(log, (std::vector<std::string>{"Begin", "UpdateUI b", "UpdateUI c", "Finished"}));
}

TEST_F(TaskFixture, EventQueuedWhileHandlerRunsComesInTheSameDrain) {
  std::atomic<bool> first_seen{false};
  std::atomic<bool> second_queued{false};
  task.OnRun = [&](Task& t) {
    t.UpdateUI({{"first", int64_t{0}}});
    while (!first_seen.load()) t.Sleep(1);
    t.UpdateUI({{"second", int64_t{0}}});
    second_queued = true;
  };
  task.OnUpdateUI = [&](const Dictionary& args) {
    log.push_back(args.begin()->first);
    if (args.count("first")) {
      first_seen = true;
      // Let the worker run until it has queued "second".
      while (!second_queued.load()) ProgramLock::SleepUnlocked(1);
    }
  };
  task.Start();
  while (std::find(log.begin(), log.end(), "first") == log.end()) ui.RunPending();
  // The drain that raised "first" also raised "second".
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[2], "second");
  RunUntilDone();
  EXPECT_EQ(log, (std::vector<std::string>{"Begin", "first", "second", "Finished"}));
}

// The worker mutates a shared vector while the UI thread reads it in its
// handlers; the program lock keeps them apart (checked by the thread
// sanitizer build).
TEST_F(TaskFixture, SharedDataIsGuardedByTheProgramLock) {
  std::vector<int> shared;
  task.OnRun = [&](Task& t) {
    for (int i = 0; i < 2000; ++i) {
      shared.push_back(i);
      if (i % 100 == 0) t.UpdateUI({{"n", int64_t{i}}});
      t.Yield();
    }
  };
  long long sum_checks = 0;
  task.OnUpdateUI = [&](const Dictionary&) {
    long long s = 0;
    for (int v : shared) s += v;
    sum_checks += s >= 0;
    EXPECT_EQ(static_cast<int>(shared.size()) > 0, true);
  };
  task.Start();
  for (;;) {
    bool ended = task.GetState() == Thread::State::NotRunning;
    ui.RunPending();
    {
      ProgramLockGuard hold;  // a UI timer reading the model
      if (!shared.empty()) {
        EXPECT_EQ(shared.back(), static_cast<int>(shared.size()) - 1);
      }
    }
    if (ended && ui.Empty()) break;
  }
  task.Join();
  EXPECT_EQ(shared.size(), 2000u);
  EXPECT_EQ(sum_checks, 20);
}

// A window that closes when its task reports: the owner destroys the task
// from the task's own handler. Dispatch must stop there and never touch the
// freed task (caught by the address sanitizer build).
TEST(TaskOwnedByItsWindow, DestroyedFromItsOwnHandlers) {
  QueueDispatcher ui;
  SetUiDispatcher(&ui);
  enum class CloseOn { Finished, UpdateUI, Begin };
  for (CloseOn when : {CloseOn::Finished, CloseOn::UpdateUI, CloseOn::Begin}) {
    SCOPED_TRACE(static_cast<int>(when));
    auto task = std::make_unique<Task>();
    std::vector<std::string> log;
    std::atomic<bool> stop{false};
    task->OnRun = [&](Task& t) {
      t.UpdateUI({{"a", int64_t{1}}});
      t.UpdateUI({{"b", int64_t{2}}});
      // Until the window closes, keep the worker running with events queued.
      while (when != CloseOn::Finished && !stop.load()) t.Sleep(1);
    };
    // The handlers capture state the way a window does; the one that closes
    // the window still uses its captures after the task has gone.
    auto close = [&, tag = std::string("closed")](const char* what) {
      task.reset();
      log.push_back(std::string(what) + " " + tag);
    };
    task->OnBegin = [&, close] {
      if (when == CloseOn::Begin) return close("Begin");
      log.push_back("Begin");
    };
    task->OnUpdateUI = [&, close](const Dictionary& args) {
      if (when == CloseOn::UpdateUI) return close("UpdateUI");
      log.push_back("UpdateUI " + args.begin()->first);
    };
    task->OnFinished = [&, close] { close("Finished"); };
    task->OnKilled = [&] { log.push_back("Killed"); };
    task->Start();
    while (task) {
      ui.RunPending();
      std::this_thread::yield();
    }
    stop = true;
    ui.RunPending();  // drains posted for the freed task do nothing
    EXPECT_TRUE(ui.Empty());
    switch (when) {
      case CloseOn::Finished:
        EXPECT_EQ(log, (std::vector<std::string>{"Begin", "UpdateUI a", "UpdateUI b", "Finished closed"}));
        break;
      case CloseOn::UpdateUI:
        EXPECT_EQ(log, (std::vector<std::string>{"Begin", "UpdateUI closed"}));
        break;
      case CloseOn::Begin:
        EXPECT_EQ(log, (std::vector<std::string>{"Begin closed"}));
        break;
    }
  }
  SetUiDispatcher(nullptr);
}

TEST(ProgramLock, NestsAndYieldsToWaiters) {
  ProgramLock::Acquire();
  ProgramLock::Acquire();
  EXPECT_TRUE(ProgramLock::HeldByMe());
  std::atomic<bool> other_ran{false};
  std::thread other([&] {
    ProgramLockGuard hold;
    other_ran = true;
  });
  while (!other_ran) ProgramLock::YieldTo();  // the waiter gets in during the yield
  EXPECT_TRUE(ProgramLock::HeldByMe());
  ProgramLock::Release();
  EXPECT_TRUE(ProgramLock::HeldByMe());
  ProgramLock::Release();
  EXPECT_FALSE(ProgramLock::HeldByMe());
  other.join();
}

// Work a worker hands to the UI thread runs there, the worker waiting for it;
// an error raised there reaches the worker.
TEST_F(TaskFixture, WorkRunsOnTheUiThreadWhileTheWorkerWaits) {
  const auto ui_thread = std::this_thread::get_id();
  std::thread::id ran_on;
  std::vector<std::string> order;
  task.OnRun = [&](Task&) {
    CallOnUiThread([&] {
      ran_on = std::this_thread::get_id();
      order.push_back("ui");
    });
    order.push_back("worker after");
    try {
      CallOnUiThread([] { throw std::runtime_error("refused"); });
    } catch (const std::runtime_error& e) {
      order.push_back(e.what());
    }
  };
  task.Start();
  RunUntilDone();
  EXPECT_EQ(ran_on, ui_thread);
  EXPECT_EQ(order, (std::vector<std::string>{"ui", "worker after", "refused"}));
  // Off a worker it runs at once.
  bool direct = false;
  CallOnUiThread([&] { direct = true; });
  EXPECT_TRUE(direct);
}

// A worker waiting for the UI thread does not hold up a kill, and ending
// every running thread joins each one.
TEST_F(TaskFixture, EndAllEndsWaitingAndYieldingWorkers) {
  std::atomic<bool> waiting{false}, ended{false};
  task.OnRun = [&](Task&) {
    waiting = true;
    try {
      CallOnUiThread([] {});
    } catch (const ThreadKilled&) {
      ended = true;
      throw;
    }
  };
  Task looping;
  std::atomic<int> rounds{0};
  looping.OnRun = [&](Task& t) {
    for (;;) {
      ++rounds;
      t.Yield();
    }
  };
  task.Start();
  looping.Start();
  while (!waiting || rounds == 0) std::this_thread::yield();
  // The UI side never drains: the waiting worker must give up by itself.
  EXPECT_EQ(Thread::EndAll(), 2);
  EXPECT_TRUE(ended);
  EXPECT_EQ(task.GetState(), Thread::State::NotRunning);
  EXPECT_EQ(looping.GetState(), Thread::State::NotRunning);
  EXPECT_EQ(Thread::EndAll(), 0);
  ui.RunPending();
}

}  // namespace
}  // namespace plomar::ui
