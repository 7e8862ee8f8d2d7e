// Loading, starting and stopping the unit's traffic generator.
#include "nelvo/backend/board_generator.h"

#include <algorithm>

#include "nelvo/backend/board.h"
#include "nelvo/backend/board_config.h"
#include "nelvo/backend/board_registers.h"

namespace nelvo {

// InitDefaults clears the first three; AutoRestartCount is loaded from the hardware settings by
// StartPlay.
std::atomic<uint8_t> GeneratorPlaying{0};
std::atomic<uint8_t> GeneratorStopped{0};
std::atomic<uint8_t> ClockStopped{0};
std::atomic<int32_t> AutoRestartCount{0};

// Entries beyond 31 are dropped. The three words of an entry go to the same register, so their
// order matters, and it differs from the field order of LoopControlEntry. An empty list ends in
// reset, without the enable.
void board::WriteLoopTable(const std::vector<LoopControlEntry>& loops) {
  const size_t count = std::min<size_t>(loops.size(), kMaxLoopEntries);
  if (count == 0) {
    WriteRegister(reg::TG_LCB_CONTROL_REG, reg::TG_LCB_CONTROL_RESET);
    WriteRegister(reg::TG_LCB_CONTROL_REG, reg::TG_LCB_CONTROL_RESET);
    return;
  }
  WriteRegister(reg::TG_LCB_CONTROL_REG, reg::TG_LCB_CONTROL_RESET);
  for (size_t i = 0; i < count; ++i) {
    WriteRegister(reg::TG_LCB_TABLE_WR_REG, loops[i].CompareAddress);
    WriteRegister(reg::TG_LCB_TABLE_WR_REG, loops[i].Loops);
    WriteRegister(reg::TG_LCB_TABLE_WR_REG, loops[i].GoToAddress);
    uint32_t status = 0;
    ReadRegister(reg::TG_LCB_STATUS_REG, &status);
  }
  WriteRegister(reg::TG_LCB_CONTROL_REG, reg::TG_LCB_CONTROL_ENABLE);
}

// Clears the read control first and sets it again only after registers, loop table and image are
// loaded, so that play does not start on a half-loaded program.
void board::StartPlay(const GeneratorProgram& program) {
  WriteRegister(reg::TG_RD_CONTROL_REG, 0);
  WriteRegister(reg::DP1_GEAR_CTRL_REG, 0);
  WriteRegister(reg::CLOCK_STOP_REG, 0x48);
  const HardwareConfig hw = Config().Hardware();
  AutoRestartCount.store(static_cast<int32_t>(hw.AutoRestart));
  WriteRegisterConfig(Config().Registers(), hw);
  WriteLoopTable(program.loops);

  // The image goes in 4 MiB blocks, its length rounded up to 256 bytes with
  // zero padding.
  const uint32_t count =
      static_cast<uint32_t>(std::min<size_t>(program.image.size(), kMaxGeneratorImage));
  // 1000 bytes give (1000 + 255) & ~255 = 1024; the last 24 bytes sent are zeros from assign.
  const uint32_t n = (count + 255) & ~255u;
  std::vector<uint8_t> block;
  for (uint32_t offset = 0; offset < n; offset += reg::kChunkSize) {
    const uint32_t length = std::min(reg::kChunkSize, n - offset);
    block.assign(length, 0);
    const uint32_t have = offset < count ? std::min(length, count - offset) : 0;
    std::copy_n(program.image.begin() + offset, have, block.begin());
    WritePipeIn(reg::kImageBase + offset, static_cast<long>(length), block.data());
  }
  WriteRegister(reg::TG_RD_BEGIN_REG, 0);
  WriteRegister(reg::TG_RD_XFR_COUNT, n);
  WriteRegister(reg::TG_RD_CONTROL_REG, 1);
  WriteRegister(reg::TG_RD_CONTROL_REG, 3);
  GeneratorPlaying.store(1);
  ClockStopped.store(0);
  // Arms CheckGeneratorEnd for this run.
  GeneratorStopped.store(0);
}

// Reports the end of a run once: the call that finds status bit 7 clear while playing sets
// GeneratorStopped, so the next call returns false. ClockStopped is refreshed from bit 31 whatever
// the result.
bool board::CheckGeneratorEnd() {
  uint32_t clock = 0;
  ReadRegister(reg::CLOCK_STOP_REG, &clock);
  ClockStopped.store((clock >> 31) & 1);
  uint32_t status = 0;
  ReadRegister(reg::TG_LCB_STATUS_REG, &status);
  if ((status & 0x80) != 0 || GeneratorStopped.load() != 0 || GeneratorPlaying.load() == 0) {
    return false;
  }
  GeneratorStopped.store(1);
  return true;
}

void board::TG_Stop() {
  WriteRegister(reg::TG_RD_CONTROL_REG, 0);
  uint32_t control = 0;
  ReadRegister(reg::TG_RD_CONTROL_REG, &control);
  // Keeps CheckGeneratorEnd from reporting a requested stop as an end of play. GeneratorPlaying
  // stays as it was.
  GeneratorStopped.store(1);
}

}  // namespace nelvo
