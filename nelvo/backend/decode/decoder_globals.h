#pragma once
// Values the trace decoder, the live decoder and the data-channel extraction
// publish for the GUI thread, and the abort flag they obey. Every value is
// atomic: the decoding thread writes while the views read.
#include <atomic>
#include <cstdint>

#include "nelvo/backend/core/activity.h"

namespace nelvo {

// What an aborted decode or file job answers: never success, and the code a
// command that was not carried out answers.
inline constexpr int kDecodeAborted = -2;
// What a decode answers when the trace ends inside a record: the records
// before it are decoded, the rest is lost.
inline constexpr int kDecodeTraceCut = -7;
// What a decode answers when its files could not be written whole (a full
// disk): the code a command answers for a file not written.
inline constexpr int kDecodeFilesNotWritten = -3;

// A record's time: whole milliseconds and nanoseconds within the
// millisecond, published as one word, so a reader never pairs a new
// millisecond with an old nanosecond.
class TraceTime {
 public:
  struct Value {
    uint32_t ms = 0;
    uint32_t ns = 0;
  };
  void Store(uint32_t ms, uint32_t ns) { word_.store(Pack({ms, ns})); }
  Value Load() const { return Unpack(word_.load()); }
  // Replaces the time with what `next` makes of it, as one step.
  template <class F>
  void Update(F next) {
    uint64_t seen = word_.load();
    while (!word_.compare_exchange_weak(seen, Pack(next(Unpack(seen))))) {
    }
  }

 private:
  static uint64_t Pack(Value v) { return (uint64_t{v.ms} << 32) | v.ns; }
  static Value Unpack(uint64_t w) { return {static_cast<uint32_t>(w >> 32), static_cast<uint32_t>(w)}; }
  std::atomic<uint64_t> word_{0};
};
// Time of the last record of the current trace.
extern TraceTime TraceEndTime;
// Time of the first record of the trace the decoder read last.
extern TraceTime TraceStartTime;

// Snapshots written to history.idx.
extern std::atomic<uint32_t> HistoryCount;
// Snapshot the monitor panel loaded last; -1 makes it load again.
extern std::atomic<int> ShownHistoryIndex;

inline constexpr int kTimeSlices = 128;

// Statistics of the last decode. Counts are doubles, as the statistics page
// and export read them.
struct DecoderStatistics {
  std::atomic<double> writeCount[16];
  std::atomic<double> readCount[16];
  std::atomic<double> ackCount[16];
  std::atomic<double> nakCount[16];
  std::atomic<double> noReplyCount[16];
  // Every READ, WRITE and PING without ACK or NAK, counted once.
  std::atomic<double> noReplyTotal{0};
  std::atomic<double> pingCount{0};
  std::atomic<double> invalidOpcodeCount{0};
  std::atomic<double> bankSwitchCount{0};
  std::atomic<double> frameCount{0};
  std::atomic<double> lostRecordCount{0};
  // Totals beside the slices: frames with a static sync error (or lost once),
  // a dynamic sync error, a parity error. Nothing detects new boundaries yet.
  std::atomic<double> lostStaticSyncCount{0};
  std::atomic<double> lostDynamicSyncCount{0};
  std::atomic<double> parityErrorCount{0};
  std::atomic<double> newBoundaryCount{0};
  // Reads and writes per device address (row) and register block (register
  // address >> 8, column); accesses to blocks 16 and up are not counted.
  std::atomic<uint32_t> registerTouch[16][16];
  // 1 for each data port (device x 15 + port) the decode found active.
  std::atomic<uint8_t> portActive[180];
  std::atomic<double> sliceFrames[kTimeSlices];
  std::atomic<double> sliceCommands[kTimeSlices];
  std::atomic<double> sliceSyncErrors[kTimeSlices];
  std::atomic<double> sliceDynSyncErrors[kTimeSlices];
  std::atomic<double> sliceParityErrors[kTimeSlices];
  std::atomic<double> sliceAcks[kTimeSlices];
  std::atomic<double> sliceNaks[kTimeSlices];
  std::atomic<double> sliceNoReplies[kTimeSlices];
  std::atomic<double> sliceOpcodeErrors[kTimeSlices];
  std::atomic<double> sliceResets[kTimeSlices];
  std::atomic<double> sliceLost[kTimeSlices];
  std::atomic<uint8_t> sliceClockMarks[kTimeSlices];
  std::atomic<uint64_t> triggerTime[2];  // ns of the last trigger 1 and 2
  // 1 when the decode found the trace's end record and fills the slices.
  std::atomic<uint8_t> slicesValid{0};
};
extern DecoderStatistics g_decoderStats;

// Samples extracted per data channel (device x 15 + port, 180 = user).
extern std::atomic<double> ChannelSampleCount[181];
// OR of the channel masks derived per port.
extern std::atomic<uint8_t> PortChannelMask[180];
// Ports marked in PortSeen at the last extraction.
extern std::atomic<int> ActivePortCount;
// Non-zero for a port (device x 15 + port) that used a flow mode other than
// isochronous since the last history reset.
extern std::atomic<uint8_t> PortFlowModes[180];
// Set to all ones when an extraction has ended (a trace was read, imported
// or converted); the views clear the bits they have acted on.
extern std::atomic<uint32_t> ViewReloadFlags;

}  // namespace nelvo
