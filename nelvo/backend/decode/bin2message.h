#pragma once
// Trace decoder: turns a trace file (or, in live view, single bus messages)
// into the index files, search lines, statistics, time slices and register
// history that the views read, then extracts the data channels.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string_view>

#include "nelvo/backend/decode/bus_state.h"
#include "nelvo/backend/decode/component.h"
#include "nelvo/backend/core/control_word.h"
#include "nelvo/backend/decode/data_channel_files.h"
#include "nelvo/backend/decode/decoder_globals.h"
#include "nelvo/backend/core/index_files.h"
#include "nelvo/backend/core/trace_file.h"

namespace nelvo {

inline constexpr size_t kLiveRecordSize = 32;

// Where a decode reports progress and looks for an abort request. Null
// pointers are skipped.
struct DecodeControl {
  std::atomic<int>* percent = nullptr;
  std::atomic<int>* detail = nullptr;
  const std::atomic<bool>* abort = nullptr;
  // The program's own: ProgressPercent, ProgressDetail and AbortAll.
  static DecodeControl Global();
};

class Bin2Message : public BusStateSink {
 public:
  // Output goes to the tmp folder of the base folder, or to the given one.
  explicit Bin2Message(const std::filesystem::path& folder = {});
  ~Bin2Message() override;
  Bin2Message(const Bin2Message&) = delete;
  Bin2Message& operator=(const Bin2Message&) = delete;

  void SetControl(const DecodeControl& control) { control_ = control; }

  // Whole-trace decodes: 0, -4 when the trace cannot be opened (the index
  // files are then created empty), kDecodeAborted when the abort flag ended
  // the loop (the end record is still written), kDecodeTraceCut when the
  // trace ends inside a record (what came before is decoded, and the status
  // note says where the file was cut). ParseMessages also reads
  // traces with the older 28-byte head and takes the control word out of the
  // frame bits: the decode of an opened or imported trace.
  int ParseRec(const std::filesystem::path& tracePath);
  int ParseMessages(const std::filesystem::path& tracePath);
  // The data-channel extraction over the trace just decoded, in a pass of
  // its own.
  int ProcessDataChannels(const std::filesystem::path& tracePath);
  // With on, the whole-trace decodes extract the data channels in their own
  // pass, as ProcessDataChannels would after them (the progress then runs
  // to 100 over the decode); portExtractionResult() is what
  // ProcessDataChannels would have returned.
  void SetPortExtraction(bool on) { extractPorts_ = on; }
  int portExtractionResult() const { return portExtractionResult_; }

  // Live view: ParseLive starts, AddMessage decodes one 32-byte record with
  // its time, Flush ends (and may be called from another thread).
  void ParseLive();
  int AddMessage(const uint8_t record[kLiveRecordSize], uint32_t timeHigh, uint32_t timeLow);
  void Flush();
  // Publishes the counts and writes the files of the live decode so far.
  void ShowLive();
  // A write of the live decode's files failed (a full disk).
  bool LiveFilesFailed();
  // The live file whose write failed first, with its errno.
  std::optional<WriteFailure> LiveFilesFailure();
  // Ends the live decode, if one runs, and empties its files, giving their
  // room back: a recording's decode rebuilds them from its trace.
  void DiscardLive();
  // Makes the records written so far visible to readers of the files.
  void FlushFiles();

  // One frame of the current shape with its payload in the slot buffer.
  int DecodeFrame(const TraceRecordHead& head);
  int DecodeFrameBits(const TraceRecordHead& head);
  int DecodeLiveMessage(const uint8_t record[kLiveRecordSize], uint32_t timeHigh, uint32_t timeLow);

  void OpenIndexFiles(bool liveView = false);
  void CloseIndexFiles();
  void WriteSearchLine(uint32_t timeHigh, uint32_t timeLow, std::string_view text);

  // BusStateSink.
  void RecordDeviceState(int device) override;
  void RecordPortState(int device, int port) override;
  void SearchLine(std::string_view text) override;

