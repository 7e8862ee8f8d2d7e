#pragma once
// The commands' operations that the board thread serves: hardware settings,
// connection state, action status, bus status, generator stop and close.
// The operations of capture, trace files, traffic, exports and injection are
// left to the class that completes it (the main frame).
#include "nelvo/backend/server/command_executor.h"

namespace nelvo {

class BoardThread;

class BoardCommandBackend : public CommandBackend {
 public:
  explicit BoardCommandBackend(BoardThread& thread) : thread_(thread) {}

  bool RequestGeneratorStop() override;
  bool BoardIsOpen() override;
  bool ApplyHardwareConfig(const CommandHardwareConfig& config) override;
  CommandHardwareConfig HardwareConfig() override;
  uint32_t ActionStatus() override;
  uint32_t BusStatusWord() override;
  bool CloseBoard() override;

 protected:
  BoardThread& thread() { return thread_; }

 private:
  BoardThread& thread_;
};

}  // namespace nelvo
