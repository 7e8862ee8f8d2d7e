#pragma once
// The logic of the trace parser's "Data Streams" page: the rows of the stream
// list, the figures of the stream definition (span, rates, BRA capacity and
// bandwidth), the edits of the working definition, filing a hand-made stream
// into the capture, deleting one, and copying a stream into the library.
// The page only shows what these give.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plomar/model/color.h"
#include "plomar/model/stream.h"
#include "plomar/trace/trace_model.h"

namespace plomar {

// ---- Stream positions ----
// A stream of the capture by its positions in CapturedDevices, the device's
// Ports and the port's Streams. 32-bit: lists past 127 entries stay reachable.
struct StreamRef {
  int32_t device = -1;
  int32_t port = -1;
  int32_t stream = -1;
  bool operator==(const StreamRef&) const = default;
};
// First captured device with the address, -1 when none.
int32_t FindDevice(const TraceModel& model, int64_t address);
// First port of the device with the number, -1 when none.
int32_t FindPort(const TraceModel& model, int32_t device, int64_t number);
// The stream at the positions, nullptr when any of them is out of range.
Stream* StreamAt(TraceModel& model, const StreamRef& ref);
const Stream* StreamAt(const TraceModel& model, const StreamRef& ref);
// The positions the row cells "Slv", "DP" and "#" name (first device and
// port with those numbers), whether or not the port has such a stream: -1
// for a device or port not found and for a "#" that is no number or negative.
StreamRef RowPositions(const TraceModel& model, std::string_view address, std::string_view port,
                       std::string_view index);
// The stream named by the row cells "Slv", "DP" and "#" (first device and
// port with those numbers); nullopt when the texts name no stream.
std::optional<StreamRef> ResolveRow(const TraceModel& model, std::string_view address, std::string_view port,
                                    std::string_view index);
// The window's selected stream (iAxSlaveID, iAxPortID, iAxStreamID).
StreamRef SelectedStream(const TraceModel& model);
void SelectStream(TraceModel& model, const StreamRef& ref);

// ---- Capacity and BRA figures ----
// Bit slots of the stream in each frame of its repeat period, counted from
// the block layout (no slot table); also left in Module1::iCapacity.
// Returns min + max x 65536; 0 and no entries when the stream has no period.
uint32_t GetCapacity(Stream& stream, std::vector<uint16_t>& perFrame);
// Average whole bytes per frame less the 10 of a BRA block's fixed fields;
// nullopt for no entries.
std::optional<double> BraNetBytes(const std::vector<uint16_t>& perFrame);

struct BraInfo {
  std::string bandwidth;  // "64 kBps", "Not usable for BRA !!!" or "-"
  std::string blockSize;  // "11 to 12 bytes", "12 bytes (2 Data bytes)" or "-"
};
// The BRA figures of a data port 0 stream; the bus clock comes from the frame
// at the stream's start frame, and without such a frame the bandwidth of a
// usable stream shows no figure.
BraInfo ShowBRAInfo(Stream& stream, const FrameList& frames);

// ---- Rows of the stream list ----
struct StreamRow {
  StreamRef ref;
  bool enabled = false;  // "En"
  std::string mark;      // "M" or "A"
  std::string address;   // "Slv"
  std::string port;      // "DP"
  std::string lane;      // "DL"
  std::string index;     // "#"
  std::string description;
  Color color = 0;
};
// "BRA : N data bytes/frame" on data port 0, "Audio : ..." elsewhere.
std::string StreamDescription(uint8_t portNumber, Stream& stream);
// The same as the list's description cell shows it: the rate with at most
// three decimals, fewer where the cell would cut it.
std::string StreamDescriptionCell(uint8_t portNumber, Stream& stream);
// One row per stream, in device, port and stream order; every listed
// stream's Name becomes its whole description.
std::vector<StreamRow> StreamRows(TraceModel& model);

// ---- Page state ----
enum class DeleteResult { Deleted, NotManual, NoStream, ExtractionRunning };
// The button files a new stream, or rewrites the selected hand-made one.
enum class PanelMode { Create, Update };
inline constexpr const char* kCreateCaption = "Create New Stream Definition";
inline constexpr const char* kUpdateCaption = "Update Stream Definition";
const char* PanelCaption(PanelMode mode);
// The mode after a click on a row with the mark of column 2.
PanelMode ModeForMark(std::string_view mark);

// The selection and button mode of the page as the list's events change
// them; the arrow keys show a neighbour's definition and change neither.
class StreamsPageState {
 public:
  PanelMode Mode() const { return mode_; }
  // A click on a row (or its "En" box): its stream becomes the selection.
  void Click(TraceModel& model, const StreamRow& row);
  // Escape, a press below the rows, and a new load: back to create mode, so
  // a stale update cannot overwrite a stream of the new trace.
  void Reset() { mode_ = PanelMode::Create; }
  // Delete or Backspace on a row: hand-made rows only, never while a sample
  // extraction runs; a deletion clears the selection and the update mode.
  DeleteResult Delete(TraceModel& model, const StreamRow& row, bool extractionRunning);

