#pragma once
// The one program lock of the script builder: its windows and records are
// written for cooperative threads, so the UI thread holds this lock while it
// runs any handler and a worker task holds it while it runs, giving it up only
// in Yield() and Sleep(). Waiters are served in arrival order, so a yielding
// worker lets a waiting UI thread in before it takes the lock again.
namespace plomar::ui {

class ProgramLock {
 public:
  // Re-entrant for the thread that holds it.
  static void Acquire();
  static void Release();
  // Gives the lock up completely (whatever the nesting), lets every thread
  // that was already waiting run, then takes it back at the same depth.
  static void YieldTo();
  // Gives the lock up completely for `ms` milliseconds.
  static void SleepUnlocked(int ms);
  static bool HeldByMe();
  // Gives the lock up completely and returns the depth to restore with
  // Reacquire (0 when this thread did not hold it).
  static int ReleaseAll();
  static void Reacquire(int depth);
};

// Runs a blocking wait (such as joining a worker) without the lock.
class ProgramUnlocked {
 public:
  ProgramUnlocked() : depth_(ProgramLock::ReleaseAll()) {}
  ~ProgramUnlocked() { ProgramLock::Reacquire(depth_); }
  ProgramUnlocked(const ProgramUnlocked&) = delete;
  ProgramUnlocked& operator=(const ProgramUnlocked&) = delete;

 private:
  int depth_;
};

class ProgramLockGuard {
 public:
  ProgramLockGuard() { ProgramLock::Acquire(); }
  ~ProgramLockGuard() { ProgramLock::Release(); }
  ProgramLockGuard(const ProgramLockGuard&) = delete;
  ProgramLockGuard& operator=(const ProgramLockGuard&) = delete;
};

}  // namespace plomar::ui
