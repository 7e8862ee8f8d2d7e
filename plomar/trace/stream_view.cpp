/*
 * Turns a processed stream into the texts, counts and positions that a data stream viewer
 * displays, without calling any window code. The functions keep nothing between calls: they work
 * on the view, model or stream handed to them, and only ProcessStreamSamples changes its view. The
 * sample table functions then read that view's rows and flow flags as they stand, with
 * LastSampleRow as the common upper limit. LocateBlock goes the other way, from a table row back
 * through the stream's slot map to the frames that carried the block.
 */
#include "plomar/trace/stream_view.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "platform/numbers.h"
#include "plomar/model/module1.h"

namespace plomar {
namespace {

// The number of the channel rate's label: 144 px hold "Channel Rate : ",
// these characters and " kHz".
constexpr size_t kChannelRateChars = 6;

// Upper-case hexadecimal of a 32-bit pattern without leading zeros.
std::string Hex32(uint32_t value) {
  char buffer[16];
  // A 32-bit value needs at most 8 hex digits, so the buffer cannot run out and the error code is
  // not looked at. to_chars writes lower case and no terminator, hence the end pointer and the
  // loop below.
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, 16).ptr;
  std::string out(buffer, end);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Counts the shifts until 1 is left: 1000 gives 9. Zero and negative input gives 0, the same as 1,
// so callers turn away empty streams first.
int64_t FloorLog2(int64_t n) {
  int64_t e = 0;
  while (n > 1) {
    n >>= 1;
    ++e;
  }
  return e;
}

// Cap and first exponent of the FFT sizes: raw PDM bits allow longer ones.
std::pair<int64_t, int64_t> FFTExponents(bool pcm, uint8_t pdmMode) {
  // As sizes: 256 up to 16384 here, 4096 up to 262144 for raw bits.
  if (pcm || pdmMode != 0) return {14, 8};
  return {18, 12};
}

}  // namespace

// ---- The stream shown ----

StreamRef SelectedStreamRef(const TraceModel& model) { return {model.iAxSlaveID, model.iAxPortID, model.iAxStreamID}; }

// The result is all set or all null, so testing one pointer is enough. The pointers lead into the
// model's own containers and hold only until those change.
StreamPlace FindStream(TraceModel& model, StreamRef ref) {
  if (ref.device < 0 || ref.port < 0 || ref.stream < 0) return {};
  if (static_cast<size_t>(ref.device) >= model.CapturedDevices.size()) return {};
  Device& device = model.CapturedDevices[static_cast<size_t>(ref.device)];
  if (static_cast<size_t>(ref.port) >= device.Ports.size()) return {};
  DataPort& port = device.Ports[static_cast<size_t>(ref.port)];
  if (static_cast<size_t>(ref.stream) >= port.Streams.size()) return {};
  return {&device, &port, &port.Streams[static_cast<size_t>(ref.stream)]};
}

// ---- Opening ----

std::string StreamListHeadings(uint8_t enable) {
  std::string out = "Block ID\tRT\t";
  for (int j = 0; j < 8; ++j) {
    // Bit j stands for channel j + 1: an enable of 0x05 gives "Ch 1" and "Ch 3".
    if (((enable >> j) & 1U) != 0) out += "Ch " + std::to_string(j + 1) + "\t";
  }
  return out;
}

const char* StreamListColumnWidths(bool pcm) {
  return pcm ? "80,30,74,74,74,74,74,74,74,74" : "80,30,36,36,36,36,36,36,36,36";
}

std::string StreamListColumnWidths(bool pcm, int widestValue) {
  // A cell's text starts 2 pixels in; 4 more keep it off the next column.
  const int value = std::max(pcm ? 74 : 36, widestValue + 6);
  std::string out = "80,30";
  // Eight value columns are written, however many channels are enabled.
  for (int j = 0; j < 8; ++j) out += "," + std::to_string(value);
  return out;
}

std::string TestModeText(int64_t dataMode) {
  switch (dataMode) {
    case 1:
      return "PRBS Test Mode enabled";
    case 2:
      return "Static0 Test Mode enabled";
    case 3:
      return "Static1 Test Mode enabled";
    default:
      return {};
  }
}

double FrameDuration(uint16_t rows, uint8_t cols, uint32_t busFrequency) {
  if (busFrequency == 0) return 0.0;
  // Two bit slots pass per clock period: 50 rows by 2 columns at 10 MHz last 100 / 20,000,000 s,
  // or 5 microseconds. The 2.0 keeps the doubling out of 32-bit arithmetic, where a large
  // frequency would wrap.
  return static_cast<double>(rows) * cols / (2.0 * busFrequency);
}

// ---- Processing ----

void ProcessStreamSamples(StreamSamples& view, const Stream& stream) {
  if (view.flgPCM > 0) {
    view.ExtractPCMSamples(stream);
  } else {
    view.ExtractPDMSamples(stream);
    view.BuildSamples(view.iPdmMode);
  }
  // Runs last on both paths, after the extraction.
  view.RunCheck();
}

std::string StageText(int64_t stage, bool decimationTimer) {
  static const char* const kTexts[] = {"",
                                       "PCM Sample Processing...",
                                       "PDM Bits Extraction...",
                                       "PDM Sample Processing...",
                                       "PDM Sample Decimation...",
                                       "Verify PRBS pattern integrity...",
                                       "Verify Static0 pattern integrity...",
                                       "Verify Static1 pattern integrity..."};
  // Guards the index below: the table has entries 0 to 7, and 0 is the empty text.
  if (stage < 1 || stage > 7) return {};
  if (decimationTimer && stage != 3 && stage != 4) return {};
  return kTexts[stage];
}

std::vector<std::string> FFTSizeChoices(int64_t samples, bool pcm, uint8_t pdmMode) {
  std::vector<std::string> out{"Auto"};
  // Without a sample there is no size to offer but "Auto".
  if (samples < 1) return out;
  const auto [cap, first] = FFTExponents(pcm, pdmMode);
  const int64_t e = std::min(FloorLog2(samples), cap);
  // Starting at the smaller exponent keeps at least one size on offer for short streams. 1000 PCM
  // samples give 256 and 512; 100 samples, with e = 6, give 64 alone.
  for (int64_t k = std::min(first, e); k <= e; ++k) out.push_back(std::to_string(int64_t{1} << k));
  return out;
}

int64_t AutoFFTSize(int64_t samples, bool pcm, uint8_t pdmMode) {
  if (samples < 1) return 0;
  // Same limit as the last entry of FFTSizeChoices, so the two must change together: 100000 PCM
  // samples would allow 65536 but are capped at 16384.
  return int64_t{1} << std::min(FloorLog2(samples), FFTExponents(pcm, pdmMode).first);
}

std::string ErrorCountText(uint64_t count) { return "Number of meaningful errors: " + std::to_string(count); }

std::string ErrorBlockText(uint64_t entry) {
  // The low three bits hold the channel counted from 0, the rest the block: 21 is block 2, channel
  // 6.
  return "Data Block " + std::to_string(entry >> 3) + ", Channel " + std::to_string((entry & 7U) + 1);
}

// ---- Sample table ----

int64_t SampleTableRowCount(int height, int rowHeight) {
  if (rowHeight <= 0) return 0;
  // A height of 200 with rows of 18 gives trunc(9.1) + 1 = 10. Truncation goes toward zero, so a
  // height between one and two rows still gives 1.
  const double rows = std::trunc(static_cast<double>(height) / rowHeight - 2.0) + 1.0;
  return rows > 0 ? static_cast<int64_t>(rows) : 0;
}

const char* FlowFlagText(int64_t flow) {
  // Only the low two bits count: bit 0 shows as T, bit 1 as R.
  switch (flow & 3) {
    case 0:
      return "--";
    case 1:
      return "-T";
    case 2:
      return "R-";
    default:
      return "RT";
  }
}

int64_t LastSampleRow(const StreamSamples& view) { return view.TraceRows() - 1; }

bool SampleRowCells(const StreamSamples& view, int64_t block, std::vector<std::string>& cells) {
  const int64_t channels = std::max<int64_t>(view.iNbrOfChannels, 0);
  // Sized before the range check, so a row past the end still gets its full number of blank cells:
  // block, flow flags, then one per channel.
  cells.assign(static_cast<size_t>(channels + 2), std::string());
  if (block < 0 || block > LastSampleRow(view)) return false;
  cells[0] = std::to_string(block);
  const bool pdm = view.flgPDM == 1;
  // A flow list shorter than the table leaves the cell blank instead of being read past its end.
  if (view.flgPCM == 1 && static_cast<size_t>(block) < view.iFlowBit.size()) {
    cells[1] = FlowFlagText(view.iFlowBit[static_cast<size_t>(block)]);
  }
  for (int64_t k = 0; k < channels; ++k) {
    cells[static_cast<size_t>(k + 2)] =
        (pdm ? "" : "0x") + Hex32(static_cast<uint32_t>(view.Trace(block, k)));
  }
  return true;
}

std::optional<int64_t> WheelSampleIndex(int64_t index, int64_t delta, int64_t lastRow) {
  // Must come before the clamp, whose behaviour is undefined when the upper bound lies below the
  // lower one.
  if (lastRow < 0) return std::nullopt;
  return std::clamp<int64_t>(index + delta, 0, lastRow);
}

int64_t SelectionAfterKey(int64_t selected, int key) {
  switch (key) {
    case 30:  // up
      return selected > 0 ? selected - 1 : selected;
    case 31:  // down
      // Has no upper limit, since the table's length is not known here; the caller has to apply
      // one. From -1, no selection, it leads to block 0.
      return selected + 1;
    case 27:  // escape
      return -1;
    default:
      return selected;
  }
}

int64_t BlockOfTraceSample(const StreamSamples& view, int64_t sample) {
  const int64_t last = LastSampleRow(view);
  if (last < 0 || sample <= 0) return 0;
  int64_t block = sample;
  if (view.flgPCM == 1) {
    // The sample-th block whose flow flags are both set.
    int64_t valid = 0;
    block = last;
    for (int64_t a = 0; a <= last && static_cast<size_t>(a) < view.iFlowBit.size(); ++a) {
      if (view.iFlowBit[static_cast<size_t>(a)] != 3) continue;
      // Compares before counting, so samples number from 0: with flow flags 3, 1, 3, 3, sample 1
      // is block 2. With too few valid blocks the result stays at the last one.
      if (valid++ == sample) {
        block = a;
        break;
      }
    }
  } else if (view.iPdmMode != 0) {
    block = sample * 64;
  }
  return std::min(block, last);
}

// ---- Stream information ----

std::string RateText(double kHz) {
  char buffer[32];
  // Without a precision, to_chars writes the shortest text that reads back as the same double,
  // which fits in 32 characters.
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, kHz).ptr;
  return std::string(buffer, end);
}

