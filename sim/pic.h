#pragma once
// The microcontroller behind the unit's mailbox: it keeps the level and clock
// settings of commands 1-4 and answers the hardware-information request and
// the status queries with packets of eight 32-bit words.
#include <array>
#include <cstdint>
#include <deque>
#include <string>

namespace sim {

using PicPacket = std::array<uint32_t, 8>;

struct PicSettings {
  uint32_t phyLevel = 1800;
  bool busHold = false;
  uint32_t trigLevel = 1800;
  uint32_t function = 0;
  uint32_t extClockLevel = 3300;
  bool clockInput50Ohm = false;
  uint32_t clockOutSelect = 0;
  uint32_t clockSourceExternal = 0;
  bool bypass = false;
  uint32_t busClock = 9600000;
  uint32_t auxClock = 3072000;
  uint32_t pllClock = 3072000;
};

class Pic {
 public:
  // Power-on state; origin 'A' is the application, anything else a boot
  // loader that waits for GO.
  void Reset();

  // A packet written through the transmit registers.
  void Receive(const PicPacket& packet, bool busClockRunning);

  bool HasAnswer() const { return !answers_.empty(); }
  // Next word of the pending answer; the answer is gone after its eighth word.
  uint32_t ReadWord();
  // Clears pending answers (FPGA reset).
  void DropAnswers() { answers_.clear(); readPos_ = 0; }

  const PicSettings& settings() const { return settings_; }

  // Test controls.
  char origin = 'A';        // what a hardware-information answer reports
  char originAfterGo = 'A'; // what GO switches to
  bool silent = false;      // never answers
  uint16_t fwVersion = 0x0123;
  uint16_t displayVersion = 0x0045;
  uint16_t bootVersion = 0x0067;
  std::string hardwareInfo = "QVO-SIM-0001";
  int packetsReceived = 0;

 private:
  void Answer(const std::array<uint8_t, 32>& bytes);
  void AnswerHardwareInfo();
  void AnswerClock(int selector, uint32_t value);

  PicSettings settings_;
  std::deque<PicPacket> answers_;
  int readPos_ = 0;
};

}  // namespace sim
