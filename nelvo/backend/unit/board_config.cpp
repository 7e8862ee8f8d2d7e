/*
 * Keeps the unit's settings in one store guarded by a mutex and writes them to the board. ConfigIO
 * copies the settings together with their generation number, sends them as PIC packets and
 * register writes without holding the lock, and then reports that generation as sent. Because only
 * the copied generation is reported, settings with a higher one are not taken for sent. The
 * message filter is kept in the same store but is not part of what ConfigIO sends.
 */
#include "nelvo/backend/unit/board_config.h"

#include "nelvo/backend/unit/board.h"
#include "nelvo/backend/unit/board_generator.h"
#include "nelvo/backend/unit/board_registers.h"

namespace nelvo {

// Created on first use; the language makes that initialization thread safe, and all callers share
// the one store.
ConfigStore& Config() {
  static ConfigStore store;
  return store;
}

// This and the getters below return copies made under the lock, so the caller may read them
// freely. Two getter calls can still straddle a change; Snapshot avoids that.
HardwareConfig ConfigStore::Hardware() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return hardware_;
}

RegisterConfig ConfigStore::Registers() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return registers_;
}

TriggerConfig ConfigStore::Triggers() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return triggers_;
}

MessageFilterSettings ConfigStore::MessageFilter() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return filter_;
}

void ConfigStore::SetMessageFilter(const MessageFilterSettings& settings) {
  std::lock_guard<std::mutex> lock(mutex_);
  filter_ = settings;
}

bool ConfigStore::Valid() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return hardware_.Valid != 0;
}

void ConfigStore::SetValid(bool valid) {
  std::lock_guard<std::mutex> lock(mutex_);
  hardware_.Valid = valid ? 1 : 0;
}

// One lock covers the three copies and the generation, so the number belongs to exactly these
// settings.
uint64_t ConfigStore::Snapshot(HardwareConfig& hw, RegisterConfig& rc, TriggerConfig& tc) const {
  std::lock_guard<std::mutex> lock(mutex_);
  hw = hardware_;
  rc = registers_;
  tc = triggers_;
  return pushGeneration_;
}

// The sent generation never goes back: after 5, a late report of 4 leaves it at 5. The send epoch
// advances on every call regardless.
void ConfigStore::MarkSent(uint64_t generation) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (generation > sentGeneration_) sentGeneration_ = generation;
  ++sendEpoch_;
}

// Ties the query to the latest send by copying its epoch; the next MarkSent makes the two differ
// again.
void ConfigStore::NoteQuerySent() {
  std::lock_guard<std::mutex> lock(mutex_);
  queryEpoch_ = sendEpoch_;
}

// Everything pushed so far counts as sent, and no query is outstanding against the epoch.
// FunctionActive and the two PCM values survive the reset, and the triggers and the message filter
// are not touched.
void ConfigStore::ResetForOpen() {
  std::lock_guard<std::mutex> lock(mutex_);
  sentGeneration_ = pushGeneration_;
  queryEpoch_ = sendEpoch_;
  HardwareConfig hw;
  hw.FunctionActive = hardware_.FunctionActive;
  hardware_ = hw;
  RegisterConfig rc;
  rc.PcmCtrl = registers_.PcmCtrl;
  rc.PcmDcm = registers_.PcmDcm;
  registers_ = rc;
}

// Unlike ResetForOpen this keeps no setting. The generation counters are aligned rather than
// zeroed, so later generations still compare correctly.
void ConfigStore::ResetAll() {
  std::lock_guard<std::mutex> lock(mutex_);
  sentGeneration_ = pushGeneration_;
  queryEpoch_ = sendEpoch_;
  hardware_ = HardwareConfig{};
  registers_ = RegisterConfig{};
  triggers_ = TriggerConfig{};
  filter_ = MessageFilterSettings{};
}

