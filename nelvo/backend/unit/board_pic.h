#pragma once
// What the PIC and the FPGA report, the packets sent to the PIC, and the
// trigger status that the status step reads.
#include <atomic>
#include <cstdint>
#include <string>

namespace nelvo {

struct PicInfo {
  uint16_t FwVersion = 0;
  uint16_t DisplayVersion = 0;
  char HardwareInfo[12] = {};  // not terminated
  uint32_t FpgaVersion = 0;
  uint16_t BootVersion = 0;
  char Origin = '?';
  uint32_t BusClockMeasured = 0;  // Hz, 0 without a bus clock
};

PicInfo GetPicInfo();
void ResetPicInfo();
void SetFpgaVersion(uint32_t version);

// Outgoing commands (word 0; word 1 to 3 as the command needs).
constexpr uint32_t PIC_TX_REQUEST_HW_INFO = 0x09000000;
constexpr uint32_t PIC_TX_GO = 0x47000000;
constexpr uint32_t PIC_TX_STATUS_5 = 0x050A0000;
constexpr uint32_t PIC_TX_STATUS_6 = 0x060A0000;
constexpr uint32_t PIC_TX_STATUS_9 = 0x090A0000;

// Applies a received 32-byte packet to PicInfo and HardwareConfig; kinds 1
// to 7 set the Valid flag. Returns the kind, or 0 when it was ignored.
int ParsePicResponse(const uint8_t packet[32]);

// Trigger status, written by the status step.
extern std::atomic<uint32_t> TriggerStatus;
extern std::atomic<uint32_t> Trigger1Beep;
extern std::atomic<uint32_t> Trigger2Beep;
extern std::atomic<uint32_t> TriggerFired;
// Bus time of a trigger's firing, kept until the conversion has taken it
// (and set it back to 0): a later firing does not replace it.
extern std::atomic<uint64_t> Trigger1Time;
extern std::atomic<uint64_t> Trigger2Time;
extern std::atomic<uint32_t> Trigger1Count;
extern std::atomic<uint32_t> Trigger2Count;
std::string TriggerStatusText();
void SetTriggerStatusText(uint32_t status);

}  // namespace nelvo
