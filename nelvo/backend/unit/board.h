#pragma once
// The analyzer's only door to the capture unit: binds the unit's host library
// by name, opens the first attached board, loads the FPGA bit file and offers
// register access and block transfers. Used from the board thread; the device
// count and the is-open query may also come from the GUI thread.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "nelvo/backend/unit/board_api.h"
#include "nelvo/backend/unit/board_config.h"
#include "nelvo/backend/unit/board_generator.h"
#include "nelvo/backend/unit/board_library.h"

namespace nelvo {

class board {
 public:
  // Loads DefaultUnitLibraryPath().
  board();
  explicit board(const std::filesystem::path& library);
  // Binds the entry points through lookup (tests hide entry points this way).
  explicit board(EntryLookup lookup);
  virtual ~board();
  board(const board&) = delete;
  board& operator=(const board&) = delete;

  bool LibraryLoaded() const { return device_ != nullptr; }

  int GetDeviceCount();
  int IsOpen();
  // The open flag as last set, without asking the unit.
  int IsOpenFlag() const { return open_.load(); }
  int Open();
  void Close();
  int MarkClosed();
  int ReadRegister(uint32_t address, uint32_t* value);
  int WriteRegister(uint32_t address, uint32_t value);
  long WritePipeIn(uint32_t address, long length, const uint8_t* data);
  long ReadPipeOut(uint32_t address, long length, uint8_t* data);
  uint32_t GetFrameWriteOffset();
  uint32_t GetBusStatus();
  const UnitDeviceInfo& DeviceInfo() const { return info_; }

  // PIC mailbox (board_pic.cpp).
  int PicSend(const uint32_t words[8]);
  int PicReceive(uint8_t buffer[32], int waitCount);
  bool PicPending();
  const uint8_t* ReceiveBuffer() const { return rx_; }
  uint32_t ReadTriggerStatus();

  // Configuration (board_config.cpp).
  void WriteRegisterConfig(const RegisterConfig& registers, const HardwareConfig& hardware);
  void WriteTriggerConfig(const TriggerConfig& triggers);
  void WriteMessageFilter(const MessageFilterSettings& filter);
  void RestartClock();

  // Grabbers and generator (board_frame_grabber.cpp, board_generator.cpp).
  void GrabberStart();
  void StartLiveGrabber();
  void StopGrabbers();
  void StopMessageGrabber();
  void TG_Stop();
  void StartPlay(const uint8_t* image, uint32_t count, const LoopControlTable& loops);
  // True once per play, when the generator has finished.
  bool CheckGeneratorEnd();
  void WriteLoopTable(const LoopControlTable& loops);
  // Inject FIFO (inject actions 1 to 5).
  void InjectInit();
  void InjectWrFifo();
  uint32_t ReadInjectStatus();
  void SetMonitorMode();

  // Name of a host library result code for log lines ("" when unnamed).
  static const char* ErrorName(long code);

 private:
  void Bind(const EntryLookup& lookup);
  int InitDevice();
  // okFrontPanel_GetDeviceInfo into a zeroed buffer; its texts terminated.
  UnitDeviceInfo ReadDeviceInfo(int* result);
  void Log(const std::string& line);

  std::unique_ptr<UnitLibrary> library_;
  struct Entries {
    UnitGetVersionFn GetVersion = nullptr;
    UnitConstructFn Construct = nullptr;
    UnitDestructFn Destruct = nullptr;
    UnitGetDeviceCountFn GetDeviceCount = nullptr;
    UnitGetDeviceListSerialFn GetDeviceListSerial = nullptr;
    UnitGetDeviceListModelFn GetDeviceListModel = nullptr;
    UnitOpenBySerialFn OpenBySerial = nullptr;
    UnitIsOpenFn IsOpen = nullptr;
    UnitCloseFn Close = nullptr;
    UnitGetDeviceInfoFn GetDeviceInfo = nullptr;
    UnitGetBoardModelFn GetBoardModel = nullptr;
    UnitGetBoardModelStringFn GetBoardModelString = nullptr;
    UnitLoadDefaultPllFn LoadDefaultPLLConfiguration = nullptr;
    UnitConfigureFpgaFn ConfigureFPGA = nullptr;
    UnitIsFrontPanelEnabledFn IsFrontPanelEnabled = nullptr;
    UnitSetTimeoutFn SetTimeout = nullptr;
    UnitResetFpgaFn ResetFPGA = nullptr;
    UnitUpdateTriggerOutsFn UpdateTriggerOuts = nullptr;
    UnitReadRegisterFn ReadRegister = nullptr;
    UnitWriteRegisterFn WriteRegister = nullptr;
    UnitWriteToBlockPipeInFn WriteToBlockPipeIn = nullptr;
    UnitReadFromBlockPipeOutFn ReadFromBlockPipeOut = nullptr;
  } fn_;
  UnitHandle device_ = nullptr;
  std::atomic<int> open_{0};
  UnitDeviceInfo info_{};
  uint8_t rx_[32] = {};
};

}  // namespace nelvo
