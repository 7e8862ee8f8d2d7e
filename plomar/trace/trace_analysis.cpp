// The control word analysis pass over a loaded trace and the checks that
// follow it.
#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <string>

#include "plomar/model/module1.h"
#include "plomar/trace/register_steps.h"
#include "plomar/trace/sample_extraction.h"
#include "plomar/trace/trace_model.h"
#include "plomar/ui/core/task.h"

namespace plomar {

void TraceModel::AnalyzeCmd() {
  try {
    int64_t preqPending = 0;
    int64_t preqFrame = 0;
    for (int64_t* counter :
         {&iNbrOfPREQ, &iNbrOfAck, &iNbrOfNak, &iNbrOfRead, &iNbrOfReadNak, &iNbrOfReadNore, &iNbrOfWrite,
          &iNbrOfWriteNak, &iNbrOfWriteNore, &iNbrOfPing, &iNbrOfPingNak, &iNbrOfSSP, &iNbrOfSSPError,
          &iNbrOfParityError, &iNbrOfDynSyncError, &iNbrOfStaticSyncError, &iNbrOfProtocolError, &iNbrOfBank0Select,
          &iNbrOfBank1Select, &iNbrOfShapeChange, &iNbrOfPageChange}) {
      *counter = 0;
    }
    uint16_t currentShape = 0;
    uint16_t previousShape = 0;
    iShapes.clear();
    if (iNbrOfSlaveAlert.size() < 12) iNbrOfSlaveAlert.resize(12);
    std::fill_n(iNbrOfSlaveAlert.begin(), 12, 0);
    // Identification reads left at the end of an earlier trace belong to no
    // enumeration of this one.
    for (auto* table : {&flgAccessDevID, &TempDevID}) table->assign(6, 0);
    TempFrame.assign(6, 0);
    RegisterSteps registers(*this);

    for (int64_t frameIndex = 0; frameIndex <= Frames.LastIndex(); ++frameIndex) {
      RunProbe("AnalyzeCmd", frameIndex);
      FrameContent& frame = Frames[static_cast<size_t>(frameIndex)];
      if (!frame.Command) throw std::runtime_error("frame without command");
      const CmdEvent& cmd = *frame.Command;

      // Frame set-up and PREQ.
      previousShape = currentShape;
      currentShape = static_cast<uint16_t>(frame.Columns * 512 + frame.Rows);
      const uint8_t opcode = cmd.Code;
      if (cmd.PREQ == 1) {
        ++iNbrOfPREQ;
        preqFrame = frameIndex;
        preqPending = 1;
      }

      // What the capture flagged, and our own parity and static sync checks.
      if (frame.ParityCheck == 1) {
        Flag(frame, 0);
        if (flgCheckParity == 0) ++iNbrOfParityError;
      }
      if (flgCheckParity == 1 && frame.ComputedParity[iNRZIInit != 0 ? 1 : 0] != cmd.Parity) {
        Flag(frame, 1);
        ++iNbrOfParityError;
      }
      if (frame.SSyncCheck == 1) Flag(frame, 2);
      if (cmd.StaticSync != kStaticSync) {
        Flag(frame, 3);
        ++iNbrOfStaticSyncError;
      }
      if (frame.DSyncCheck == 1) {
        Flag(frame, 4);
        if (flgCheckDynSync == 0) ++iNbrOfDynSyncError;
      }

      // Shapes, then the dynamic sync sequence against a fault-free predecessor.
      if (frameIndex == 0) {
        iShapes.push_back(currentShape);
      } else {
        if (currentShape != previousShape) {
          ++iNbrOfShapeChange;
          if (std::find(iShapes.begin(), iShapes.end(), currentShape) == iShapes.end()) {
            iShapes.push_back(currentShape);
          }
        }
        const FrameContent& before = Frames[static_cast<size_t>(frameIndex - 1)];
        if (flgCheckDynSync == 1 && before.Error == 0) {
          if (!before.Command) throw std::runtime_error("frame without command");
          if (GetNextDynamicSync(before.Command.DynamicSync()) != cmd.DynamicSync) {
            Flag(frame, 5);
            ++iNbrOfDynSyncError;
          }
        }
      }

      // Responses and SSP marks (written while the frame before was analysed).
      if (cmd.ACK > 0) ++iNbrOfAck;
      if (cmd.NAK > 0) ++iNbrOfNak;
      if (frame.SSP > 0) ++iNbrOfSSP;

      if (opcode == 0) {
        ++iNbrOfPing;
        if (preqPending == 1) {
          preqPending = 0;
          iPREQdelay.push_back(static_cast<uint32_t>(frameIndex - preqFrame));
        }
        if (cmd.NAK > 0) ++iNbrOfPingNak;
        if (cmd.ParameterData[0] > 0 && frameIndex < Frames.LastIndex()) {
          Frames[static_cast<size_t>(frameIndex + 1)].SSP = 0xFFFF;
        }
        for (unsigned k = 0; k < 12; ++k) {
          if (((cmd.ParameterData[3] >> (2 * k)) & 3U) > 1) {
            ++iNbrOfSlaveAlert[k];
            iAlertID.push_back(static_cast<uint32_t>(frameIndex));
          }
        }
      }

      // The library is read in here, never across a yield, so a refill on the
      // UI thread cannot overlap a lookup.
      if (opcode == 2 || opcode == 3) registers.Run(frameIndex, opcode, cmd);

      if (frame.Error > 0) iErrorID.push_back(static_cast<uint32_t>(frameIndex));
      YieldEvery(frameIndex);
    }
    registers.Flush();
    CheckStreamEnds();
  } catch (const ui::ThreadKilled&) {
    throw;
  } catch (...) {
    ShowError("Error in AnalyzeCmd");
  }
}

void TraceModel::CWReadMultipleSlaves(uint8_t address, uint32_t frame, uint32_t reg, uint8_t value) {
  RegisterSteps(*this).CopyToReachedDevices(address, frame, reg, value, false);
}

void TraceModel::CWWriteMultipleSlaves(uint8_t address, uint32_t frame, uint32_t reg, uint8_t value) {
  RegisterSteps(*this).CopyToReachedDevices(address, frame, reg, value, true);
}

std::string TraceModel::GetDeviceName(const Device& device) const {
  const Device* described = FindLibraryDevice(Module1::LibDevices, device);
  return described != nullptr ? described->Name : std::string();
}

void TraceModel::PreloadPortRegisters(Device& device, int64_t portIndex, int64_t number, int64_t /*columns*/) const {
  DataPort& port = device.Ports.at(static_cast<size_t>(portIndex));
  for (const Device& described : Module1::LibDevices) {
    if (!described.SameProduct(device)) continue;
    // A later entry of the same product may still have the port.
    for (const DataPort& libraryPort : described.Ports) {
      if (libraryPort.ID != number) continue;
      for (int k = 0; k < kPortRegisterCount; ++k) {
        port.Register[0x20 + k] = libraryPort.PortRegPreset[k];
        port.Register[0x30 + k] = libraryPort.PortRegPreset[k];
      }
      return;
    }
  }
  port.Register[0x26] = 0xF0;
  port.Register[0x36] = 0xF0;
}

void TraceModel::CheckStreamEnds() {
  try {
    const auto end = static_cast<uint32_t>(Frames.size());
    int64_t index = 0;
    for (Device& device : CapturedDevices) {
      for (DataPort& port : device.Ports) {
        RunProbe("CheckStreamEnds", index++);
        port.TerminateStreams(end);
      }
    }
  } catch (const ui::ThreadKilled&) {
    throw;
  } catch (...) {
    ShowError("Error in CheckStreamEnds");
  }
}

void TraceModel::AnalyzeSSP() {
  int64_t visited = 0;
  std::vector<uint32_t> misplaced;
  for (size_t d = 0; d < CapturedDevices.size(); ++d) {
    for (size_t p = 0; p < CapturedDevices[d].Ports.size(); ++p) {
      for (size_t s = 0; s < CapturedDevices[d].Ports[p].Streams.size(); ++s) {
        // Copied: the UI may run between frames and change the device lists.
        const uint8_t address = CapturedDevices[d].Address;
        const uint8_t number = CapturedDevices[d].Ports[p].Number;
        const Stream& stream = CapturedDevices[d].Ports[p].Streams[s];
        const uint32_t period = stream.iNbrOfFrames;
        const uint64_t start = stream.iStartFrame;
        // A stream's range never reaches past the trace, whatever its end says.
        const uint64_t end = std::min<uint64_t>(stream.iEndFrame, Frames.size());
        uint64_t count = 0;
        for (uint64_t l = start; l < end; ++l) {
          RunProbe("AnalyzeSSP", static_cast<int64_t>(l));
          FrameContent& frame = Frames[static_cast<size_t>(l)];
          // A clock pause's stopping frame is no frame of the stream's pattern.
          if (IsStoppingFrame(Frames, static_cast<int64_t>(l))) {
            YieldEvery(visited++);
            continue;
          }
          if (frame.SSP != 0 && Module1::Bit_Test(frame.SSP, address) == 1 && period != 0 &&
              count % period != 0) {
            ++iNbrOfSSPError;
            Flag(frame, 9);
            strError.push_back({address, number});
            iErrorFrameID.push_back(static_cast<int64_t>(l));
            misplaced.push_back(static_cast<uint32_t>(l));
            count = 0;
          }
          ++count;
          YieldEvery(visited++);
        }
      }
    }
  }
  // A misplaced SSP is an error the "err" search must find: each frame
  // enters the error index once, in frame order.
  if (misplaced.empty()) return;
  std::sort(misplaced.begin(), misplaced.end());
  std::vector<uint32_t> merged;
  merged.reserve(iErrorID.size() + misplaced.size());
  std::set_union(iErrorID.begin(), iErrorID.end(), misplaced.begin(), misplaced.end(), std::back_inserter(merged));
  merged.erase(std::unique(merged.begin(), merged.end()), merged.end());
  iErrorID = std::move(merged);
}

}  // namespace plomar
