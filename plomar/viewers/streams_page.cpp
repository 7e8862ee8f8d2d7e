/*
 * Ties the stream list and its definition panel to the parser's model. A hook builds the page when
 * a parser window is created, and Wire hands it to the controls' handlers, which then drive it. A
 * click on a row lets state_ settle the panel's mode, then copies the row's stream into the
 * working definition and fills the fields; a changed field runs its own handler, which updates
 * that definition and the rates shown. The button reads the controls afresh, files them into the
 * model and rebuilds the list. Rows are matched to streams by the text in their cells, so row
 * handlers do nothing while new results are pending.
 */
#include "plomar/viewers/streams_page.h"

#include <algorithm>
#include <exception>
#include <string>

#include <wx/app.h>

#include "platform/numbers.h"
#include "plomar/ui/core/dialogs.h"
#include "plomar/ui/keys.h"

namespace plomar::viewers {

namespace {

// A field's or an item's whole number as the toolkit reads it: 0 for none.
int64_t Number(const std::string& text) {
  // Callers cannot tell an empty field from a typed 0; where 0 is not usable they must deal with
  // it themselves, as T_SampleSize_TextChange does.
  return platform::LeadingDecimal(text, platform::Overflow::kWrap).value_or(0);
}

std::string Decimal(int64_t value) { return std::to_string(value); }

// The item of a value, or no choice when the pop-up has no such item.
void SelectItem(ui::PopupMenu& popup, int64_t index) {
  // The range is tested in 64 bits before the cast, so a huge value cannot be cut down to a valid
  // index. With three items, 2 is selected, while 3 and -1 both clear the choice.
  popup.SetListIndex(index >= 0 && index < popup.ListCount() ? static_cast<int>(index) : -1);
}

// The page of the one parser window; expires with the window's controls,
// whose handlers hold it.
struct StreamsPageRegistry {
  // Only compared by address, never followed, to tell whether the page belongs to the parser asked
  // about.
  KtrParser* parser = nullptr;
  std::weak_ptr<StreamsPage> page;
};
StreamsPageRegistry& TheStreamsPageRegistry() {
  static StreamsPageRegistry registry;
  return registry;
}

}  // namespace

// Null for another parser, or once the page is gone. The locked pointer is released on return, so
// the result is borrowed: use it at once and do not store it.
StreamsPage* StreamsPageOf(KtrParser& parser) {
  StreamsPageRegistry& r = TheStreamsPageRegistry();
  if (r.parser != &parser) return nullptr;
  return r.page.lock().get();
}

// Has to run before the parser window is created, because the page is built inside the Created
// hook. A second window would take over the registry entry, and lookups for the first would then
// return null.
void InstallStreamsPage() {
  ParserHooks& hooks = Hooks();
  ChainHook(hooks.Created, [](KtrParser& p) {
    // This local pointer is the sole owner until Wire has copied it into the handlers. It has to
    // exist first, since Wire calls shared_from_this.
    auto page = std::make_shared<StreamsPage>(p);
    TheStreamsPageRegistry() = {&p, page};
    page->Wire();
  });
  ChainHook(hooks.RefreshPages, [](KtrParser& p) {
    if (StreamsPage* page = StreamsPageOf(p)) page->RefreshPages();
  });
}

// Nothing is wired here: shared_from_this does not work until a shared_ptr owns the object.
StreamsPage::StreamsPage(KtrParser& parser) : parser_(parser) {}

// The handlers capture an owning pointer, so the page lives as long as the controls keep them.
// Dropping those captures would destroy the page as soon as the Created hook returns.
void StreamsPage::Wire() {
  const std::shared_ptr<StreamsPage> self = shared_from_this();
  ui::ListBox& list = List();
  list.CellClick = [self](int row, int column, int, int) { return self->ListboxDataPort_CellClick(row, column); };
  list.CellBackgroundPaint = [self](ui::Graphics& g, int row, int column) {
    return self->ListboxDataPort_CellBackgroundPaint(g, row, column);
  };
  list.KeyDown = [self](int key) { return self->ListboxDataPort_KeyDown(key); };
  list.CellAction = [self](int row, int column) { self->ListboxDataPort_CellAction(row, column); };
  list.MouseDown = [self](int x, int y) { return self->ListboxDataPort_MouseDown(x, y); };
  list.ConstructContextualMenu = [self](ui::MenuItem& base, int x, int y) {
    return self->ListboxDataPort_ConstructContextualMenu(base, x, y);
  };
  list.ContextualMenuAction = [self](ui::MenuItem& hit) { return self->ListboxDataPort_ContextualMenuAction(hit); };
  // A heading never re-sorts the list.
  list.HeaderPressed = [](int) { return true; };

  Field("T_StartFrame").TextChange = [self] { self->T_StartFrame_TextChange(); };
  Popup("PopDevAddr").Change = [self] { self->PopDevAddr_Change(); };
  Popup("PopPortNbr").Change = [self] { self->PopPortNbr_Change(); };
  Popup("PopBlockPackingMode").Change = [self] { self->PopBlockPackingMode_Change(); };
  Popup("PopBlockGroupCount").Change = [self] { self->PopBlockGroupCount_Change(); };
  Popup("PopPortFlowMode").Change = [self] { self->PopPortFlowMode_Change(); };
  Popup("PopActiveChannels").Change = [self] { self->PopActiveChannels_Change(); };
  Field("T_SampleSize").TextChange = [self] { self->T_SampleSize_TextChange(); };
  Field("T_SampleInterval").TextChange = [self] { self->T_SampleInterval_TextChange(); };
  Popup("PopHStart").Change = [self] { self->PopHStart_Change(); };
  Popup("PopHStop").Change = [self] { self->PopHStop_Change(); };
  Field("T_BlockOffset").TextChange = [self] { self->T_BlockOffset_TextChange(); };
  // A typed sub-block offset is taken when the button files the definition.
  Field("T_SubBlockOffset").TextChange = [] {};
  parser_.FindAs<ui::BevelButton>("B_CreateNewStream")->Action = [self] { self->B_CreateNewStream_Action(); };
  // The choices made while the window was built ran no handler: the working
  // device and port are the ones shown.
  M().iDumSlaveAddr = Number(Popup("PopDevAddr").Text());
  M().iDumPortNbr = Number(Popup("PopPortNbr").Text());
  ShowMode();
}

// Creates the definition on first use, so callers need no null test. The model owns it; a
// reference is good until dumManualStream is replaced.
Stream& StreamsPage::Working() {
  if (!M().dumManualStream) M().dumManualStream = std::make_unique<Stream>();
  return *M().dumManualStream;
}

// Looks the stream up by the address, port and index texts that RefreshPortList put in columns 3,
// 4 and 6, not by row number. Changing those columns means changing this lookup and the swatch
// painting too.
std::optional<StreamRef> StreamsPage::RowStream(int row) const {
  const ui::RowModel& rows = parser_.ListboxDataPort().Rows();
  if (row < 0 || row >= rows.RowCount()) return std::nullopt;
  return ResolveRow(parser_.Model(), rows.Cell(row, 3), rows.Cell(row, 4), rows.Cell(row, 6));
}

// Fills only the reference, mark and description. A row outside the list gives an empty result,
// and one that resolves to no stream keeps its texts with a default reference.
StreamRow StreamsPage::RowAt(int row) const {
  StreamRow r;
  r.ref = RowStream(row).value_or(StreamRef{});
  const ui::RowModel& rows = parser_.ListboxDataPort().Rows();
  if (row >= 0 && row < rows.RowCount()) {
    r.mark = rows.Cell(row, 2);
    r.description = rows.Cell(row, 7);
  }
  return r;
}

// Call this after state_ changes, as it carries the mode to the controls. Device and port can be
// chosen only while creating; in update mode they stay locked.
void StreamsPage::ShowMode() {
  const bool create = state_.Mode() == PanelMode::Create;
  parser_.FindAs<ui::BevelButton>("B_CreateNewStream")->SetCaption(PanelCaption(state_.Mode()));
  Control("PopDevAddr").SetEnabled(create);
  Control("PopPortNbr").SetEnabled(create);
}

bool StreamsPage::RowsOutdated() const { return parser_.Model().flgResultsPending == 1; }

// Wider than RowsOutdated: it is also true while the load task itself is still active. Actions
// that change the model or start an extraction test this one.
bool StreamsPage::LoadRunning() {
  return M().flgResultsPending == 1 || parser_.TaskLoadKtr().GetState() != ui::Thread::State::NotRunning;
}

// ---- List ----

void StreamsPage::RefreshPortList() {
  ui::RowModel& rows = List().Rows();
  rows.RemoveAllRows();
  // Each refill of the list allows one more message about a swatch that cannot be drawn.
  swatch_failure_reported_ = false;
  try {
    for (const StreamRow& r : StreamRows(M())) {
      // Column 0 stays empty because the background paint handler draws the colour swatch there.
      const int row = rows.AddRow("");
      rows.SetCellType(row, 1, ui::CellType::CheckBox);
      rows.SetCellCheck(row, 1, r.enabled);
      rows.SetCell(row, 2, r.mark);
      rows.SetCell(row, 3, r.address);
      rows.SetCell(row, 4, r.port);
      rows.SetCell(row, 5, r.lane);
      rows.SetCell(row, 6, r.index);
      rows.SetCell(row, 7, r.description);
    }
  } catch (const std::exception&) {
    // Rows added before the exception stay in the list.
    ui::MsgBox("Error in RefreshPortList");
  }
}

void StreamsPage::RefreshPages() {
  // A caption left from the previous trace would file over one of this one.
  state_.Reset();
  ShowMode();
  RefreshPortList();
  // Needs the rows just built. With an empty list it returns quietly and the fields keep what they
  // showed.
  RefreshStreamDef(0);
}

// Settles the mode before the fields are filled. A row that resolves to no stream is still passed
// to state_, with a default reference; RefreshStreamDef then reports it.
void StreamsPage::ClickRow(int row) {
  if (RowsOutdated()) return;
  state_.Click(M(), RowAt(row));
  ShowMode();
  RefreshStreamDef(row);
}

bool StreamsPage::ListboxDataPort_CellClick(int row, int) {
  ClickRow(row);
  return false;
}

bool StreamsPage::ListboxDataPort_CellBackgroundPaint(ui::Graphics& g, int row, int column) {
  const ui::RowModel& rows = List().Rows();
  if (column != 0 || row < 0 || row >= rows.RowCount() || RowsOutdated()) return false;
  // A row whose device or port is gone gets no swatch, and that is no fault;
  // one whose port lacks the stream is.
  const StreamRef ref = RowPositions(M(), rows.Cell(row, 3), rows.Cell(row, 4), rows.Cell(row, 6));
  if (ref.device < 0 || ref.port < 0 || ref.stream < 0) return false;
  const Stream* s = StreamAt(M(), ref);
  if (s == nullptr) {
    ReportSwatchFailure();
    return false;
  }
  g.SetForeColor(ui::Color::RGB(s->SlotColor));
  // Leaves a margin round the swatch: a cell 20 wide and 16 high gets a 12 by 10 block, with 5
  // free on the right and 4 below.
  g.FillRect(3, 2, g.Width() - 8, g.Height() - 6);
  return false;
}

void StreamsPage::ReportSwatchFailure() {
  // A message box inside a paint would be painted over and shown again.
  if (swatch_failure_reported_) return;
  // Set before the box is queued, so that paints arriving before it opens do not queue more.
  swatch_failure_reported_ = true;
  // The queued call must not keep the page alive; if the window has closed by then, no box
  // appears.
  std::weak_ptr<StreamsPage> weak = weak_from_this();
  wxTheApp->CallAfter([weak] {
    if (weak.lock()) ui::MsgBox("Error in ListBoxDataPort_CellBackGroundPaint");
  });
}

bool StreamsPage::ListboxDataPort_KeyDown(int key) {
  ui::RowModel& rows = List().Rows();
  const int selected = rows.ListIndex();
  switch (key) {
    case ui::kKeyUp:
    case ui::kKeyDown: {
      // Works out the row the arrow leads to and fills the panel for it, without setting the
      // list's selection here. The target is held inside the list: with 5 rows, Down on row 4
      // gives 5 and falls back to 4. In an empty list it ends at -1, which RefreshStreamDef
      // ignores because there are no rows.
      int target = selected + (key == ui::kKeyUp ? -1 : 1);
      if (target < 0) target = 0;
      if (target >= rows.RowCount()) target = rows.RowCount() - 1;
      RefreshStreamDef(target);
      break;
    }
    case ui::kKeyDelete:
    case ui::kKeyBackspace: {
      if (selected < 0 || LoadRunning()) break;
      const StreamRow row = RowAt(selected);
      // Only rows marked "M" can be deleted. The row is read before the deletion, while its cells
      // still match the model.
      if (row.mark != "M") break;
      // A refused deletion leaves viewer, mode and list untouched; state_ is told whether an
      // extraction is running so that it can decide.
      if (state_.Delete(M(), row, parser_.SampleExtractionRunning()) != DeleteResult::Deleted) break;
      // The viewer showed the selection, which the deletion clears.
      if (M().flgShowDataStream != 0 && Hooks().CloseDataStreamView) Hooks().CloseDataStreamView(parser_);
      ShowMode();
      RefreshPortList();
      break;
    }
    case ui::kKeyEscape:
      rows.ClearSelection();
      state_.Reset();
      ShowMode();
      break;
    default:
      break;
  }
  return false;
}

void StreamsPage::ListboxDataPort_CellAction(int row, int column) {
  if (column != 1 || RowsOutdated()) return;
  // Resolved before the click is handled, and kept as positions rather than a pointer; the stream
  // is looked up again below.
  const std::optional<StreamRef> ref = RowStream(row);
  if (!ref) return;
  // The press on the box is a press on its row as well.
  List().Rows().SetListIndex(row);
  ClickRow(row);
  if (Stream* s = StreamAt(M(), *ref)) s->Enable = List().Rows().CellCheck(row, 1) ? 1 : 0;
  // Comes after ClickRow so that the ticked row ends up as the selected stream. The frame is
  // redrawn last, when both the flag and the selection are in place.
  SelectStream(M(), *ref);
  RedrawFrame();
}

void StreamsPage::RedrawFrame() {
  // With no frames loaded, index 0 already fails this test, so nothing is drawn for an empty
  // trace.
  if (M().iFrameID >= M().Frames.size() || !Hooks().ShowFrameView) return;
  Hooks().ShowFrameView(parser_, M().iFrameID);
}

bool StreamsPage::ListboxDataPort_MouseDown(int x, int y) {
  // A press off the rows drops the current choice. A primary press on a row needs nothing here, as
  // CellClick handles it.
  const int row = List().RowFromXY(x, y);
  if (row < 0) {
    state_.Reset();
    ShowMode();
  } else if (List().SecondaryPress()) {
    // The menu acts on the selected stream: the row it is opened on.
    ClickRow(row);
  }
  return false;
}

bool StreamsPage::ListboxDataPort_ConstructContextualMenu(ui::MenuItem& base, int x, int y) {
  const int row = List().RowFromXY(x, y);
  // Off the rows the description is empty, and RowMenuItems decides from that text alone what to
  // offer.
  const std::string description = row >= 0 ? List().Rows().Cell(row, 7) : std::string();
  for (const std::string& item : RowMenuItems(description)) {
    base.Append(item == kShowContentItem ? "ShowStreamContent" : "AddToStreamLibrary", item);
  }
  return true;
}

bool StreamsPage::ListboxDataPort_ContextualMenuAction(ui::MenuItem& hit) {
  // The action is picked by a word in the caption, in any letter case, not by the item's name.
  // Rewording a menu item must keep "show" or "add", and a caption holding both would run both.
  const std::string caption = platform::ToUpper(hit.caption);
  if (caption.find("SHOW") != std::string::npos && !LoadRunning() && Hooks().StartSampleExtraction) {
    Hooks().StartSampleExtraction(parser_);
  }
  if (caption.find("ADD") != std::string::npos) AddSelectedToLibrary();
  return false;
}

void StreamsPage::AddSelectedToLibrary() {
  if (LoadRunning()) return;
  const Stream* s = StreamAt(M(), SelectedStream(M()));
  if (s == nullptr) return;
  // A stream set up in the last frame starts past the trace: no clock known.
  const uint32_t clock = s->iStartFrame < M().Frames.size() ? M().Frames[s->iStartFrame].BusFrequency : 0;
  const int64_t set = AddToStreamLibrary(*s, clock);
  // A negative result means there is no set to show, so the library window is left alone.
  if (set >= 0 && Hooks().ShowStreamLibrary) Hooks().ShowStreamLibrary(parser_, set);
}

// ---- Definition panel ----

void StreamsPage::RefreshStreamDef(int row) {
  ui::RowModel& rows = List().Rows();
  // An empty list is a normal state and returns without a message; a row that cannot be resolved
  // in a filled list is reported below.
  if (rows.RowCount() == 0 || RowsOutdated()) return;
  const std::optional<StreamRef> ref = RowStream(row);
  const Stream* found = ref ? StreamAt(M(), *ref) : nullptr;
  if (found == nullptr) {
    ui::MsgBox("Error in RefreshStreamDef");
    return;
  }
  // The fields' handlers rewrite the working definition as the fields are
  // set; every value below is read from the row's stream itself.
  const Stream& s = *found;
  // StreamAt has found a stream at this reference, so its device and port can be used as positions
  // here.
  const uint8_t address = M().CapturedDevices[static_cast<size_t>(ref->device)].Address;
  const uint8_t port =
      M().CapturedDevices[static_cast<size_t>(ref->device)].Ports[static_cast<size_t>(ref->port)].Number;
  Working().CopyFrom(s);
  // The field's handler runs RateRefresh while T_SampleInterval still shows the previous row. The
  // rate labels may therefore pass through mixed values until they are written again at the end of
  // this method.
  Field("T_StartFrame").SetText(Decimal(s.iStartFrame));
  Label("L_StartShape").SetText(StartShapeText(M().Frames, s.iStartFrame));
  Field("T_EndFrame").SetText(Decimal(s.iEndFrame));
  // Items start at address 1, so address 5 selects item 4, and address 0 gives -1, which clears
  // the choice. The port pop-up below starts at 0 and takes the number unchanged.
  SelectItem(Popup("PopDevAddr"), int64_t{address} - 1);
  SelectItem(Popup("PopPortNbr"), port);
  SelectItem(Popup("PopBlockPackingMode"), s.iBlockPackingMode);
  SelectItem(Popup("PopBlockGroupCount"), s.iBlockGroupCount - 1);
  SelectItem(Popup("PopPortFlowMode"), s.iPortFlowMode);
  SelectItem(Popup("PopActiveChannels"), s.iNbrOfChannels - 1);
  Field("T_SampleSize").SetText(Decimal(s.iSampleLength));
  // The field shows a converted interval, not the stored one. IntervalFromField in RateRefresh
  // converts it back with the group count, so the two must stay a matching pair.
  Field("T_SampleInterval").SetText(Decimal(IntervalField(s.iSampleInterval, s.iBlockGroupCount)));
  SelectItem(Popup("PopHStart"), s.iHStart);
  SelectItem(Popup("PopHStop"), s.iHStop);
  Field("T_BlockOffset").SetText(Decimal(s.iBlockOffset));
  Field("T_SubBlockOffset").SetText(Decimal(s.iSubBlockOffset));
  // A stream set up in the last frame starts past the trace: its own shape.
  int64_t rowsOfFrame = s.iFrameRows, columns = s.iFrameCols;
  if (s.iStartFrame < M().Frames.size()) {
    rowsOfFrame = M().Frames[s.iStartFrame].Rows;
    columns = M().Frames[s.iStartFrame].Columns;
  }
  const auto span = SpanOf(rowsOfFrame, columns, s.iSampleInterval);
  Label("L_XBlocks").SetText(BlocksText(span));
  Label("L_YFrames").SetText(FramesText(span));
  if (port != 0) {
    ShowBraView(false);
    Label("L_SampleRate").SetText(RateText(std::optional<double>(s.fSampleRate)));
  } else {
    ShowBraView(true);
    // The figures measure a copy: the listed stream keeps its slot map.
    Stream measured;
    measured.CopyFrom(s);
    ShowBraFigures(measured);
  }
  Label("L_PayloadRate").SetText(PayloadRateText(s.fSampleRate, s.iBlockGroupCount, s.iSampleInterval));
}

// L_SampleRate serves both views, holding a sampling rate or a bandwidth. Callers switch the view
// and then write the matching figure, or the heading and the number would disagree.
void StreamsPage::ShowBraView(bool bra) {
  Label("L_SR1").SetText(bra ? "Max BRA net bandwidth :" : "Sampling Rate :");
  Control("L_SR2").SetVisible(bra);
  Control("L_BRACapacity").SetVisible(bra);
}

// The stream is passed on as writable, so give it a copy when the original must not change, as
// RefreshStreamDef does.
void StreamsPage::ShowBraFigures(Stream& stream) {
  const BraInfo info = ShowBRAInfo(stream, M().Frames);
  Label("L_SampleRate").SetText(info.bandwidth);
  Label("L_BRACapacity").SetText(info.blockSize);
}

void StreamsPage::RateRefresh() {
  Stream& w = Working();
  const int64_t group = w.iBlockGroupCount;
  // The conversion depends on the group count, so a handler that changes the count has to store it
  // before calling RateRefresh.
  w.iSampleInterval = IntervalFromField(Number(Field("T_SampleInterval").Text()), group);
  if (M().iDumPortNbr == 0) {
    ShowBraView(true);
    ShowBraFigures(w);
  } else {
    ShowBraView(false);
    // Without the start frame the clock is unknown: the rate stands.
    if (w.iStartFrame < M().Frames.size()) Label("L_SampleRate").SetText(RateText(RefreshSampleRate(M(), w)));
  }
  Label("L_PayloadRate").SetText(PayloadRateText(w.fSampleRate, group, w.iSampleInterval));
}

void StreamsPage::BraRefresh() {
  // For other ports the sample size, column range and block offset do not enter the figures shown,
  // so there is nothing to update.
  if (M().iDumPortNbr != 0) return;
  ShowBraView(true);
  ShowBraFigures(Working());
}

void StreamsPage::T_StartFrame_TextChange() {
  // A frame outside the trace names no shape and no clock: the shape, the
  // rates and the definition's shape stay as they were.
  if (!SetStartFrame(M(), Working(), Number(Field("T_StartFrame").Text()))) return;
  Label("L_StartShape").SetText(StartShapeText(M().Frames, Working().iStartFrame));
  RateRefresh();
}

void StreamsPage::PopDevAddr_Change() { M().iDumSlaveAddr = Number(Popup("PopDevAddr").Text()); }

void StreamsPage::PopPortNbr_Change() {
  // Stored before the pop-ups below are set, because their handlers reach RateRefresh, which
  // branches on this number.
  M().iDumPortNbr = Number(Popup("PopPortNbr").Text());
  if (M().iDumPortNbr == 0) {
    // Port 0 forces these four choices to their first items. The figures are computed after that,
    // from the definition their handlers have updated.
    Popup("PopPortFlowMode").SetListIndex(0);
    Popup("PopBlockPackingMode").SetListIndex(0);
    Popup("PopActiveChannels").SetListIndex(0);
    Popup("PopBlockGroupCount").SetListIndex(0);
    ShowBraView(true);
    ShowBraFigures(Working());
    return;
  }
  ShowBraView(false);
  Stream& w = Working();
  if (w.iStartFrame < M().Frames.size()) Label("L_SampleRate").SetText(RateText(RefreshSampleRate(M(), w)));
}

void StreamsPage::PopBlockPackingMode_Change() {
  // No choice gives index -1 and counts as mode 0.
  const bool perChannel = Popup("PopBlockPackingMode").ListIndex() >= 1;
  Stream& w = Working();
  // The offsets are read back from the definition afterwards, so the fields show what it holds
  // under the new mode.
  SetPackingMode(w, perChannel ? 1 : 0);
  for (const char* name : {"Label20", "T_SubBlockOffset", "Label25"}) Control(name).SetVisible(perChannel);
  if (perChannel) Field("T_SubBlockOffset").SetText(Decimal(w.iSubBlockOffset));
  Field("T_BlockOffset").SetText(Decimal(w.iBlockOffset));
}

void StreamsPage::PopBlockGroupCount_Change() {
  // Must precede RateRefresh, which uses the count to convert the typed interval.
  Working().iBlockGroupCount = Number(Popup("PopBlockGroupCount").Text());
  RateRefresh();
}

void StreamsPage::PopPortFlowMode_Change() {
  Working().iPortFlowMode = std::max(0, Popup("PopPortFlowMode").ListIndex());
}

void StreamsPage::PopActiveChannels_Change() {
  const int64_t channels = Number(Popup("PopActiveChannels").Text());
  Working().iNbrOfChannels = channels;
  // The enable mask is derived from the channel count, so the two are always set together here.
  Working().iPortEnable = ChannelMask(channels);
}

void StreamsPage::T_SampleSize_TextChange() {
  const int64_t size = Number(Field("T_SampleSize").Text());
  if (size <= 0) {
    Working().iSampleLength = 1;
    // Clearing the field reads as 0 and puts a 1 back. Setting the text can run this handler
    // again, but that call sees 1 and takes the other branch, so it goes no deeper.
    Field("T_SampleSize").SetText("1");
  } else {
    Working().iSampleLength = size;
  }
  BraRefresh();
}

void StreamsPage::T_SampleInterval_TextChange() { RateRefresh(); }

void StreamsPage::PopHStart_Change() {
  Working().iHStart = Number(Popup("PopHStart").Text());
  BraRefresh();
}

void StreamsPage::PopHStop_Change() {
  Working().iHStop = Number(Popup("PopHStop").Text());
  BraRefresh();
}

void StreamsPage::T_BlockOffset_TextChange() {
  Working().iBlockOffset = Number(Field("T_BlockOffset").Text());
  BraRefresh();
}

void StreamsPage::B_CreateNewStream_Action() {
  // The model is read by a load or an extraction meanwhile: filing would
  // change it under the worker.
  if (LoadRunning() || parser_.SampleExtractionRunning()) return;
  // Read from the controls rather than the working definition, which does not follow all of them:
  // the sub-block offset's handler stores nothing, and Wire gives the end frame none.
  PanelValues v;
  v.deviceAddress = Number(Popup("PopDevAddr").Text());
  v.portNumber = Number(Popup("PopPortNbr").Text());
  v.startFrame = Number(Field("T_StartFrame").Text());
  v.endFrame = Number(Field("T_EndFrame").Text());
  // A pop-up without a choice reports -1, which is filed as 0.
  v.flowMode = std::max(0, Popup("PopPortFlowMode").ListIndex());
  v.packingMode = std::max(0, Popup("PopBlockPackingMode").ListIndex());
  v.groupCount = Number(Popup("PopBlockGroupCount").Text());
  v.channels = Number(Popup("PopActiveChannels").Text());
  v.interval = Number(Field("T_SampleInterval").Text());
  v.sampleSize = Number(Field("T_SampleSize").Text());
  v.hStart = Number(Popup("PopHStart").Text());
  v.hStop = Number(Popup("PopHStop").Text());
  v.blockOffset = Number(Field("T_BlockOffset").Text());
  v.subBlockOffset = Number(Field("T_SubBlockOffset").Text());
  // The last argument is true in update mode, where the definition replaces an existing stream
  // instead of adding one.
  const FileResult result = FileStreamDefinition(M(), v, state_.Mode() == PanelMode::Update);
  // Corrected values are shown even when nothing was filed, so these two lines stay ahead of the
  // return.
  if (result.intervalReset) Field("T_SampleInterval").SetText("1");
  if (result.sizeReset) Field("T_SampleSize").SetText("1");
  if (!result.filed) return;
  // The lists are rebuilt only after a successful filing, and the viewer is closed last, if the
  // result asks for it.
  RefreshPortList();
  if (Hooks().RefreshDP0List) Hooks().RefreshDP0List(parser_);
  if (result.closeViewer && Hooks().CloseDataStreamView) Hooks().CloseDataStreamView(parser_);
}

}  // namespace plomar::viewers
