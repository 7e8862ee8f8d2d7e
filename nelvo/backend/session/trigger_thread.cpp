#include "nelvo/backend/session/trigger_thread.h"

#include "nelvo/backend/unit/board_globals.h"
#include "nelvo/backend/unit/board_pic.h"
#include "platform/services.h"

namespace nelvo {

TriggerThread::~TriggerThread() {
  stop_.store(true);
  BeepWakeup.Wake();
  if (thread_.joinable()) thread_.join();
}

void TriggerThread::Init(int number) {
  if (thread_.joinable()) return;
  number_ = number;
  stop_.store(false);
  thread_ = std::thread([this] {
    platform::NameThisThread(number_ == 0 ? "trigger 1" : "trigger 2");
    while (!stop_.load()) {
      Check();
      // The board loop wakes us when a trigger fires; the long bound only
      // catches a flag set without a wake-up.
      BeepWakeup.WaitFor(kLongestWaitMs, [this] { return stop_.load() || Pending(); });
    }
  });
}

void TriggerThread::Stop() {
  stop_.store(true);
  BeepWakeup.Wake();
}

bool TriggerThread::Pending() const {
  return number_ == 0 ? (Trigger1Beep.load() & 1u) != 0 : (Trigger2Beep.load() & 2u) != 0;
}

void TriggerThread::Check() {
  // Take the flag and clear it in one step, so a firing between the test and
  // the clear is not lost and one firing gives one beep.
  if (number_ == 0) {
    if (Trigger1Beep.fetch_and(~1u) & 1u) platform::GetBeeper().Beep(3000, 300);
  } else {
    if (Trigger2Beep.fetch_and(~2u) & 2u) platform::GetBeeper().Beep(5000, 300);
  }
}

}  // namespace nelvo
