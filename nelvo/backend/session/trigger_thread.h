#pragma once
// The two trigger threads: each watches one trigger's beep flag and sounds
// the speaker (through the beeper interface) when its trigger fires.
#include <atomic>
#include <thread>

namespace nelvo {

// Watches one trigger's beep flag and sounds the speaker when it fires.
class TriggerThread {
 public:
  TriggerThread() = default;
  ~TriggerThread();
  TriggerThread(const TriggerThread&) = delete;
  TriggerThread& operator=(const TriggerThread&) = delete;
  // number 0 watches trigger 1, 1 watches trigger 2.
  void Init(int number);
  void Stop();
  // One check of the beep flag; the loop runs it when the board loop wakes it
  // and at least every kLongestWaitMs.
  void Check();
  static constexpr int kLongestWaitMs = 10000;

 private:
  bool Pending() const;
  int number_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
};

}  // namespace nelvo
