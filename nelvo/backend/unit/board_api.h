#pragma once
// The host library's C interface as the board layer binds it by name: the
// entry point names, their signatures and the result codes the board layer
// relies on. The simulated unit (sim/) exports exactly these.
#include <cstddef>
#include <cstdint>

extern "C" {

// Longest texts the host library writes, terminator included.
constexpr int kUnitDeviceIdLength = 33;
constexpr int kUnitSerialNumberLength = 11;
constexpr int kUnitProductNameLength = 128;
constexpr int kUnitBoardModelStringLength = 128;
// What the board layer hands over for those texts: the maxima and room to spare.
constexpr int kUnitSerialBufferSize = 64;
constexpr int kUnitBoardModelBufferSize = 256;

struct UnitFlashLayout {
  int32_t sectorCount;
  int32_t sectorSize;
  int32_t pageSize;
  int32_t minUserSector;
  int32_t maxUserSector;
};

// Device information record filled by okFrontPanel_GetDeviceInfo, in the
// library's published field order. The record has grown with the library's
// versions (this is the 5.0 one); newer libraries write more fields after
// these, so the record is only ever passed inside a UnitDeviceInfoBuffer.
struct UnitDeviceInfo {
  char deviceID[kUnitDeviceIdLength];
  char serialNumber[kUnitSerialNumberLength];
  char productName[kUnitProductNameLength];
  int32_t productID;
  int32_t deviceInterface;  // 0 unknown, 1 USB 2, 2 PCI Express, 3 USB 3
  int32_t usbSpeed;         // 0 unknown, 1 full, 2 high, 3 super
  int32_t deviceMajorVersion;
  int32_t deviceMinorVersion;
  int32_t hostInterfaceMajorVersion;
  int32_t hostInterfaceMinorVersion;
  uint8_t isPLL22150Supported;
  uint8_t isPLL22393Supported;
  uint8_t isFrontPanelEnabled;
  int32_t wireWidth;
  int32_t triggerWidth;
  int32_t pipeWidth;
  int32_t registerAddressWidth;
  int32_t registerDataWidth;
  UnitFlashLayout flashSystem;
  UnitFlashLayout flashFPGA;
  uint8_t hasFMCEEPROM;
  uint8_t hasResetProfiles;
};

// Zeroed room for any version of the record.
union UnitDeviceInfoBuffer {
  UnitDeviceInfo info;
  unsigned char bytes[4096];
};

typedef void* UnitHandle;

typedef void (*UnitGetVersionFn)(char* date, char* time);  // 32 bytes each
typedef UnitHandle (*UnitConstructFn)();
typedef void (*UnitDestructFn)(UnitHandle);
typedef int (*UnitGetDeviceCountFn)(UnitHandle);
typedef void (*UnitGetDeviceListSerialFn)(UnitHandle, int index, char* serial);
typedef int (*UnitGetDeviceListModelFn)(UnitHandle, int index);
typedef int (*UnitOpenBySerialFn)(UnitHandle, const char* serial);
typedef int (*UnitIsOpenFn)(UnitHandle);
typedef void (*UnitCloseFn)(UnitHandle);
typedef int (*UnitGetDeviceInfoFn)(UnitHandle, UnitDeviceInfo*);
typedef int (*UnitGetBoardModelFn)(UnitHandle);
typedef void (*UnitGetBoardModelStringFn)(UnitHandle, int model, char* text);
typedef int (*UnitLoadDefaultPllFn)(UnitHandle);
typedef int (*UnitConfigureFpgaFn)(UnitHandle, const char* bitFile);
typedef int (*UnitIsFrontPanelEnabledFn)(UnitHandle);
typedef void (*UnitSetTimeoutFn)(UnitHandle, int ms);
typedef int (*UnitResetFpgaFn)(UnitHandle);
typedef void (*UnitUpdateTriggerOutsFn)(UnitHandle);
typedef int (*UnitReadRegisterFn)(UnitHandle, uint32_t address, uint32_t* value);
typedef int (*UnitWriteRegisterFn)(UnitHandle, uint32_t address, uint32_t value);
typedef long (*UnitWriteToBlockPipeInFn)(UnitHandle, int endpoint, int blockSize, long length,
                                         const unsigned char* data);
typedef long (*UnitReadFromBlockPipeOutFn)(UnitHandle, int endpoint, int blockSize, long length,
                                           unsigned char* data);

}  // extern "C"

// The published places of the fields the board layer reads.
static_assert(offsetof(UnitDeviceInfo, serialNumber) == 33);
static_assert(offsetof(UnitDeviceInfo, productName) == 44);
static_assert(offsetof(UnitDeviceInfo, productID) == 172);
static_assert(offsetof(UnitDeviceInfo, usbSpeed) == 180);
static_assert(offsetof(UnitDeviceInfo, deviceMajorVersion) == 184);
static_assert(offsetof(UnitDeviceInfo, deviceMinorVersion) == 188);
static_assert(offsetof(UnitDeviceInfo, isPLL22150Supported) == 200);
static_assert(offsetof(UnitDeviceInfo, wireWidth) == 204);
static_assert(offsetof(UnitDeviceInfo, flashSystem) == 224);
static_assert(sizeof(UnitDeviceInfo) == 268);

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
