#pragma once
// The host library's C interface as the board layer binds it by name: the
// entry point names, their signatures and the result codes the board layer
// relies on. The simulated unit (sim/) exports exactly these.
#include <cstdint>

extern "C" {

// Device information record filled by okFrontPanel_GetDeviceInfo.
struct UnitDeviceInfo {
  char productName[128];
  char serialNumber[16];
  int32_t productId;
  int32_t deviceMajorVersion;
  int32_t deviceMinorVersion;
  int32_t usbSpeed;  // 0 unknown, 1 full, 2 high, 3 super
};

typedef void* UnitHandle;

typedef void (*UnitGetVersionFn)(char* date, char* time);  // 32 bytes each
typedef UnitHandle (*UnitConstructFn)();
typedef void (*UnitDestructFn)(UnitHandle);
typedef int (*UnitGetDeviceCountFn)(UnitHandle);
typedef void (*UnitGetDeviceListSerialFn)(UnitHandle, int index, char* serial);  // 16 bytes
typedef int (*UnitGetDeviceListModelFn)(UnitHandle, int index);
typedef int (*UnitOpenBySerialFn)(UnitHandle, const char* serial);
typedef int (*UnitIsOpenFn)(UnitHandle);
typedef void (*UnitCloseFn)(UnitHandle);
typedef int (*UnitGetDeviceInfoFn)(UnitHandle, UnitDeviceInfo*);
typedef int (*UnitGetBoardModelFn)(UnitHandle);
typedef void (*UnitGetBoardModelStringFn)(UnitHandle, int model, char* text);  // 64 bytes
typedef int (*UnitLoadDefaultPllFn)(UnitHandle);
typedef int (*UnitConfigureFpgaFn)(UnitHandle, const char* bitFile);
typedef int (*UnitIsFrontPanelEnabledFn)(UnitHandle);
typedef void (*UnitSetTimeoutFn)(UnitHandle, int ms);
typedef int (*UnitResetFpgaFn)(UnitHandle);
typedef int (*UnitUpdateTriggerOutsFn)(UnitHandle);
typedef int (*UnitReadRegisterFn)(UnitHandle, uint32_t address, uint32_t* value);
typedef int (*UnitWriteRegisterFn)(UnitHandle, uint32_t address, uint32_t value);
typedef long (*UnitWriteToBlockPipeInFn)(UnitHandle, int endpoint, int blockSize, long length,
                                         const unsigned char* data);
typedef long (*UnitReadFromBlockPipeOutFn)(UnitHandle, int endpoint, int blockSize, long length,
                                           unsigned char* data);

}  // extern "C"

namespace unitapi {

// Result codes of the host library that the board layer names.
constexpr int kNoError = 0;
constexpr int kFailed = -1;
constexpr int kUnsupportedFeature = -15;
constexpr int kInvalidParameter = -20;

constexpr int kPipeInEndpoint = 0x80;
constexpr int kPipeOutEndpoint = 0xA0;
constexpr int kPipeBlockSize = 256;

}  // namespace unitapi
