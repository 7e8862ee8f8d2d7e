/*
 * Resolves rows of the stream list to positions in the model, formats the figures shown for a
 * stream, and files, deletes and stores stream definitions. A StreamRef, three indices for device,
 * port and stream, links the list, the selection and the edits. FileStreamDefinition writes the
 * panel's values into the model's working definition, copies that to the selected or a newly added
 * stream, and rebuilds what depends on it. Because positions are plain indices and streams live in
 * vectors, a reference or StreamRef has to be looked up again after the vectors change.
 */
#include "plomar/trace/stream_definition.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <functional>
#include <limits>

#include "platform/numbers.h"
#include "plomar/model/device.h"
#include "plomar/model/module1.h"

namespace plomar {

namespace {

std::string Decimal(int64_t value) { return std::to_string(value); }

// A cell's whole number as the toolkit reads it: 0 for no number.
std::optional<int64_t> CellNumber(std::string_view text) {
  // Leading blanks are skipped and text after the digits is ignored, so " 12 x" reads as 12. Empty
  // text, a leading plus sign or a number beyond 64 bits gives no value.
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i == text.size()) return std::nullopt;
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data() + i, text.data() + text.size(), value);
  if (error != std::errc() || end == text.data() + i) return std::nullopt;
  return value;
}

}  // namespace

// ---- Stream positions ----

int32_t FindDevice(const TraceModel& model, int64_t address) {
  for (size_t i = 0; i < model.CapturedDevices.size(); ++i) {
    if (model.CapturedDevices[i].Address == static_cast<uint8_t>(address)) return static_cast<int32_t>(i);
  }
  return -1;
}

// Takes the -1 of FindDevice as it comes, so the two lookups can be chained without a check
// between them.
int32_t FindPort(const TraceModel& model, int32_t device, int64_t number) {
  if (device < 0 || static_cast<size_t>(device) >= model.CapturedDevices.size()) return -1;
  const auto& ports = model.CapturedDevices[static_cast<size_t>(device)].Ports;
  for (size_t i = 0; i < ports.size(); ++i) {
    if (ports[i].Number == static_cast<uint8_t>(number)) return static_cast<int32_t>(i);
  }
  return -1;
}

// Checks the indices from the outside in, since each one is only meaningful within the level
// before it. The pointer leads into a vector and ends with the next change that moves that
// vector's elements.
const Stream* StreamAt(const TraceModel& model, const StreamRef& ref) {
  if (ref.device < 0 || static_cast<size_t>(ref.device) >= model.CapturedDevices.size()) return nullptr;
  const Device& d = model.CapturedDevices[static_cast<size_t>(ref.device)];
  if (ref.port < 0 || static_cast<size_t>(ref.port) >= d.Ports.size()) return nullptr;
  const DataPort& p = d.Ports[static_cast<size_t>(ref.port)];
  if (ref.stream < 0 || static_cast<size_t>(ref.stream) >= p.Streams.size()) return nullptr;
  return &p.Streams[static_cast<size_t>(ref.stream)];
}

Stream* StreamAt(TraceModel& model, const StreamRef& ref) {
  // The cast only takes back the const that this overload added to reach the shared lookup.
  return const_cast<Stream*>(StreamAt(static_cast<const TraceModel&>(model), ref));
}

// The result may be partial: a cell without a number leaves its index at StreamRef's default, and
// an unknown device or port gives -1. ResolveRow is the variant that insists on an existing
// stream.
StreamRef RowPositions(const TraceModel& model, std::string_view address, std::string_view port,
                       std::string_view index) {
  const auto a = CellNumber(address), p = CellNumber(port), k = CellNumber(index);
  StreamRef ref;
  if (a) ref.device = FindDevice(model, *a);
  if (p) ref.port = FindPort(model, ref.device, *p);
  // An index past any port's streams stays past them.
  if (k && *k >= 0) ref.stream = static_cast<int32_t>(std::min<int64_t>(*k, std::numeric_limits<int32_t>::max()));
  return ref;
}