void ConfigIO(board& b) {
  if (b.IsOpenFlag() != 1) return;
  HardwareConfig hw;
  RegisterConfig rc;
  TriggerConfig tc;
  const uint64_t generation = Config().Snapshot(hw, rc, tc);

  // The five packets share one buffer, so the second command 1 carries the
  // clocks of command 4 in words 2 and 3; its length byte excludes them.
  uint32_t words[8] = {};
  // The top byte is the command and the next one the length in bytes, header included: 5 covers
  // this word and the top byte of the next. A PhyLevel of 1200 (0x4B0) gives 0x010504B0.
  words[0] = 0x01050000u | (hw.PhyLevel & 0xFFFF);
  words[1] = hw.BusHold ? 0x01000000u : 0;
  b.PicSend(words);
  words[0] = 0x02050000u | (hw.TrigLevel & 0xFFFF);
  words[1] = hw.Function << 24;
  b.PicSend(words);
  words[0] = 0x03060000u | (hw.ExtClockLevel & 0xFFFF);
  words[1] = (hw.ClockInput50Ohm ? 0x01000000u : 0) | (uint32_t{hw.ClockOutSelect} << 16);
  b.PicSend(words);
  // Length 0x10 is 16 bytes, so this packet uses all of words 0 to 3.
  words[0] = 0x04100000u | (uint32_t{hw.Bypass} << 8) | hw.ClockSourceExternal;
  words[1] = hw.BusClock;
  words[2] = hw.AuxClock;
  words[3] = hw.PllClock;
  b.PicSend(words);
  words[0] = 0x01050000u | (hw.PhyLevel & 0xFFFF);
  words[1] = hw.BusHold ? 0x01000000u : 0;
  b.PicSend(words);

  b.WriteRegisterConfig(rc, hw);
  b.WriteTriggerConfig(tc);
  // Slave in the high four bits, port in the low four: slave 3 on port 2 gives 0x32.
  b.WriteRegister(reg::SW_DEVICE_ID_REG, ((rc.TrackSlave << 4) & 0xF0) | (rc.TrackPort & 0x0F));
  Config().MarkSent(generation);
}

void board::WriteRegisterConfig(const RegisterConfig& rc, const HardwareConfig& hw) {
  WriteRegister(reg::PCM_CTRL_REG, rc.PcmCtrl);
  WriteRegister(reg::PCM_DCM_REG, rc.PcmDcm);
  const uint32_t ignore = (rc.Ignore & 0xF) << 4;
  uint32_t engine = 0;
  ReadRegister(reg::ENGINE_CONTROL_REG, &engine);
  // An engine found disabled is first written with bit 0 and the ignore bits alone, ahead of the
  // port registers. A failed read leaves engine at 0 and takes this path too.
  if ((engine & reg::ENGINE_CONTROL_ENGINE_ENABLE) == 0) {
    WriteRegister(reg::ENGINE_CONTROL_REG, ignore + 1);
  }
  WriteRegister(reg::PDM_INPUT_PORT1_REG, rc.InputPort1);
  WriteRegister(reg::PDM_INPUT_PORT2_REG, rc.InputPort2);
  WriteRegister(reg::PDM_INPUT_PORT3_REG, rc.InputPort3);
  WriteRegister(reg::PDM_OUTPUT_PORT1_REG, rc.OutputPort1);
  WriteRegister(reg::PDM_OUTPUT_PORT2_REG, rc.OutputPort2);
  WriteRegister(reg::PDM_OUTPUT_PORT3_REG, rc.OutputPort3);
  WriteRegister(reg::GPI_ENABLE_REG, rc.GpiEnable);
  WriteRegister(reg::GPI_DIRECTION_REG, rc.GpiDirection);
  // Bit 0 is set for every function; the others choose among bits 1 to 3. The ignore value sits in
  // bits 4 to 7, so the sum below cannot carry: ignore 3 with function 2 gives 0x3F.
  uint32_t functions = 1;
  switch (hw.Function) {
    case 2:
      functions = 15;
      break;
    case 3:
    case 5:
      functions = 11;
      break;
    case 1:
    case 4:
      functions = 7;
      break;
    default:
      break;
  }
  WriteRegister(reg::ENGINE_CONTROL_REG, ignore + functions);
  uint32_t sysTest = 0;
  ReadRegister(reg::SYS_TEST_REG, &sysTest);
  // An active function adds bit 0x20 to what was read; an inactive one clears the whole register.
  WriteRegister(reg::SYS_TEST_REG, hw.FunctionActive ? (sysTest | 0x20) : 0);
}

