/*
 * Queues work under a mutex and runs it in posting order on the thread that calls RunPending.
 * GetUiDispatcher picks the installed dispatcher, or the built-in queue when none is set.
 */
#include "plomar/ui/core/ui_dispatch.h"

#include <atomic>

#include "plomar/ui/core/program_lock.h"

namespace plomar::ui {

void QueueDispatcher::Post(std::function<void()> work) {
  std::lock_guard lk(m_);
  queue_.push_back(std::move(work));
}

bool QueueDispatcher::Empty() {
  std::lock_guard lk(m_);
  return queue_.empty();
}

int QueueDispatcher::RunPending() {
  int ran = 0;
  for (;;) {
    std::function<void()> work;
    {
      std::lock_guard lk(m_);
      if (queue_.empty()) return ran;
      work = std::move(queue_.front());
      queue_.pop_front();
    }
    // The queue mutex is already released here, so the work can call Post without deadlock.
    ProgramLockGuard hold;
    work();
    ++ran;
  }
}

namespace {
std::atomic<UiDispatcher*> g_dispatcher{nullptr};
}

QueueDispatcher& DefaultQueueDispatcher() {
  static QueueDispatcher d;
  return d;
}

void SetUiDispatcher(UiDispatcher* dispatcher) { g_dispatcher.store(dispatcher); }

UiDispatcher& GetUiDispatcher() {
  UiDispatcher* d = g_dispatcher.load();
  return d ? *d : DefaultQueueDispatcher();
}

}  // namespace plomar::ui
