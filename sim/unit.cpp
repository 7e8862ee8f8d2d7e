#include "sim/unit.h"

#include <algorithm>
#include <cstring>

#include "nelvo/backend/unit/board_registers.h"
#include "platform/files.h"
#include "platform/services.h"

namespace sim {

namespace reg = nelvo::reg;

namespace {

constexpr uint32_t kFpgaVersion = 0x00020107;
constexpr size_t kLogLimit = 1u << 20;

}  // namespace

// ---- board memory ----

bool BoardMemory::Write(uint32_t address, const uint8_t* data, size_t length) {
  if (uint64_t{address} + length > uint64_t{kBlock} * blocks_.size()) return false;
  while (length > 0) {
    auto& block = blocks_[address / kBlock];
    if (!block) block = std::make_unique<uint8_t[]>(kBlock);  // zeroed
    const uint32_t at = address % kBlock;
    const size_t n = std::min<size_t>(length, kBlock - at);
    std::memcpy(block.get() + at, data, n);
    address += static_cast<uint32_t>(n);
    data += n;
    length -= n;
  }
  return true;
}

bool BoardMemory::Read(uint32_t address, uint8_t* data, size_t length) const {
  if (uint64_t{address} + length > uint64_t{kBlock} * blocks_.size()) return false;
  while (length > 0) {
    const auto& block = blocks_[address / kBlock];
    const uint32_t at = address % kBlock;
    const size_t n = std::min<size_t>(length, kBlock - at);
    if (block) {
      std::memcpy(data, block.get() + at, n);
    } else {
      std::memset(data, 0, n);
    }
    address += static_cast<uint32_t>(n);
    data += n;
    length -= n;
  }
  return true;
}

int BoardMemory::AllocatedBlocks() const {
  int n = 0;
  for (const auto& b : blocks_) n += b ? 1 : 0;
  return n;
}

// ---- unit ----

Unit& Unit::Instance() {
  static Unit unit;
  return unit;
}

void Unit::PowerOn() {
  attached_ = true;
  ++session_;
  configured_ = false;
  bitFileFails = false;
  logging = false;
  log.clear();
  pic = Pic{};
  memory.Clear();
  stepped_ = false;
  now_ns_ = 0;
  lastRealUs_ = platform::MonotonicUs();
  ResetRegisters();
}

void Unit::Attach() {
  if (attached_) return;
  attached_ = true;
  lastRealUs_ = platform::MonotonicUs();
}

void Unit::Detach() {
  // Unplugged: every handle loses its device, the FPGA its configuration and
  // the board memory its content.
  attached_ = false;
  ++session_;
  configured_ = false;
  memory.Clear();
  pic.Reset();
  ResetRegisters();
}

int Unit::Open(Handle& h, const char* serial) {
  if (!attached_ || serial == nullptr || std::strcmp(serial, this->serial()) != 0) {
    return unitapi::kFailed;
  }
  h.open = true;
  h.session = session_;
  return unitapi::kNoError;
}

int Unit::ConfigureFpga(const char* path) {
  configured_ = false;
  if (bitFileFails || path == nullptr || !platform::Exists(path)) return unitapi::kFailed;
  configured_ = true;
  ResetRegisters();
  return unitapi::kNoError;
}

void Unit::ResetFpga() { ResetRegisters(); }

void Unit::ResetRegisters() {
  regs_.fill(0);
  regs_[reg::GB_WR_BEGIN_REG / 4] = reg::kFrameRingBase;
  regs_[reg::GB_WR_END_REG / 4] = reg::kFrameRingEnd;
  regs_[reg::GB_WR_CURRENT_REG / 4] = reg::kFrameRingBase;
  regs_[reg::GRAB_MES_BEGIN_REG / 4] = reg::kMessageRingBase;
  regs_[reg::GRAB_MES_END_REG / 4] = reg::kMessageRingEnd;
  messageCurrentPoked_ = false;
  stepOnAccessNs_ = 0;
  writeArmed_ = readArmed_ = false;
  writeAddress_ = readAddress_ = 0;
  picTx_.clear();
  engine_.Reset();
  pic.DropAnswers();
}

void Unit::Log(char kind, uint32_t address, uint32_t value) {
  if (logging && log.size() < kLogLimit) log.push_back({kind, address, value});
}

void Unit::StepIfArmed(uint32_t address) {
  if (stepOnAccessNs_ == 0 || address != stepOnAccessAddress_) return;
  const uint64_t ns = stepOnAccessNs_;
  stepOnAccessNs_ = 0;
  Advance(ns);
}

uint32_t Unit::Peek(uint32_t address) const {
  return address < reg::kRegisterSpace && address % 4 == 0 ? regs_[address / 4] : 0;
}

void Unit::Poke(uint32_t address, uint32_t value) {
  if (address < reg::kRegisterSpace && address % 4 == 0) regs_[address / 4] = value;
  if (address == reg::GRAB_MES_CURRENT_REG) messageCurrentPoked_ = true;
}

int Unit::ReadRegister(uint32_t address, uint32_t* value) {
  if (value == nullptr || address >= reg::kRegisterSpace || address % 4 != 0) {
    return unitapi::kInvalidParameter;
  }
  StepIfArmed(address);
  *value = OnRead(address);
  Log('R', address, *value);
  return unitapi::kNoError;
}

int Unit::WriteRegister(uint32_t address, uint32_t value) {
  if (address >= reg::kRegisterSpace || address % 4 != 0) return unitapi::kInvalidParameter;
  StepIfArmed(address);
  Log('W', address, value);
  OnWrite(address, value);
  return unitapi::kNoError;
}

uint32_t Unit::OnRead(uint32_t address) {
  switch (address) {
    case reg::VERSION_REG:
      return kFpgaVersion;
    case reg::PIC_RX_STATUS_REG:
      return pic.HasAnswer() ? 1 : 0;
    case reg::PIC_RX_DATA_REG:
      return pic.ReadWord();
    case reg::GRAB_MES_CURRENT_REG:
      return messageCurrentPoked_ ? regs_[address / 4] : engine_.MessageCurrent();
    case reg::TG_LCB_STATUS_REG:
      return engine_.LoopStatus();
    case reg::OVERWRITE_STATUS_REG:
      return engine_.InjectStatus();
    default:
      return regs_[address / 4];
  }
}

void Unit::OnWrite(uint32_t address, uint32_t value) {
  uint32_t& r = regs_[address / 4];
  switch (address) {
    case reg::VERSION_REG:
    case reg::PIC_RX_STATUS_REG:
    case reg::PIC_RX_DATA_REG:
    case reg::GB_WR_CURRENT_REG:
    case reg::TRIG_STATUS_REG:
    case reg::TRIG1_TIME_LO_REG:
    case reg::TRIG1_TIME_HI_REG:
    case reg::TRIG2_TIME_LO_REG:
    case reg::TRIG2_TIME_HI_REG:
    case reg::TRIG_COUNT_REG:
    case reg::TG_LCB_STATUS_REG:
    case reg::OVERWRITE_STATUS_REG:
    case reg::SW_STATUS_REG:
      return;  // read-only
    case reg::MEM_WR_CONTROL_REG:
      writeArmed_ = value == 1;
      if (writeArmed_) writeAddress_ = regs_[reg::MEM_WR_ADDRESS_REG / 4];
      break;
    case reg::MEM_RD_CONTROL_REG:
      readArmed_ = value == 3;
      if (readArmed_) readAddress_ = regs_[reg::MEM_RD_ADDRESS_REG / 4];
      break;
    case reg::PIC_TX_DATA_REG:
      if (picTx_.size() < 8) picTx_.push_back(value);
      break;
    case reg::PIC_TX_CONTROL_REG:
      if (value & reg::PIC_TX_SEND) {
        PicPacket packet{};
        for (size_t i = 0; i < picTx_.size(); ++i) packet[i] = picTx_[i];
        picTx_.clear();
        const bool clockRunning = (regs_[reg::CLOCK_STOP_REG / 4] & kClockStoppedBit) == 0;
        pic.Receive(packet, clockRunning);
      }
      return;  // a strobe
    case reg::GRAB_MES_CURRENT_REG:
      messageCurrentPoked_ = false;
      engine_.MessageCurrentWrite(value);
      break;
    case reg::GRAB_FRAME_CONTROL_REG: {
      const uint32_t previous = r;
      r = value;
      engine_.FrameGrabberControl(previous, value);
      return;
    }
    case reg::GRAB_MES_CONTROL_REG: {
      const uint32_t previous = r;
      r = value;
      engine_.MessageGrabberControl(previous, value);
      return;
    }
    case reg::TRIG_CONTROL_REG: {
      // Bit 1 and bit 17 acknowledge a fired trigger; they are not kept.
      uint32_t& status = regs_[reg::TRIG_STATUS_REG / 4];
      if (value & 0x2) status &= ~1u;
      if (value & 0x20000) status &= ~2u;
      r = value & ~0x20002u;
      return;
    }
    case reg::CLOCK_STOP_REG:
      // Bit 31 is the clock state; 0x41 restarts a stopped clock.
      r = (r & kClockStoppedBit) | (value & ~kClockStoppedBit);
      if (value == 0x41) {
        r &= ~kClockStoppedBit;
        engine_.ClockRestart();
      }
      return;
    case reg::TG_LCB_CONTROL_REG:
      r = value;
      engine_.LoopControl(value);
      return;
    case reg::TG_LCB_TABLE_WR_REG:
      r = value;
      engine_.LoopTableWrite(value);
      return;
    case reg::TG_RD_CONTROL_REG:
      r = value;
      engine_.GeneratorControl(value);
      return;
    case reg::OVERWRITE_FIFO_WRITE_REG:
      r = value;
      engine_.InjectWrite(value);
      return;
    case reg::OVERWRITE_CONTROL_REG:
      r = value;
      engine_.InjectControl(value);
      return;
    default:
      break;
  }
  r = value;
}

long Unit::PipeIn(long length, const uint8_t* data) {
  if (length < 0 || (length > 0 && data == nullptr)) return unitapi::kInvalidParameter;
  if (!writeArmed_) return unitapi::kFailed;
  if (!memory.Write(writeAddress_, data, static_cast<size_t>(length))) {
    return unitapi::kInvalidParameter;
  }
  writeAddress_ += static_cast<uint32_t>(length);
  return length;
}

long Unit::PipeOut(long length, uint8_t* data) {
  if (length < 0 || (length > 0 && data == nullptr)) return unitapi::kInvalidParameter;
  if (!readArmed_) return unitapi::kFailed;
  if (!memory.Read(readAddress_, data, static_cast<size_t>(length))) {
    return unitapi::kInvalidParameter;
  }
  readAddress_ += static_cast<uint32_t>(length);
  return length;
}

void Unit::SetStepped(bool stepped) {
  stepped_ = stepped;
  lastRealUs_ = platform::MonotonicUs();
}

void Unit::Step(uint64_t ns) { Advance(ns); }

void Unit::StepAsRealTime(uint64_t ns) { Advance(ns, true); }

void Unit::SyncClock() {
  if (stepped_) return;
  const int64_t nowUs = platform::MonotonicUs();
  if (lastRealUs_ != 0 && nowUs > lastRealUs_) Advance(static_cast<uint64_t>(nowUs - lastRealUs_) * 1000);
  // The time the play itself took is not owed: a unit slower than its bus
  // (a debug build) falls behind instead of playing ever longer per access.
  lastRealUs_ = platform::MonotonicUs();
}

void Unit::Advance(uint64_t ns) { Advance(ns, !stepped_); }

void Unit::Advance(uint64_t ns, bool realTime) {
  now_ns_ += ns;
  if (!attached_ || !configured_) return;
  engine_.Run(ns, pic.settings().busClock, realTime);
}

}  // namespace sim