std::optional<StreamRef> ResolveRow(const TraceModel& model, std::string_view address, std::string_view port,
                                    std::string_view index) {
  const StreamRef ref = RowPositions(model, address, port, index);
  if (StreamAt(model, ref) == nullptr) return std::nullopt;
  return ref;
}

StreamRef SelectedStream(const TraceModel& model) { return {model.iAxSlaveID, model.iAxPortID, model.iAxStreamID}; }

void SelectStream(TraceModel& model, const StreamRef& ref) {
  model.iAxSlaveID = ref.device;
  model.iAxPortID = ref.port;
  model.iAxStreamID = ref.stream;
}

// ---- Capacity and BRA figures ----

uint32_t GetCapacity(Stream& stream, std::vector<uint16_t>& perFrame) {
  const uint32_t packed = Module1::StreamCapacity(stream, stream.iFrameRows, stream.iFrameCols, perFrame);
  Module1::iCapacity = perFrame;
  return packed;
}

std::optional<double> BraNetBytes(const std::vector<uint16_t>& perFrame) {
  if (perFrame.empty()) return std::nullopt;
  int64_t bytes = 0;
  // Each frame is cut to whole bytes before summing, as a part of a byte in one frame does not add
  // to the next. Frames of 160 and 168 bits give 20 and 21 bytes, a mean of 20.5 and a net of
  // 10.5.
  for (uint16_t count : perFrame) bytes += count / 8;
  return static_cast<double>(bytes) / static_cast<double>(perFrame.size()) - 10.0;
}

BraInfo ShowBRAInfo(Stream& stream, const FrameList& frames) {
  std::vector<uint16_t> counts;
  const uint32_t packed = GetCapacity(stream, counts);
  const std::optional<double> net = BraNetBytes(counts);
  if (!net) return {"-", "-"};
  BraInfo info;
  // A packed 0x00A800A0 holds 160 and 168 bits, shown as "20 to 21 bytes". With equal halves of
  // 168 it reads "21 bytes (11 Data bytes)".
  const int64_t low = (packed & 0xFFFF) / 8;
  const int64_t high = (packed >> 16) / 8;
  if (low != high) {
    info.blockSize = Decimal(low) + " to " + Decimal(high) + " bytes";
  } else {
    info.blockSize = Decimal(high) + " bytes (" + Decimal(high - 10) + " Data bytes)";
  }
  if (*net < 1) {
    // Tested before the start frame is looked up, so this verdict appears even for a stream that
    // starts past the trace.
    info.bandwidth = "Not usable for BRA !!!";
  } else if (stream.iStartFrame >= frames.size()) {
    info.bandwidth = "-";
  } else {
    // A period exists, so the frame shape has slots.
    const double slots = static_cast<double>(stream.iFrameRows) * stream.iFrameCols;
    // Two slots pass per bus clock period: 9600000 Hz over 50 x 4 slots gives 96000 frames a
    // second, and a net of 10.5 bytes then gives 1008 kBps.
    const double frameRate = 2.0 * frames[stream.iStartFrame].BusFrequency / slots;
    info.bandwidth = platform::FormatReal(frameRate * *net / 1000.0) + " kBps";
  }
  return info;
}

// ---- Rows of the stream list ----

namespace {

// The characters the list's description column shows at the window's size:
// there a rate drops decimals to fit, while the stream's name keeps them.
constexpr size_t kDescriptionCellChars = 36;
constexpr int kDescriptionCellDecimals = 3;

// The description with the rate as `rate` writes it.
std::string Description(uint8_t portNumber, Stream& stream, const std::function<std::string(double)>& rate) {
  // Port 0 is described by its bytes per frame instead of a sample rate. This path calls
  // GetCapacity and so changes Module1::iCapacity, even when only a text is wanted.
  if (portNumber == 0) {
    std::vector<uint16_t> counts;
    GetCapacity(stream, counts);
    const std::optional<double> net = BraNetBytes(counts);
    return "BRA : " + (net ? platform::FormatReal(*net) : std::string("-")) + " data bytes/frame";
  }
  return "Audio : " + Decimal(stream.iNbrOfChannels) + " channels, " + Decimal(stream.iSampleLength) + " bit / " +
         rate(stream.fSampleRate) + " kHz";
}

}  // namespace

