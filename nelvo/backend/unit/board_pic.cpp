#include "nelvo/backend/unit/board_pic.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "nelvo/backend/unit/board.h"
#include "nelvo/backend/unit/board_config.h"
#include "nelvo/backend/unit/board_registers.h"
#include "platform/services.h"

namespace nelvo {

std::atomic<uint32_t> TriggerStatus{0};
std::atomic<uint32_t> Trigger1Beep{0};
std::atomic<uint32_t> Trigger2Beep{0};
std::atomic<uint32_t> TriggerFired{0};
std::atomic<uint64_t> Trigger1Time{0};
std::atomic<uint64_t> Trigger2Time{0};
std::atomic<uint32_t> Trigger1Count{0};
std::atomic<uint32_t> Trigger2Count{0};

namespace {

std::mutex g_picMutex;
PicInfo g_picInfo;
std::string g_triggerStatusText;

uint32_t Be16(const uint8_t* p) { return (uint32_t{p[0]} << 8) | p[1]; }
uint32_t Be32(const uint8_t* p) { return (Be16(p) << 16) | Be16(p + 2); }

}  // namespace

PicInfo GetPicInfo() {
  std::lock_guard<std::mutex> lock(g_picMutex);
  return g_picInfo;
}

void ResetPicInfo() {
  std::lock_guard<std::mutex> lock(g_picMutex);
  g_picInfo = PicInfo{};
}

void SetFpgaVersion(uint32_t version) {
  std::lock_guard<std::mutex> lock(g_picMutex);
  g_picInfo.FpgaVersion = version;
}

int ParsePicResponse(const uint8_t b[32]) {
  const int kind = b[0];
  switch (kind) {
    case 1: {
      std::lock_guard<std::mutex> lock(g_picMutex);
      g_picInfo.FwVersion = static_cast<uint16_t>(Be16(b + 1));
      g_picInfo.DisplayVersion = static_cast<uint16_t>(Be16(b + 3));
      std::memcpy(g_picInfo.HardwareInfo, b + 5, 12);
      g_picInfo.BootVersion = static_cast<uint16_t>(Be16(b + 28));
      g_picInfo.Origin = static_cast<char>(b[30]);
      break;
    }
    case 2:
      Config().UpdateFromUnit([&](HardwareConfig& hw, RegisterConfig&, TriggerConfig&) {
        hw.PhyLevel = Be16(b + 1);
        hw.BusHold = b[3] != 0;
      });
      break;
    case 3: {
      std::lock_guard<std::mutex> lock(g_picMutex);
      g_picInfo.BusClockMeasured = Be16(b + 9) == 0xFFFF ? 0 : Be32(b + 9);
      break;
    }
    case 4:
      Config().UpdateFromUnit([&](HardwareConfig& hw, RegisterConfig&, TriggerConfig&) {
        hw.ExtClockLevel = Be16(b + 1);
        hw.ClockInput50Ohm = b[3] != 0;
        hw.ClockOutSelect = b[4];
        hw.ClockSourceExternal = b[5];
        hw.Bypass = b[6] != 0;
      });
      break;
    case 5:
      break;
    case 6:
      Config().UpdateFromUnit([&](HardwareConfig& hw, RegisterConfig&, TriggerConfig&) {
        hw.TrigLevel = Be16(b + 1);
        hw.Function = b[3];
      });
      break;
    case 7:
      Config().UpdateFromUnit([&](HardwareConfig& hw, RegisterConfig&, TriggerConfig&) {
        const uint32_t value = Be32(b + 2);
        if (b[1] == 0) hw.BusClock = value;
        if (b[1] == 1) hw.AuxClock = value;
        if (b[1] == 2) hw.PllClock = value;
      });
      break;
    default:
      return 0;
  }
  Config().SetValid(true);
  return kind;
}

std::string TriggerStatusText() {
  std::lock_guard<std::mutex> lock(g_picMutex);
  return g_triggerStatusText;
}

void SetTriggerStatusText(uint32_t status) {
  char text[96];
  std::snprintf(text, sizeof text, "Trig\t1:%u (%u) 2:%u (%u) Activity 0x%02x Gpi 0x%02x",
                status & 1, Trigger1Count.load(), (status >> 1) & 1, Trigger2Count.load(),
                (status >> 8) & 0xFF, (status >> 16) & 0xFF);
  std::lock_guard<std::mutex> lock(g_picMutex);
  g_triggerStatusText = text;
}

// ---- mailbox transport ----

int board::PicSend(const uint32_t words[8]) {
  int result = 0;
  for (int i = 0; i < 8; ++i) result = WriteRegister(reg::PIC_TX_DATA_REG, words[i]);
  result = WriteRegister(reg::PIC_TX_CONTROL_REG, reg::PIC_TX_SEND);
  platform::SleepMs(10);
  return result;
}

int board::PicReceive(uint8_t buffer[32], int waitCount) {
  uint32_t status = 0;
  for (int reads = 1;; ++reads) {
    const int err = ReadRegister(reg::PIC_RX_STATUS_REG, &status);
    if (err != 0) return err;
    if (status & 1) break;
    if (reads >= waitCount + 2) return -2;
    platform::SleepMs(1);
  }
  for (int i = 0; i < 8; ++i) {
    uint32_t word = 0;
    const int err = ReadRegister(reg::PIC_RX_DATA_REG, &word);
    if (err != 0) return err;
    buffer[i * 4] = static_cast<uint8_t>(word >> 24);
    buffer[i * 4 + 1] = static_cast<uint8_t>(word >> 16);
    buffer[i * 4 + 2] = static_cast<uint8_t>(word >> 8);
    buffer[i * 4 + 3] = static_cast<uint8_t>(word);
  }
  return 0;
}

bool board::PicPending() { return open_.load() == 1 && PicReceive(rx_, 0) == 0; }

uint32_t board::ReadTriggerStatus() {
  if (open_.load() != 1) return 0;
  uint32_t status = 0;
  ReadRegister(reg::TRIG_STATUS_REG, &status);
  uint32_t counts = 0;
  if (status & 3) ReadRegister(reg::TRIG_COUNT_REG, &counts);
  if (status & 1) {
    uint32_t lo = 0, hi = 0, control = 0;
    ReadRegister(reg::TRIG1_TIME_LO_REG, &lo);
    ReadRegister(reg::TRIG1_TIME_HI_REG, &hi);
    // A time the conversion has not written yet stays: a later firing
    // would move it past the lagging conversion, which would never reach it.
    uint64_t unwritten = 0;
    Trigger1Time.compare_exchange_strong(unwritten, lo + (uint64_t{hi & 0xFFFF} << 32));
    Trigger1Count.store(counts & 0xFFFF);
    TriggerFired.fetch_or(1);
    ReadRegister(reg::TRIG_CONTROL_REG, &control);
    WriteRegister(reg::TRIG_CONTROL_REG, control | 2);
  }
  if (status & 2) {
    uint32_t lo = 0, hi = 0, control = 0;
    ReadRegister(reg::TRIG2_TIME_LO_REG, &lo);
    ReadRegister(reg::TRIG2_TIME_HI_REG, &hi);
    uint64_t unwritten = 0;
    Trigger2Time.compare_exchange_strong(unwritten, lo + (uint64_t{hi & 0xFFFF} << 32));
    Trigger2Count.store(counts >> 16);
    TriggerFired.fetch_or(2);
    ReadRegister(reg::TRIG_CONTROL_REG, &control);
    WriteRegister(reg::TRIG_CONTROL_REG, control | 0x20002);
  }
  return status;
}

}  // namespace nelvo
