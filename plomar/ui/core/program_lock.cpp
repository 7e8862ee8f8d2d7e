/*
 * Keeps one process-wide lock that serves threads in ticket order and lets its owner nest. The
 * mutex guards only the bookkeeping; the program lock itself counts as held while depth is above
 * zero. GiveUp passes the turn on and returns the old depth, which TakeAtDepth can restore under a
 * new ticket.
 */
#include "plomar/ui/core/program_lock.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/services.h"

namespace plomar::ui {

namespace {
// A ticket lock with an owner and a nesting depth.
struct State {
  std::mutex m;
  std::condition_variable cv;
  uint64_t next_ticket = 0;
  uint64_t serving = 0;
  std::thread::id owner;
  int depth = 0;
};

State& S() {
  static State s;
  return s;
}

void TakeAtDepth(std::unique_lock<std::mutex>& lk, int depth) {
  State& s = S();
  uint64_t ticket = s.next_ticket++;
  s.cv.wait(lk, [&] { return s.serving == ticket; });
  s.owner = std::this_thread::get_id();
  s.depth = depth;
}

int GiveUp(std::unique_lock<std::mutex>&) {
  State& s = S();
  int depth = s.depth;
  s.depth = 0;
  s.owner = std::thread::id();
  ++s.serving;
  // Each waiter checks for its own ticket, so waking just one could wake the wrong thread and
  // stall the queue.
  s.cv.notify_all();
  return depth;
}
}  // namespace

void ProgramLock::Acquire() {
  State& s = S();
  std::unique_lock lk(s.m);
  if (s.depth > 0 && s.owner == std::this_thread::get_id()) {
    ++s.depth;
    return;
  }
  TakeAtDepth(lk, 1);
}

void ProgramLock::Release() {
  State& s = S();
  std::unique_lock lk(s.m);
  if (s.depth == 0 || s.owner != std::this_thread::get_id()) return;
  if (--s.depth == 0) {
    s.depth = 1;
    GiveUp(lk);
  }
}

bool ProgramLock::HeldByMe() {
  State& s = S();
  std::lock_guard lk(s.m);
  return s.depth > 0 && s.owner == std::this_thread::get_id();
}

int ProgramLock::ReleaseAll() {
  State& s = S();
  std::unique_lock lk(s.m);
  if (s.depth == 0 || s.owner != std::this_thread::get_id()) return 0;
  return GiveUp(lk);
}

void ProgramLock::Reacquire(int depth) {
  if (depth <= 0) return;
  State& s = S();
  std::unique_lock lk(s.m);
  TakeAtDepth(lk, depth);
}

void ProgramLock::YieldTo() {
  State& s = S();
  std::unique_lock lk(s.m);
  if (s.depth == 0 || s.owner != std::this_thread::get_id()) return;
  // With ticket 4 held and 5 waiting, serving becomes 5 and this thread draws 6; with nobody
  // waiting it draws the ticket now being served and goes on at once.
  int depth = GiveUp(lk);
  // A new ticket queues behind everyone who was already waiting.
  TakeAtDepth(lk, depth);
}

void ProgramLock::SleepUnlocked(int ms) {
  State& s = S();
  std::unique_lock lk(s.m);
  bool held = s.depth > 0 && s.owner == std::this_thread::get_id();
  int depth = held ? GiveUp(lk) : 0;
  // The mutex must be free during the sleep, or other threads would block inside Acquire.
  lk.unlock();
  platform::SleepMs(ms);
  lk.lock();
  if (held) TakeAtDepth(lk, depth);
}

}  // namespace plomar::ui