  Component& component() { return component_; }
  DataChannelFiles& dataChannels() { return data_; }
  const std::filesystem::path& folder() const { return folder_; }
  uint32_t frameNumber() const { return frameNumber_; }
  uint32_t frameCounter() const { return frameCounter_; }
  uint32_t historyIndex() const { return historyIndex_; }
  uint8_t* slotBuffer() { return payload_; }

 private:
  struct Stats;
  int Parse(const std::filesystem::path& tracePath, bool legacy);
  void ResetDecodeState();
  // The per-message decode shared by trace frames and live messages; writes
  // the message's index records.
  int DecodeWord(const TraceRecordHead& head, bool live, uint32_t liveShape, uint8_t liveFlags);
  void DecodeAccess(bool write);
  void DecodePing();
  void WriteErrorLines();
  void CountSlices();
  void CountFrameRecord(int slice);
  void WriteFrameRecord(uint8_t type, const TraceRecordHead& head, bool live, uint32_t liveShape,
                        uint8_t liveFlags);
  void WriteEventRecord(const TraceRecordHead& head, uint8_t type, uint32_t eventValue);
  void FillCommon(IndexRecord& r);
  void WriteRecord(IndexRecord& r);
  void UpdateSlice(uint64_t t);
  void Publish();
  void Publish(const Stats& stats, double bankSwitches);
  // Publishes the last point once its files are written, and hands over the
  // next: the decode never waits for its writers.
  void PublishPoint();
  uint32_t NewestSnapshot();

  std::filesystem::path folder_;
  Component component_;
  DataChannelFiles data_;
  ControlWord controlWord_;
  DecodedControlWord word_;
  uint8_t wordBytes_[6] = {};
  uint8_t payload_[kFrameSlots] = {};
  uint32_t payloadUsed_ = 0;
  int columns_ = 2;
  uint32_t rows_ = 48;
  BusStateTracker tracker_;
  bool sspSeen_ = false;
  uint32_t frameCounter_ = 0;
  uint32_t frameNumber_ = 1;
  uint64_t offset_ = 0;
  bool clockStopped_ = false;
  uint32_t timeHigh_ = 0;
  uint32_t timeLow_ = 0;
  uint32_t slotCounters_[kBusDevices] = {};
  uint8_t previousStatus_[kBusDevices] = {};
  int slice_ = 0;
  bool endKnown_ = false;
  uint64_t endTime_ = 0;
  uint64_t sliceStart_ = 0;
  uint64_t sliceWidth_ = 0;
  IndexFileSet index_;
  uint32_t historyIndex_ = 0;
  bool live_ = false;
  int64_t lastLiveFlushMs_ = 0;
  std::mutex liveMutex_;
  Stats* stats_;
  // The point handed over and not yet published (0: none), with what it
  // will tell.
  uint64_t point_ = 0;
  RegisterHistory::Ticket pointHistory_;
  double pointBankSwitches_ = 0;
  Stats* pointStats_;
  DecodeControl control_;
  uint64_t sinceSync_ = 0;
  uint64_t sinceSyncBytes_ = 0;
  bool inSync_ = false;
  bool extractPorts_ = false;
  int portExtractionResult_ = 0;
};

// The whole job after a recording or when a trace is opened: decodes the
// trace into the index, search and history files of the tmp folder (or the
// given folder) and extracts its data channels, in one pass over the trace. legacyHeads decodes as
// ParseMessages does (an opened trace), otherwise as ParseRec (a recording).
// 0, -4 when the trace cannot be opened, kDecodeAborted when aborted,
// kDecodeTraceCut when the trace ends inside a record (its data channels are
// still extracted).
int DecodeTraceFile(const std::filesystem::path& tracePath, const DecodeControl& control = DecodeControl::Global(),
                    bool legacyHeads = false, const std::filesystem::path& folder = {});

// Ends the note a decode left about the trace it decoded (a cut trace, its
// files cut short by the disk): a recording, a live view or another trace
// shows something else. Any other note stands.
void EndTraceNote();

}  // namespace nelvo
