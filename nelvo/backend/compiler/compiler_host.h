#pragma once
// What the traffic compiler needs of the rest of the analyzer: the hardware
// and register settings it fills, the board requests at the end of the INIT
// section, immediate FPGA register access, and the values it publishes. The
// board layer implements this; tests use a recording fake.
#include <cstdint>
#include <filesystem>
#include <string>

namespace nelvo {

// The settings of the unit that the traffic XML sets (field names as in the
// analyzer's hardware configuration).
struct CompilerHardware {
  uint32_t TrigLevel = 1800;
  uint32_t ExtClockLevel = 3300;
  uint32_t PhyLevel = 1800;
  uint32_t AutoRestart = 0;
  uint32_t BusClock = 9600000;
  uint32_t AuxClock = 3072000;
  uint32_t PllClock = 3072000;
  uint32_t Function = 0;
  uint8_t FunctionActive = 0;
  uint8_t ClockOutSelect = 0;
  uint8_t ClockSourceExternal = 0;
  uint8_t BusHold = 0;
  uint8_t ClockInput50Ohm = 0;
  uint8_t Bypass = 0;
};

// FPGA register values that the traffic XML sets.
struct CompilerRegisters {
  uint32_t Ignore = 2;
  uint32_t InputPort1 = 0, InputPort2 = 0, InputPort3 = 0;
  uint32_t OutputPort1 = 0, OutputPort2 = 0, OutputPort3 = 0;
  uint32_t GpiEnable = 0;
  uint32_t GpiDirection = 0;
  uint32_t PcmCtrl = 0;
  uint32_t PcmDcm = 0;
  uint32_t TrackSlave = 14;
  uint32_t TrackPort = 1;
  uint8_t TrackSet = 0;
};

// Header values of the .tg file that the analyzer holds.
struct CompilerTgState {
  uint8_t levelCode = 18;
  uint8_t levelCodeCopy = 18;
  uint8_t boardState = 0;
  uint32_t stateWord = 0;
};

// Names derived from the XML path that the analyzer keeps.
struct CompiledPaths {
  std::filesystem::path tgFile;
  std::filesystem::path traceSws;  // also the second sws name
  std::filesystem::path traceBin;
  std::filesystem::path traceDsc;
};

class CompilerHost {
 public:
  virtual ~CompilerHost() = default;
  // Current settings, before the compile changes them.
  virtual void LoadSettings(CompilerHardware& hardware, CompilerRegisters& registers) {
    (void)hardware;
    (void)registers;
  }
  // Publishes the settings; called before PushConfiguration and at the end.
  virtual void StoreSettings(const CompilerHardware& hardware, const CompilerRegisters& registers) {
    (void)hardware;
    (void)registers;
  }
  virtual CompilerTgState TgState() { return {}; }
  // End of INIT: stop recording and live view and wait, mark the
  // configuration changed, ask the board thread to push it.
  virtual void PushConfiguration() {}
  virtual void SetFramerOff() {}
  virtual void SetFramerMode(int mode) { (void)mode; }
  virtual uint32_t ReadFpgaRegister(uint32_t address) {
    (void)address;
    return 0;
  }
  virtual void WriteFpgaRegister(uint32_t address, uint32_t value) {
    (void)address;
    (void)value;
  }
  virtual void SetPaths(const CompiledPaths& paths) { (void)paths; }
  // The script's length, shown as the trace end time.
  virtual void SetScriptEndTime(uint32_t ms, uint32_t ns) {
    (void)ms;
    (void)ns;
  }
};

}  // namespace nelvo
