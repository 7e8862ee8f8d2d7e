#pragma once
// The unit's configuration: signal levels and clocks (set in the PIC), FPGA
// register values and the two bus triggers. Writers change the records under
// the store's lock and then post a configuration action; the board thread
// applies a copy taken under the same lock.
#include <cstdint>
#include <mutex>

namespace nelvo {

class board;

struct HardwareConfig {
  uint8_t Valid = 0;
  uint32_t TrigLevel = 1800;       // mV
  uint32_t ExtClockLevel = 3300;   // mV
  uint32_t PhyLevel = 1800;        // mV
  uint32_t AutoRestart = 0;        // units of 100 ms, 0 off
  uint32_t BusClock = 9600000;     // Hz
  uint32_t AuxClock = 3072000;     // Hz
  uint32_t PllClock = 3072000;     // Hz
  uint32_t Function = 0;           // 0 to 5
  uint8_t FunctionActive = 0;      // Function is 1 to 5; kept across opens
  uint8_t ClockOutSelect = 0;      // 0 bus clock, 1 auxiliary clock
  uint8_t ClockSourceExternal = 0;
  uint8_t BusHold = 0;
  uint8_t ClockInput50Ohm = 0;
  uint8_t Bypass = 0;
};

struct RegisterConfig {
  uint32_t Ignore = 2;  // BadSyncIgnore, low 4 bits
  uint32_t InputPort1 = 0, InputPort2 = 0, InputPort3 = 0;
  uint32_t OutputPort1 = 0, OutputPort2 = 0, OutputPort3 = 0;
  uint32_t GpiEnable = 0;
  uint32_t GpiDirection = 0;
  uint32_t PcmCtrl = 0;  // kept across opens
  uint32_t PcmDcm = 0;   // kept across opens
  uint32_t TrackSlave = 14;
  uint32_t TrackPort = 1;
  uint8_t TrackSet = 0;
};

struct TriggerConfig {
  uint32_t Control = 0;  // bit 0 trigger 1 enable, bit 16 trigger 2 enable
  uint32_t Count1 = 0;
  uint32_t Filter1 = 0, Address1 = 0, Data1 = 0, Gpi1 = 0;
  uint32_t Filter2 = 0, Address2 = 0, Data2 = 0, Gpi2 = 0;
  // The monitor panel's trigger page: armed flags and first options.
  uint8_t Trigger1Enabled = 0;
  uint8_t Trigger2Enabled = 0;
  uint8_t Trigger1Option = 0;
  uint8_t Trigger2Option = 0;
};

// The message grabber filter chosen on the right-hand panel.
struct MessageFilterSettings {
  uint8_t FilterActive = 0;
  uint32_t FilterMode = 0;        // bit 0: include
  uint32_t FilterDeviceMask = 0;  // low 16 bits: devices
  uint32_t FilterKindMask = 0;    // bit 3 read, bit 4 write messages
};

// The configuration records, guarded by one lock.
class ConfigStore {
 public:
  // Runs f(HardwareConfig&, RegisterConfig&, TriggerConfig&) under the lock.
  template <class F>
  auto Update(F f) {
    std::lock_guard<std::mutex> lock(mutex_);
    return f(hardware_, registers_, triggers_);
  }
  // A host change that a configuration request will send to the unit. Until
  // it is sent, the unit's status answers (which still carry the old
  // values) do not overwrite it.
  template <class F>
  auto UpdateForPush(F f) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++pushGeneration_;
    return f(hardware_, registers_, triggers_);
  }
  // Values the unit reported; dropped while a host change is unsent, and
  // when a configuration reached the unit after the query was sent (the
  // answer then describes the old settings).
  template <class F>
  bool UpdateFromUnit(F f) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (sentGeneration_ != pushGeneration_ || queryEpoch_ != sendEpoch_) return false;
    f(hardware_, registers_, triggers_);
    return true;
  }
  // A status query has just been sent to the unit.
  void NoteQuerySent();
  // Copies of the records for sending, and the change they include.
  uint64_t Snapshot(HardwareConfig& hw, RegisterConfig& rc, TriggerConfig& tc) const;
  // The changes up to `generation` have reached the unit.
  void MarkSent(uint64_t generation);
  HardwareConfig Hardware() const;
  RegisterConfig Registers() const;
  TriggerConfig Triggers() const;
  MessageFilterSettings MessageFilter() const;
  void SetMessageFilter(const MessageFilterSettings& settings);
  bool Valid() const;
  void SetValid(bool valid);

  // Defaults at device initialisation (PcmCtrl, PcmDcm and FunctionActive
  // keep their values).
  void ResetForOpen();
  // Everything back to its start-up value.
  void ResetAll();

 private:
  mutable std::mutex mutex_;
  HardwareConfig hardware_;
  RegisterConfig registers_;
  TriggerConfig triggers_;
  MessageFilterSettings filter_;
  uint64_t pushGeneration_ = 0;
  uint64_t sentGeneration_ = 0;
  uint64_t sendEpoch_ = 0;   // configurations sent to the unit
  uint64_t queryEpoch_ = 0;  // sendEpoch_ when the last query went out
};

ConfigStore& Config();

// Function codes 1 to 5 switch the generator function on.
inline uint8_t IsFunctionActive(uint32_t function) { return function >= 1 && function <= 5; }

// Sends the hardware configuration to the PIC and writes the register and
// trigger configurations; nothing while the board is not open.
void ConfigIO(board& b);

}  // namespace nelvo