std::string StreamDescription(uint8_t portNumber, Stream& stream) {
  return Description(portNumber, stream, [](double kHz) { return platform::FormatReal(kHz); });
}

std::string StreamDescriptionCell(uint8_t portNumber, Stream& stream) {
  // The text around the rate, measured with a one-digit rate.
  const size_t around = Description(portNumber, stream, [](double) { return std::string("0"); }).size() - 1;
  // Two channels of 16 bits leave 33 characters around the rate, so the rate gets 3. Where the
  // surrounding text alone fills the cell the room is 0, which also keeps the unsigned subtraction
  // from wrapping.
  const size_t room = around < kDescriptionCellChars ? kDescriptionCellChars - around : 0;
  return Description(portNumber, stream,
                     [room](double kHz) { return platform::ShownReal(kHz, kDescriptionCellDecimals, room); });
}

// Takes the model as non-const because listing also renames each stream. The rows hold positions,
// so they must be built again after a stream is added or deleted.
std::vector<StreamRow> StreamRows(TraceModel& model) {
  std::vector<StreamRow> rows;
  for (size_t d = 0; d < model.CapturedDevices.size(); ++d) {
    Device& device = model.CapturedDevices[d];
    for (size_t p = 0; p < device.Ports.size(); ++p) {
      DataPort& port = device.Ports[p];
      for (size_t k = 0; k < port.Streams.size(); ++k) {
        Stream& s = port.Streams[k];
        StreamRow row;
        row.ref = {static_cast<int32_t>(d), static_cast<int32_t>(p), static_cast<int32_t>(k)};
        row.enabled = s.Enable == 1;
        // The mark is read back by ModeForMark when the row is clicked. Mode 1 is what
        // FileStreamDefinition sets and what DeleteManualStream demands.
        row.mark = s.Mode == 1 ? "M" : "A";
        row.address = Decimal(device.Address);
        row.port = Decimal(port.Number);
        row.lane = Decimal(s.iDataLane);
        row.index = Decimal(static_cast<int64_t>(k));
        row.description = StreamDescriptionCell(port.Number, s);
        row.color = s.SlotColor;
        // The name gets the full rate, unlike the shortened cell text above. AddToStreamLibrary
        // later copies this name.
        s.Name = StreamDescription(port.Number, s);
        rows.push_back(std::move(row));
      }
    }
  }
  return rows;
}

// ---- Page state ----

const char* PanelCaption(PanelMode mode) { return mode == PanelMode::Update ? kUpdateCaption : kCreateCaption; }

PanelMode ModeForMark(std::string_view mark) { return mark == "M" ? PanelMode::Update : PanelMode::Create; }

void StreamsPageState::Click(TraceModel& model, const StreamRow& row) {
  SelectStream(model, row.ref);
  mode_ = ModeForMark(row.mark);
}

// The panel goes back to Create only after a real deletion, as the stream it would update is then
// gone. A refusal leaves the mode alone.
DeleteResult StreamsPageState::Delete(TraceModel& model, const StreamRow& row, bool extractionRunning) {
  const DeleteResult result = DeleteManualStream(model, row.ref, extractionRunning);
  if (result == DeleteResult::Deleted) mode_ = PanelMode::Create;
  return result;
}

std::vector<std::string> RowMenuItems(std::string_view description) {
  std::vector<std::string> items{kAddToLibraryItem};
  std::string upper(description);
  // The cast to unsigned char matters because toupper is undefined for negative values other than
  // EOF.
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  // The description text decides, not the port number, so its wording in Description and this
  // search must stay in step.
  if (upper.find("BRA") == std::string::npos) items.emplace_back(kShowContentItem);
  return items;
}

