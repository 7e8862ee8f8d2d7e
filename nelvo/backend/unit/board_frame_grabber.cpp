// Register sequences of the frame and message grabbers.
#include "nelvo/backend/unit/board.h"
#include "nelvo/backend/unit/board_registers.h"

namespace nelvo {

void board::GrabberStart() {
  WriteRegister(reg::GB_WR_BEGIN_REG, reg::kFrameRingBase);
  WriteRegister(reg::GB_WR_END_REG, reg::kFrameRingEnd);
  WriteRegister(reg::GRAB_MES_CONTROL_REG, 0);
  WriteRegister(reg::GRAB_MES_CURRENT_REG, 0);
  WriteRegister(reg::GRAB_MES_BEGIN_REG, reg::kMessageRingBase);
  WriteRegister(reg::GRAB_MES_END_REG, reg::kMessageRingEnd);
  WriteRegister(reg::GRAB_MES_FILTER_REG, 0x000BFFFF);
  WriteRegister(reg::GRAB_MES_FILTER_ADDRESS_REG, 0);
  WriteRegister(reg::GRAB_MES_FILTER_DATA_REG, 0);
  for (uint32_t v : {0u, 5u, 7u}) WriteRegister(reg::GRAB_MES_CONTROL_REG, v);
  for (uint32_t v : {0u, 1u, 3u}) WriteRegister(reg::GRAB_FRAME_CONTROL_REG, v);
}

void board::StartLiveGrabber() {
  WriteRegister(reg::GRAB_MES_CURRENT_REG, 0);
  WriteRegister(reg::GB_WR_BEGIN_REG, reg::kFrameRingBase);
  WriteRegister(reg::GB_WR_END_REG, reg::kFrameRingEnd);
  for (uint32_t v : {0u, 1u, 3u, 0u}) WriteRegister(reg::GRAB_FRAME_CONTROL_REG, v);
  WriteRegister(reg::GRAB_MES_BEGIN_REG, reg::kMessageRingBase);
  WriteRegister(reg::GRAB_MES_END_REG, reg::kMessageRingEnd);
  WriteRegister(reg::GRAB_MES_FILTER_REG, 0x000BFFFF);
  WriteRegister(reg::GRAB_MES_FILTER_ADDRESS_REG, 0);
  WriteRegister(reg::GRAB_MES_FILTER_DATA_REG, 0);
  for (uint32_t v : {5u, 7u}) WriteRegister(reg::GRAB_MES_CONTROL_REG, v);
}

void board::StopGrabbers() {
  WriteRegister(reg::GRAB_FRAME_CONTROL_REG, 0);
  WriteRegister(reg::GRAB_MES_CONTROL_REG, 0);
}

void board::StopMessageGrabber() {
  WriteRegister(reg::GRAB_MES_CONTROL_REG, 0);
  uint32_t current = 0;
  ReadRegister(reg::GRAB_MES_CURRENT_REG, &current);
}

}  // namespace nelvo
