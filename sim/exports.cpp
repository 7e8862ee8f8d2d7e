// The host library's entry points and the test controls of the simulated
// unit. Every call takes the unit's lock.
#include <cstdio>
#include <cstring>
#include <mutex>

#include "nelvo/backend/unit/board_api.h"
#include "sim/controls.h"
#include "sim/unit.h"

using sim::Handle;
using sim::Unit;

namespace {

Unit& TheUnit() { return Unit::Instance(); }

// Locks the unit and brings its clock up to date.
struct Session {
  Session() : guard(TheUnit().lock()) { TheUnit().SyncClock(); }
  std::lock_guard<std::mutex> guard;
};

Handle* AsHandle(UnitHandle h) { return static_cast<Handle*>(h); }

bool IsOpen(UnitHandle h) { return h != nullptr && TheUnit().IsOpen(*AsHandle(h)); }

void CopyText(char* out, size_t size, const char* text) {
  if (out == nullptr) return;
  std::snprintf(out, size, "%s", text);
}

}  // namespace

extern "C" {

QVOSIM_EXPORT void okFrontPanelDLL_GetVersion(char* date, char* time) {
  CopyText(date, 32, __DATE__);
  CopyText(time, 32, __TIME__);
}

QVOSIM_EXPORT UnitHandle okFrontPanel_Construct() { return new Handle; }

QVOSIM_EXPORT void okFrontPanel_Destruct(UnitHandle h) {
  Session s;
  delete AsHandle(h);
}

QVOSIM_EXPORT int okFrontPanel_GetDeviceCount(UnitHandle) {
  Session s;
  return TheUnit().attached() ? 1 : 0;
}

QVOSIM_EXPORT void okFrontPanel_GetDeviceListSerial(UnitHandle, int index, char* serial) {
  Session s;
  CopyText(serial, kUnitSerialNumberLength,
           TheUnit().attached() && index == 0 ? TheUnit().serial() : "");
}

QVOSIM_EXPORT int okFrontPanel_GetDeviceListModel(UnitHandle, int index) {
  Session s;
  return TheUnit().attached() && index == 0 ? 1 : 0;
}

QVOSIM_EXPORT int okFrontPanel_OpenBySerial(UnitHandle h, const char* serial) {
  Session s;
  if (h == nullptr) return unitapi::kInvalidParameter;
  return TheUnit().Open(*AsHandle(h), serial);
}

QVOSIM_EXPORT int okFrontPanel_IsOpen(UnitHandle h) {
  Session s;
  return IsOpen(h) ? 1 : 0;
}

QVOSIM_EXPORT void okFrontPanel_Close(UnitHandle h) {
  Session s;
  if (h != nullptr) AsHandle(h)->open = false;
}

QVOSIM_EXPORT int okFrontPanel_GetDeviceInfo(UnitHandle h, UnitDeviceInfo* info) {
  Session s;
  if (info == nullptr) return unitapi::kInvalidParameter;
  if (!IsOpen(h)) return unitapi::kFailed;
  // The record of the library's 5.0 interface, as a real unit's library fills it.
  std::memset(info, 0, sizeof *info);
  CopyText(info->deviceID, sizeof info->deviceID, "QVO simulated capture unit");
  CopyText(info->serialNumber, sizeof info->serialNumber, TheUnit().serial());
  CopyText(info->productName, sizeof info->productName, "QVO simulated capture unit");
  info->productID = 1;
  info->deviceInterface = 1;
  info->usbSpeed = 2;
  info->deviceMajorVersion = 1;
  info->deviceMinorVersion = 0;
  info->hostInterfaceMajorVersion = 1;
  info->hostInterfaceMinorVersion = 0;
  info->isFrontPanelEnabled = 1;
  info->wireWidth = 32;
  info->triggerWidth = 32;
  info->pipeWidth = 32;
  info->registerAddressWidth = 32;
  info->registerDataWidth = 32;
  return unitapi::kNoError;
}

QVOSIM_EXPORT int okFrontPanel_GetBoardModel(UnitHandle h) {
  Session s;
  return IsOpen(h) ? 1 : 0;
}

QVOSIM_EXPORT void okFrontPanel_GetBoardModelString(UnitHandle, int model, char* text) {
  CopyText(text, kUnitBoardModelStringLength, model == 1 ? "QVO-SIM" : "Unknown");
}

QVOSIM_EXPORT int okFrontPanel_LoadDefaultPLLConfiguration(UnitHandle h) {
  Session s;
  return IsOpen(h) ? unitapi::kNoError : unitapi::kFailed;
}

QVOSIM_EXPORT int okFrontPanel_ConfigureFPGA(UnitHandle h, const char* bitFile) {
  Session s;
  if (!IsOpen(h)) return unitapi::kFailed;
  return TheUnit().ConfigureFpga(bitFile);
}

QVOSIM_EXPORT int okFrontPanel_IsFrontPanelEnabled(UnitHandle h) {
  Session s;
  return IsOpen(h) && TheUnit().configured() ? 1 : 0;
}

QVOSIM_EXPORT void okFrontPanel_SetTimeout(UnitHandle, int) {}

QVOSIM_EXPORT int okFrontPanel_ResetFPGA(UnitHandle h) {
  Session s;
  if (!IsOpen(h)) return unitapi::kFailed;
  TheUnit().ResetFpga();
  return unitapi::kNoError;
}

QVOSIM_EXPORT void okFrontPanel_UpdateTriggerOuts(UnitHandle) {}

QVOSIM_EXPORT int okFrontPanel_ReadRegister(UnitHandle h, uint32_t address, uint32_t* value) {
  Session s;
  if (!IsOpen(h)) return unitapi::kFailed;
  return TheUnit().ReadRegister(address, value);
}

QVOSIM_EXPORT int okFrontPanel_WriteRegister(UnitHandle h, uint32_t address, uint32_t value) {
  Session s;
  if (!IsOpen(h)) return unitapi::kFailed;
  return TheUnit().WriteRegister(address, value);
}

QVOSIM_EXPORT long okFrontPanel_WriteToBlockPipeIn(UnitHandle h, int endpoint, int blockSize,
                                                   long length, const unsigned char* data) {
  Session s;
  if (!IsOpen(h)) return unitapi::kFailed;
  if (endpoint != unitapi::kPipeInEndpoint || blockSize != unitapi::kPipeBlockSize) {
    return unitapi::kInvalidParameter;
  }
  return TheUnit().PipeIn(length, data);
}

QVOSIM_EXPORT long okFrontPanel_ReadFromBlockPipeOut(UnitHandle h, int endpoint, int blockSize,
                                                     long length, unsigned char* data) {
  Session s;
  if (!IsOpen(h)) return unitapi::kFailed;
  if (endpoint != unitapi::kPipeOutEndpoint || blockSize != unitapi::kPipeBlockSize) {
    return unitapi::kInvalidParameter;
  }
  return TheUnit().PipeOut(length, data);
}

// ---- test controls ----

QVOSIM_EXPORT void qvosim_PowerOn() {
  Session s;
  TheUnit().PowerOn();
}

QVOSIM_EXPORT void qvosim_Attach() {
  Session s;
  TheUnit().Attach();
}

QVOSIM_EXPORT void qvosim_Detach() {
  Session s;
  TheUnit().Detach();
}

QVOSIM_EXPORT void qvosim_SetSteppedClock(int stepped) {
  Session s;
  TheUnit().SetStepped(stepped != 0);
}

QVOSIM_EXPORT void qvosim_Step(uint64_t ns) {
  Session s;
  TheUnit().Step(ns);
}

QVOSIM_EXPORT void qvosim_StepAsRealTime(uint64_t ns) {
  Session s;
  TheUnit().StepAsRealTime(ns);
}

QVOSIM_EXPORT uint64_t qvosim_Now() {
  Session s;
  return TheUnit().now_ns();
}

QVOSIM_EXPORT void qvosim_SetBitFileFails(int fails) {
  Session s;
  TheUnit().bitFileFails = fails != 0;
}

QVOSIM_EXPORT void qvosim_SetPicOrigin(char origin, char originAfterGo) {
  Session s;
  TheUnit().pic.origin = origin;
  TheUnit().pic.originAfterGo = originAfterGo;
}

QVOSIM_EXPORT void qvosim_SetPicSilent(int silent) {
  Session s;
  TheUnit().pic.silent = silent != 0;
}

QVOSIM_EXPORT int qvosim_PicPacketsReceived() {
  Session s;
  return TheUnit().pic.packetsReceived;
}

QVOSIM_EXPORT void qvosim_PicSettings(uint32_t out[12]) {
  Session s;
  const sim::PicSettings& p = TheUnit().pic.settings();
  const uint32_t values[12] = {p.phyLevel,       p.busHold ? 1u : 0u, p.trigLevel,
                               p.function,       p.extClockLevel,     p.clockInput50Ohm ? 1u : 0u,
                               p.clockOutSelect, p.clockSourceExternal, p.bypass ? 1u : 0u,
                               p.busClock,       p.auxClock,          p.pllClock};
  std::memcpy(out, values, sizeof values);
}

QVOSIM_EXPORT void qvosim_SetLogging(int on) {
  Session s;
  TheUnit().logging = on != 0;
}

QVOSIM_EXPORT void qvosim_ClearLog() {
  Session s;
  TheUnit().log.clear();
}

QVOSIM_EXPORT int qvosim_LogSize() {
  Session s;
  return static_cast<int>(TheUnit().log.size());
}

QVOSIM_EXPORT int qvosim_LogEntry(int index, char* kind, uint32_t* address, uint32_t* value) {
  Session s;
  const auto& log = TheUnit().log;
  if (index < 0 || static_cast<size_t>(index) >= log.size()) return 0;
  if (kind) *kind = log[index].kind;
  if (address) *address = log[index].address;
  if (value) *value = log[index].value;
  return 1;
}

QVOSIM_EXPORT uint32_t qvosim_PeekRegister(uint32_t address) {
  Session s;
  return TheUnit().Peek(address);
}

QVOSIM_EXPORT void qvosim_PokeRegister(uint32_t address, uint32_t value) {
  Session s;
  TheUnit().Poke(address, value);
}

QVOSIM_EXPORT int qvosim_AllocatedBlocks() {
  Session s;
  return TheUnit().memory.AllocatedBlocks();
}

QVOSIM_EXPORT uint64_t qvosim_FramesSeen() {
  Session s;
  return TheUnit().engine().framesSeen();
}

QVOSIM_EXPORT void qvosim_StepOnAccess(uint32_t address, uint64_t ns) {
  Session s;
  TheUnit().StepOnAccess(address, ns);
}

}  // extern "C"
