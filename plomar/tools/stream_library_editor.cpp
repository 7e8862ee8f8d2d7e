#include "plomar/tools/stream_library_editor.h"

#include <algorithm>
#include <filesystem>

#include <wx/font.h>
#include <wx/window.h>

#include "platform/files.h"
#include "plomar/model/module1.h"
#include "plomar/ui/core/row_model.h"
#include "plomar/workspace/main_actions.h"

namespace plomar::tools {

namespace {

using ui::kLockBottom;
using ui::kLockLeft;
using ui::kLockRight;
using ui::kLockTop;
constexpr unsigned kGroup = kLockTop | kLockRight;
// Left of the client area by more than T_Dum's width.
constexpr int kDumLeft = -1000;

std::vector<std::string> Numbers(int from, int to) {
  std::vector<std::string> rows;
  for (int i = from; i <= to; ++i) rows.push_back(std::to_string(i));
  return rows;
}

}  // namespace

FrameView& FrameView::Instance() {
  const bool made = !ui::SingleInstance<FrameView>::IsOpen();
  FrameView& w = ui::SingleInstance<FrameView>::Get();
  if (made) w.Show();
  w.Frame()->Raise();
  return w;
}

FrameView* FrameView::IfOpen() { return ui::SingleInstance<FrameView>::Peek(); }

void FrameView::CloseIfOpen() {
  if (FrameView* w = IfOpen()) w->Close();
}

FrameView::FrameView() : ui::Window(kWindowTitle, kWidth, kHeight, {.min = {kWidth, kHeight}, .max = {32000, 32000}}) {
  editor_ = std::make_unique<streameditor::StreamEditor>(Module1::Streams, host);
  BeginBuild();
  CreateControls();
  EndBuild();
  BindHandlers();
  on_open = [this] { Event_Open(); };
  on_cancel_close = [] {
    if (host) host->SetFrameViewerOpen(false);
    return false;
  };
  on_close = [] { workspace::WithdrawOtherWindow(workspace::OtherWindow::FrameView); };
  on_resized = [this] { DrawStreams(0); };
}

FrameView::~FrameView() = default;

ui::Label& FrameView::MakeLabel(const std::string& name, const std::string& text, int x, int y, int w, int h,
                                unsigned locks) {
  auto& l = Add<ui::Label>(name, x, y, w, h, text);
  l.SetLocks(locks);
  return l;
}

ui::PopupMenu& FrameView::MakePopup(const std::string& name, const std::vector<std::string>& rows, int x, int y,
                                    int w, int h) {
  auto& p = Add<ui::PopupMenu>(name, x, y, w, h);
  p.AddRows(rows);
  p.SetListIndex(0);
  p.SetLocks(kGroup);
  return p;
}

ui::TextField& FrameView::MakeField(const std::string& name, const std::string& text, int x, int y, int w, int h) {
  auto& t = Add<ui::TextField>(name, x, y, w, h);
  t.SetText(text);
  t.SetLocks(kGroup);
  return t;
}

void FrameView::CreateControls() {
  canvas_ = &Add<ui::Canvas>("C_FramePicture", 20, 15, 300, 644);
  canvas_->SetLocks(kLockLeft | kLockTop | kLockRight | kLockBottom);
  list_ = &Add<ui::ListBox>("ListDataStream", 352, 514, 408, 177, 4);
  list_->SetLocks(kLockTop | kLockRight | kLockBottom);
  list_->SetColumnWidths("36,36,36,*");
  list_->SetHasHeading(true);
  scroll_frame_ = &Add<ui::ScrollBar>("ScrollFrame", 323, 15, 16, 644, true);
  scroll_frame_->SetLocks(kLockTop | kLockRight | kLockBottom);
  scroll_frame_->SetRange(0, 48);
  scroll_frame_->SetSteps(1, 48);

  Add<ui::GroupBox>("GroupBox1", 352, 143, 408, 359, "Data Stream Definition").SetLocks(kGroup);
  MakeLabel("Label6", "Block Packing Mode", 361, 194, 144, 21, kGroup);
  packing_ = &MakePopup("PopBlockPackingMode", {"Block-per-Port", "Block-per-Channel"}, 517, 193, 188, 22);
  MakeLabel("Label8", "HStart", 465, 360, 40, 21, kGroup);
  h_start_ = &MakePopup("PopHStart", Numbers(0, 15), 517, 359, 67, 22);
  MakeLabel("Label9", "HStop", 589, 360, 43, 21, kGroup);
  h_stop_ = &MakePopup("PopHStop", Numbers(0, 15), 638, 359, 67, 22);
  MakeLabel("Label10", "Sub-Frame :", 361, 360, 100, 21, kGroup);
  MakeLabel("Label11", "Block Offset", 361, 387, 144, 21, kGroup);
  block_offset_ = &MakeField("T_BlockOffset", "0", 517, 386, 67, 24);
  sub_label_ = &MakeLabel("Label12", "Sub-Block Offset", 361, 416, 144, 21, kGroup);
  sub_block_offset_ = &MakeField("T_SubBlockOffset", "0", 517, 415, 67, 24);
  MakeLabel("Label13", "Sample Interval", 361, 332, 144, 21, kGroup);
  MakeLabel("Label14", "Number of Channels", 361, 276, 144, 21, kGroup);
  interval_ = &MakeField("T_SampleInterval", "1", 517, 331, 67, 24);
  MakeLabel("Label24", "BitSlots", 591, 332, 51, 21, kGroup);
  MakeLabel("Label25", "BitSlots", 591, 387, 51, 21, kGroup);
  sub_unit_ = &MakeLabel("Label26", "BitSlots", 591, 416, 51, 21, kGroup);
  MakeLabel("Label27", "Port Flow Mode", 361, 250, 144, 21, kGroup);
  flow_ = &MakePopup("PopPortFlowMode", {"Isochronous", "Push", "Pull", "Asynchronous"}, 517, 249, 188, 22);
  MakeLabel("Label28", "Sample Length", 361, 303, 144, 21, kGroup);
  MakeLabel("Label29", "BitSlots", 591, 303, 51, 21, kGroup);
  sample_size_ = &MakeField("T_SampleSize", "1", 517, 302, 67, 24);
  // The rate lines reach the group's left edge and the buttons: their
  // captions and values read whole.
  sr1_ = &MakeLabel("L_SR1", "Sampling Rate", 356, 459, 152, 20, kGroup);
  add_ = &Add<ui::BevelButton>("B_Add", 678, 467, 70, 24, "Add");
  add_->SetLocks(kGroup);
  sample_rate_ = &MakeLabel("L_SampleRate", "0 kHz", 512, 459, 162, 20, kGroup);
  // The toolkit's push button reports only the click: "Test" needs its press
  // and release, which a canvas drawn as a button gives.
  test_ = &Add<ui::Canvas>("B_Test", 678, 435, 70, 24);
  test_->SetLocks(kGroup);
  warning_ = &MakeLabel("L_SampleWarning", "", 649, 305, 104, 47, kGroup);
  warning_->SetMultiline(true);
  group_ = &MakePopup("PopupBlockGroupCount", Numbers(1, 4), 518, 221, 66, 22);
  MakeLabel("Label7", "Block Group Count", 383, 222, 122, 21, kGroup);
  channels_ = &MakePopup("PopActiveChannels", Numbers(1, 8), 517, 275, 67, 22);
  // Only a shown field takes the focus on GTK, and in view it hands it on at
  // the first arrow key: T_Dum is shown, outside the client area (left of
  // it, held there by its left edge whatever the window's size).
  dum_ = &Add<ui::TextField>("T_Dum", kDumLeft, 302, 45, 24);
  dum_->SetLocks(kLockLeft | kLockTop);
  MakeLabel("Label31", "Data Type", 361, 166, 144, 21, kGroup);
  data_type_ = &MakePopup("PopDataType", {"Audio", "BTP / BRA"}, 517, 165, 188, 22);
  sr2_ = &MakeLabel("L_SR2", "BRA Block Size", 356, 478, 152, 20, kGroup);
  bra_ = &MakeLabel("L_BRACapacity", "14 to 15 bytes", 512, 478, 162, 20, kGroup);
  MakeLabel("L_SR3", "Payload Data Rate", 356, 440, 152, 20, kGroup);
  payload_ = &MakeLabel("L_PayloadRate", "0 kHz", 512, 440, 164, 20, kGroup);

  Add<ui::GroupBox>("GroupBox2", 352, 15, 408, 122, "Bus Configuration Parameters").SetLocks(kGroup);
  rows_ = &MakePopup("PopRows", streameditor::RowOptions(), 401, 74, 152, 24);
  MakeLabel("Label1", "Row", 361, 75, 34, 19, kGroup);
  columns_ = &MakePopup("PopColumns", streameditor::ColumnOptions(), 401, 102, 152, 24);
  // Four buttons stand for the segmented set control; only a click chooses.
  for (int s = 0; s < 4; ++s) {
    const std::string caption = std::string("Set ") + static_cast<char>('A' + s);
    segments_[static_cast<size_t>(s)] =
        &Add<ui::BevelButton>("SegCtrlLibrarySet" + std::to_string(s), 361 + 77 * s, 39, 77, 24, caption);
    segments_[static_cast<size_t>(s)]->SetLocks(kGroup);
  }
  MakeLabel("Label2", "Col", 361, 104, 34, 19, kGroup);
  bus_ = &MakeField("T_BusFrequency", "12,288", 645, 74, 65, 24);
  MakeLabel("Label3", "Frequency", 559, 75, 80, 22, kGroup);
  MakeLabel("Label4", "MHz", 714, 75, 33, 21, kGroup);
  frame_rate_ = &MakeField("T_FrameRate", "256", 645, 102, 65, 24);
  frame_rate_->SetReadOnly(true);
  MakeLabel("L_FrameRate", "kHz", 714, 102, 30, 24, kGroup);
  MakeLabel("Label30", "Frame Rate", 559, 102, 80, 22, kGroup);
  define_ = &Add<ui::BevelButton>("B_SetDefine", 692, 39, 56, 23, "Define");
  define_->SetLocks(kGroup);
  scroll_frames_ = &Add<ui::ScrollBar>("ScrollOverFrames", 20, 671, 200, 17, false);
  scroll_frames_->SetLocks(kLockLeft | kLockRight | kLockBottom);
  scroll_frames_->SetRange(0, 0);
  scroll_frames_->SetSteps(1, 5);
  scroll_frames_->SetVisible(false);
  counter_ = &MakeLabel("L_FrameCounter", "1/1", 232, 671, 88, 20, kLockRight | kLockBottom);
  counter_->SetVisible(false);

  for (ui::Label* l : {sr1_, sample_rate_, sr2_, bra_, payload_, FindAs<ui::Label>("L_SR3")}) {
    l->SetBold(true);
    l->SetTextColor(ui::Color::RGB(0xEB0B16));
  }
  warning_->SetTextColor(ui::Color::RGB(0x0000FF));
  sr2_->SetVisible(false);
  bra_->SetVisible(false);
  sub_label_->SetVisible(false);
  sub_block_offset_->SetVisible(false);
  sub_unit_->SetVisible(false);
  h_start_->SetListIndex(1);
  h_stop_->SetListIndex(1);
  for (ui::Control* c : std::initializer_list<ui::Control*>{rows_, columns_, bus_, frame_rate_}) c->SetEnabled(false);
}

template <class F>
void FrameView::User(F&& change) {
  if (showing_) return;
  change();
  ShowValues();
}

void FrameView::BindHandlers() {
  streameditor::StreamEditor& e = *editor_;
  data_type_->Change = [this] { User([this] { editor_->SetDataType(data_type_->ListIndex()); }); };
  packing_->Change = [this] { User([this] { editor_->SetPackingMode(packing_->ListIndex()); }); };
  group_->Change = [this] { User([this] { editor_->SetGroupCount(group_->ListIndex()); }); };
  flow_->Change = [this] { User([this] { editor_->SetFlowMode(flow_->ListIndex()); }); };
  channels_->Change = [this] { User([this] { editor_->SetChannels(channels_->ListIndex()); }); };
  h_start_->Change = [this] { User([this] { editor_->SetHStart(h_start_->ListIndex()); }); };
  h_stop_->Change = [this] { User([this] { editor_->SetHStop(h_stop_->ListIndex()); }); };
  rows_->Change = [this] { User([this] { editor_->SetRows(rows_->ListIndex()); }); };
  columns_->Change = [this] { User([this] { editor_->SetColumns(columns_->ListIndex()); }); };
  interval_->TextChange = [this] { User([this] { editor_->SetSampleInterval(interval_->Text()); }); };
  sample_size_->TextChange = [this] { User([this] { editor_->SetSampleSize(sample_size_->Text()); }); };
  block_offset_->TextChange = [this] { User([this] { editor_->SetBlockOffset(block_offset_->Text()); }); };
  sub_block_offset_->TextChange = [this] {
    User([this] { editor_->SetSubBlockOffset(sub_block_offset_->Text()); });
  };
  bus_->TextChange = [this] { User([this] { editor_->SetBusFrequency(bus_->Text()); }); };
  define_->Action = [this] { User([this] { editor_->SetDefine(!editor_->c.defineOn); }); };
  add_->Action = [this] { User([this] { editor_->AddOrUpdate(); }); };
  for (int s = 0; s < 4; ++s) {
    segments_[static_cast<size_t>(s)]->Action = [this, s] { User([this, s] { editor_->ChooseSet(s); }); };
  }
  test_->Paint = [this](ui::Graphics& g) {
    g.SetForeColor(ui::Color::RGB(0xE0E0E0));
    g.FillRect(0, 0, g.Width(), g.Height());
    g.SetForeColor(ui::Color::RGB(0x808080));
    g.DrawRect(0, 0, g.Width(), g.Height());
    g.SetForeColor(ui::Color::RGB(0));
    g.DrawString("Test", (g.Width() - g.StringWidth("Test")) / 2, (g.Height() + g.TextAscent()) / 2 - 1);
  };
  test_->MouseDown = [this](int, int) {
    editor_->TestPressed();
    return true;
  };
  test_->MouseUp = [this](int, int) { editor_->TestReleased(); };

  scroll_frames_->ValueChanged = [this] { User([this] { editor_->SetFrame(scroll_frames_->Value()); }); };
  scroll_frame_->ValueChanged = [this] {
    y_scroll_ = -scroll_frame_->Value();
    canvas_->Invalidate();
  };
  canvas_->Paint = [this](ui::Graphics& g) {
    if (frame_) g.DrawPicture(*frame_, 0, y_scroll_);
  };
  canvas_->MouseWheel = [this](int, int, int, int dy) {
    y_scroll_ -= dy;
    ClampScroll();
    canvas_->Invalidate();
    return false;
  };
  canvas_->MouseDown = [this](int, int y) {
    scroll_frame_drag_ = true;
    y_scroll_init_ = y;
    return true;
  };
  canvas_->MouseDrag = [this](int, int y) {
    if (!scroll_frame_drag_) return;
    y_scroll_ += y - y_scroll_init_;
    y_scroll_init_ = y;
    ClampScroll();
  };
  canvas_->MouseUp = [this](int, int) { scroll_frame_drag_ = false; };

  list_->CellBackgroundPaint = [this](ui::Graphics& g, int row, int column) {
    if (column != 0 || row < 0 || row >= list_->Rows().RowCount()) return false;
    const int64_t n = streameditor::ReadInteger(list_->Rows().Cell(row, 1));
    const StreamCollection& set = editor_->Set();
    if (n >= 0 && n < set.iNumberOfStream && n < static_cast<int64_t>(set.DataStream.size())) {
      g.SetForeColor(ui::Color::RGB(set.DataStream[static_cast<size_t>(n)].SlotColor));
      g.FillRect(3, 2, g.Width() - 6, g.Height() - 4);
    }
    return false;
  };
  list_->CellClick = [this](int row, int column, int, int) {
    User([this, row] { editor_->ClickStream(row); });
    if (column == 3) list_->EditCell(row, 3);
    return false;
  };
  list_->CellAction = [this](int row, int column) {
    if (column == 2) {
      User([this, row] { editor_->SetStreamEnabled(row, list_->Rows().CellCheck(row, 2)); });
    } else if (column == 3) {
      User([this, row] {
        editor_->RenameStream(row, list_->Rows().Cell(row, 3));
        editor_->RenameDone();
      });
    }
  };
  list_->KeyDown = [this](int key) {
    const int selected = list_->Rows().ListIndex();
    const bool editing = list_->Editing();
    User([this, selected, key, editing] { editor_->KeyDown(selected, key, editing); });
    return false;
  };
  list_->Change = [this] {
    if (list_->Rows().ListIndex() == -1) User([this] { editor_->SelectionLost(); });
  };

  e.onDrawGrid = [this] { DrawGrid(); };
  e.onDrawStreams = [this](int64_t mode) { DrawStreams(mode); };
  e.onStreamListRefilled = [this] { RefillStreamList(); };
  e.onFocusDum = [this] { dum_->Widget()->SetFocus(); };
}

void FrameView::Event_Open() {
  // A missing icon leaves the platform's own, without a message.
  const std::filesystem::path icon = Module1::ResourcesFolder() / "Plomar.ico";
  if (!Module1::ResourcesFolder().empty() && platform::Exists(icon)) SetIconFile(icon.string());
  SetTitle(kWindowTitle);
  if (host) host->SetFrameViewerOpen(true);
  list_->SetHeading(0, " ");
  list_->SetHeading(1, "ID");
  list_->SetHeading(2, "Ena");
  list_->SetHeading(3, "Description");
  showing_ = true;
  editor_->Open();
  showing_ = false;
  ShowValues();
}

void FrameView::RefillStreamList() {
  const bool was = showing_;
  showing_ = true;
  ui::RowModel& rows = list_->Rows();
  rows.RemoveAllRows();
  const StreamCollection& set = editor_->Set();
  for (size_t i = 0; i < set.DataStream.size(); ++i) {
    const int row = rows.AddRow({"", std::to_string(i), "", set.DataStream[i].Name});
    rows.SetCellType(row, 2, ui::CellType::CheckBox);
    rows.SetCellCheck(row, 2, set.DataStream[i].Enable == 1);
  }
  showing_ = was;
}

void FrameView::DrawGrid() {
  streameditor::DrawFrame(plan_, canvas_->Width(), editor_->iFrameRows, editor_->iFrameCols, editor_->iFrameID, 0,
                          editor_->DumStream);
  DrawStreams(-1);
}

void FrameView::DrawStreams(int64_t mode) {
  streameditor::StreamEditor& e = *editor_;
  // Mode -1: the empty grid of a new frame shape.
  const int64_t view = mode == 1 ? 1 : 0;
  streameditor::DrawFrame(plan_, std::max(canvas_->Width(), 77), e.iFrameRows, e.iFrameCols, e.iFrameID, view,
                          e.DumStream);
  if (mode >= 0) streameditor::DrawSlots(plan_, e.BuildShownFrame(view), e.Set(), e.DumStream);
  const streameditor::VerticalScroll scroll = streameditor::FrameScroll(e.iFrameRows, canvas_->Height());
  scroll_frame_->SetVisible(scroll.visible);
  if (scroll.visible) {
    scroll_frame_->SetRange(0, scroll.maximum);
    scroll_frame_->SetSteps(1, scroll.pageStep);
  }
  auto picture = std::make_shared<ui::Picture>(plan_.width, plan_.height);
  ui::Graphics& g = picture->GetGraphics();
  g.SetForeColor(ui::Color::RGB(plan_.background));
  g.FillRect(0, 0, plan_.width, plan_.height);
  for (const streameditor::PictureStep& s : plan_.steps) {
    g.SetForeColor(ui::Color::RGB(s.color));
    g.SetPenWidth(s.pen);
    switch (s.kind) {
      case streameditor::PictureStep::Kind::kFill:
        g.FillRect(s.x, s.y, s.x2, s.y2);
        break;
      case streameditor::PictureStep::Kind::kLine:
        g.DrawLine(s.x, s.y, s.x2, s.y2);
        break;
      case streameditor::PictureStep::Kind::kOutline:
        g.DrawRect(s.x, s.y, s.x2, s.y2);
        break;
      case streameditor::PictureStep::Kind::kText:
        g.DrawString(s.text, s.x, s.y);
        break;
    }
  }
  frame_ = picture;
  ClampScroll();
  canvas_->Invalidate();
}

void FrameView::ClampScroll() {
  const int height = frame_ ? frame_->Height() : 0;
  if (y_scroll_ > 0) y_scroll_ = 0;
  if (height + y_scroll_ < canvas_->Height()) y_scroll_ = std::min(canvas_->Height() - height, 0);
  const bool was = showing_;
  showing_ = true;
  if (scroll_frame_->Visible()) scroll_frame_->SetValue(-y_scroll_);
  showing_ = was;
  canvas_->Invalidate();
}

void FrameView::ShowValues() {
  const bool was = showing_;
  showing_ = true;
  const streameditor::EditorControls& c = editor_->c;
  auto pop = [](ui::PopupMenu* p, int64_t index, bool enabled) {
    if (p->ListIndex() != index) p->SetListIndex(static_cast<int>(index));
    if (p->Enabled() != enabled) p->SetEnabled(enabled);
  };
  pop(data_type_, c.dataType, true);
  pop(packing_, c.packingMode, c.packingEnabled);
  pop(group_, c.groupCount, c.groupEnabled);
  pop(flow_, c.flowMode, c.flowEnabled);
  pop(channels_, c.channels, c.channelsEnabled);
  pop(rows_, c.rows, c.defineOn);
  pop(columns_, c.columns, c.defineOn);
  if (h_start_->ListCount() != c.hOptions) {
    h_start_->DeleteAllRows();
    h_stop_->DeleteAllRows();
    h_start_->AddRows(Numbers(0, static_cast<int>(c.hOptions) - 1));
    h_stop_->AddRows(Numbers(0, static_cast<int>(c.hOptions) - 1));
  }
  pop(h_start_, c.hStart, true);
  pop(h_stop_, c.hStop, true);
  auto text = [](ui::TextField* t, const std::string& value) {
    if (t->Text() != value) t->SetText(value);
  };
  text(interval_, c.sampleInterval);
  text(sample_size_, c.sampleSize);
  sample_size_->Widget()->SetForegroundColour(c.sampleSizeRed ? wxColour(255, 0, 0) : wxColour(0, 0, 0));
  text(block_offset_, c.blockOffset);
  text(sub_block_offset_, c.subBlockOffset);
  text(bus_, c.busFrequency);
  text(frame_rate_, c.frameRate);
  bus_->SetEnabled(c.defineOn);
  frame_rate_->SetEnabled(c.defineOn);
  sub_label_->SetVisible(c.subBlockLineVisible);
  sub_block_offset_->SetVisible(c.subBlockLineVisible);
  sub_unit_->SetVisible(c.subBlockLineVisible);
  sr2_->SetVisible(c.braLineVisible);
  bra_->SetVisible(c.braLineVisible);
  sr1_->SetText(c.sr1);
  sample_rate_->SetText(c.sampleRate);
  payload_->SetText(c.payloadRate);
  warning_->SetText(c.sampleWarning);
  bra_->SetText(c.braCapacity);
  add_->SetCaption(c.addCaption);
  scroll_frames_->SetVisible(c.counterVisible);
  counter_->SetVisible(c.counterVisible);
  if (c.counterVisible) {
    scroll_frames_->SetRange(0, static_cast<int>(c.scrollMaximum));
    scroll_frames_->SetValue(static_cast<int>(editor_->iFrameID));
    counter_->SetText(c.counter);
  }
  // The chosen set's button reads in bold.
  for (int s = 0; s < 4; ++s) {
    wxWindow* button = segments_[static_cast<size_t>(s)]->Widget();
    wxFont font = button->GetFont();
    font.SetWeight(s == c.segment ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL);
    button->SetFont(font);
  }
  showing_ = was;
}

}  // namespace plomar::tools
