#pragma once
// Cooperative worker threads. A worker holds the program lock while it runs
// and gives it up only in Yield() and Sleep(), so it never runs at the same
// time as a UI handler. A worker never calls a window: a Task queues events
// that the UI thread raises in order.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "plomar/ui/core/dictionary.h"

namespace plomar::ui {

// Thrown inside the work by Yield() and Sleep() once a kill is pending; it
// unwinds the work and ends the thread.
struct ThreadKilled {};

class Thread {
 public:
  enum class State { Running = 0, Waiting = 1, Suspended = 2, Sleeping = 3, NotRunning = 4 };

  Thread();
  // Kills and joins a running thread (without holding the program lock).
  virtual ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Runs Event_Run on a new thread; ignored while the thread runs.
  void Start();
  // The work ends at its next Yield() or Sleep().
  void Kill();
  // The work pauses at its next yield point until Resume().
  void Suspend();
  void Resume();
  // Waits for the thread to end (the program lock is given up meanwhile).
  void Join();
  // The thread whose work runs on the calling thread; nullptr elsewhere
  // (the UI thread).
  static Thread* Current();
  // Kills every thread of the program that runs now, then joins them all:
  // when the program ends, no work outlives the windows and models it uses.
  // Returns how many were running.
  static int EndAll();

  // Called by the work on its own thread.
  void Yield();
  void Sleep(int ms);

  State GetState() const { return state_.load(); }
  bool KillPending() const { return kill_.load(); }
  int Priority() const { return priority_.load(); }
  void SetPriority(int p) { priority_.store(p); }

  // Errors other than a kill that ended the work; kept for the owner.
  std::function<void(const std::string& what)> on_unhandled_error;

 protected:
  // The thread body; runs with the program lock held.
  virtual void Event_Run() = 0;

 private:
  void Main();
  void CheckPoint();

  std::thread thread_;
  std::atomic<State> state_{State::NotRunning};
  std::atomic<bool> kill_{false};
  std::atomic<int> priority_{5};
  std::mutex suspend_m_;
  std::condition_variable suspend_cv_;
  bool suspended_ = false;
};

// Runs work on the UI thread. From a worker's work it posts the work and
// waits for it with the program lock given up, so that windows and menus are
// only touched by the UI thread; a kill ends the wait (ThreadKilled), and the
// work may then still run later. Elsewhere it runs the work at once. An
// error the work raises reaches the caller.
void CallOnUiThread(std::function<void()> work);

class TaskEvent {
 public:
  enum class Types : int64_t { Begin = 0, Finished = 1, UpdateUI = 2, Killed = 3 };
  explicit TaskEvent(Types type) : Type(type) {}
  std::shared_ptr<Dictionary> Arguments;  // held, not copied
  Types Type;
};

class Task : public Thread {
 public:
  Task();
  ~Task() override;

  // Handlers. OnRun runs on the worker thread; the others on the UI thread.
  std::function<void()> OnBegin;
  std::function<void()> OnFinished;
  std::function<void()> OnKilled;
  std::function<void(Task& task)> OnRun;
  std::function<void(const Dictionary& args)> OnUpdateUI;

  // Called by the work: queues an UpdateUI event carrying this dictionary.
  virtual void UpdateUI(std::shared_ptr<Dictionary> args);
  // Builds a dictionary from the pairs in order (a later key replaces an
  // earlier one) and passes it to the overload above.
  void UpdateUI(std::initializer_list<std::pair<std::string, Value>> pairs);

 protected:
  void Event_Run() override;

 private:
  void InternalPushEvent(TaskEvent event);
  void InternalDispatchEvents();

  std::deque<TaskEvent> mEvents;
  std::mutex mLock;
  bool timer_armed_ = false;  // guarded by mLock: one drain request at a time
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace plomar::ui
