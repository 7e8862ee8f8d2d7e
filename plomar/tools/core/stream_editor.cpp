#include "plomar/tools/core/stream_editor.h"

#include <algorithm>

#include "plomar/model/module1.h"
#include "plomar/tools/core/stream_library_edits.h"
#include "plomar/tools/core/stream_rates.h"

namespace plomar::streameditor {

namespace {

constexpr Color kUnderEditColor = 0xFFA0A0;

// Sets a control's value; a change runs its handler before the caller goes on.
template <class T, class H>
void Assign(T& shown, const T& value, H&& handler) {
  if (shown == value) return;
  shown = value;
  handler();
}

}  // namespace

std::vector<std::string> RowOptions() {
  std::vector<std::string> options;
  for (int64_t code = 0; code < 24; ++code) {
    options.push_back(code == 15 ? std::string("15 - Reserved")
                                 : std::to_string(code) + " - " + std::to_string(Module1::GetRows(code)) + " rows");
  }
  return options;
}

std::vector<std::string> ColumnOptions() {
  std::vector<std::string> options;
  for (int64_t code = 0; code < 8; ++code) {
    options.push_back(std::to_string(code) + " - " + std::to_string(Module1::GetColumns(code)) + " columns");
  }
  return options;
}

StreamEditor::StreamEditor(std::vector<std::unique_ptr<StreamCollection>>& s, EditorHost* h) : sets(s), host(h) {
  if (sets.size() < 4) sets.resize(4);
  for (size_t i = 0; i < 4; ++i) {
    if (!sets[i]) sets[i] = std::make_unique<StreamCollection>();
  }
  if (!Module1::strDecimalSeparator.empty()) decimal = Module1::strDecimalSeparator;
  thousand = decimal == "," ? "." : ",";
}

StreamCollection& StreamEditor::Set() { return *sets[static_cast<size_t>(std::clamp<int64_t>(iSetIndex, 0, 3))]; }

void StreamEditor::Open() {
  DumStream = Stream();
  DumStream.ID = 255;
  DumStream.SlotColor = 0xFF0000;
  c.segment = 0;
  if (onDrawGrid) onDrawGrid();
  for (size_t i = 0; i < 4; ++i) {
    if (sets[i]->iBusFrequency == 0) sets[i]->iBusFrequency = 12288000;
  }
  RefreshStreamList(iSetIndex);
  FindMaxNbrFrames();
  RefreshFrameCounter();
  DrawStreams(0);
}

// ---- transport parameters ----

void StreamEditor::SetDataType(int64_t index) { Assign(c.dataType, index, [this] { DataTypeChanged(); }); }
void StreamEditor::SetPackingMode(int64_t index) { Assign(c.packingMode, index, [this] { PackingModeChanged(); }); }
void StreamEditor::SetGroupCount(int64_t index) { Assign(c.groupCount, index, [this] { GroupCountChanged(); }); }
void StreamEditor::SetFlowMode(int64_t index) { Assign(c.flowMode, index, [this] { FlowModeChanged(); }); }
void StreamEditor::SetChannels(int64_t index) { Assign(c.channels, index, [this] { ChannelsChanged(); }); }
void StreamEditor::SetHStart(int64_t index) { Assign(c.hStart, index, [this] { HStartChanged(); }); }
void StreamEditor::SetHStop(int64_t index) { Assign(c.hStop, index, [this] { HStopChanged(); }); }
void StreamEditor::SetSampleInterval(const std::string& text) {
  Assign(c.sampleInterval, text, [this] { SampleIntervalChanged(); });
}
void StreamEditor::SetSampleSize(const std::string& text) { Assign(c.sampleSize, text, [this] { SampleSizeChanged(); }); }
void StreamEditor::SetBlockOffset(const std::string& text) {
  Assign(c.blockOffset, text, [this] { BlockOffsetChanged(); });
}
void StreamEditor::SetSubBlockOffset(const std::string& text) {
  Assign(c.subBlockOffset, text, [this] { SubBlockOffsetChanged(); });
}
void StreamEditor::SetRows(int64_t index) { Assign(c.rows, index, [this] { RowsChanged(); }); }
void StreamEditor::SetColumns(int64_t index) { Assign(c.columns, index, [this] { ColumnsChanged(); }); }
void StreamEditor::SetBusFrequency(const std::string& text) {
  Assign(c.busFrequency, text, [this] { BusFrequencyChanged(); });
}

void StreamEditor::SetDefine(bool on) {
  c.defineOn = on;
  flgLibraryWasEdited = 1;
}

void StreamEditor::SetFrame(int64_t frame) {
  iFrameID = std::clamp<int64_t>(frame, 0, std::max<int64_t>(iMaxNbFrames - 1, 0));
  c.counter = "Frame " + std::to_string(iFrameID + 1) + "/" + std::to_string(iMaxNbFrames);
  DrawStreams(0);
}

void StreamEditor::FocusDum() {
  if (onFocusDum) onFocusDum();
}

void StreamEditor::DataTypeChanged() {
  Ran("PopDataType_Change");
  if (c.dataType == 1) {
    SetPackingMode(0);
    c.packingEnabled = false;
    SetGroupCount(0);
    c.groupEnabled = false;
    SetFlowMode(0);
    c.flowEnabled = false;
    SetChannels(0);
    c.channelsEnabled = false;
    DumStream.iDataType = 1;
    c.sr1 = "Max BRA net bandwidth";
    c.braLineVisible = true;
    ShowBRAInfo();
  } else {
    c.packingEnabled = c.groupEnabled = c.flowEnabled = c.channelsEnabled = true;
    DumStream.iDataType = 0;
    c.sr1 = "Sampling Rate";
    c.braLineVisible = false;
    ShowRates();
  }
  FocusDum();
}

void StreamEditor::PackingModeChanged() {
  Ran("PopBlockPackingMode_Change");
  if (c.packingMode == 1) {
    c.subBlockLineVisible = true;
    SetGroupCount(0);
    c.groupEnabled = false;
    DumStream.iBlockPackingMode = 1;
  } else {
    c.subBlockLineVisible = false;
    c.groupEnabled = true;
    DumStream.iBlockPackingMode = 0;
    DumStream.iSubBlockOffset = 0;
  }
  FocusDum();
}

void StreamEditor::GroupCountChanged() {
  Ran("PopupBlockGroupCount_Change");
  DumStream.iBlockGroupCount = c.groupCount + 1;
  const int64_t typed = ClampInterval(ReadInteger(c.sampleInterval));
  DumStream.iSampleInterval = ClampInterval(typed * DumStream.iBlockGroupCount);
  c.payloadRate = PayloadRateText(DumStream.fSampleRate, DumStream.iBlockGroupCount, DumStream.iSampleInterval, decimal);
  ShowSpan();
  FocusDum();
}

void StreamEditor::FlowModeChanged() {
  Ran("PopPortFlowMode_Change");
  DumStream.iPortFlowMode = c.flowMode;
  FocusDum();
}

void StreamEditor::ChannelsChanged() {
  Ran("PopActiveChannels_Change");
  const int64_t n = std::clamp<int64_t>(c.channels + 1, 1, 8);
  DumStream.iPortEnable = (int64_t{1} << n) - 1;
  DumStream.iNbrOfChannels = n;
  FocusDum();
}

void StreamEditor::HStartChanged() {
  Ran("PopHStart_Change");
  DumStream.iHStart = c.hStart;
  if (DumStream.iDataType == 1) ShowBRAInfo();
  FocusDum();
}

void StreamEditor::HStopChanged() {
  Ran("PopHStop_Change");
  DumStream.iHStop = c.hStop;
  if (DumStream.iDataType == 1) ShowBRAInfo();
  FocusDum();
}

void StreamEditor::SampleIntervalChanged() {
  Ran("T_SampleInterval_TextChange");
  // 0 (an empty field) counts as 1; the stored interval stays within what the
  // slot map and the data file generator take.
  const int64_t typed = ClampInterval(ReadInteger(c.sampleInterval));
  DumStream.iSampleInterval = ClampInterval(typed * DumStream.iBlockGroupCount);
  DumStream.fSampleRate = (0.002 * static_cast<double>(Set().iBusFrequency)) / static_cast<double>(typed);
  ShowRates();
  ShowSpan();
  if (DumStream.iDataType == 1) ShowBRAInfo();
}

void StreamEditor::SampleSizeChanged() {
  Ran("T_SampleSize_TextChange");
  DumStream.iSampleLength = ReadInteger(c.sampleSize);
  c.sampleSizeRed = DumStream.iSampleLength == 0;
  if (DumStream.iSampleLength == 0) DumStream.iSampleLength = 1;
  if (DumStream.iSampleLength > 64) {
    DumStream.iSampleLength = 64;
    SetSampleSize("64");
    return;
  }
  if (DumStream.iDataType == 1) ShowBRAInfo();
}

void StreamEditor::BlockOffsetChanged() {
  Ran("T_BlockOffset_TextChange");
  DumStream.iBlockOffset = ReadInteger(c.blockOffset);
  if (DumStream.iDataType == 1) ShowBRAInfo();
}

void StreamEditor::SubBlockOffsetChanged() {
  Ran("T_SubBlockOffset_TextChange");
  DumStream.iSubBlockOffset = ReadInteger(c.subBlockOffset);
}

// ---- bus configuration ----

void StreamEditor::RowsChanged() {
  Ran("PopRows_Change");
  const int64_t rows = Module1::GetRows(c.rows);
  if (rows == iFrameRows) return;
  iFrameRows = rows;
  Set().iFrameRows = c.rows;
  Set().fFrameRate = FrameRate(Set().iBusFrequency, iFrameRows, iFrameCols);
  c.frameRate = NumberText(Set().fFrameRate, decimal);
  if (onDrawGrid) onDrawGrid();
  ShowSpan();
  if (DumStream.iDataType == 1) ShowBRAInfo();
}

void StreamEditor::ColumnsChanged() {
  Ran("PopColumns_Change");
  const int64_t columns = Module1::GetColumns(c.columns);
  if (columns == iFrameCols) return;
  iFrameCols = columns;
  Set().iFrameColumns = c.columns;
  Set().fFrameRate = FrameRate(Set().iBusFrequency, iFrameRows, iFrameCols);
  c.frameRate = NumberText(Set().fFrameRate, decimal);
  if (onDrawGrid) onDrawGrid();
  // Refilling the column lists leaves no entry chosen.
  c.hOptions = columns;
  c.hStart = -1;
  c.hStop = -1;
  SetHStart(1);
  SetHStop(1);
  ShowSpan();
  if (DumStream.iDataType == 1) ShowBRAInfo();
}

void StreamEditor::BusFrequencyChanged() {
  Ran("T_BusFrequency_TextChange");
  ApplyClock(ClockHzFromText(c.busFrequency, decimal, thousand));
}

void StreamEditor::ApplyClock(int64_t hz) {
  Set().iBusFrequency = hz;
  Set().fFrameRate = FrameRate(hz, iFrameRows, iFrameCols);
  c.frameRate = NumberText(Set().fFrameRate, decimal);
  DumStream.fSampleRate = SampleRateFromClock(hz, DumStream.iBlockGroupCount, DumStream.iSampleInterval);
  ShowRates();
  if (DumStream.iDataType == 1) ShowBRAInfo();
}

void StreamEditor::ChooseSet(int64_t index) {
  if (index < 0 || index > 3) return;
  Ran("SegCtrlLibrarySet_Action");
  c.segment = index;
  iSetIndex = index;
  RefreshStreamList(iSetIndex);
  FindMaxNbrFrames();
  RefreshFrameCounter();
  DrawStreams(0);
}

// ---- stream list ----

void StreamEditor::RefreshStreamList(int64_t set) {
  StreamCollection& s = *sets[static_cast<size_t>(std::clamp<int64_t>(set, 0, 3))];
  SetRows(std::clamp<int64_t>(s.iFrameRows, 0, 23));
  SetColumns(std::clamp<int64_t>(s.iFrameColumns, 0, 7));
  // Showing a set never changes its clock: the text is the stored clock,
  // and what its handler stores is that clock, not the text read back.
  const std::string clock = ClockText(s.iBusFrequency, decimal);
  if (clock != c.busFrequency) {
    c.busFrequency = clock;
    Ran("T_BusFrequency_TextChange");
    ApplyClock(s.iBusFrequency);
  }
  iFrameRows = Module1::GetRows(c.rows);
  iFrameCols = Module1::GetColumns(c.columns);
  c.frameRate = NumberText(FrameRate(s.iBusFrequency, iFrameRows, iFrameCols), decimal);
  SelectionLost();
  if (onStreamListRefilled) onStreamListRefilled();
  DrawStreams(0);
}

void StreamEditor::RefreshStreamControl(int64_t index) {
  StreamCollection& s = Set();
  if (index < 0 || index >= static_cast<int64_t>(s.DataStream.size())) return;
  DumStream.CopyFrom(s.DataStream[static_cast<size_t>(index)]);
  DumStream.SlotColor = kUnderEditColor;
  const Stream& d = DumStream;
  // The controls show the copy as it is; none of their handlers runs, so the
  // copy is what the library holds whatever was shown before.
  c.hStart = std::clamp<int64_t>(d.iHStart, 0, std::max<int64_t>(c.hOptions - 1, 0));
  c.hStop = std::clamp<int64_t>(d.iHStop, 0, std::max<int64_t>(c.hOptions - 1, 0));
  const int64_t group = d.iBlockGroupCount == 0 ? 1 : d.iBlockGroupCount;
  c.sampleInterval = std::to_string(d.iSampleInterval / group);
  c.sampleSize = std::to_string(d.iSampleLength);
  c.sampleSizeRed = false;
  c.blockOffset = std::to_string(d.iBlockOffset);
  c.subBlockOffset = std::to_string(d.iSubBlockOffset);
  c.groupCount = std::clamp<int64_t>(d.iBlockGroupCount - 1, 0, 3);
  c.packingMode = d.iBlockPackingMode == 0 ? 0 : 1;
  c.flowMode = std::clamp<int64_t>(d.iPortFlowMode, 0, 3);
  c.channels = std::clamp<int64_t>(d.iNbrOfChannels - 1, 0, 7);
  c.dataType = d.iDataType == 1 ? 1 : 0;
  const bool bra = c.dataType == 1;
  c.subBlockLineVisible = !bra && c.packingMode == 1;
  c.packingEnabled = c.flowEnabled = c.channelsEnabled = !bra;
  c.groupEnabled = !bra && c.packingMode == 0;
  c.braLineVisible = bra;
  c.sr1 = bra ? "Max BRA net bandwidth" : "Sampling Rate";
  ShowRates();
  ShowSpan();
  if (bra) ShowBRAInfo();
}

void StreamEditor::ClickStream(int64_t row) {
  if (row < 0 || row >= static_cast<int64_t>(Set().DataStream.size())) return;
  RefreshStreamControl(row);
  c.addCaption = "Update";
  iSelectedStream = row;
}

void StreamEditor::SelectionLost() {
  c.addCaption = "Add";
  iSelectedStream = -1;
}

void StreamEditor::RenameStream(int64_t row, const std::string& text) {
  StreamCollection& s = Set();
  if (row < 0 || row >= static_cast<int64_t>(s.DataStream.size())) return;
  s.DataStream[static_cast<size_t>(row)].Name = text;
}

void StreamEditor::RenameDone() {
  if (!host) return;
  host->StreamListRefresh();
  host->UpdateEventList();
  host->EventListRefresh();
}

void StreamEditor::SetStreamEnabled(int64_t row, bool on) {
  StreamCollection& s = Set();
  if (row < 0 || row >= static_cast<int64_t>(s.DataStream.size())) return;
  s.DataStream[static_cast<size_t>(row)].Enable = on ? 1 : 0;
  DrawStreams(0);
}

bool StreamEditor::DeleteStream(int64_t row) {
  StreamCollection& s = Set();
  if (row < 0 || row >= static_cast<int64_t>(s.DataStream.size())) return false;
  static std::vector<MsgEvent> no_operations;
  static std::vector<Content> no_contents;
  std::vector<MsgEvent>& operations = host ? host->Operations() : no_operations;
  std::vector<Content>& contents = host ? host->GeneratorContents() : no_contents;
  const std::string name = StreamReferenceName(iSetIndex, row, s.DataStream[static_cast<size_t>(row)].Name);
  if (CountReferences(operations, contents, iSetIndex, row) > 0) {
    if (!host || !host->ConfirmDeletion("The script uses the stream " + name +
                                        ". Delete it? The operations that use it will name NONE.")) {
      return false;
    }
  }
  SelectionLost();
  const bool renamed = RemoveStreamFromSet(s, iSetIndex, row, operations, contents);
  RefreshStreamList(iSetIndex);
  FindMaxNbrFrames();
  RefreshFrameCounter();
  DrawStreams(0);
  if (renamed && host) {
    host->UpdateEventList();
    host->EventListRefresh();
    host->StreamListRefresh();
  }
  return true;
}

bool StreamEditor::KeyDown(int64_t selectedRow, int key, bool cellEditing) {
  if (cellEditing || selectedRow < 0 || (key != 127 && key != 8)) return false;
  return DeleteStream(selectedRow);
}

// ---- add / update ----

bool StreamEditor::AddOrUpdate() {
  StreamCollection& s = Set();
  if (iSelectedStream < 0) {
    const int64_t n = static_cast<int64_t>(s.DataStream.size());
    if (n >= kMaxEditorStreams) return false;
    flgLibraryWasEdited = 1;
    s.DataStream.emplace_back();
    Stream& added = s.DataStream.back();
    added.CopyFrom(DumStream);
    added.ID = static_cast<uint8_t>(n & 0xFF);
    added.Name = "Stream " + std::to_string(n);
    added.SlotColor = n < static_cast<int64_t>(Module1::ColorSet.size()) ? Module1::ColorSet[static_cast<size_t>(n)] : 0;
    added.Enable = 1;
    s.iNumberOfStream = n + 1;
    RefreshStreamInfo(iSetIndex, DumStream.iSampleInterval);
    return true;
  }
  const int64_t at = iSelectedStream;
  if (at >= static_cast<int64_t>(s.DataStream.size())) return false;
  flgLibraryWasEdited = 1;
  Stream& updated = s.DataStream[static_cast<size_t>(at)];
  updated.CopyFrom(DumStream);
  updated.SlotColor = at < static_cast<int64_t>(Module1::ColorSet.size()) ? Module1::ColorSet[static_cast<size_t>(at)] : 0;
  updated.ID = static_cast<uint8_t>(at & 0xFF);
  updated.Enable = 1;
  updated.flgWasModified = 1;
  if (host) {
    host->UpdateEventList();
    for (MsgEvent& operation : host->Operations()) host->SetMacroParameters(operation);
    host->EventListRefresh();
    host->StreamListRefresh();
  }
  RefreshStreamInfo(iSetIndex, DumStream.iSampleInterval);
  return true;
}

void StreamEditor::RefreshStreamInfo(int64_t set, int64_t interval) {
  c.sampleWarning = FrameSpanText(iFrameRows * iFrameCols, interval);
  RefreshStreamList(set);
  FindMaxNbrFrames();
  RefreshFrameCounter();
  DrawStreams(0);
}

void StreamEditor::LibraryLoaded() {
  RefreshStreamList(iSetIndex);
  FindMaxNbrFrames();
  iFrameID = 0;
  RefreshFrameCounter();
}

void StreamEditor::ShowFiledStream(int64_t set, int64_t interval) {
  if (set < 0 || set > 3) return;
  // Not the set switch: that handler runs only for the user.
  iSetIndex = set;
  c.segment = set;
  RefreshStreamList(set);
  RefreshStreamInfo(set, interval);
}

// ---- picture ----

void StreamEditor::FindMaxNbrFrames() { iMaxNbFrames = streameditor::FindMaxNbrFrames(Set(), iFrameRows, iFrameCols); }

void StreamEditor::RefreshFrameCounter() {
  if (iMaxNbFrames > 1) {
    if (iFrameID >= iMaxNbFrames) iFrameID = 0;
    c.counterVisible = true;
    c.scrollMaximum = iMaxNbFrames - 1;
    c.counter = "Frame " + std::to_string(iFrameID + 1) + "/" + std::to_string(iMaxNbFrames);
  } else {
    iFrameID = 0;
    c.counterVisible = false;
    c.scrollMaximum = 0;
  }
}

const SlotMap& StreamEditor::BuildShownFrame(int64_t mode) {
  BuildFrames(Set(), iFrameRows, iFrameCols, iFrameID, frameBits);
  if (mode == 1) LayStreamUnderEdit(DumStream, frameBits);
  return frameBits;
}

void StreamEditor::DrawStreams(int64_t mode) {
  if (onDrawStreams) onDrawStreams(mode);
}

void StreamEditor::TestPressed() {
  DumStream.ID = kTestOwner;
  DumStream.SlotColor = kUnderEditColor;
  DumStream.BuildPayloadDataBlock();
  DrawStreams(1);
}

void StreamEditor::TestReleased() { DrawStreams(0); }

// ---- labels ----

void StreamEditor::ShowRates() {
  c.sampleRate = SampleRateText(DumStream.fSampleRate, decimal);
  c.payloadRate = PayloadRateText(DumStream.fSampleRate, DumStream.iBlockGroupCount, DumStream.iSampleInterval, decimal);
}

void StreamEditor::ShowSpan() { c.sampleWarning = FrameSpanText(iFrameRows * iFrameCols, DumStream.iSampleInterval); }

uint32_t StreamEditor::GetDumCapacity() { return DumCapacity(DumStream, iFrameRows, iFrameCols, iCapacity); }

void StreamEditor::ShowBRAInfo() {
  const uint32_t capacity = GetDumCapacity();
  const BraTexts texts = BraInfo(iCapacity, capacity, ReadReal(c.frameRate, decimal, thousand), decimal);
  c.sampleRate = texts.bandwidth;
  c.braCapacity = texts.blockSize;
}

}  // namespace plomar::streameditor