StreamInfoTexts StreamInfo(const Device& device, const DataPort& port, const Stream& stream, int64_t viewFlowMode,
                           double viewSampleRate) {
  StreamInfoTexts t;
  t.slave = "Slave : " + std::to_string(device.Address);
  t.deviceId = "(0x" + Module1::CHex(device.SCP_DevID_0) + Module1::CHex(device.SCP_DevID_1) +
               Module1::CHex(device.SCP_DevID_2) + Module1::CHex(device.SCP_DevID_3) +
               Module1::CHex(device.SCP_DevID_4) + Module1::CHex(device.SCP_DevID_5) + ")";
  t.port = "Data Port : " + std::to_string(port.Number);
  t.color = stream.SlotColor;
  const bool pcm = stream.iSampleLength > 1;
  int64_t block = stream.iBlockGroupCount * stream.iNbrOfChannels * stream.iSampleLength;
  // The two flow control bits travel with the block: 1 group of 2 channels of 24 bits is 48 bits,
  // or 50 with flow control.
  if (pcm && viewFlowMode > 0) block += 2;
  // Only shown, in a narrow label: a few decimals, fewer where they would
  // not fit.
  t.channelRate = "Channel Rate : " + platform::ShownReal(stream.fSampleRate, 3, kChannelRateChars) + " kHz";
  t.rateCaption = pcm ? "Sample Rate :" : "Bit Rate :";
  t.rate = RateText(pcm ? viewSampleRate : stream.fSampleRate);
  t.rateReadOnly = viewFlowMode == 0;
  t.blockSize = "Block Size : " + std::to_string(block) + " bits";
  t.sampleSize = "Sample Size : " + std::to_string(stream.iSampleLength) + (pcm ? " bits" : " bit");
  return t;
}