// ---- Figures of the definition ----

std::optional<StreamSpan> SpanOf(int64_t rows, int64_t columns, int64_t interval) {
  if (rows <= 0 || columns <= 0 || interval <= 0) return std::nullopt;
  const int64_t slots = rows * columns;
  // Finds the shortest run in which whole intervals fill whole frames. For 50 x 4 slots and an
  // interval of 64 the common divisor is 8, giving 25 blocks in 8 frames, both 1600 slots long.
  const int64_t g = Module1::PGCD(slots, interval);
  return StreamSpan{slots / g, interval / g};
}

std::string BlocksText(const std::optional<StreamSpan>& span) {
  return (span ? Decimal(span->blocks) : std::string("-")) + " blocks";
}

std::string FramesText(const std::optional<StreamSpan>& span) {
  return (span ? Decimal(span->frames) : std::string("-")) + " frames";
}

std::optional<double> SampleRateKHz(uint32_t busFrequency, int64_t groupCount, int64_t interval) {
  if (interval <= 0 || groupCount <= 0) return std::nullopt;
  // Twice the bus frequency is the slot rate, and the division by 1000 for kHz is folded into the
  // factor. 9600000 Hz, one group and an interval of 400 give 48 kHz.
  return 0.002 * busFrequency * static_cast<double>(groupCount) / static_cast<double>(interval);
}

std::string RateText(std::optional<double> kHz) { return kHz ? platform::FormatReal(*kHz) + " kHz" : std::string("-"); }

std::string PayloadRateText(double sampleRate, int64_t groupCount, int64_t interval) {
  const std::string tail = " kHz (interval=" + Decimal(interval) + ")";
  if (groupCount <= 0) return "-" + tail;
  // Only shown: as the stream library editor writes it, a few decimals and
  // fewer where the whole text would outgrow its label.
  constexpr int kDecimals = 3;
  // An interval of 400 makes a tail of 19 characters, which leaves 6 for the rate.
  constexpr size_t kChars = 25;
  return platform::ShownReal(sampleRate / static_cast<double>(groupCount), kDecimals,
                             tail.size() < kChars ? kChars - tail.size() : 0) +
         tail;
}

// The stored interval covers all block groups while the field shows the share of one: 400 with 2
// groups shows 200. IntervalFromField multiplies it back, so a remainder is lost on the way: 401
// also shows 200 and returns as 400.
int64_t IntervalField(int64_t interval, int64_t groupCount) {
  if (groupCount <= 0) return interval;
  return interval / groupCount;
}

std::string StartShapeText(const FrameList& frames, int64_t frame) {
  if (frame < 0 || static_cast<uint64_t>(frame) >= frames.size()) return "-";
  const FrameContent& f = frames[static_cast<size_t>(frame)];
  return Decimal(f.Rows) + " x " + Decimal(f.Columns);
}

// ---- Edits of the working definition ----

int64_t IntervalFromField(int64_t number, int64_t groupCount) {
  if (number <= 0) return groupCount;
  // A typed number too large for the product keeps the largest one.
  if (groupCount > 0 && number > std::numeric_limits<int64_t>::max() / groupCount) {
    // Dividing first avoids signed overflow, and the result stays a whole multiple of the group
    // count.
    return std::numeric_limits<int64_t>::max() / groupCount * groupCount;
  }
  return number * groupCount;
}

// One bit per channel from bit 0 up, so 3 channels give 7. From 63 channels on the largest value
// is returned, since its 63 one bits cannot be reached by shifting a signed 64-bit 1.
int64_t ChannelMask(int64_t channels) {
  if (channels <= 0) return 0;
  if (channels >= 63) return std::numeric_limits<int64_t>::max();
  return (int64_t{1} << channels) - 1;
}

