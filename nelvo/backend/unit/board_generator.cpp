// Loading, starting and stopping the unit's traffic generator, and writing
// the inject FIFO.
#include "nelvo/backend/unit/board_generator.h"

#include <algorithm>
#include <cstdio>

#include "nelvo/backend/core/generator_file.h"
#include "nelvo/backend/unit/board.h"
#include "nelvo/backend/unit/board_config.h"
#include "nelvo/backend/unit/board_registers.h"
#include "platform/services.h"

namespace nelvo {

std::atomic<uint8_t> GeneratorPlaying{0};
std::atomic<uint8_t> GeneratorStopped{0};
std::atomic<uint8_t> ClockStopped{0};
std::atomic<uint32_t> ClockStops{0};
std::atomic<int32_t> AutoRestartCount{0};
std::atomic<int32_t> PlayAutoRestart{0};

uint32_t InjectHigh[kInjectBatch] = {};
uint32_t InjectLow[kInjectBatch] = {};
std::atomic<int32_t> g_InjectActionFifoLen{0};
std::atomic<int32_t> g_InjectActionFifoIdx{0};
std::atomic<int32_t> InjectAction{0};
std::atomic<int32_t> InjectWordsRefused{0};

bool LoadGeneratorProgram(const std::filesystem::path& path, GeneratorProgram& out) {
  GeneratorFileContents contents;
  if (!ReadGeneratorFile(path, contents)) return false;
  contents.image.resize(std::min(contents.imageBytes, contents.image.size()));
  out.image = std::move(contents.image);
  out.loops = contents.header.loops;
  return true;
}

void board::WriteLoopTable(const LoopControlTable& loops) {
  const int count = std::min(loops.count, static_cast<int>(kMaxLoops));
  if (count <= 0) {
    WriteRegister(reg::TG_LCB_CONTROL_REG, reg::TG_LCB_CONTROL_RESET);
    WriteRegister(reg::TG_LCB_CONTROL_REG, reg::TG_LCB_CONTROL_RESET);
    return;
  }
  WriteRegister(reg::TG_LCB_CONTROL_REG, reg::TG_LCB_CONTROL_RESET);
  for (int i = 0; i < count; ++i) {
    const LoopControlEntry& e = loops.entries[static_cast<size_t>(i)];
    WriteRegister(reg::TG_LCB_TABLE_WR_REG, e.CompareAddress);
    WriteRegister(reg::TG_LCB_TABLE_WR_REG, e.Loops);
    WriteRegister(reg::TG_LCB_TABLE_WR_REG, e.GoToAddress);
    uint32_t status = 0;
    ReadRegister(reg::TG_LCB_STATUS_REG, &status);
  }
  WriteRegister(reg::TG_LCB_CONTROL_REG, reg::TG_LCB_CONTROL_ENABLE);
}

void board::StartPlay(const uint8_t* image, uint32_t count, const LoopControlTable& loops) {
  WriteRegister(reg::TG_RD_CONTROL_REG, 0);
  WriteRegister(reg::DP1_GEAR_CTRL_REG, 0);
  WriteRegister(reg::CLOCK_STOP_REG, 0x48);
  const HardwareConfig hw = Config().Hardware();
  PlayAutoRestart.store(static_cast<int32_t>(hw.AutoRestart));
  AutoRestartCount.store(static_cast<int32_t>(hw.AutoRestart));
  WriteRegisterConfig(Config().Registers(), hw);
  WriteLoopTable(loops);

  // The image goes in 4 MiB blocks, its length rounded up to 256 bytes with
  // zero padding.
  if (image == nullptr) count = 0;
  count = std::min(count, kMaxGeneratorImage);
  const uint32_t n = (count + 255) & ~255u;
  std::vector<uint8_t> block;
  for (uint32_t offset = 0; offset < n; offset += reg::kChunkSize) {
    const uint32_t length = std::min(reg::kChunkSize, n - offset);
    block.assign(length, 0);
    const uint32_t have = offset < count ? std::min(length, count - offset) : 0;
    std::copy_n(image + offset, have, block.begin());
    WritePipeIn(reg::kImageBase + offset, static_cast<long>(length), block.data());
  }
  WriteRegister(reg::TG_RD_BEGIN_REG, 0);
  WriteRegister(reg::TG_RD_XFR_COUNT, n);
  WriteRegister(reg::TG_RD_CONTROL_REG, 1);
  WriteRegister(reg::TG_RD_CONTROL_REG, 3);
  GeneratorPlaying.store(1);
  ClockStopped.store(0);
  GeneratorStopped.store(0);
}

bool board::CheckGeneratorEnd() {
  uint32_t clock = 0;
  ReadRegister(reg::CLOCK_STOP_REG, &clock);
  const uint8_t stopped = (clock >> 31) & 1;
  if (stopped != 0 && ClockStopped.load() == 0) ClockStops.fetch_add(1);
  ClockStopped.store(stopped);
  uint32_t status = 0;
  ReadRegister(reg::TG_LCB_STATUS_REG, &status);
  if ((status & 0x80) != 0 || GeneratorStopped.load() != 0 || GeneratorPlaying.load() == 0) {
    return false;
  }
  GeneratorStopped.store(1);
  char line[96];
  std::snprintf(line, sizeof line, "STOP TG - TG_LCB_STATUS_REG 0x%08x   busy %d fifo %d\n", status, (status >> 7) & 1,
                (status >> 31) & 1);
  platform::DebugLog(line);
  return true;
}

void board::TG_Stop() {
  WriteRegister(reg::TG_RD_CONTROL_REG, 0);
  uint32_t control = 0;
  ReadRegister(reg::TG_RD_CONTROL_REG, &control);
  GeneratorStopped.store(1);
}

// ---- inject ----

void board::InjectInit() {
  WriteRegister(reg::OVERWRITE_CONTROL_REG, reg::OVERWRITE_CONTROL_SW_MON_ENABLE);
  ReadInjectStatus();
}

uint32_t board::ReadInjectStatus() {
  uint32_t status = 0;
  ReadRegister(reg::OVERWRITE_STATUS_REG, &status);
  return status;
}

void board::SetMonitorMode() { WriteRegister(reg::OVERWRITE_CONTROL_REG, reg::OVERWRITE_CONTROL_SW_MON_ENABLE); }

void board::InjectWrFifo() {
  ReadInjectStatus();
  InjectWordsRefused.store(0);
  if (g_InjectActionFifoLen.load() == 0) return;
  WriteRegister(reg::OVERWRITE_CONTROL_REG, reg::OVERWRITE_CONTROL_SW_MON_ENABLE);
  const uint32_t status = ReadInjectStatus();
  const int free = kInjectFifoEntries - static_cast<int>(status & 0x1FF);
  int written = 0;
  if ((status & 0x100) == 0) {
    while (g_InjectActionFifoLen.load() > 0 && written < free) {
      const int i = g_InjectActionFifoIdx.load();
      if (i < 0 || i >= kInjectBatch) break;
      WriteRegister(reg::OVERWRITE_FIFO_WRITE_REG, InjectHigh[i]);
      WriteRegister(reg::OVERWRITE_FIFO_WRITE_REG, InjectLow[i]);
      g_InjectActionFifoIdx.store(i + 1);
      g_InjectActionFifoLen.fetch_sub(1);
      ++written;
    }
  }
  // What did not fit is reported, not dropped silently.
  InjectWordsRefused.store(g_InjectActionFifoLen.load());
  ReadInjectStatus();
  WriteRegister(reg::OVERWRITE_CONTROL_REG,
                reg::OVERWRITE_CONTROL_SW_MON_ENABLE | reg::OVERWRITE_CONTROL_OVERRIDE_ENABLE);
  for (int i = 0; i < 6; ++i) ReadInjectStatus();
  WriteRegister(reg::OVERWRITE_CONTROL_REG, reg::OVERWRITE_CONTROL_SW_MON_ENABLE);
}

}  // namespace nelvo
