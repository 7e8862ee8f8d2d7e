#include "sim/pic.h"

#include <algorithm>

namespace sim {

namespace {

using Bytes = std::array<uint8_t, 32>;

void Put16(Bytes& b, int at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v >> 8);
  b[at + 1] = static_cast<uint8_t>(v);
}

void Put32(Bytes& b, int at, uint32_t v) {
  Put16(b, at, v >> 16);
  Put16(b, at + 2, v & 0xFFFF);
}

}  // namespace

void Pic::Reset() {
  settings_ = PicSettings{};
  answers_.clear();
  readPos_ = 0;
  origin = 'A';
  originAfterGo = 'A';
  silent = false;
  packetsReceived = 0;
}

void Pic::Answer(const Bytes& bytes) {
  if (silent) return;
  PicPacket words{};
  for (int w = 0; w < 8; ++w) {
    words[w] = (uint32_t{bytes[w * 4]} << 24) | (uint32_t{bytes[w * 4 + 1]} << 16) |
               (uint32_t{bytes[w * 4 + 2]} << 8) | bytes[w * 4 + 3];
  }
  answers_.push_back(words);
}

uint32_t Pic::ReadWord() {
  if (answers_.empty()) return 0;
  uint32_t word = answers_.front()[readPos_++];
  if (readPos_ == 8) {
    answers_.pop_front();
    readPos_ = 0;
  }
  return word;
}

void Pic::AnswerHardwareInfo() {
  Bytes b{};
  b[0] = 1;
  Put16(b, 1, fwVersion);
  Put16(b, 3, displayVersion);
  for (size_t i = 0; i < 12; ++i) {
    b[5 + i] = i < hardwareInfo.size() ? static_cast<uint8_t>(hardwareInfo[i]) : ' ';
  }
  Put16(b, 28, bootVersion);
  b[30] = static_cast<uint8_t>(origin);
  Answer(b);
}

void Pic::AnswerClock(int selector, uint32_t value) {
  Bytes b{};
  b[0] = 7;
  b[1] = static_cast<uint8_t>(selector);
  Put32(b, 2, value);
  Answer(b);
}

void Pic::Receive(const PicPacket& p, bool busClockRunning) {
  ++packetsReceived;
  const uint32_t code = p[0] >> 24;
  const uint32_t length = (p[0] >> 16) & 0xFF;
  switch (code) {
    case 1:
      settings_.phyLevel = p[0] & 0xFFFF;
      settings_.busHold = (p[1] & 0x01000000) != 0;
      break;
    case 2:
      settings_.trigLevel = p[0] & 0xFFFF;
      settings_.function = p[1] >> 24;
      break;
    case 3:
      settings_.extClockLevel = p[0] & 0xFFFF;
      settings_.clockInput50Ohm = (p[1] & 0x01000000) != 0;
      settings_.clockOutSelect = (p[1] >> 16) & 0xFF;
      break;
    case 4:
      settings_.bypass = ((p[0] >> 8) & 0xFF) != 0;
      settings_.clockSourceExternal = p[0] & 0xFF;
      settings_.busClock = p[1];
      settings_.auxClock = p[2];
      settings_.pllClock = p[3];
      break;
    case 5: {  // status, then the measured values
      Bytes s{};
      s[0] = 5;
      Answer(s);
      Bytes m{};
      m[0] = 3;
      Put32(m, 1, settings_.phyLevel);
      Put32(m, 5, settings_.trigLevel);
      Put32(m, 9, busClockRunning ? settings_.busClock : 0xFFFF0000u);
      Put32(m, 13, settings_.extClockLevel);
      Answer(m);
      break;
    }
    case 6: {  // levels and clock settings
      Bytes phy{};
      phy[0] = 2;
      Put16(phy, 1, settings_.phyLevel);
      phy[3] = settings_.busHold ? 1 : 0;
      Answer(phy);
      Bytes trig{};
      trig[0] = 6;
      Put16(trig, 1, settings_.trigLevel);
      trig[3] = static_cast<uint8_t>(settings_.function);
      Answer(trig);
      Bytes ext{};
      ext[0] = 4;
      Put16(ext, 1, settings_.extClockLevel);
      ext[3] = settings_.clockInput50Ohm ? 1 : 0;
      ext[4] = static_cast<uint8_t>(settings_.clockOutSelect);
      ext[5] = static_cast<uint8_t>(settings_.clockSourceExternal);
      ext[6] = settings_.bypass ? 1 : 0;
      Answer(ext);
      break;
    }
    case 9:
      // The hardware-information request and status query 9 differ only in
      // their length byte.
      if (length == 0) {
        AnswerHardwareInfo();
      } else {
        AnswerClock(0, settings_.busClock);
        AnswerClock(1, settings_.auxClock);
        AnswerClock(2, settings_.pllClock);
      }
      break;
    case 0x47:  // GO: the boot loader starts the application
      origin = originAfterGo;
      break;
    default:
      break;
  }
}

}  // namespace sim