// The start frame is stored even when it lies outside the trace. The frame shape then keeps its
// former values, and false tells the caller so.
bool SetStartFrame(TraceModel& model, Stream& working, int64_t frame) {
  working.iStartFrame = static_cast<uint32_t>(frame);
  if (frame < 0 || static_cast<uint64_t>(frame) >= model.Frames.size()) return false;
  const FrameContent& f = model.Frames[static_cast<size_t>(frame)];
  working.iFrameRows = f.Rows;
  working.iFrameCols = f.Columns;
  return true;
}

// Uses the start frame, group count and interval as they stand in the working stream, so call it
// after those are set. Without a result the former fSampleRate stays.
std::optional<double> RefreshSampleRate(const TraceModel& model, Stream& working) {
  if (working.iStartFrame >= model.Frames.size()) return std::nullopt;
  const auto rate =
      SampleRateKHz(model.Frames[working.iStartFrame].BusFrequency, working.iBlockGroupCount, working.iSampleInterval);
  if (rate) working.fSampleRate = *rate;
  return rate;
}

void SetPackingMode(Stream& working, int64_t mode) {
  working.iBlockPackingMode = mode;
  // Modes from 1 up split one combined offset: 515 becomes sub-block offset 2 and block offset 3,
  // and the way back gives 2 * 256 + 3 = 515. The combined value must be in iBlockOffset
  // beforehand, because the old sub-block offset is overwritten and not added in.
  if (mode >= 1) {
    const int64_t o = working.iBlockOffset;
    working.iSubBlockOffset = o / 256;
    working.iBlockOffset = o & 255;
  } else {
    working.iBlockOffset += 256 * working.iSubBlockOffset;
    working.iSubBlockOffset = 0;
  }
}

void ApplyPortZero(Stream& working, int64_t intervalField) {
  working.iPortFlowMode = 0;
  // Going through SetPackingMode folds a sub-block offset into the block offset instead of
  // dropping it.
  SetPackingMode(working, 0);
  working.iNbrOfChannels = 1;
  working.iPortEnable = ChannelMask(1);
  working.iBlockGroupCount = 1;
  working.iSampleInterval = IntervalFromField(intervalField, 1);
}

// ---- Filing ----

namespace {

// The slot words of the stream's repeat period, built only within the
// capture's limits; an empty table and span 0 otherwise.
void BuildFrameBits(Stream& s) {
  // Cleared first so that each early return leaves an empty table together with a span of 0.
  s.iFrameBits.clear();
  s.iNbrOfFrames = 0;
  // Runs ahead of the limit checks, so the payload block is renewed even for a stream that gets no
  // slot table.
  s.BuildPayloadDataBlock();
  const auto span = SpanOf(s.iFrameRows, s.iFrameCols, s.iSampleInterval);
  // The span must fit the 16 bits of iNbrOfFrames.
  if (!span || span->frames > 0xFFFF) return;
  const int64_t slots = static_cast<int64_t>(s.iFrameRows) * s.iFrameCols;
  const int64_t count = slots * span->frames;
  if (count > kMaxStreamImageCells) return;
  auto fill = [&](std::vector<uint32_t>& image) {
    s.BuildChannel(image, s.iFrameCols, static_cast<int64_t>(s.iFrameRows) * span->frames);
  };
  // The frame count is set only after the table was built, so a nonzero iNbrOfFrames means that
  // iFrameBits covers that many frames.
  if (FrameImage::TryBuild(s.iFrameBits, count, StreamImageBudget(), fill)) {
    s.iNbrOfFrames = static_cast<uint16_t>(span->frames);
  }
}

}  // namespace

