#pragma once
// The simulated capture unit: one process-wide device behind the host
// library's entry points. Every entry point takes the unit's lock, so the GUI
// thread may poll the device count while the board thread works.
//
// The generator engine, the grabbers and the trigger logic of the unit plug in
// through the register hooks (OnWrite/OnRead) and Advance(), which moves the
// unit's clock: in real time on every entry point, or by test steps.
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "nelvo/backend/unit/board_api.h"
#include "sim/engine.h"
#include "sim/pic.h"

namespace sim {

// Lazily allocated board memory: a 4 MiB block exists once written.
class BoardMemory {
 public:
  static constexpr uint32_t kBlock = 4u << 20;
  bool Write(uint32_t address, const uint8_t* data, size_t length);
  bool Read(uint32_t address, uint8_t* data, size_t length) const;
  uint8_t At(uint32_t address) const {
    const auto& b = blocks_[(address / kBlock) % blocks_.size()];
    return b ? b[address % kBlock] : 0;
  }
  void Clear() { for (auto& b : blocks_) b.reset(); }
  int AllocatedBlocks() const;

 private:
  std::array<std::unique_ptr<uint8_t[]>, 32> blocks_;
};

struct LogEntry {
  char kind;  // 'R' or 'W'
  uint32_t address;
  uint32_t value;
};

struct Handle {
  bool open = false;
  uint64_t session = 0;  // the unit's attach session it was opened in
};

class Unit {
 public:
  static Unit& Instance();

  std::mutex& lock() { return mutex_; }

  // Power-on state with the unit attached and every test control at rest.
  void PowerOn();
  void Attach();
  void Detach();
  bool attached() const { return attached_; }
  bool IsOpen(const Handle& h) const { return h.open && attached_ && h.session == session_; }
  int Open(Handle& h, const char* serial);
  const char* serial() const { return "QVOSIM0001"; }

  int ConfigureFpga(const char* path);
  bool configured() const { return configured_; }
  void ResetFpga();

  int ReadRegister(uint32_t address, uint32_t* value);
  int WriteRegister(uint32_t address, uint32_t value);
  long PipeIn(long length, const uint8_t* data);
  long PipeOut(long length, uint8_t* data);

  // Clock: real time by default; stepped in tests.
  void SetStepped(bool stepped);
  void Step(uint64_t ns);
  // Plays ns as the real-time clock would, whichever clock runs.
  void StepAsRealTime(uint64_t ns);
  uint64_t now_ns() const { return now_ns_; }
  void SyncClock();
  void StepOnAccess(uint32_t address, uint64_t ns) {
    stepOnAccessAddress_ = address;
    stepOnAccessNs_ = ns;
  }

  // Test controls.
  bool bitFileFails = false;
  bool logging = false;
  std::vector<LogEntry> log;
  Pic pic;
  BoardMemory memory;
  Engine& engine() { return engine_; }
  uint32_t Peek(uint32_t address) const;
  void Poke(uint32_t address, uint32_t value);

 private:
  void Advance(uint64_t ns);
  void Advance(uint64_t ns, bool realTime);
  void OnWrite(uint32_t address, uint32_t value);
  uint32_t OnRead(uint32_t address);
  void ResetRegisters();
  void Log(char kind, uint32_t address, uint32_t value);

  std::mutex mutex_;
  bool attached_ = true;
  uint64_t session_ = 1;
  bool configured_ = false;
  std::array<uint32_t, 128> regs_{};

  // Pipe state latched by the memory control registers.
  uint32_t writeAddress_ = 0;
  bool writeArmed_ = false;
  uint32_t readAddress_ = 0;
  bool readArmed_ = false;
  std::vector<uint32_t> picTx_;
  Engine engine_{regs_, memory};
  // Set by a test poke: the message ring pointer reads as poked.
  bool messageCurrentPoked_ = false;

  bool stepped_ = false;
  uint32_t stepOnAccessAddress_ = 0;
  uint64_t stepOnAccessNs_ = 0;
  void StepIfArmed(uint32_t address);
  uint64_t now_ns_ = 0;
  int64_t lastRealUs_ = 0;
};

}  // namespace sim