// ---- Trace navigation ----

std::optional<BlockTarget> LocateBlock(const Stream& s, int64_t row, int column, int64_t scrollMaximum,
                                       int64_t frameCount) {
  const int64_t cols = s.iFrameCols;
  const int64_t rows = s.iFrameRows;
  const int64_t slots = rows * cols;
  const int64_t interval = s.iSampleInterval;
  const int64_t g = Module1::PGCD(slots, interval);
  if (row < 0 || slots <= 0 || interval <= 0 || g <= 0) return std::nullopt;
  // The slot pattern repeats after the least common multiple of frame size and interval. With 100
  // slots per frame and an interval of 40, g is 20: 2 frames carry 5 blocks.
  const int64_t frames_per_block = interval / g;
  const int64_t blocks_per_frame_block = slots / g;
  const int64_t groups = std::max<int64_t>(s.iBlockGroupCount, 1);

  BlockTarget t;
  const int64_t data_block = row / groups;
  t.group = row % groups;
  const int64_t frame_block = data_block / blocks_per_frame_block;
  t.block = data_block % blocks_per_frame_block;
  // Continuing those numbers, data block 13 is block 3 of frame block 2, which begins 4 frames
  // after the stream's start.
  const int64_t first_frame = static_cast<int64_t>(s.iStartFrame) + frame_block * frames_per_block;

  // A channel column names the column-1-th enabled channel.
  int64_t channel = -1;
  if (column >= 2) {
    int64_t seen = 0;
    for (int j = 0; j < 8 && channel < 0; ++j) {
      // With channels 2 and 4 enabled (0x0A), column 3 looks for the second set bit and finds
      // channel 4.
      if (Module1::Bit_Test(static_cast<uint64_t>(s.iPortEnable), j) != 0 && ++seen == column - 1) channel = j + 1;
    }
    // More channel columns than enabled channels: nothing to show.
    if (channel < 0) return std::nullopt;
    t.channel = channel;
  } else if (column == 0) {
    t.channel = -1;
  }

  int64_t first = -1;
  int64_t last = -1;
  const auto size = static_cast<int64_t>(s.iFrameBits.size());
  for (int64_t i = 0; i < size; ++i) {
    const uint32_t cell = s.iFrameBits[static_cast<size_t>(i)];
    // A map cell holds the block number in its upper 16 bits and the channel in its lowest four; a
    // zero lower half marks a slot without stream data.
    if ((cell & 0xFFFFU) == 0 || static_cast<int64_t>(cell >> 16) != t.block) continue;
    if (channel > 0 && static_cast<int64_t>(cell & 0x0FU) != channel) continue;
    if (first < 0) first = i;
    last = i;
  }
  if (first < 0) return std::nullopt;

  t.frame = first_frame + first / slots;
  // The map spans several frames, so a block whose slots cross a frame boundary ends in a later
  // frame than it starts.
  t.endFrame = first_frame + last / slots;
  if (t.frame >= frameCount) return std::nullopt;
  // A block that starts inside the trace but runs past its end is cut at the last frame.
  t.endFrame = std::min(t.endFrame, frameCount - 1);
  // Scales the row of the first slot to the scroll range, multiplying first to keep the integer
  // division from losing it: row 15 of 50 with a maximum of 100 gives 30.
  t.scrollPos = scrollMaximum * ((first % slots) / cols) / rows;

  const std::string f1 = std::to_string(t.frame);
  const std::string f2 = std::to_string(t.endFrame);
  t.items.push_back("Go to Frame " + f1 + ".");
  if (column == 0) {
    t.items.push_back(t.frame == t.endFrame ? "Show Data Block in Frame " + f1 + "."
                                            : "Show Data Block from Frame " + f1 + " to frame " + f2 + ".");
  } else if (column >= 2) {
    const std::string c = std::to_string(channel);
    t.items.push_back(t.frame == t.endFrame ? "Show Channel " + c + " in Frame " + f1 + "."
                                            : "Show Channel " + c + " from Frame " + f1 + " to frame " + f2 + ".");
  }
  return t;
}

}  // namespace plomar