// With `update` set the selected stream is overwritten. Otherwise a stream is appended, along with
// its device and port where they do not exist yet. Frame rows, columns and sample rate are not
// among the values written here: they are taken as the working definition holds them.
FileResult FileStreamDefinition(TraceModel& model, const PanelValues& v, bool update) {
  FileResult result;
  if (!model.dumManualStream) model.dumManualStream = std::make_unique<Stream>();
  Stream& def = *model.dumManualStream;
  model.iDumSlaveAddr = v.deviceAddress;
  model.iDumPortNbr = v.portNumber;
  def.iStartFrame = static_cast<uint32_t>(v.startFrame);
  // An end frame of 0 stands for the end of the trace, so with 10000 frames it is stored as 10000.
  def.iEndFrame = static_cast<uint32_t>(v.endFrame == 0 ? static_cast<int64_t>(model.Frames.size()) : v.endFrame);
  if (v.portNumber != 0) {
    def.iPortFlowMode = v.flowMode;
    def.iBlockPackingMode = v.packingMode;
    def.iBlockGroupCount = v.groupCount;
    def.iNbrOfChannels = v.channels;
    def.iPortEnable = ChannelMask(v.channels);
  } else {
    def.iPortFlowMode = 0;
    def.iBlockPackingMode = 0;
    def.iBlockGroupCount = 1;
    def.iPortEnable = 1;
    def.iNbrOfChannels = 1;
  }
  // An interval or length that is not positive would give a stream without
  // a period: it reads as 1, as the field's own edit does.
  int64_t interval = v.interval;
  if (interval <= 0) {
    interval = 1;
    result.intervalReset = true;
  }
  // Has to follow the group count set above, which it multiplies by: a field of 200 with 2 groups
  // is stored as 400.
  def.iSampleInterval = IntervalFromField(interval, def.iBlockGroupCount);
  def.iSampleLength = v.sampleSize;
  if (def.iSampleLength <= 0) {
    def.iSampleLength = 1;
    result.sizeReset = true;
  }
  def.iHStart = v.hStart;
  def.iHStop = v.hStop;
  def.iBlockOffset = v.blockOffset;
  def.iSubBlockOffset = v.subBlockOffset;

  StreamRef target;
  if (update) {
    target = SelectedStream(model);
    const Stream* selected = StreamAt(model, target);
    // Nothing is filed without a selected stream, but the working definition keeps the values
    // written so far.
    if (selected == nullptr) return result;
    // An updated stream keeps its colour, so it stays recognisable in the list, while a new one is
    // given the next call's colour.
    def.SlotColor = selected->SlotColor;
  } else {
    def.SlotColor = Module1::GetSlotColor();
  }
  def.Mode = 1;
  def.Enable = 1;

  if (!update) {
    target.device = FindDevice(model, v.deviceAddress);
    if (target.device < 0) {
      Device device;
      device.Name.clear();
      device.Address = static_cast<uint8_t>(v.deviceAddress);
      model.CapturedDevices.push_back(std::move(device));
      target.device = static_cast<int32_t>(model.CapturedDevices.size() - 1);
    }
    // Taken only after the push_back above, which may move all devices. New devices, ports and
    // streams go to the end, so existing positions stay valid.
    Device& device = model.CapturedDevices[static_cast<size_t>(target.device)];
    target.port = FindPort(model, target.device, v.portNumber);
    if (target.port < 0) {
      DataPort port;
      port.Number = static_cast<uint8_t>(v.portNumber);
      device.Ports.push_back(std::move(port));
      target.port = static_cast<int32_t>(device.Ports.size() - 1);
    }
    auto& streams = device.Ports[static_cast<size_t>(target.port)].Streams;
    streams.emplace_back();
    target.stream = static_cast<int32_t>(streams.size() - 1);
  }

  // Looked up by position at this point because the insertions may have moved the streams.
  Stream& s = *StreamAt(model, target);
  s.CopyFrom(def);
  BuildFrameBits(s);
  // The old samples belong to the former definition. With the flags down, ExtractStreamSamples
  // does its work again instead of taking the stream as extracted.
  s.flgPCM = 0;
  s.flgPDM = 0;
  s.iSamplesPCM.clear();
  s.iSamplesPDM.clear();
  result.filed = true;
  result.target = target;
  // Only a viewer that is open on the very stream just replaced has to close, since its samples
  // are gone.
  result.closeViewer = target == SelectedStream(model) && model.flgShowDataStream == 1;
  return result;
}

