#pragma once
// What the data stream viewer shows besides its plots, worked out without a
// window: the sample table's headings, rows and flow flags, the stage texts,
// the FFT size choices, the pattern-error read-outs, the stream information
// panel, browsing by wheel and keys, and the trace position of a block that
// the table's context menu sends the trace parser to.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plomar/model/device.h"
#include "plomar/model/stream.h"
#include "plomar/trace/stream_samples.h"
#include "plomar/trace/stream_definition.h"
#include "plomar/trace/trace_model.h"

namespace plomar {

// ---- The stream shown ----

// The stream the parser's selection names (StreamRef: device, port and
// stream positions).
StreamRef SelectedStreamRef(const TraceModel& model);
struct StreamPlace {
  Device* device = nullptr;
  DataPort* port = nullptr;
  Stream* stream = nullptr;
};
// The device, port and stream a reference names; all nullptr when it names
// none (a negative index or one past its array).
StreamPlace FindStream(TraceModel& model, StreamRef ref);

// ---- Opening ----

// "Block ID", tab, "RT", tab, then "Ch n" and a tab for each enabled channel.
std::string StreamListHeadings(uint8_t enable);
const char* StreamListColumnWidths(bool pcm);
// The same widths, each value column widened where the widest value it can
// show ("0xFFFFFFFF" for PCM), `widestValue` pixels at the list's font, would
// not fit with its margins.
std::string StreamListColumnWidths(bool pcm, int widestValue);
// The test-mode label of a port data mode; empty for normal data.
std::string TestModeText(int64_t dataMode);
// Duration of one frame in seconds; 0 when the bus clock is unknown.
double FrameDuration(uint16_t rows, uint8_t cols, uint32_t busFrequency);

// ---- Processing ----

// The processing worker's body: extraction, traces and the pattern check.
void ProcessStreamSamples(StreamSamples& view, const Stream& stream);
// The stage text a timer shows; the decimation timer knows stages 3 and 4
// only. Empty for a stage the timer has no text for.
std::string StageText(int64_t stage, bool decimationTimer);
// "Auto" followed by the FFT sizes offered for that many samples.
std::vector<std::string> FFTSizeChoices(int64_t samples, bool pcm, uint8_t pdmMode);
// The size "Auto" stands for: the largest power of two not above the sample
// count, within the cap of the view; 0 without samples.
int64_t AutoFFTSize(int64_t samples, bool pcm, uint8_t pdmMode);
std::string ErrorCountText(uint64_t count);
// "Data Block b, Channel c" of a pattern-error entry.
std::string ErrorBlockText(uint64_t entry);

// ---- Sample table ----

// Rows a list of that height holds: trunc(height / row height - 2) + 1, and
// none when that is not positive.
int64_t SampleTableRowCount(int height, int rowHeight);
const char* FlowFlagText(int64_t flow);
// Highest block number of the table; -1 when it has none.
int64_t LastSampleRow(const StreamSamples& view);
// The cells of the row showing block `block`: false and the cells emptied
// past the last block.
bool SampleRowCells(const StreamSamples& view, int64_t block, std::vector<std::string>& cells);
// The first block shown after a wheel turn of `delta` rows; nullopt when the
// table is empty.
std::optional<int64_t> WheelSampleIndex(int64_t index, int64_t delta, int64_t lastRow);
// The selected block after a key (arrows and Escape; others leave it).
int64_t SelectionAfterKey(int64_t selected, int key);
// The table row (block number) that holds trace sample `sample`: the block
// of the sample-th valid block of a PCM stream, the bit position of a PDM
// sample (64 bits per decimated sample); clamped to the table.
int64_t BlockOfTraceSample(const StreamSamples& view, int64_t sample);

// ---- Stream information ----

struct StreamInfoTexts {
  std::string slave;         // L_SlaveAddr
  std::string deviceId;      // L_SlaveEA
  std::string port;          // L_PortNbr
  std::string channelRate;   // L_ChannelRate
  std::string rateCaption;   // L_SampleRate
  std::string rate;          // T_SampleRate
  bool rateReadOnly = true;  // T_SampleRate
  std::string blockSize;     // L_BlockSize
  std::string sampleSize;    // L_SampleSize
  Color color = 0;           // Rect_StreamColor
};
// The panel of the stream the viewer shows, with the flow mode and PCM rate
// that its processing found.
StreamInfoTexts StreamInfo(const Device& device, const DataPort& port, const Stream& stream, int64_t viewFlowMode,
                           double viewSampleRate);
// A rate as the toolkit writes a number: no trailing zeros (48, 176.4).
std::string RateText(double kHz);

// ---- Trace navigation ----

struct BlockTarget {
  // The frames that carry the block (or its channel), inclusive.
  int64_t frame = 0;
  int64_t endFrame = 0;
  // Data block within its frame block, block group within the data block.
  int64_t block = 0;
  int64_t group = 0;
  // Channel number to highlight, -1 for the whole block; unset for a click
  // that names no channel.
  std::optional<int64_t> channel;
  // Frame picture scroll position that brings the first slot into view.
  int64_t scrollPos = 0;
  // Menu item texts: the frame item first, then the block or channel item.
  std::vector<std::string> items;
};
// Where list row `row` (column `column`) of the stream was carried. nullopt
// when the block has no slot in the stream's map, or its frames lie outside
// the trace of `frameCount` frames: the menu then offers nothing.
std::optional<BlockTarget> LocateBlock(const Stream& stream, int64_t row, int column, int64_t scrollMaximum,
                                       int64_t frameCount);

}  // namespace plomar
