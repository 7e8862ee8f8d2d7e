#pragma once
// FPGA register map of the capture unit and the board memory layout. Header
// only: the simulated unit implements the same map.
#include <cstdint>

namespace nelvo::reg {

constexpr uint32_t VERSION_REG = 0;
constexpr uint32_t SYS_TEST_REG = 4;
constexpr uint32_t PCM_DCM_REG = 8;
constexpr uint32_t MEM_RD_ADDRESS_REG = 32;
constexpr uint32_t MEM_RD_COUNT_REG = 36;
constexpr uint32_t MEM_RD_CONTROL_REG = 44;
constexpr uint32_t SW_DEVICE_ID_REG = 52;
constexpr uint32_t PDM_INPUT_PORT3_REG = 64;
constexpr uint32_t PDM_OUTPUT_PORT3_REG = 68;
constexpr uint32_t PCM_CTRL_REG = 72;
constexpr uint32_t TG_LCB_TABLE_WR_REG = 80;
constexpr uint32_t TG_LCB_STATUS_REG = 84;
constexpr uint32_t TG_LCB_CONTROL_REG = 92;
constexpr uint32_t TG_RD_BEGIN_REG = 96;
constexpr uint32_t TG_RD_XFR_COUNT = 100;
constexpr uint32_t TG_RD_CONTROL_REG = 108;
constexpr uint32_t MEM_WR_ADDRESS_REG = 112;
constexpr uint32_t MEM_WR_CONTROL_REG = 124;
constexpr uint32_t PIC_TX_CONTROL_REG = 128;
constexpr uint32_t PIC_RX_STATUS_REG = 132;
constexpr uint32_t PIC_TX_DATA_REG = 136;
constexpr uint32_t PIC_RX_DATA_REG = 140;
constexpr uint32_t PDM_INPUT_PORT1_REG = 144;
constexpr uint32_t PDM_INPUT_PORT2_REG = 148;
constexpr uint32_t PDM_OUTPUT_PORT1_REG = 152;
constexpr uint32_t PDM_OUTPUT_PORT2_REG = 156;
constexpr uint32_t GPI_ENABLE_REG = 160;
constexpr uint32_t GPI_DIRECTION_REG = 164;
constexpr uint32_t ENGINE_CONTROL_REG = 176;
constexpr uint32_t SW_STATUS_REG = 180;
// What the board layer reports for the bus status word when its read fails.
constexpr uint32_t kBusStatusReadFailed = 0xAA55AA55u;
constexpr uint32_t GRAB_MES_BEGIN_REG = 208;
constexpr uint32_t GRAB_MES_END_REG = 212;
constexpr uint32_t GRAB_MES_CURRENT_REG = 216;
constexpr uint32_t GRAB_MES_CONTROL_REG = 220;
constexpr uint32_t GRAB_MES_FILTER_REG = 228;
constexpr uint32_t GRAB_MES_FILTER_ADDRESS_REG = 232;
constexpr uint32_t GRAB_MES_FILTER_DATA_REG = 236;
constexpr uint32_t GB_WR_BEGIN_REG = 240;
constexpr uint32_t GB_WR_END_REG = 244;
constexpr uint32_t GB_WR_CURRENT_REG = 248;
constexpr uint32_t GRAB_FRAME_CONTROL_REG = 252;
constexpr uint32_t TRIG_CONTROL_REG = 272;
constexpr uint32_t TRIG1_COUNT_REG = 276;
constexpr uint32_t TRIG1_FILTER_REG = 280;
constexpr uint32_t TRIG1_FILTER_ADDRESS_REG = 284;
constexpr uint32_t TRIG1_FILTER_DATA_REG = 288;
constexpr uint32_t TRIG1_FILTER_GPI_REG = 292;
constexpr uint32_t TRIG2_FILTER_REG = 296;
constexpr uint32_t TRIG2_FILTER_ADDRESS_REG = 300;
constexpr uint32_t TRIG2_FILTER_DATA_REG = 304;
constexpr uint32_t TRIG2_FILTER_GPI_REG = 308;
constexpr uint32_t TRIG_STATUS_REG = 312;
constexpr uint32_t TRIG1_TIME_LO_REG = 316;
constexpr uint32_t TRIG1_TIME_HI_REG = 320;
constexpr uint32_t TRIG2_TIME_LO_REG = 324;
constexpr uint32_t TRIG2_TIME_HI_REG = 328;
constexpr uint32_t TRIG_COUNT_REG = 332;
constexpr uint32_t CLOCK_STOP_REG = 344;
constexpr uint32_t OVERWRITE_CONTROL_REG = 348;
constexpr uint32_t OVERWRITE_FIFO_WRITE_REG = 352;
constexpr uint32_t OVERWRITE_STATUS_REG = 356;
constexpr uint32_t DP1_GEAR_CTRL_REG = 452;

// Highest register address plus 4: the register file the unit decodes.
constexpr uint32_t kRegisterSpace = 512;

// Values with names of their own.
constexpr uint32_t TG_LCB_CONTROL_RESET = 4;
constexpr uint32_t TG_LCB_CONTROL_ENABLE = 1;
constexpr uint32_t ENGINE_CONTROL_ENGINE_ENABLE = 1;
constexpr uint32_t OVERWRITE_CONTROL_SW_MON_ENABLE = 2;
constexpr uint32_t OVERWRITE_CONTROL_OVERRIDE_ENABLE = 4;
constexpr uint32_t PIC_TX_SEND = 2;

// Board memory.
constexpr uint32_t kImageBase = 0x00000000;
constexpr uint32_t kFrameRingBase = 0x04000000;
constexpr uint32_t kFrameRingEnd = 0x05FFFFFF;
constexpr uint32_t kMessageRingBase = 0x06000000;
constexpr uint32_t kMessageRingEnd = 0x07FFFFFF;
constexpr uint32_t kRingSize = 32u << 20;
constexpr uint32_t kBoardMemorySize = 128u << 20;
constexpr uint32_t kChunkSize = 4u << 20;

// Name of a register for debug lines ("TRIG_CONTROL_REG"), or "UNKNOWN_REG".
const char* RegisterName(uint32_t address);

}  // namespace nelvo::reg