DeleteResult DeleteManualStream(TraceModel& model, const StreamRef& ref, bool extractionRunning) {
  const Stream* s = StreamAt(model, ref);
  if (s == nullptr) return DeleteResult::NoStream;
  // Tested before the running extraction, so a stream that is not manual is reported as such
  // whether or not the worker is busy.
  if (s->Mode != 1) return DeleteResult::NotManual;
  // Extraction works on a reference to a Stream, and erasing would destroy or shift elements
  // beneath it.
  if (extractionRunning) return DeleteResult::ExtractionRunning;
  auto& streams = model.CapturedDevices[static_cast<size_t>(ref.device)].Ports[static_cast<size_t>(ref.port)].Streams;
  streams.erase(streams.begin() + ref.stream);
  // Later streams of the port move down by one, so a kept selection could point at a different
  // stream.
  SelectStream(model, {});
  return DeleteResult::Deleted;
}

// ---- Stream library ----

int64_t AddToStreamLibrary(const Stream& stream, uint32_t busFrequency) {
  // The first pass looks for a set with the same bus frequency and frame shape, the second takes
  // the first empty set and gives it this stream's format. The index of the set is returned, or -1
  // when the stream finds no place.
  auto& sets = Module1::Streams;
  const size_t count = std::min<size_t>(4, sets.size());
  int64_t chosen = -1;
  uint32_t occupied = 0;
  for (size_t k = 0; k < count; ++k) {
    const StreamCollection* set = sets[k].get();
    if (set == nullptr) {
      // A missing set counts as occupied, which keeps the second pass from choosing and
      // dereferencing it.
      occupied |= 1U << k;
      continue;
    }
    // Sets store the frame shape in coded form: a column code of 1 means 4 columns and 7 means 16.
    // The code is expanded here for the comparison and formed again below as columns / 2 - 1.
    const bool match = static_cast<uint32_t>(set->iBusFrequency) == busFrequency &&
                       static_cast<uint16_t>(Module1::GetRows(set->iFrameRows)) == stream.iFrameRows &&
                       static_cast<uint8_t>(2 * (set->iFrameColumns + 1)) == stream.iFrameCols;
    if (match) {
      chosen = static_cast<int64_t>(k);
      break;
    }
    if (!set->DataStream.empty()) occupied |= 1U << k;
  }
  if (chosen < 0) {
    for (size_t k = 0; k < count; ++k) {
      if ((occupied & (1U << k)) == 0) {
        chosen = static_cast<int64_t>(k);
        break;
      }
    }
    if (chosen < 0) return -1;
    StreamCollection& set = *sets[static_cast<size_t>(chosen)];
    set.iBusFrequency = busFrequency;
    // A negative answer from GetRowCtrl is stored as code 0.
    set.iFrameRows = std::max<int64_t>(Module1::GetRowCtrl(stream.iFrameRows), 0);
    set.iFrameColumns = static_cast<int64_t>(stream.iFrameCols / 2.0 - 1);
  }
  StreamCollection& set = *sets[static_cast<size_t>(chosen)];
  const int64_t n = static_cast<int64_t>(set.DataStream.size());
  // A matching set that is full ends the attempt with -1, and no empty set is tried in its place.
  if (n >= kMaxStreamsPerSet) return -1;
  set.DataStream.emplace_back();
  Stream& filed = set.DataStream.back();
  filed.CopyFrom(stream);
  // ID and colour follow the position in the set, not the source stream. The first stream gets ID
  // 0 and the first colour, and positions past the colour table share one colour.
  filed.ID = static_cast<uint8_t>(n);
  filed.Name = stream.Name;
  filed.SlotColor = static_cast<size_t>(n) < Module1::ColorSet.size() ? Module1::ColorSet[static_cast<size_t>(n)]
                                                                      : Module1::kSharedSlotColor;
  // Kept equal to the size of DataStream, so both must change together.
  set.iNumberOfStream = n + 1;
  return chosen;
}

}  // namespace plomar
