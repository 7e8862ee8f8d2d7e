// A stand-in for a real unit's host library, written independently of the
// board layer's own declarations: it writes the largest device-information
// record and the longest texts the library's published interface allows, at
// their published places, into whatever buffers the board layer passes.
#include <cstdint>
#include <cstring>

#define STAND_IN_EXPORT __attribute__((visibility("default")))

namespace {

constexpr int kRecordSize = 280;  // the largest published record
constexpr int kSerialLength = 11;
constexpr int kBoardModelLength = 128;

int g_handle = 0;

void Put32(unsigned char* record, int offset, int32_t value) {
  std::memcpy(record + offset, &value, sizeof value);
}

// A text of length - 1 letters and its terminator.
void FillText(char* out, int length, char letter) {
  std::memset(out, letter, static_cast<size_t>(length - 1));
  out[length - 1] = '\0';
}

}  // namespace

extern "C" {

STAND_IN_EXPORT void okFrontPanelDLL_GetVersion(char* date, char* time) {
  std::strcpy(date, "Dec 19 2026");
  std::strcpy(time, "12:00:00");
}
STAND_IN_EXPORT void* okFrontPanel_Construct() { return &g_handle; }
STAND_IN_EXPORT void okFrontPanel_Destruct(void*) {}
STAND_IN_EXPORT int okFrontPanel_GetDeviceCount(void*) { return 1; }
STAND_IN_EXPORT void okFrontPanel_GetDeviceListSerial(void*, int, char* serial) {
  FillText(serial, kSerialLength, 'S');
}
STAND_IN_EXPORT int okFrontPanel_GetDeviceListModel(void*, int) { return 42; }
STAND_IN_EXPORT int okFrontPanel_OpenBySerial(void*, const char* serial) {
  return std::strlen(serial) == kSerialLength - 1 ? 0 : -1;
}
STAND_IN_EXPORT int okFrontPanel_IsOpen(void*) { return 1; }
STAND_IN_EXPORT void okFrontPanel_Close(void*) {}

STAND_IN_EXPORT int okFrontPanel_GetDeviceInfo(void*, void* info) {
  unsigned char* record = static_cast<unsigned char*>(info);
  std::memset(record, 0x5A, kRecordSize);  // fields the board layer does not read
  FillText(reinterpret_cast<char*>(record), 33, 'D');         // device ID
  FillText(reinterpret_cast<char*>(record + 33), 11, 'N');    // serial number
  FillText(reinterpret_cast<char*>(record + 44), 128, 'P');   // product name
  Put32(record, 172, 0x1234);  // product ID
  Put32(record, 176, 3);       // device interface: USB 3
  Put32(record, 180, 3);       // USB speed: super
  Put32(record, 184, 7);       // device major version
  Put32(record, 188, 11);      // device minor version
  return 0;
}

STAND_IN_EXPORT int okFrontPanel_GetBoardModel(void*) { return 42; }
STAND_IN_EXPORT void okFrontPanel_GetBoardModelString(void*, int, char* text) {
  FillText(text, kBoardModelLength, 'M');
}
STAND_IN_EXPORT int okFrontPanel_LoadDefaultPLLConfiguration(void*) { return 0; }
STAND_IN_EXPORT int okFrontPanel_ConfigureFPGA(void*, const char*) { return 0; }
STAND_IN_EXPORT int okFrontPanel_IsFrontPanelEnabled(void*) { return 1; }
STAND_IN_EXPORT void okFrontPanel_SetTimeout(void*, int) {}
STAND_IN_EXPORT int okFrontPanel_ResetFPGA(void*) { return 0; }
STAND_IN_EXPORT void okFrontPanel_UpdateTriggerOuts(void*) {}
STAND_IN_EXPORT int okFrontPanel_ReadRegister(void*, uint32_t, uint32_t* value) {
  *value = 0;
  return 0;
}
STAND_IN_EXPORT int okFrontPanel_WriteRegister(void*, uint32_t, uint32_t) { return 0; }
STAND_IN_EXPORT long okFrontPanel_WriteToBlockPipeIn(void*, int, int, long length,
                                                     const unsigned char*) {
  return length;
}
STAND_IN_EXPORT long okFrontPanel_ReadFromBlockPipeOut(void*, int, int, long length,
                                                       unsigned char* data) {
  std::memset(data, 0, static_cast<size_t>(length));
  return length;
}

}  // extern "C"
