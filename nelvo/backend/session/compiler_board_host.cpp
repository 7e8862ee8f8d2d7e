#include "nelvo/backend/session/compiler_board_host.h"

#include "nelvo/backend/unit/board_config.h"
#include "nelvo/backend/unit/board_globals.h"
#include "nelvo/backend/session/board_thread.h"
#include "nelvo/backend/decode/decoder_globals.h"
#include "platform/services.h"

namespace nelvo {

void BoardCompilerHost::LoadSettings(CompilerHardware& h, CompilerRegisters& r) {
  const HardwareConfig hw = Config().Hardware();
  const RegisterConfig rc = Config().Registers();
  h.TrigLevel = hw.TrigLevel;
  h.ExtClockLevel = hw.ExtClockLevel;
  h.PhyLevel = hw.PhyLevel;
  h.AutoRestart = hw.AutoRestart;
  h.BusClock = hw.BusClock;
  h.AuxClock = hw.AuxClock;
  h.PllClock = hw.PllClock;
  h.Function = hw.Function;
  h.FunctionActive = hw.FunctionActive;
  h.ClockOutSelect = hw.ClockOutSelect;
  h.ClockSourceExternal = hw.ClockSourceExternal;
  h.BusHold = hw.BusHold;
  h.ClockInput50Ohm = hw.ClockInput50Ohm;
  h.Bypass = hw.Bypass;
  r.Ignore = rc.Ignore;
  r.InputPort1 = rc.InputPort1;
  r.InputPort2 = rc.InputPort2;
  r.InputPort3 = rc.InputPort3;
  r.OutputPort1 = rc.OutputPort1;
  r.OutputPort2 = rc.OutputPort2;
  r.OutputPort3 = rc.OutputPort3;
  r.GpiEnable = rc.GpiEnable;
  r.GpiDirection = rc.GpiDirection;
  r.PcmCtrl = rc.PcmCtrl;
  r.PcmDcm = rc.PcmDcm;
  r.TrackSlave = rc.TrackSlave;
  r.TrackPort = rc.TrackPort;
  r.TrackSet = rc.TrackSet;
}

void BoardCompilerHost::StoreSettings(const CompilerHardware& h, const CompilerRegisters& r) {
  // Kept from the unit's status answers until the push has sent them.
  Config().UpdateForPush([&](HardwareConfig& hw, RegisterConfig& rc, TriggerConfig&) {
    hw.TrigLevel = h.TrigLevel;
    hw.ExtClockLevel = h.ExtClockLevel;
    hw.PhyLevel = h.PhyLevel;
    hw.AutoRestart = h.AutoRestart;
    hw.BusClock = h.BusClock;
    hw.AuxClock = h.AuxClock;
    hw.PllClock = h.PllClock;
    hw.Function = h.Function;
    hw.FunctionActive = h.FunctionActive;
    hw.ClockOutSelect = h.ClockOutSelect;
    hw.ClockSourceExternal = h.ClockSourceExternal;
    hw.BusHold = h.BusHold;
    hw.ClockInput50Ohm = h.ClockInput50Ohm;
    hw.Bypass = h.Bypass;
    rc.Ignore = r.Ignore;
    rc.InputPort1 = r.InputPort1;
    rc.InputPort2 = r.InputPort2;
    rc.InputPort3 = r.InputPort3;
    rc.OutputPort1 = r.OutputPort1;
    rc.OutputPort2 = r.OutputPort2;
    rc.OutputPort3 = r.OutputPort3;
    rc.GpiEnable = r.GpiEnable;
    rc.GpiDirection = r.GpiDirection;
    rc.PcmCtrl = r.PcmCtrl;
    rc.PcmDcm = r.PcmDcm;
    rc.TrackSlave = r.TrackSlave;
    rc.TrackPort = r.TrackPort;
    rc.TrackSet = r.TrackSet;
  });
}

void BoardCompilerHost::PushConfiguration() {
  // A capture must not run while the unit's levels and clocks change. The
  // windows stop a capture ended here as STOP does: a recording is
  // converted, a live view's last messages are read.
  board_.StopCaptureUnder();
  // Not posted when the loop stays busy or is not running: the next open
  // sends the stored configuration anyway. Once posted, wait until it is
  // served, so that the script's own register writes land after it.
  if (!board_.RequestConfig()) return;
  while (board_.Action() == kActionGlobalConfig && board_.Running()) platform::SleepMs(1);
}

void BoardCompilerHost::Access(int direction, uint32_t address, uint32_t value) {
  std::lock_guard<std::mutex> lock(mutex_);
  // One request slot, shared with the monitor panel: wait for it to be free.
  while (RegisterAccessRequest.load() != 0 && board_.Running()) platform::SleepMs(1);
  if (!board_.Running()) return;
  RegisterAccessDirection.store(direction);
  RegisterAccessAddress.store(address);
  RegisterAccessValue.store(value);
  RegisterAccessRequest.store(1);
  BoardLoopWakeup.Wake();
  while (RegisterAccessRequest.load() != 0 && board_.Running()) platform::SleepMs(1);
}

uint32_t BoardCompilerHost::ReadFpgaRegister(uint32_t address) {
  if (board_.BoardOpen()) Access(2, address, RegisterAccessValue.load());
  return RegisterAccessValue.load();
}

void BoardCompilerHost::WriteFpgaRegister(uint32_t address, uint32_t value) {
  if (board_.BoardOpen()) Access(1, address, value);
}

void BoardCompilerHost::SetPaths(const CompiledPaths& paths) {
  std::lock_guard<std::mutex> lock(mutex_);
  paths_ = paths;
}

CompiledPaths BoardCompilerHost::Paths() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return paths_;
}

void BoardCompilerHost::SetScriptEndTime(uint32_t ms, uint32_t ns) {
  TraceEndTime.Store(ms, ns);
}

}  // namespace nelvo
