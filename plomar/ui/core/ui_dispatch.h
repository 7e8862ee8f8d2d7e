#pragma once
// The way a worker asks the UI thread to run something: Post may be called
// from any thread; the work runs later on the UI thread with the program lock
// held. The GUI installs a dispatcher over its event loop; headless code and
// tests use QueueDispatcher and drain it themselves.
#include <deque>
#include <functional>
#include <mutex>

namespace plomar::ui {

class UiDispatcher {
 public:
  virtual ~UiDispatcher() = default;
  virtual void Post(std::function<void()> work) = 0;
};

// Runs posted work when the owner calls RunPending (the caller is the UI
// thread for that purpose).
class QueueDispatcher : public UiDispatcher {
 public:
  void Post(std::function<void()> work) override;
  // Runs everything posted so far and everything it posts in turn; returns
  // how many items ran. An exception from an item propagates; the items
  // behind it stay queued.
  int RunPending();
  bool Empty();

 private:
  std::mutex m_;
  std::deque<std::function<void()>> queue_;
};

// Not owned; nullptr restores the built-in QueueDispatcher.
void SetUiDispatcher(UiDispatcher* dispatcher);
UiDispatcher& GetUiDispatcher();
QueueDispatcher& DefaultQueueDispatcher();

}  // namespace plomar::ui
