#include "plomar/ui/core/task.h"

#include <chrono>
#include <exception>
#include <future>
#include <set>
#include <vector>

#include "platform/services.h"
#include "plomar/ui/core/program_lock.h"
#include "plomar/ui/core/ui_dispatch.h"

namespace plomar::ui {

namespace {

std::mutex& LiveMutex() {
  static std::mutex m;
  return m;
}
std::set<Thread*>& Live() {
  static std::set<Thread*> live;
  return live;
}
thread_local Thread* t_current = nullptr;

}  // namespace

Thread::Thread() {
  std::lock_guard lk(LiveMutex());
  Live().insert(this);
}

Thread::~Thread() {
  Kill();
  Join();
  std::lock_guard lk(LiveMutex());
  Live().erase(this);
}

Thread* Thread::Current() { return t_current; }

void CallOnUiThread(std::function<void()> work) {
  Thread* self = Thread::Current();
  if (self == nullptr) {
    work();
    return;
  }
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> result = done->get_future();
  GetUiDispatcher().Post([work = std::move(work), done] {
    try {
      work();
      done->set_value();
    } catch (...) {
      done->set_exception(std::current_exception());
    }
  });
  bool ready = false;
  {
    ProgramUnlocked unlocked;
    while (!(ready = result.wait_for(std::chrono::milliseconds(10)) == std::future_status::ready))
      if (self->KillPending()) break;
  }
  if (!ready) throw ThreadKilled{};
  result.get();
}

int Thread::EndAll() {
  std::vector<Thread*> running;
  {
    std::lock_guard lk(LiveMutex());
    for (Thread* t : Live())
      if (t->GetState() != State::NotRunning) running.push_back(t);
  }
  // Every kill first, so that no thread waits on one still being joined.
  for (Thread* t : running) t->Kill();
  for (Thread* t : running) t->Join();
  return static_cast<int>(running.size());
}

void Thread::Start() {
  if (state_.load() != State::NotRunning) return;
  if (thread_.joinable()) {
    ProgramUnlocked unlocked;
    thread_.join();
  }
  kill_.store(false);
  {
    std::lock_guard lk(suspend_m_);
    suspended_ = false;
  }
  state_.store(State::Running);
  thread_ = std::thread([this] { Main(); });
}

void Thread::Kill() {
  if (state_.load() == State::NotRunning) return;
  kill_.store(true);
  Resume();
}

void Thread::Suspend() {
  std::lock_guard lk(suspend_m_);
  suspended_ = true;
}

void Thread::Resume() {
  {
    std::lock_guard lk(suspend_m_);
    suspended_ = false;
  }
  suspend_cv_.notify_all();
}

void Thread::Join() {
  if (!thread_.joinable() || thread_.get_id() == std::this_thread::get_id()) return;
  ProgramUnlocked unlocked;
  thread_.join();
}

void Thread::CheckPoint() {
  if (kill_.load()) throw ThreadKilled{};
  std::unique_lock lk(suspend_m_);
  if (!suspended_) return;
  lk.unlock();
  int depth = ProgramLock::ReleaseAll();
  state_.store(State::Suspended);
  lk.lock();
  suspend_cv_.wait(lk, [&] { return !suspended_ || kill_.load(); });
  lk.unlock();
  ProgramLock::Reacquire(depth);
  state_.store(State::Running);
  if (kill_.load()) throw ThreadKilled{};
}

void Thread::Yield() {
  CheckPoint();
  state_.store(State::Waiting);
  ProgramLock::YieldTo();
  state_.store(State::Running);
  CheckPoint();
}

void Thread::Sleep(int ms) {
  CheckPoint();
  state_.store(State::Sleeping);
  ProgramLock::SleepUnlocked(ms);
  state_.store(State::Running);
  CheckPoint();
}

void Thread::Main() {
  t_current = this;
  ProgramLock::Acquire();
  try {
    Event_Run();
  } catch (const ThreadKilled&) {
    // The normal end of a killed thread.
  } catch (const std::exception& e) {
    platform::DebugLog(std::string("Unhandled error in worker thread: ") + e.what());
    if (on_unhandled_error) on_unhandled_error(e.what());
  } catch (...) {
    platform::DebugLog("Unhandled error in worker thread");
    if (on_unhandled_error) on_unhandled_error("unknown error");
  }
  ProgramLock::ReleaseAll();
  t_current = nullptr;
  state_.store(State::NotRunning);
}

Task::Task() = default;

Task::~Task() {
  // Stop the worker before the queue it pushes to goes away. The alive token
  // goes with the members, after the join: posted drains and a dispatch loop
  // whose handler destroys this task then find it gone.
  Kill();
  Join();
}

void Task::UpdateUI(std::shared_ptr<Dictionary> args) {
  TaskEvent e(TaskEvent::Types::UpdateUI);
  e.Arguments = args ? std::move(args) : std::make_shared<Dictionary>();
  InternalPushEvent(std::move(e));
}

void Task::UpdateUI(std::initializer_list<std::pair<std::string, Value>> pairs) {
  auto d = std::make_shared<Dictionary>();
  for (const auto& [key, value] : pairs) (*d)[key] = value;
  UpdateUI(std::move(d));
}

void Task::Event_Run() {
  InternalPushEvent(TaskEvent(TaskEvent::Types::Begin));
  try {
    if (OnRun) OnRun(*this);
  } catch (const ThreadKilled&) {
    InternalPushEvent(TaskEvent(TaskEvent::Types::Killed));
    throw;
  }
  InternalPushEvent(TaskEvent(TaskEvent::Types::Finished));
}

void Task::InternalPushEvent(TaskEvent event) {
  std::lock_guard lk(mLock);
  mEvents.push_back(std::move(event));
  if (timer_armed_) return;  // the pending drain will take this one too
  timer_armed_ = true;
  std::weak_ptr<int> alive = alive_;
  GetUiDispatcher().Post([this, alive] {
    if (alive.lock()) InternalDispatchEvents();
  });
}

void Task::InternalDispatchEvents() {
  // The owner may destroy the task from any handler (a window that closes
  // when its task reports): the loop then stops without touching the task.
  std::weak_ptr<int> alive = alive_;
  for (;;) {
    std::unique_lock lk(mLock);
    if (mEvents.empty()) {
      timer_armed_ = false;
      return;
    }
    TaskEvent e = std::move(mEvents.front());
    mEvents.pop_front();
    lk.unlock();
    // The handler runs from a copy, so that it outlives the task if the task
    // is destroyed inside it.
    std::function<void()> plain;
    std::function<void(const Dictionary&)> update;
    switch (e.Type) {
      case TaskEvent::Types::Begin:
        plain = OnBegin;
        break;
      case TaskEvent::Types::Finished:
        plain = OnFinished;
        break;
      case TaskEvent::Types::UpdateUI:
        update = OnUpdateUI;
        break;
      case TaskEvent::Types::Killed:
        plain = OnKilled;
        break;
    }
    // Events queued while the handler runs are taken by this same loop.
    try {
      ProgramLockGuard hold;
      if (plain) plain();
      if (update) update(*e.Arguments);
    } catch (...) {
      // The rest stays queued for the drain that the next event requests.
      if (!alive.expired()) {
        std::lock_guard relock(mLock);
        timer_armed_ = false;
      }
      throw;
    }
    if (alive.expired()) return;
  }
}

}  // namespace plomar::ui