 private:
  PanelMode mode_ = PanelMode::Create;
};
inline constexpr const char* kAddToLibraryItem = "Add definition to Stream Library";
inline constexpr const char* kShowContentItem = "Show Stream Content";
// The row menu: the library item always, the content item unless the row's
// description names a BRA stream.
std::vector<std::string> RowMenuItems(std::string_view description);

// ---- Figures of the definition ----
struct StreamSpan {
  int64_t blocks = 0;
  int64_t frames = 0;
};
// Sample intervals that fill whole frames; nullopt without a frame shape or
// a positive interval.
std::optional<StreamSpan> SpanOf(int64_t rows, int64_t columns, int64_t interval);
std::string BlocksText(const std::optional<StreamSpan>& span);  // "3 blocks"
std::string FramesText(const std::optional<StreamSpan>& span);  // "16 frames"
// kHz from the bus clock, group count and interval; nullopt for an interval
// or group count that is not positive.
std::optional<double> SampleRateKHz(uint32_t busFrequency, int64_t groupCount, int64_t interval);
std::string RateText(std::optional<double> kHz);  // "48 kHz" or "-"
// The payload rate with at most three decimals (fewer where the text would
// pass 25 characters), then " kHz (interval=", the interval and ")".
std::string PayloadRateText(double sampleRate, int64_t groupCount, int64_t interval);
// The interval field of a stream: the interval of one sample of a group.
int64_t IntervalField(int64_t interval, int64_t groupCount);
// "48 x 2" for the frame, "-" when the trace has no such frame.
std::string StartShapeText(const FrameList& frames, int64_t frame);

// ---- Edits of the working definition ----
// Interval stored for the field's number: n x group when n > 0, else group.
int64_t IntervalFromField(int64_t number, int64_t groupCount);
// Lowest n channels.
int64_t ChannelMask(int64_t channels);
// Takes the start frame; the shape is copied from that frame when the trace
// has it (false and shape kept otherwise).
bool SetStartFrame(TraceModel& model, Stream& working, int64_t frame);
// The sampling rate of the working definition from its start frame's clock;
// nullopt (rate kept) when the frame is missing or there is no interval.
std::optional<double> RefreshSampleRate(const TraceModel& model, Stream& working);
// Block-per-Channel splits the block offset into its low byte and the rest
// as sub-block offset; Block-per-Port joins them back.
void SetPackingMode(Stream& working, int64_t mode);
// Choosing data port 0: Isochronous, Block-per-Port with the offsets joined,
// one channel and group count 1, the interval taken again from its field.
void ApplyPortZero(Stream& working, int64_t intervalField);

// ---- Filing ----
// What the page's controls hold when the button is pressed.
struct PanelValues {
  int64_t deviceAddress = 1;
  int64_t portNumber = 1;
  int64_t startFrame = 0;
  int64_t endFrame = 0;
  int64_t flowMode = 0;
  int64_t packingMode = 0;
  int64_t groupCount = 1;
  int64_t channels = 1;
  int64_t interval = 1;  // per block group, as the field shows it
  int64_t sampleSize = 1;
  int64_t hStart = 1;
  int64_t hStop = 1;
  int64_t blockOffset = 0;
  int64_t subBlockOffset = 0;
};
struct FileResult {
  bool filed = false;
  StreamRef target;
  bool intervalReset = false;  // the interval field reads "1" again
  bool sizeReset = false;      // the sample length field reads "1" again
  bool closeViewer = false;    // the data stream viewer showed the target
};
// Files the working definition with the panel's values as a hand-made stream:
// a new one on the device and port of those numbers (made when missing), or
// over the selected stream for an update. An update whose selection names no
// stream changes nothing.
FileResult FileStreamDefinition(TraceModel& model, const PanelValues& values, bool update);

// Removes a hand-made stream from its port; refused while a sample
// extraction runs. A deletion clears the selection.
DeleteResult DeleteManualStream(TraceModel& model, const StreamRef& ref, bool extractionRunning);

// ---- Stream library ----
// Files a copy of the stream into the first library set of the capture's
// clock and shape, or an empty set taken over for them. The set's index, or
// -1 when every set holds other streams or the chosen set is full.
int64_t AddToStreamLibrary(const Stream& stream, uint32_t busFrequency);

}  // namespace plomar
