/*
 * Reaches the capture unit through a table of host library entry points that the constructors look
 * up by name, then create the device handle with. Open takes the first attached board, loads the
 * FPGA bit file, resets the FPGA and puts the stored configuration back to its defaults before the
 * board counts as open. Register access goes through ReadRegister and WriteRegister; the block
 * transfers set an address through registers first and then move the data through a pipe. An
 * absent handle or entry point makes a call return an error code or a neutral value instead of
 * crashing, so a board without its library can still be asked for its device count.
 */
#include "nelvo/backend/unit/board.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "nelvo/backend/unit/board_globals.h"
#include "nelvo/backend/unit/board_pic.h"
#include "nelvo/backend/unit/board_registers.h"
#include "platform/base.h"
#include "platform/services.h"

namespace nelvo {

namespace {

// Lines longer than 511 characters are cut, since vsnprintf stops at the buffer size and still
// terminates the text.
std::string Format(const char* fmt, ...) {
  char line[512];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(line, sizeof line, fmt, args);
  va_end(args);
  return line;
}

constexpr const char* kBitFile = "c:\\Qvo\\ZiravOvor\\libs\\qvo.bit";

}  // namespace

board::board() : board(DefaultUnitLibraryPath()) {}

// When the library does not load, the entry table and the handle stay null: GetDeviceCount then
// gives 0 and Open returns -1.
board::board(const std::filesystem::path& library)
    : library_(std::make_unique<UnitLibrary>(library)) {
  const UnitLibrary* lib = library_.get();
  if (lib->loaded()) {
    Bind([lib](const char* name) { return lib->Lookup(name); });
  } else {
    Log("Could not load FrontPanel DLL\n");
  }
}

// No library object is held here, so whatever provides the entry points has to outlive the board.
// The lookup itself is used only during construction.
board::board(EntryLookup lookup) { Bind(lookup); }

void board::Bind(const EntryLookup& lookup) {
  // Each slot has its own function pointer type; the cast takes it from the slot, so the signature
  // is the one declared in Entries. A null from the lookup leaves the slot null, which is why
  // callers test a slot before using it.
  auto bind = [&lookup](auto& slot, const char* name) {
    slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(lookup(name));
  };
  bind(fn_.GetVersion, "okFrontPanelDLL_GetVersion");
  bind(fn_.Construct, "okFrontPanel_Construct");
  bind(fn_.Destruct, "okFrontPanel_Destruct");
  bind(fn_.GetDeviceCount, "okFrontPanel_GetDeviceCount");
  bind(fn_.GetDeviceListSerial, "okFrontPanel_GetDeviceListSerial");
  bind(fn_.GetDeviceListModel, "okFrontPanel_GetDeviceListModel");
  bind(fn_.OpenBySerial, "okFrontPanel_OpenBySerial");
  bind(fn_.IsOpen, "okFrontPanel_IsOpen");
  bind(fn_.Close, "okFrontPanel_Close");
  bind(fn_.GetDeviceInfo, "okFrontPanel_GetDeviceInfo");
  bind(fn_.GetBoardModel, "okFrontPanel_GetBoardModel");
  bind(fn_.GetBoardModelString, "okFrontPanel_GetBoardModelString");
  bind(fn_.LoadDefaultPLLConfiguration, "okFrontPanel_LoadDefaultPLLConfiguration");
  bind(fn_.ConfigureFPGA, "okFrontPanel_ConfigureFPGA");
  bind(fn_.IsFrontPanelEnabled, "okFrontPanel_IsFrontPanelEnabled");
  bind(fn_.SetTimeout, "okFrontPanel_SetTimeout");
  bind(fn_.ResetFPGA, "okFrontPanel_ResetFPGA");
  bind(fn_.UpdateTriggerOuts, "okFrontPanel_UpdateTriggerOuts");
  bind(fn_.ReadRegister, "okFrontPanel_ReadRegister");
  bind(fn_.WriteRegister, "okFrontPanel_WriteRegister");
  bind(fn_.WriteToBlockPipeIn, "okFrontPanel_WriteToBlockPipeIn");
  bind(fn_.ReadFromBlockPipeOut, "okFrontPanel_ReadFromBlockPipeOut");

  if (fn_.GetVersion != nullptr) {
    // The interface gives 32 bytes for each text; the buffers are twice that, and the last byte is
    // terminated by hand below.
    char date[64] = {};
    char time[64] = {};
    fn_.GetVersion(date, time);
    date[sizeof date - 1] = time[sizeof time - 1] = '\0';
    Log(Format("FrontPanel DLL loaded.  Built: %s  %s\n", date, time));
  }
  if (fn_.Construct != nullptr) device_ = fn_.Construct();
  if (device_ == nullptr) Log("Could not load FrontPanel DLL\n");
}

// The body runs before library_ is destroyed, so the handle is given back while the library object
// still exists.
board::~board() {
  if (device_ != nullptr && fn_.Destruct != nullptr) fn_.Destruct(device_);
}

void board::Log(const std::string& line) { platform::DebugLog(line); }

const char* board::ErrorName(long code) {
  switch (code) {
    case unitapi::kFailed: return "ok_Failed";
    case unitapi::kUnsupportedFeature: return "ok_UnsupportedFeature";
    case unitapi::kInvalidParameter: return "ok_InvalidParameter";
    default: return "";
  }
}

int board::GetDeviceCount() {
  if (device_ == nullptr || fn_.GetDeviceCount == nullptr) return 0;
  return fn_.GetDeviceCount(device_);
}

// Asks the unit and stores the answer in open_, so this query also changes what IsOpenFlag
// returns. The global g_boardIsOpen is left alone.
int board::IsOpen() {
  const int open = device_ != nullptr && fn_.IsOpen != nullptr && fn_.IsOpen(device_) == 1;
  open_.store(open);
  return open;
}

// Opens the board at index 0 of the device list, whatever else is attached. Returns 0 on success
// and -1 when no board is found, the open fails or InitDevice fails.
int board::Open() {
  Log("board::Open()\n");
  if (GetDeviceCount() == 0) return -1;
  char serial[kUnitSerialBufferSize] = {};
  if (fn_.GetDeviceListSerial != nullptr) fn_.GetDeviceListSerial(device_, 0, serial);
  // Index 10 gets the terminator, because the length of 11 includes it.
  serial[kUnitSerialNumberLength - 1] = '\0';  // at most 10 characters
  const int model = fn_.GetDeviceListModel != nullptr ? fn_.GetDeviceListModel(device_, 0) : 0;
  Log(Format("serial %s model %d\n", serial, model));
  const int err = fn_.OpenBySerial != nullptr ? fn_.OpenBySerial(device_, serial)
                                              : unitapi::kUnsupportedFeature;
  if (err != 0) {
    Log(Format("Device could not be opened.  err = %d .... Is one connected?\n", err));
    return -1;
  }
  Log("board opened\n");
  const int result = InitDevice();
  if (result == 0) {
    // Both flags are raised only after InitDevice has returned 0. ConfigIO sends nothing until the
    // open flag reads 1.
    open_.store(1);
    g_boardIsOpen.store(1);
  }
  return result;
}

// Returns 0 only when the bit file was loaded, FrontPanel support is enabled and the reset after
// loading succeeded. A failed load is remembered in result while the steps go on; missing
// FrontPanel support returns at once, before the stored configuration is touched.
int board::InitDevice() {
  int result = 0;
  info_ = ReadDeviceInfo(nullptr);
  Log(Format("product %s serial %s product ID %d device version %d.%d\n", info_.productName,
             info_.serialNumber, info_.productID, info_.deviceMajorVersion,
             info_.deviceMinorVersion));
  if (fn_.GetBoardModel != nullptr) {
    const int model = fn_.GetBoardModel(device_);
    char text[kUnitBoardModelBufferSize] = {};
    if (fn_.GetBoardModelString != nullptr) fn_.GetBoardModelString(device_, model, text);
    text[kUnitBoardModelStringLength - 1] = '\0';
    Log(Format("board model %d %s\n", model, text));
  }
  if (fn_.LoadDefaultPLLConfiguration != nullptr) fn_.LoadDefaultPLLConfiguration(device_);

  const std::string bitFile = platform::NativePath(kBitFile).string();
  if (fn_.ResetFPGA != nullptr) fn_.ResetFPGA(device_);
  const int config = fn_.ConfigureFPGA != nullptr ? fn_.ConfigureFPGA(device_, bitFile.c_str())
                                                  : unitapi::kUnsupportedFeature;
  if (config != 0) {
    Log(Format("FPGA configuration failed. . ( err = %d 0x%08x)\n", config,
               static_cast<unsigned>(config)));
    result = -1;
  }
  const bool enabled =
      fn_.IsFrontPanelEnabled != nullptr && fn_.IsFrontPanelEnabled(device_) != 0;
  if (!enabled) {
    Log("FrontPanel support is not enabled.\n");
    return -1;
  }
  if (fn_.SetTimeout != nullptr) fn_.SetTimeout(device_, 1000);
  // A missing reset entry point counts as a failure here, unlike the timeout and trigger calls
  // around it, which are simply skipped.
  const int reset =
      fn_.ResetFPGA != nullptr ? fn_.ResetFPGA(device_) : unitapi::kUnsupportedFeature;
  if (reset != 0) result = -1;
  if (fn_.UpdateTriggerOuts != nullptr) fn_.UpdateTriggerOuts(device_);

  int again_result = unitapi::kUnsupportedFeature;
  const UnitDeviceInfo again = ReadDeviceInfo(&again_result);
  if (again_result == 0) {
    static const char* const kSpeeds[] = {"OK_USBSPEED_UNKNOWN \n", "OK_USBSPEED_FULL \n",
                                          "OK_USBSPEED_HIGH \n", "OK_USBSPEED_SUPER \n"};
    // The range check guards the table index: speed 3 prints the SUPER text, while 4 falls through
    // to the plain number.
    Log(again.usbSpeed >= 0 && again.usbSpeed <= 3 ? std::string(kSpeeds[again.usbSpeed])
                                                   : Format("USBspeed %d \n", again.usbSpeed));
  }

  // The freshly configured FPGA holds no earlier settings, so the store and the PIC information
  // start over with it.
  Config().ResetForOpen();
  ResetPicInfo();
  // Stays 0 when the register cannot be read, and that 0 is then passed on as the version.
  uint32_t version = 0;
  ReadRegister(reg::VERSION_REG, &version);
  SetFpgaVersion(version);
  return result;
}

// The result code goes out through result, which may be null when the caller does not need it.
// Without the entry point the record comes back zeroed, with empty texts.
UnitDeviceInfo board::ReadDeviceInfo(int* result) {
  // Newer libraries write a longer record than ours: give them room.
  UnitDeviceInfoBuffer buffer{};
  const int err = fn_.GetDeviceInfo != nullptr ? fn_.GetDeviceInfo(device_, &buffer.info)
                                               : unitapi::kUnsupportedFeature;
  if (result != nullptr) *result = err;
  // Copies only the fields declared in UnitDeviceInfo; anything a newer library wrote behind them
  // is dropped.
  UnitDeviceInfo info = buffer.info;
  info.deviceID[sizeof info.deviceID - 1] = '\0';
  info.serialNumber[sizeof info.serialNumber - 1] = '\0';
  info.productName[sizeof info.productName - 1] = '\0';
  return info;
}

// Closes the device in the library but leaves open_ as it is; MarkClosed or the next IsOpen
// changes that flag.
void board::Close() {
  if (device_ != nullptr && fn_.Close != nullptr) fn_.Close(device_);
}

// Blocks the caller for one second with the flag still at 1, then clears it. When the flag is not
// 1 it returns immediately; the result is 1 either way.
int board::MarkClosed() {
  if (open_.load() == 1) {
    platform::SleepMs(1000);
    open_.store(0);
  }
  return 1;
}

// Without a device, value is not written, so callers in this class set it to 0 beforehand.
int board::ReadRegister(uint32_t address, uint32_t* value) {
  if (device_ == nullptr || fn_.ReadRegister == nullptr) return unitapi::kUnsupportedFeature;
  return fn_.ReadRegister(device_, address, value);
}

// The log line comes before the device check, so writes attempted without a device show up in the
// log too.
int board::WriteRegister(uint32_t address, uint32_t value) {
  Log(Format("OKWriteRegister  %s =  0x%08x\n", reg::RegisterName(address), value));
  if (device_ == nullptr || fn_.WriteRegister == nullptr) return unitapi::kUnsupportedFeature;
  return fn_.WriteRegister(device_, address, value);
}

// Returns what the library returns, negative for an error, or 0 without a device. A length of 0 is
// accepted even with null data.
long board::WritePipeIn(uint32_t address, long length, const uint8_t* data) {
  if (length < 0 || (length > 0 && data == nullptr)) return unitapi::kInvalidParameter;
  // The address is set while the control register is 0, and control goes to 1 before any data
  // enters the pipe; keep this order.
  WriteRegister(reg::MEM_WR_CONTROL_REG, 0);
  WriteRegister(reg::MEM_WR_ADDRESS_REG, address);
  WriteRegister(reg::MEM_WR_CONTROL_REG, 1);
  if (device_ == nullptr || fn_.WriteToBlockPipeIn == nullptr) return 0;
  const long n = fn_.WriteToBlockPipeIn(device_, unitapi::kPipeInEndpoint,
                                        unitapi::kPipeBlockSize, length, data);
  if (n < 0) {
    Log(Format("ERROR board WriteToPipeIn length %ld (err = %ld, %s)\n", length, n,
               ErrorName(n)));
  }
  return n;
}

long board::ReadPipeOut(uint32_t address, long length, uint8_t* data) {
  if (length < 0 || (length > 0 && data == nullptr)) return unitapi::kInvalidParameter;
  WriteRegister(reg::MEM_RD_CONTROL_REG, 0);
  WriteRegister(reg::MEM_RD_ADDRESS_REG, address);
  // The unit counts in 32-byte pieces: a length of 8192 is written as 256.
  WriteRegister(reg::MEM_RD_COUNT_REG, static_cast<uint32_t>(length / 32));
  // Control goes to 1 first and to 3 in a second write, both after address and count are in place
  // and before the pipe is read.
  WriteRegister(reg::MEM_RD_CONTROL_REG, 1);
  WriteRegister(reg::MEM_RD_CONTROL_REG, 3);
  if (device_ == nullptr || fn_.ReadFromBlockPipeOut == nullptr) return 0;
  const long n = fn_.ReadFromBlockPipeOut(device_, unitapi::kPipeOutEndpoint,
                                          unitapi::kPipeBlockSize, length, data);
  if (n < 0) {
    Log(Format("ERROR board ReadFromBlockPipeOut  length %ld (err = %ld, %s)\n", length, n,
               ErrorName(n)));
  }
  return n;
}

// Turns the unit's current write address into an offset from the start of the frame ring. A failed
// read also gives 0, the same value as a write position at the ring's base.
uint32_t board::GetFrameWriteOffset() {
  uint32_t current = 0;
  if (ReadRegister(reg::GB_WR_CURRENT_REG, &current) != 0) return 0;
  return current - reg::kFrameRingBase;
}

// A failed read has its own return value, so a caller can tell it from a status of 0.
uint32_t board::GetBusStatus() {
  uint32_t status = 0;
  if (ReadRegister(reg::SW_STATUS_REG, &status) != 0) return reg::kBusStatusReadFailed;
  return status;
}

}  // namespace nelvo
