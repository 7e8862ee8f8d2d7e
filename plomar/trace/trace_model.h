#pragma once
// The captured-trace model of the trace parser: the frames of a loaded trace,
// the devices found in it, the results of the analysis and the state of the
// parser's pages. The trace parser window owns one; its load task runs the
// reader and the analysis on a worker that holds the program lock and gives
// it up between frames.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "plomar/model/device.h"
#include "plomar/model/frame_content.h"
#include "plomar/model/stream.h"
#include "plomar/trace/frame_list.h"

namespace plomar::ui {
class Thread;
}

namespace plomar {

struct VcdSlots;

class TraceModel {
 public:
  // Highest frame index a load keeps: reading stops once it is passed, so a
  // trace holds at most kMaxFrameIndex + 2 frames.
  static constexpr int64_t kMaxFrameIndex = 2'000'000;
  // Bit-slot bytes of one frame record at most.
  static constexpr uint32_t kMaxSlotBytes = 4097;
  static constexpr uint8_t kStaticSync = 0xB1;
  // FileLoadKtrRev2 result when there is no file to read.
  static constexpr int64_t kNoFile = -4;

  TraceModel();
  TraceModel(const TraceModel&) = delete;
  TraceModel& operator=(const TraceModel&) = delete;

  // What the window's open event fills: the root clocks, the dynamic sync
  // sequence and the working stream of the stream definition group.
  void Open();

  // ---- Loading ----
  // Empties the capture before a new trace is built (shared by the .ktr load
  // and the VCD import).
  void ResetCapture();
  // Takes over the capture, the file it came from and the analysis results
  // of a model that was built on the side (the VCD import), leaving it the
  // ones this model held. The views then list the new frames from the start.
  void TakeCapture(TraceModel& source);
  // Reads a .ktr trace into Frames. 0 when reading has ended (also after a
  // reported failure); kNoFile when the file is missing. `accepted` runs
  // once the file is opened, measured and starts with a frame record, just
  // before the previous trace is dropped: a file refused before (reported,
  // result 0) leaves that trace and everything built from it untouched.
  int64_t FileLoadKtrRev2(const std::filesystem::path& file, const std::function<void()>& accepted = {});
  // The nominal bus clock for a measured one (Hz); 0 for a measurement no
  // bus clock gives (below kLowestBusClock, past 32 bits, not finite).
  static constexpr double kLowestBusClock = 1000.0;
  uint32_t GetFrequency(double measured) const;
  // Recomputes every frame's parity from its slots for both NRZI start
  // levels and chooses the level that fits better.
  void ComputeParity();

  // ---- Analysis ----
  void AnalyzeCmd();
  void AnalyzeSSP();
  void CheckStreamEnds();

  // ---- Lookups ----
  int8_t GetSlaveID(uint8_t address) const;
  int64_t GetRegisterID(int8_t device, uint32_t address) const;
  int8_t GetDataPortID(int8_t device, uint8_t number) const;
  uint8_t GetNextDynamicSync(uint8_t value) const;

  // ---- Register histories and the device library ----
  // Record a group (12-14) or broadcast (15) access in the history of every
  // captured device numbered 1 to 11 that it reaches; no device is created.
  void CWReadMultipleSlaves(uint8_t address, uint32_t frame, uint32_t reg, uint8_t value);
  void CWWriteMultipleSlaves(uint8_t address, uint32_t frame, uint32_t reg, uint8_t value);
  // The library name of a captured device, empty when none matches. Reads
  // Module1::LibDevices: call it only under the program lock.
  std::string GetDeviceName(const Device& device) const;
  // Presets both banks of the new port at portIndex of the device from the
  // first matching library device that has port number; DPn_HCtrl 0xF0 in
  // both banks otherwise. The columns are not used.
  void PreloadPortRegisters(Device& device, int64_t portIndex, int64_t number, int64_t columns) const;

  // The worker whose Yield() long loops call between frames; none when the
  // model is used outside a task (tests, tools).
  ui::Thread* Worker = nullptr;
  // Called before each frame of each pass ("FileLoadKtrRev2", "ComputeParity",
  // "AnalyzeCmd", "AnalyzeSSP") and before each port of "CheckStreamEnds";
  // an exception thrown from it is handled as a failure of that pass. The
  // load task calls it once more ("LoadTask", 0) after its pause that
  // follows "Update", before "Hide", where nothing handles an exception.
  std::function<void(std::string_view pass, int64_t index)> Probe;

  // ---- Captured trace and its sources ----
  FrameList Frames;
  std::vector<Device> CapturedDevices;
  int64_t iNbrOfLanes = 1;
  std::filesystem::path TargetKtrFile;  // the trace or VCD the lists name; empty: none
  std::filesystem::path VCDTargetFile;  // empty: none
  std::vector<uint64_t> iTraceData;
  // The raw samples of the last VCD import, for the VCD trace viewer.
  std::shared_ptr<const VcdSlots> VcdRecord;
  int64_t flgVCDLoaded = 0;
  std::vector<std::string> TimerLog;
  // 1 when the last load stopped at the frame limit; the load task tells the
  // user once how many frames were kept.
  std::atomic<int64_t> flgTraceCut{0};
  // The frame limit in force (kMaxFrameIndex; tests lower it).
  int64_t iMaxFrameIndex = kMaxFrameIndex;

  // ---- Tables filled by Open() ----
  std::vector<uint32_t> RootFrequency;  // 21 entries
  std::vector<uint8_t> DynamicSync;     // 16 entries
  std::vector<uint16_t> ManufacturerID;
  std::vector<std::string> ManufacturerName;
  std::unique_ptr<Stream> dumManualStream;

