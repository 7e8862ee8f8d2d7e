#pragma once
// Control words of captured frames as the trace model holds them (`iCmd`):
// a register access with static sync, and a plain PING.
#include <cstdint>

namespace plomar::test {

inline constexpr uint64_t kReadCode = 2, kWriteCode = 3;
inline constexpr uint64_t kPingWord = uint64_t{0xB1} << 16;

inline constexpr uint64_t AccessWord(uint64_t code, uint32_t reg, uint32_t data, bool nak = false,
                                     uint64_t device = 15) {
  return (code << 44) | (device << 40) | (uint64_t{reg} << 24) | kPingWord | (uint64_t{data} << 7) | (nak ? 2U : 1U);
}

// A broadcast WRITE of SCP_Ctrl with the clock-stop bit.
inline constexpr uint64_t kClockStopWriteWord = AccessWord(kWriteCode, 0x44, 0x02);

}  // namespace plomar::test
