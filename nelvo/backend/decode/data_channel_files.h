#pragma once
// Data-channel files: the register history of a decode (see
// register_history.h) and the sample words that every active data port
// carried, extracted beside the decode (or in a pass of its own after it)
// into data_dev_<d>_port_<p>.idx/.bin, and those of the user's data
// configuration into datacfg.idx/.bin.
//
// .idx: per frame record u32 frame number, u32 offset of the frame's block in
// .bin (low half; the reader below restores the high half), or -1.
// .bin: per block a u16 header ((value size - 1) << 12 | sample count; size
// field 4 for one-bit ports), then per sample a u32 tag (slot, channel << 12,
// flow-control bits << 16) and the value in value-size bytes.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <memory>
#include <optional>
#include <vector>

#include "nelvo/backend/core/index_files.h"
#include "nelvo/backend/decode/register_history.h"

namespace nelvo {

inline constexpr uint32_t kNoDataBlock = 0xFFFFFFFFu;
inline constexpr uint32_t kMaxBlockSamples = 0xFFF;  // 12-bit count field
// The decode hands its frames to the port extraction's thread in blocks of
// this size, and waits while this many wait for the thread.
inline constexpr size_t kPortBlockBytes = 256 * 1024;
inline constexpr size_t kPortQueueBlocks = 8;

// A sample value read as two's complement at its block's width: size codes
// 0-3 are values of 1-4 bytes; a one-bit sample (code 4) keeps its value,
// as does a code above 4.
constexpr int32_t SampleSignedAtWidth(uint32_t value, int sizeCode) {
  if (sizeCode < 0 || sizeCode > 3) return static_cast<int32_t>(value);
  const int shift = 8 * (3 - sizeCode);
  return static_cast<int32_t>(value << shift) >> shift;
}

// Second-order low-pass (Butterworth, cut-off at 1/128 of the sample rate)
// applied to one-bit ports.
struct LowPassCoefficients {
  double b0, b1, b2, a1, a2;
};
LowPassCoefficients OneBitLowPass();

struct LowPassState {
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};
// Filters one bit and gives the stored value: the bit ORed with twice the
// truncated integer part of y * 2^31 - 2^31.
uint32_t FilterOneBit(const LowPassCoefficients& c, LowPassState& s, uint32_t bit);

// Whether a definition can be extracted: enabled, a word length, a sample
// interval, and for block-per-channel packing a non-zero word period.
bool IsExtractable(const ChannelDefinition& def);

// The stopping frame a clock pause inserts behind a clock-stop write: every
// slot 0, so its control word is 0 and its static sync lost. No stream plays
// in it, and it takes no place in a port's schedule. `bits` are the frame's
// n slot bytes.
bool IsInsertedStoppingFrame(const uint8_t controlBytes[6], uint32_t captureFlags, const uint8_t* bits, uint32_t n);

// Whether the frame of an index record is a stream's frame: a frame record,
// or the frame after a clock-stop write (type 34) unless it is the inserted
// stopping frame.
bool CarriesStreamData(const IndexRecord& r, const uint8_t* bits, uint32_t n);

// One entry of a data-channel .idx file with its full 64-bit offset.
struct DataBlockRef {
  uint32_t frameNumber = 0;
  bool hasData = false;
  uint64_t offset = 0;
};
// Name of a data port's sample file (".idx" or ".bin") in the tmp folder.
std::string PortFileName(int device, int port, const char* ext);

// Reads a whole .idx file; block offsets past 4 GiB get their high half back
// (blocks are written in increasing order, so each wrap of the low half is
// seen).
std::vector<DataBlockRef> ReadDataChannelIndex(const std::filesystem::path& path);

// The first entry of a .idx file whose frame is `frame` or a later one.
// Entries run in frame order, at most one a frame, so none of frame n lies
// past entry n - 1; frames the extraction passed over (a clock pause's
// stopping frame, a frame without bits) put the entries after them before
// their frame number. `guess` is tried first. `frameAt(i)` gives entry i's
// frame number, or nothing past the end.
template <class FrameAt>
uint64_t FirstEntryFrom(uint32_t frame, uint64_t guess, const FrameAt& frameAt) {
  if (frame == 0) return 0;
  if (guess < frame && frameAt(guess) == std::optional<uint32_t>(frame)) return guess;
  uint64_t lo = 0, hi = frame;
  while (lo < hi) {
    const uint64_t mid = lo + (hi - lo) / 2;
    const std::optional<uint32_t> at = frameAt(mid);
    if (!at || *at >= frame) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  return lo;
}

struct DataChannelProgress {
  std::atomic<int>* percent = nullptr;
  std::atomic<int>* detail = nullptr;
  const std::atomic<bool>* abort = nullptr;
};

class DataChannelFiles {
 public:
  DataChannelFiles();
  ~DataChannelFiles();
  DataChannelFiles(const DataChannelFiles&) = delete;
  DataChannelFiles& operator=(const DataChannelFiles&) = delete;

  // Builds the paths below the folder (the tmp folder of the base folder when
  // empty).
  void Open(const std::filesystem::path& folder = {});
  void Close();
  bool IsOpen() const { return history_.IsOpen(); }
  const std::filesystem::path& folder() const { return folder_; }

  // Clears PortChannelMask, PortSeen, the images, the channel definitions
  // (the user entry included) and the counts; creates the five files anew
  // and writes the initial history: every device's SCP image and every
  // port's image, 192 records and snapshots.
  void Reset();
  // Appends the current image of a device or port with its snapshot.
  void RecordDeviceState(int device);
  void RecordPortState(int device, int port);

  RegisterHistory& history() { return history_; }

  // Views: opens the history for reading and loads a snapshot into the
  // program-wide view and channel definitions.
  bool OpenIndex();
  bool ReadRecord(uint32_t n);
  const HistoryView& view() const { return reader_.view(); }

  // The data index (dataidx.bin, or dataidx_<nnn>.bin for a selected channel
  // other than 256): 28-byte records that no part of the analyzer writes.
  // Number of records, and the number of the first record whose words at 20
  // and 24 are at least a and b (0 when none).
  uint32_t DataIndexCount(int selected = 256);
  uint32_t ReadValue(uint32_t a, uint32_t b, int selected = 256);

  // Extracts every port marked in PortSeen in one pass over sf.idx and the
  // trace. Returns 0, or -4 when sf.idx or the trace cannot be opened.
  int ProcessDataChannels(const std::filesystem::path& tracePath, const DataChannelProgress& progress = {});
  // The same extraction fed by a decode's own pass over the trace and done
  // by a thread beside it: Begin deletes every port file and starts the
  // thread; ExtractFrame takes each frame record (type 2) with its payload
  // as the decode writes it, before the snapshots of the record's own
  // message are committed (the history must keep its committed ports,
  // RegisterHistory::KeepCommittedPorts), and hands it over, waiting while
  // kPortQueueBlocks blocks wait for the thread; End waits for the thread,
  // writes what ProcessDataChannels would have written and returns as it
  // does.
  void BeginPortExtraction();
  bool ExtractingPorts() const { return pass_ != nullptr; }
  void ExtractFrame(const IndexRecord& r, const uint8_t* bits, uint32_t n, uint32_t columns);
  int EndPortExtraction(const DataChannelProgress& progress = {});
  // The last extraction's port files could not be written whole.
  bool PortFilesFailed() const { return portFilesFailed_; }
  // Called by the extraction's thread each time before it takes a block,
  // from the next Begin on; tests hold the thread with it.
  void SetPortExtractionGate(std::function<void()> gate);
  // Blocks handed over that the thread has not taken yet; read from any
  // thread.
  size_t QueuedPortBlocks() const;
  // Extracts the user data configuration for the frames numbered
  // beginFrame..endFrame into datacfg.idx/.bin.
  int ProcessUserCfgDataChannel(const std::filesystem::path& tracePath, const ChannelDefinition& def,
                                uint32_t beginFrame, uint32_t endFrame, const DataChannelProgress& progress = {});

  // Bits 0..1 of the port control byte seen per port since the reset.
  uint8_t portFlowSeen(int device, int port) const { return portFlowSeen_[device][port]; }

 private:
  std::filesystem::path folder_;
  RegisterHistory history_;
  HistoryReader reader_;
  uint8_t portFlowSeen_[kBusDevices][kDevicePorts] = {};
  class PortPass;
  std::unique_ptr<PortPass> pass_;
  std::function<void()> portGate_;
  std::atomic<size_t> queuedPortBlocks_{0};
  bool portHistoryOpen_ = false;
  bool portFilesFailed_ = false;
};

}  // namespace nelvo