  // ---- Progress of a load and of the command lists ----
  std::atomic<int64_t> iKTRFileSize{0};
  std::atomic<int64_t> iKTRLoadPosition{0};
  std::atomic<int64_t> flgFileLoaded{0};
  std::atomic<int64_t> flgFileDecoded{0};
  int64_t iLastUsedFrame = 0;
  int64_t iTimerCount = 0;
  uint64_t iCW = 0;
  uint64_t iCWOld = ~uint64_t{0};
  int64_t iNRZIInit = 0;

  // ---- Counters of the analysis ----
  int64_t iNbrOfPing = 0;
  int64_t iNbrOfPingNak = 0;
  int64_t iNbrOfRead = 0;
  int64_t iNbrOfReadNak = 0;
  int64_t iNbrOfReadNore = 0;
  int64_t iNbrOfWrite = 0;
  int64_t iNbrOfWriteNak = 0;
  int64_t iNbrOfWriteNore = 0;
  int64_t iNbrOfSSP = 0;
  int64_t iNbrOfPREQ = 0;
  int64_t iNbrOfAck = 0;
  int64_t iNbrOfNak = 0;
  int64_t iNbrOfBank0Select = 0;
  int64_t iNbrOfBank1Select = 0;
  int64_t iNbrOfShapeChange = 0;
  int64_t iNbrOfPageChange = 0;
  int64_t iNbrOfParityError = 0;
  int64_t iNbrOfDynSyncError = 0;
  int64_t iNbrOfStaticSyncError = 0;
  int64_t iNbrOfSSPError = 0;
  int64_t iNbrOfProtocolError = 0;

  // ---- Lists of the analysis ----
  std::vector<int64_t> iNbrOfSlaveAlert;  // 13 entries, 0-11 used
  std::vector<uint16_t> iShapes;
  std::vector<uint32_t> iPREQdelay;
  std::vector<uint32_t> iErrorID;
  std::vector<uint32_t> iAlertID;
  // One per misplaced SSP (the frame in iErrorFrameID): the device and port,
  // whose text SspErrorText makes when it is shown. A long trace repeating
  // one can hold millions.
  struct SspError {
    uint8_t slave = 0;
    uint8_t port = 0;
    bool operator==(const SspError&) const = default;
  };
  std::vector<SspError> strError;
  std::vector<int64_t> iErrorFrameID;
  // "Misplaced SSP event for Slave a, Port p".
  static std::string SspErrorText(const SspError& error);
  std::vector<uint8_t> flgAccessDevID;  // 6 entries
  std::vector<uint8_t> TempDevID;       // 6 entries
  std::vector<uint32_t> TempFrame;      // 6 entries

  // ---- Command lists and search ----
  std::vector<uint32_t> iFilteredID;
  std::vector<uint32_t> iSearchResults;
  // 1 from the start of a load until its views are refreshed: the analysis
  // results are incomplete meanwhile, so nothing may read them.
  std::atomic<int64_t> flgResultsPending{0};
  int64_t iFullFrameIndex = 0;
  int64_t iFullSelected = -1;

  // ---- Frame bit-slot view (its pictures belong to the window) ----
  uint32_t iFrameID = 0;
  int64_t HSize = 0;
  int64_t flgFrameScrollable = 0;
  int64_t YScroll = 0;
  int64_t YScrollInit = 0;
  int64_t flgScrollFrame = 0;
  int64_t iSelectedDataLane = 0;
  int64_t iShowRow = 0;
  int64_t iShowCol = 0;
  int64_t iShowRowOld = -1;
  int64_t iShowColOld = -1;
  int64_t flgShowBitSlot = 0;
  std::vector<std::vector<uint8_t>> iBitUsage;                // 2 x 2
  std::vector<std::vector<std::vector<uint16_t>>> iBitOwner;  // 2 x 2 x 2
  std::vector<std::vector<uint8_t>> iShowMask;                // 2 x 2
  int64_t iShowFrameID = 0;
  int64_t iShowEndFrameID = 0;
  int64_t iShowBlockID = 0;
  int64_t iShowChannelID = 0;
  int64_t iShowBGC = 0;
  int64_t flgShowBlockInFrame = 0;

  // ---- Page selections ----
  int32_t iAxSlaveID = -1;
  int32_t iAxPortID = -1;
  int32_t iAxStreamID = -1;
  int64_t iDumSlaveAddr = 0;
  int64_t iDumPortNbr = 0;
  int8_t iBraSlaveID = -1;
  int8_t iBraPortID = -1;
  int64_t iBraStreamID = -1;  // a port may hold far more than 127 streams
  uint8_t iBraShow = 0;
  int8_t iRegSlaveID = 0;

  // ---- Sample extraction ----
  int64_t iFrameMaximum = 0;
  int64_t iFrameUpdate = 0;
  int64_t iStreamLane = 0;

  // ---- Analyzer options ----
  int64_t flgCheckParity = 0;
  int64_t flgCheckDynSync = 0;
  int64_t flgExtractCW = 0;

  // ---- Viewer windows ----
  int64_t flgShowDataStream = 0;
  int64_t flgShowGPI = 0;
  int64_t flgShowVCD = 0;

 private:
  friend class RegisterSteps;

  // Gives the UI a turn every so many frames (only between frames).
  void YieldEvery(int64_t index);
  void RunProbe(std::string_view pass, int64_t index) const {
    if (Probe) Probe(pass, index);
  }
  // Queues a message box for the UI thread.
  static void ShowError(const std::string& text);
  static void Flag(FrameContent& frame, int64_t bit);
};

}  // namespace plomar
