#pragma once
// The traffic compiler's link to the unit: settings go to and come from the
// configuration store, board requests and register access go through the
// board thread.
#include <atomic>
#include <cstdint>
#include <mutex>

#include "nelvo/backend/compiler/compiler_host.h"

namespace nelvo {

class BoardThread;

class BoardCompilerHost : public CompilerHost {
 public:
  explicit BoardCompilerHost(BoardThread& board) : board_(board) {}

  void LoadSettings(CompilerHardware& hardware, CompilerRegisters& registers) override;
  void StoreSettings(const CompilerHardware& hardware, const CompilerRegisters& registers) override;
  void PushConfiguration() override;
  void SetFramerOff() override { framerOff_.store(true); }
  void SetFramerMode(int mode) override { framerMode_.store(mode); }
  // The last-read register value when the board thread cannot serve the read.
  uint32_t ReadFpgaRegister(uint32_t address) override;
  void WriteFpgaRegister(uint32_t address, uint32_t value) override;
  void SetPaths(const CompiledPaths& paths) override;
  void SetScriptEndTime(uint32_t ms, uint32_t ns) override;

  // What the last compile asked of the framer: 0 off, 1 internal, 10 external.
  int FramerMode() const { return framerMode_.load(); }
  bool FramerOff() const { return framerOff_.load(); }
  CompiledPaths Paths() const;

 private:
  // Hands one access to the board loop and waits until it has been served.
  void Access(int direction, uint32_t address, uint32_t value);

  BoardThread& board_;
  std::atomic<int> framerMode_{1};
  std::atomic<bool> framerOff_{false};
  mutable std::mutex mutex_;
  CompiledPaths paths_;
};

}  // namespace nelvo
