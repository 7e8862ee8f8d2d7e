#include "plomar/trace/trace_model.h"

#include "plomar/model/module1.h"
#include "plomar/trace/vcd_import.h"
#include "plomar/ui/core/dialogs.h"
#include "plomar/ui/core/task.h"
#include "plomar/ui/core/ui_dispatch.h"

namespace plomar {

namespace {
// Frames between two turns given to the UI.
constexpr int64_t kYieldInterval = 4096;
}  // namespace

TraceModel::TraceModel()
    : RootFrequency(21),
      DynamicSync(16),
      iNbrOfSlaveAlert(13),
      flgAccessDevID(6),
      TempDevID(6),
      TempFrame(6),
      iBitUsage(2, std::vector<uint8_t>(2)),
      iBitOwner(2, std::vector<std::vector<uint16_t>>(2, std::vector<uint16_t>(2))),
      iShowMask(2, std::vector<uint8_t>(2)) {}

void TraceModel::Open() {
  static constexpr uint32_t kRoots[] = {24'576'000, 22'579'200, 19'200'000, 15'360'000, 16'384'000, 16'400'000,
                                        20'000'000, 24'000'000, 25'000'000, 26'000'000, 27'000'000};
  // Each value is the one before shifted left within four bits, with bit 3
  // XOR bit 2 of it as the new bit 0.
  static constexpr uint8_t kDynamicSync[] = {15, 14, 12, 8, 1, 2, 4, 9, 3, 6, 13, 10, 5, 11, 7};
  for (size_t i = 0; i < std::size(kRoots); ++i) RootFrequency[i] = kRoots[i];
  for (size_t i = 0; i < std::size(kDynamicSync); ++i) DynamicSync[i] = kDynamicSync[i];
  dumManualStream = std::make_unique<Stream>();
}

void TraceModel::ResetCapture() {
  iTimerCount = 0;
  Frames.clear();
  iFilteredID.clear();
  iErrorID.clear();
  iAlertID.clear();
  iSearchResults.clear();
  CapturedDevices.clear();
  iPREQdelay.clear();
  for (size_t i = 0; i < 256 && i < Module1::ColorUsed.size(); ++i) Module1::ColorUsed[i] = 0;
  iErrorFrameID.clear();
  strError.clear();
  flgFileLoaded = 0;
  flgFileDecoded = 0;
  iLastUsedFrame = 0;
  iCWOld = ~uint64_t{0};
  // The page selections are indexes into the capture being replaced, and so
  // is the frame shown.
  iAxSlaveID = iAxPortID = iAxStreamID = -1;
  iBraSlaveID = iBraPortID = iBraStreamID = -1;
  iFrameID = 0;
}

void TraceModel::TakeCapture(TraceModel& source) {
  using std::swap;
  Frames.swap(source.Frames);
  iFrameID = 0;
  swap(CapturedDevices, source.CapturedDevices);
  swap(iNbrOfLanes, source.iNbrOfLanes);
  swap(TargetKtrFile, source.TargetKtrFile);
  swap(flgVCDLoaded, source.flgVCDLoaded);
  swap(VcdRecord, source.VcdRecord);
  flgFileLoaded.store(source.flgFileLoaded.exchange(flgFileLoaded.load()));
  static constexpr int64_t TraceModel::*kCounters[] = {
      &TraceModel::iNbrOfPing,         &TraceModel::iNbrOfPingNak,       &TraceModel::iNbrOfRead,
      &TraceModel::iNbrOfReadNak,      &TraceModel::iNbrOfReadNore,      &TraceModel::iNbrOfWrite,
      &TraceModel::iNbrOfWriteNak,     &TraceModel::iNbrOfWriteNore,     &TraceModel::iNbrOfSSP,
      &TraceModel::iNbrOfPREQ,         &TraceModel::iNbrOfAck,           &TraceModel::iNbrOfNak,
      &TraceModel::iNbrOfBank0Select,  &TraceModel::iNbrOfBank1Select,  &TraceModel::iNbrOfShapeChange,
      &TraceModel::iNbrOfPageChange,   &TraceModel::iNbrOfParityError,   &TraceModel::iNbrOfDynSyncError,
      &TraceModel::iNbrOfStaticSyncError, &TraceModel::iNbrOfSSPError,   &TraceModel::iNbrOfProtocolError};
  for (const auto counter : kCounters) swap(this->*counter, source.*counter);
  swap(iNbrOfSlaveAlert, source.iNbrOfSlaveAlert);
  swap(iShapes, source.iShapes);
  swap(iPREQdelay, source.iPREQdelay);
  swap(iErrorID, source.iErrorID);
  swap(iAlertID, source.iAlertID);
  swap(strError, source.strError);
  swap(iErrorFrameID, source.iErrorFrameID);
  // The lists start again from the first frame.
  iFilteredID.clear();
  iSearchResults.clear();
  flgFileDecoded = 0;
  iLastUsedFrame = 0;
  iTimerCount = 0;
  iCWOld = ~uint64_t{0};
  iFullFrameIndex = 0;
  iFullSelected = -1;
  iFrameID = 0;
  iAxSlaveID = iAxPortID = iAxStreamID = -1;
  iBraSlaveID = iBraPortID = iBraStreamID = -1;
}

void TraceModel::YieldEvery(int64_t index) {
  if (Worker != nullptr && index % kYieldInterval == kYieldInterval - 1) Worker->Yield();
}

void TraceModel::ShowError(const std::string& text) {
  ui::GetUiDispatcher().Post([text] { ui::MsgBox(text); });
}

std::string TraceModel::SspErrorText(const SspError& error) {
  return "Misplaced SSP event for Slave " + std::to_string(error.slave) + ", Port " + std::to_string(error.port);
}

void TraceModel::Flag(FrameContent& frame, int64_t bit) {
  frame.Error = 1;
  frame.CommentCode = static_cast<uint16_t>(Module1::Bit_Set(frame.CommentCode, bit, 1));
}

// ---- Lookups ----

int8_t TraceModel::GetSlaveID(uint8_t address) const {
  for (size_t i = 0; i < CapturedDevices.size() && i < 128; ++i) {
    if (CapturedDevices[i].Address == address) return static_cast<int8_t>(i);
  }
  return -1;
}

int64_t TraceModel::GetRegisterID(int8_t device, uint32_t address) const {
  if (device < 0 || static_cast<size_t>(device) >= CapturedDevices.size()) return -1;
  const auto& registers = CapturedDevices[static_cast<size_t>(device)].CapturedRegisters;
  for (size_t i = 0; i < registers.size(); ++i) {
    if (registers[i].Address == address) return static_cast<int64_t>(i);
  }
  return -1;
}

int8_t TraceModel::GetDataPortID(int8_t device, uint8_t number) const {
  if (device < 0 || static_cast<size_t>(device) >= CapturedDevices.size()) return -1;
  const auto& ports = CapturedDevices[static_cast<size_t>(device)].Ports;
  for (size_t i = 0; i < ports.size() && i < 128; ++i) {
    if (ports[i].Number == number) return static_cast<int8_t>(i);
  }
  return -1;
}

uint8_t TraceModel::GetNextDynamicSync(uint8_t value) const {
  size_t p = 0;
  for (size_t i = 0; i < 15; ++i) {
    if (DynamicSync[i] == value) {
      p = i;
      break;
    }
  }
  return DynamicSync[p == 14 ? 0 : p + 1];
}

}  // namespace plomar