// Bit 0 of Control switches trigger 1 and bit 16 trigger 2. With both off, the filters of trigger
// 1 are left as they were in the unit.
void board::WriteTriggerConfig(const TriggerConfig& tc) {
  const bool t1 = (tc.Control & 0x1) != 0;
  const bool t2 = (tc.Control & 0x10000) != 0;
  if (!t1 && !t2) {
    WriteRegister(reg::TRIG_CONTROL_REG, 0);
    WriteRegister(reg::TRIG2_FILTER_REG, tc.Filter2);
    return;
  }
  WriteRegister(reg::TRIG1_FILTER_REG, tc.Filter1);
  WriteRegister(reg::TRIG1_FILTER_ADDRESS_REG, tc.Address1);
  WriteRegister(reg::TRIG1_FILTER_DATA_REG, tc.Data1);
  WriteRegister(reg::TRIG1_FILTER_GPI_REG, tc.Gpi1);
  WriteRegister(reg::TRIG2_FILTER_REG, tc.Filter2);
  WriteRegister(reg::TRIG2_FILTER_ADDRESS_REG, tc.Address2);
  WriteRegister(reg::TRIG2_FILTER_DATA_REG, tc.Data2);
  WriteRegister(reg::TRIG2_FILTER_GPI_REG, tc.Gpi2);
  WriteRegister(reg::TRIG1_COUNT_REG, tc.Count1);
  WriteRegister(reg::TRIG_CONTROL_REG, tc.Control);
  // Control is written a second time with extra bits, after the filters are in place: 0x10001
  // becomes 0x30003, and trigger 2 alone, 0x10000, becomes 0x30002.
  uint32_t ack = tc.Control;
  if (t1) ack |= 0x2;
  if (t2) ack |= 0x20002;
  WriteRegister(reg::TRIG_CONTROL_REG, ack);
  WriteRegister(reg::TRIG2_FILTER_REG, tc.Filter2);
}

void board::WriteMessageFilter(const MessageFilterSettings& f) {
  uint32_t filter = 0;
  uint32_t enable = 0;
  // Device bits fill the low half and two kind bits land above them, in swapped order. Device mask
  // 0x0003 with kinds 0x18 gives 0x30003. An inactive filter writes 0 and clears the enable bit.
  if (f.FilterActive && (f.FilterMode & 1)) {
    filter = f.FilterDeviceMask & 0xFFFF;
    if (f.FilterKindMask & 0x10) filter += 0x10000;
    if (f.FilterKindMask & 0x08) filter += 0x20000;
    enable = 4;
  }
  WriteRegister(reg::GRAB_MES_FILTER_REG, filter);
  WriteRegister(reg::GRAB_MES_FILTER_ADDRESS_REG, 0);
  WriteRegister(reg::GRAB_MES_FILTER_DATA_REG, 0);
  uint32_t control = 0;
  ReadRegister(reg::GRAB_MES_CONTROL_REG, &control);
  // Only the low two bits of the current value are kept, so updating the filter does not change
  // them.
  WriteRegister(reg::GRAB_MES_CONTROL_REG, (control & 3) | enable);
}

void board::RestartClock() {
  WriteRegister(reg::CLOCK_STOP_REG, 0x41);
  // The clock was told to run: a stop read from now on is a new one, even
  // when no read finds the clock running before it.
  ClockStopped.store(0);
}

}  // namespace nelvo
