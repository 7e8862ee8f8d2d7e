/*
 * Shows GPI signals over the frames of the parser's trace, with two cursors, zoom, scrolling, an
 * editable signal list and a background search. The signal table in gpi is the source: list edits
 * change it, BuildTraces turns it into matrix_, and the two drawing steps paint a grid picture and
 * then the traces over a copy of it. Scrolling passes through the scroll bar, whose change handler
 * sets iStartFrame and redraws. Nothing is drawn until Event_Open has built the matrix and set
 * opened_. The search runs on search_worker_ and is polled by timer1_; both are stopped before the
 * window goes.
 */
#include "plomar/viewers/gpi_view.h"

#include <algorithm>
#include <filesystem>

#include <wx/font.h>

#include "platform/files.h"
#include "plomar/model/module1.h"
#include "plomar/ui/keys.h"
#include "plomar/ui/style.h"
#include "plomar/viewers/ktr_parser.h"

namespace plomar::viewers {

namespace {

using ui::kLockBottom;
using ui::kLockLeft;
using ui::kLockRight;
using ui::kLockTop;

// Looked up on each call, so no reference to a closed parser window is kept. LastFrame and
// Event_CancelClose ask KtrParserOpen() before they come here.
TraceModel& Model() { return KtrParserWindow().Model(); }

// Paints the shapes in list order, so a later one covers an earlier one. Rectangles, lines and
// ovals need four numbers in xy, a text needs two, and a polygon takes the whole list.
void Replay(ui::Graphics& g, const std::vector<gpi::Shape>& shapes) {
  for (const gpi::Shape& s : shapes) {
    g.SetForeColor(ui::Color::RGB(s.color));
    switch (s.kind) {
      case gpi::Shape::Kind::FillRect:
        g.FillRect(s.xy[0], s.xy[1], s.xy[2], s.xy[3]);
        break;
      case gpi::Shape::Kind::Line:
        g.DrawLine(s.xy[0], s.xy[1], s.xy[2], s.xy[3]);
        break;
      case gpi::Shape::Kind::FillPolygon:
        g.FillPolygon(s.xy);
        break;
      case gpi::Shape::Kind::FillOval:
        g.FillOval(s.xy[0], s.xy[1], s.xy[2], s.xy[3]);
        break;
      case gpi::Shape::Kind::Text:
        g.DrawString(s.text, s.xy[0], s.xy[1]);
        break;
    }
  }
}

}  // namespace

// The window events are attached last, when every control exists, because their handlers use the
// controls without testing the pointers.
GpiView::GpiView() : ui::Window("GPI Logic Analyzer", 668, 512, {.min = {668, 480}, .max = {32000, 32000}}) {
  BeginBuild();
  CreateControls();
  EndBuild();
  SetContentSize(668, 512);
  on_open = [this] { Event_Open(); };
  on_resized = [this] { Event_Resized(); };
  on_cancel_close = [this] { return Event_CancelClose(); };
}

// Stops the worker and the timer here as well, for a window destroyed without passing
// Event_CancelClose.
GpiView::~GpiView() {
  search_worker_.Stop();
  if (timer1_) timer1_->SetMode(ui::Timer::Mode::Off);
}

void GpiView::CreateControls() {
  canvas_ = &Add<ui::Canvas>("C_LogicAnalyzer", 0, 0, 668, 250);
  canvas_->SetLocks(kLockLeft | kLockTop | kLockRight | kLockBottom);
  tabs_ = &Add<ui::TabPanel>("TabPanel1", 20, 280, 628, 212, std::vector<std::string>{"Signals"});
  tabs_->SetLocks(kLockLeft | kLockBottom);
  // Controls added from here to EndTab belong to the tab page; those after it sit on the window
  // itself and need their own locks.
  BeginTab(*tabs_, 0);
  list_ = &Add<ui::ListBox>("ListboxSignal", 40, 352, 340, 120, 5);
  search_ = &Add<ui::BevelButton>("B_Search", 392, 437, 70, 22, "Search");
  transition_ = &Add<ui::CheckBox>("CB_Transition", 392, 413, 100, 20, "Transition only");
  search_id_ = &Add<ui::Label>("L_SearchID", 494, 413, 134, 20, "123456 (1/1)");
  next_ = &Add<ui::BevelButton>("B_SearchNext", 568, 437, 60, 22, "Next");
  prev_ = &Add<ui::BevelButton>("B_SearchPrev", 494, 437, 60, 22, "Prev.");
  label1_ = &Add<ui::Label>("Label1", 40, 318, 340, 20, "Register based signal list (click Slv empty cell to add trace)");
  label11_ = &Add<ui::Label>("Label11", 392, 388, 96, 20, "GPI Search Value");
  search_value_ = &Add<ui::TextField>("T_GPISearchValue", 494, 387, 134, 22);
  progress_ = &Add<ui::ProgressBar>("ProgressBarSearch", 392, 464, 236, 8);
  legend_ = &Add<ui::Canvas>("CanvasCursor", 392, 320, 16, 58);
  cursor1_ = &Add<ui::Label>("L_Cursor1", 408, 318, 106, 30, "Frame ???");
  cursor2_ = &Add<ui::Label>("L_Cursor2", 408, 348, 106, 33, "Frame");
  // A time past 10 s is wider than the labels in the control font.
  cursor1_->SetCondensed(true);
  cursor2_->SetCondensed(true);
  separator_ = &Add<ui::Canvas>("Separator1", 514, 318, 4, 58);
  df_ = &Add<ui::Label>("L_DF", 520, 320, 120, 20, "Untitled");
  // The time difference of a long trace needs the free room on its right.
  dt_ = &Add<ui::Label>("L_DT", 521, 352, 147, 20, "Untitled");
  EndTab();
  scroll_ = &Add<ui::ScrollBar>("ScrollBarGPI", 131, 250, 536, 22, false);
  scroll_->SetLocks(kLockLeft | kLockRight | kLockBottom);
  zoom_in_ = &Add<ui::BevelButton>("B_ZoomIn", 98, 250, 30, 22, "+");
  zoom_in_->SetLocks(kLockLeft | kLockBottom);
  zoom_out_ = &Add<ui::BevelButton>("B_ZoomOut", 69, 250, 30, 22, "-");
  zoom_out_->SetLocks(kLockLeft | kLockBottom);
  label9_ = &Add<ui::Label>("Label9", 20, 253, 36, 20, "Zoom");
  label9_->SetLocks(kLockLeft | kLockBottom);
  timer1_ = std::make_unique<ui::Timer>();

  search_id_->SetVisible(false);
  next_->SetVisible(false);
  prev_->SetVisible(false);
  progress_->SetVisible(false);
  progress_->SetMaximum(100);
  progress_->SetValue(50);
  transition_->SetValue(true);
  cursor1_->SetTextColor(ui::Color::RGB(0xFF0000));
  cursor2_->SetTextColor(ui::Color::RGB(0x0000FF));
  // A placeholder range: Event_Open and every drawing of the traces set the real one.
  scroll_->SetRange(0, 100);
  scroll_->SetSteps(1, 20);
  list_->SetColumnWidths("32,80,45,90,*");
  list_->SetHasHeading(true);
  list_->SetHierarchical(false);
  list_->SetDragReorderRows(true);
  for (ui::BevelButton* b : {zoom_in_, zoom_out_}) {
    b->Widget()->SetFont(wxFont(wxFontInfo(ui::ToolkitPoints(16)).Family(wxFONTFAMILY_SWISS).Bold().FaceName("Verdana")));
  }
  separator_->Paint = [](ui::Graphics& g) {
    g.SetForeColor(ui::Color::RGB(0xA0A0A0));
    g.DrawLine(g.Width() / 2, 0, g.Width() / 2, g.Height());
  };

  // The handlers are attached after the initial values above, so none of those setters can call
  // into a half-built window.
  canvas_->MouseDown = [this](int x, int y) { return C_LogicAnalyzer_MouseDown(x, y); };
  canvas_->MouseDrag = [this](int x, int y) { C_LogicAnalyzer_MouseDrag(x, y); };
  canvas_->MouseUp = [this](int x, int y) { C_LogicAnalyzer_MouseUp(x, y); };
  list_->HeaderPressed = [](int) { return true; };  // the list is never sorted
  list_->CellClick = [this](int r, int c, int x, int y) { return ListboxSignal_CellClick(r, c, x, y); };
  list_->DragReorder = [this](int p, int parent) { return ListboxSignal_DragReorderRows(p, parent); };
  list_->KeyDown = [this](int key) { return ListboxSignal_KeyDown(key); };
  list_->MouseDown = [this](int x, int y) { return ListboxSignal_MouseDown(x, y); };
  list_->CellAction = [this](int r, int c) { ListboxSignal_CellAction(r, c); };
  list_->ConstructContextualMenu = [this](ui::MenuItem& base, int x, int y) {
    return ListboxSignal_ConstructContextualMenu(base, x, y);
  };
  list_->ContextualMenuAction = [this](ui::MenuItem& hit) { return ListboxSignal_ContextualMenuAction(hit); };
  search_->Action = [this] { B_Search_Action(); };
  transition_->Action = [this] { CB_Transition_Action(); };
  next_->Action = [this] { B_SearchNext_Action(); };
  prev_->Action = [this] { B_SearchPrev_Action(); };
  search_value_->TextChange = [this] { T_GPISearchValue_TextChange(); };
  legend_->MouseDown = [this](int x, int y) { return CanvasCursor_MouseDown(x, y); };
  scroll_->ValueChanged = [this] { ScrollBarGPI_ValueChanged(); };
  zoom_in_->Action = [this] { B_ZoomIn_Action(); };
  zoom_out_->Action = [this] { B_ZoomOut_Action(); };
  timer1_->Action = [this] { Timer1_Action(); };
  // The first tick with no search running hides the result controls and switches the timer off.
  // B_Search_Action starts it again with a period of 50 ms.
  timer1_->SetPeriod(1000);
  timer1_->SetMode(ui::Timer::Mode::Multiple);
}

// ---- Opening, resizing, closing ----

void GpiView::Event_Open() {
  const std::filesystem::path icon = Module1::ResourcesFolder() / "Plomar.ico";
  if (!Module1::ResourcesFolder().empty() && platform::Exists(icon)) SetIconFile(icon.string());
  for (int c = 0; c < 5; ++c) {
    static const char* const kHeadings[] = {"Slv", "Register", "Mask", "Label", "Search"};
    list_->SetHeading(c, kHeadings[c]);
  }
  scroll_->SetRange(0, static_cast<int>(LastFrame()));
  // If this raises a change, TraceRedraw returns at once, as opened_ is not set yet.
  scroll_->SetValue(0);
  DrawCursorCanvas();
  // The list has to be filled before BuildTraces, which takes the number of signals from its rows.
  PopulateSignalList();
  search_value_->SetText(Module1::strGPISearchText);
  // The cursors start on the first and the last frame, so the first readout covers the whole
  // trace.
  iCursor1Pos = 0;
  iCursor2Pos = LastFrame();
  RefreshCursorInfo();
  BuildTraces();
  // Set after the matrix exists and before the drawing, since FullRedraw does nothing without it.
  opened_ = true;
  FullRedraw();
  Model().flgShowGPI = 1;
}

void GpiView::Event_Resized() {
  // Nothing to draw until the open step has built the matrix.
  if (!opened_) return;
  FullRedraw();
}

bool GpiView::Event_CancelClose() {
  // The parser window may already be gone, and its model with it, so the flag is cleared only
  // while it is open.
  if (KtrParserOpen()) Model().flgShowGPI = 0;
  // The worker stops at its next frame and is joined before the window goes.
  search_worker_.Stop();
  timer1_->SetMode(ui::Timer::Mode::Off);
  return false;
}

// With no parser window the result is -1, so that LastFrame() + 1 is a frame count of 0.
int64_t GpiView::LastFrame() const { return KtrParserOpen() ? Model().Frames.LastIndex() : -1; }

// ---- Matrix and drawing ----

void GpiView::BuildTraces() {
  // The rows of the list and the signal table have to agree when this runs, so handlers that add,
  // remove or move a signal change both first.
  const size_t n = static_cast<size_t>(list_->Rows().RowCount());
  matrix_ = gpi::BuildTraces(Model(), gpi::SignalTable(n));
  // Counts the rows ahead of the first signal too, because the grid is laid out for all of them.
  iNbrOfTraces = static_cast<int64_t>(n) + gpi::kFirstSignalRow;
}

// Drawing takes a copy of these four values, so zoom, start and cursors have to be set before a
// redraw.
gpi::ViewPosition GpiView::Position() const { return {fZoom, iStartFrame, iCursor1Pos, iCursor2Pos}; }

wxSize GpiView::CanvasSize() const {
  const wxSize s = canvas_->Widget()->GetSize();
  // At least one pixel each way, so that a collapsed canvas still gives a valid picture size.
  return {std::max(s.GetWidth(), 1), std::max(s.GetHeight(), 1)};
}

std::shared_ptr<ui::Picture> GpiView::DrawLogicGrid() {
  auto picture = std::make_shared<ui::Picture>(CanvasSize().GetWidth(), CanvasSize().GetHeight());
  ui::Graphics& g = picture->GetGraphics();
  // Texts are measured with the graphics of the picture they are painted on, so the layout matches
  // the font in use.
  gpi::Drawing d = gpi::DrawLogicGrid(picture->Width(), picture->Height(), Position(), LastFrame(), iNbrOfTraces,
                                      [&g](const std::string& t) { return g.StringWidth(t); });
  Replay(g, d.shapes);
  // The end of the visible range is known only after the layout. FrameAtX and the centring on a
  // cursor need it later.
  iEndFrame = d.endFrame;
  return picture;
}

// Paints over a copy of the grid, which leaves grid_ reusable for the next scroll step. matrix_
// must have been built.
std::shared_ptr<ui::Picture> GpiView::DrawLogicTraces(const ui::Picture& grid) {
  auto picture = std::make_shared<ui::Picture>(CanvasSize().GetWidth(), CanvasSize().GetHeight());
  ui::Graphics& g = picture->GetGraphics();
  g.DrawPicture(grid, 0, 0);
  gpi::Drawing d = gpi::DrawLogicTraces(picture->Width(), picture->Height(), Position(), LastFrame(), *matrix_,
                                        [&g](const std::string& t) { return g.StringWidth(t); });
  Replay(g, d.shapes);
  iEndFrame = d.endFrame;
  ++trace_drawings_;
  // The range alone does not notify, so this cannot re-enter the drawing.
  scroll_->SetRange(0, static_cast<int>(std::max<int64_t>(d.scrollMaximum, 0)));
  return picture;
}

// For changes that affect the grid as well: size, zoom or the set of signals. The grid comes first
// because the traces are painted on it.
void GpiView::FullRedraw() {
  if (!opened_) return;
  grid_ = DrawLogicGrid();
  traces_ = DrawLogicTraces(*grid_);
  canvas_->SetBackdrop(traces_);
}

// The cheaper redraw for a moved start or cursor: it reuses the last grid and does nothing before
// there is one.
void GpiView::TraceRedraw() {
  if (!opened_ || !grid_) return;
  traces_ = DrawLogicTraces(*grid_);
  canvas_->SetBackdrop(traces_);
}

void GpiView::RebuildAndRedraw() {
  // The matrix goes first because it also sets iNbrOfTraces, which the grid reads.
  BuildTraces();
  FullRedraw();
}

// Draws the red mark of cursor 1 in the upper half and the blue one of cursor 2 in the lower half,
// in the colours of their labels. CanvasCursor_MouseDown relies on this split.
void GpiView::DrawCursorCanvas() {
  auto picture = std::make_shared<ui::Picture>(legend_->Width(), legend_->Height());
  ui::Graphics& g = picture->GetGraphics();
  g.SetForeColor(ui::Color::RGB(0xFFFFFF));
  g.FillRect(0, 0, picture->Width(), picture->Height());
  g.SetForeColor(ui::Color::RGB(0xFF0000));
  g.FillPolygon({0, 4, 6, 16, 12, 4});
  g.DrawLine(6, 16, 6, 22);
  g.SetForeColor(ui::Color::RGB(0x0000FF));
  g.FillOval(0, 32, 12, 12);
  g.DrawLine(6, 44, 6, 50);
  legend_->SetBackdrop(picture);
}

void GpiView::RefreshCursorInfo() {
  const gpi::CursorTexts t = gpi::CursorReadouts(Model().Frames, iCursor1Pos, iCursor2Pos);
  cursor1_->SetText(t.cursor1);
  cursor2_->SetText(t.cursor2);
  df_->SetText(t.frames);
  dt_->SetText(t.time);
}

// ---- Cursors, panning, scrolling, zoom ----

bool GpiView::C_LogicAnalyzer_MouseDown(int x, int y) {
  // A press in the band starts a pan but does not end the handler, so the same press can also
  // place a cursor.
  if (gpi::InPanBand(x, y, CanvasSize().GetWidth(), CanvasSize().GetHeight())) {
    flgTraceMove = 1;
    iXinit = x;
  }
  const int64_t f = gpi::FrameAtX(x, fZoom, iStartFrame, iEndFrame);
  bool moved = false;
  // Shift places cursor 1 and Control cursor 2; with both held they land on the same frame. The
  // comparison is made before the assignment, so a click on the frame a cursor already has costs
  // no redraw.
  if (canvas_->ShiftPress()) {
    moved |= f != iCursor1Pos;
    iCursor1Pos = f;
  }
  if (canvas_->ControlPress()) {
    moved |= f != iCursor2Pos;
    iCursor2Pos = f;
  }
  if (moved) {
    TraceRedraw();
    RefreshCursorInfo();
  }
  return true;
}

void GpiView::C_LogicAnalyzer_MouseDrag(int x, int /*y*/) {
  if (flgTraceMove != 1) return;
  const int64_t d = gpi::PanFrames(x, iXinit, fZoom);
  // iXinit stays put while the movement is less than a frame, so small steps add up instead of
  // being lost.
  if (d == 0) return;
  // With a start of 100, a d of 30 gives 70; with a start of 10 it would give -20 and is held at
  // 0.
  iStartFrame = std::clamp<int64_t>(iStartFrame - d, 0, std::max(scroll_->Maximum(), 0));
  ShowFrame(iStartFrame);
  iXinit = x;
}

void GpiView::C_LogicAnalyzer_MouseUp(int /*x*/, int /*y*/) { flgTraceMove = 0; }

bool GpiView::CanvasCursor_MouseDown(int /*x*/, int y) {
  // Dividing by 2.0 keeps the half pixel of an odd height: at 57 the limit is 28.5, so y 28 still
  // means cursor 1.
  const int64_t target = static_cast<double>(y) < legend_->Widget()->GetSize().GetHeight() / 2.0 ? iCursor1Pos : iCursor2Pos;
  ShowFrame(gpi::CentredStart(target, iEndFrame - iStartFrame, scroll_->Maximum()));
  return true;
}

// Brings a frame to the left edge by way of the scroll bar, whose change handler does the drawing.
// The frame is limited to the int range before the cast, as the bar holds an int.
void GpiView::ShowFrame(int64_t frame) {
  iStartFrame = frame;
  scroll_->SetValue(static_cast<int>(std::clamp<int64_t>(frame, INT32_MIN, INT32_MAX)));
  // An unchanged (or clamped) value raises no change: keep the start with it.
  if (iStartFrame != scroll_->Value()) {
    iStartFrame = scroll_->Value();
    TraceRedraw();
  }
}

void GpiView::ScrollBarGPI_ValueChanged() {
  iStartFrame = scroll_->Value();
  TraceRedraw();
}

void GpiView::B_ZoomIn_Action() {
  // The grid depends on the zoom, so both pictures are made anew. The start frame is kept, and the
  // trace drawing updates the scroll range.
  fZoom = gpi::ZoomedIn(fZoom);
  FullRedraw();
}

void GpiView::B_ZoomOut_Action() {
  // The frame count is passed along with the current zoom.
  fZoom = gpi::ZoomedOut(fZoom, LastFrame() + 1);
  FullRedraw();
}

// ---- Signal list ----

void GpiView::PopulateSignalList() {
  ui::RowModel& rows = list_->Rows();
  // The list is filled anew from the signal table, so that row i is signal i. Editing, removing
  // and moving all use the row number as the signal's index.
  rows.RemoveAllRows();
  for (size_t i = 0; i < gpi::SignalCount(); ++i) {
    const gpi::SignalRow cells = gpi::SignalRowTexts(i);
    const int row = rows.AddRow(cells[0]);
    for (int c = 1; c < 5; ++c) rows.SetCell(row, c, cells[static_cast<size_t>(c)]);
  }
}

bool GpiView::ListboxSignal_MouseDown(int x, int y) {
  // With a row height of 20 the first accepted y is 22.
  if (y <= 16 || y < list_->RowHeight() + 2) return false;  // the heading
  // A signal is added only by a click below the last row and within the first column, which is 32
  // pixels wide.
  if (list_->RowFromXY(x, y) != -1 || x >= 33) return false;
  // The table grows first and the row shows what it then holds. The traces are not rebuilt here:
  // the new signal enters the matrix at the next rebuild.
  const size_t i = gpi::AddSignal();
  ui::RowModel& rows = list_->Rows();
  const gpi::SignalRow cells = gpi::SignalRowTexts(i);
  const int row = rows.AddRow(cells[0]);
  for (int c = 1; c < 5; ++c) rows.SetCell(row, c, cells[static_cast<size_t>(c)]);
  return false;
}

bool GpiView::ListboxSignal_CellClick(int row, int column, int /*x*/, int /*y*/) {
  iSelectedRow = row;
  iSelectedCol = column;
  // The first column is not typed into: its value comes from the context menu. The other cells
  // become editable when clicked.
  list_->Rows().SetCellType(row, column, column == 0 ? ui::CellType::Default : ui::CellType::Editable);
  return false;
}

void GpiView::ListboxSignal_CellAction(int row, int column) {
  // iValReg carries a register value chosen from the menu while the cell was being edited. The
  // level returned tells how much to redo: 2 rebuilds the matrix, 1 only draws again, and other
  // values do neither.
  const gpi::CellEdit e = gpi::EditSignalCell(row, column, list_->Rows().Cell(row, column), iValReg);
  // The register cell shows the text EditSignalCell returns, which need not be what was typed.
  if (column == 1) list_->Rows().SetCell(row, 1, e.text);
  if (e.level == 2) {
    RebuildAndRedraw();
  } else if (e.level == 1) {
    FullRedraw();
  }
}

bool GpiView::ListboxSignal_KeyDown(int key) {
  const int s = list_->Rows().ListIndex();
  if ((key == ui::kKeyDelete || key == ui::kKeyBackspace) && s != -1) {
    // The signal and its row go together, before the rebuild; otherwise the rows after it would
    // stand for the wrong signals.
    gpi::RemoveSignal(static_cast<size_t>(s));
    list_->Rows().RemoveRow(s);
    RebuildAndRedraw();
  } else if (key == ui::kKeyEscape) {
    list_->Rows().ClearSelection();
  }
  return false;
}

bool GpiView::ListboxSignal_DragReorderRows(int newPosition, int /*parentRow*/) {
  // The move is made in the signal table and the list is refilled from it. A refused move changes
  // nothing.
  if (gpi::MoveSignal(list_->DraggedRow(), newPosition)) {
    PopulateSignalList();
    RebuildAndRedraw();
  }
  return true;
}

bool GpiView::ListboxSignal_ConstructContextualMenu(ui::MenuItem& base, int x, int y) {
  // The cell under the pointer is remembered, because ListboxSignal_ContextualMenuAction gets only
  // the chosen item.
  iSelectedRow = list_->RowFromXY(x, y);
  iSelectedCol = list_->ColumnFromXY(x, y);
  if (iSelectedRow < 0) return true;  // below the last row: no item
  std::vector<std::string> items;
  if (iSelectedCol == 0) {
    items = gpi::SlaveMenu(Model());
  } else if (iSelectedCol == 1) {
    // The registers on offer depend on the slave shown in column 0 of the same row.
    items = gpi::RegisterMenu(Model(), list_->Rows().Cell(static_cast<int>(iSelectedRow), 0), iSlaveID);
  }
  for (size_t i = 0; i < items.size(); ++i) base.Append("Item" + std::to_string(i), items[i]);
  return true;
}

bool GpiView::ListboxSignal_ContextualMenuAction(ui::MenuItem& hit) {
  const int r = static_cast<int>(iSelectedRow);
  // The remembered row can be -1, from a click below the rows, so it is checked against the signal
  // table before use.
  if (r < 0 || static_cast<size_t>(r) >= gpi::SignalCount()) return true;
  gpi::MenuChoice choice;
  if (iSelectedCol == 0) {
    choice = gpi::ChooseSlave(r, hit.caption);
    list_->Rows().SetCell(r, 0, choice.text);
  } else if (iSelectedCol == 1) {
    choice = gpi::ChooseRegister(r, hit.caption);
    // Only an open editor of that cell takes the value at the end of its
    // edit; otherwise the cell shows it now and nothing stays pending.
    if (list_->Editing()) {
      iValReg = choice.value;
      list_->SetActiveCellText(choice.text);
    } else {
      list_->Rows().SetCell(r, 1, choice.text);
    }
  } else {
    return true;
  }
  // Choosing the value already set spares the rebuild.
  if (choice.changed) RebuildAndRedraw();
  return true;
}

// ---- Search ----

void GpiView::T_GPISearchValue_TextChange() { Module1::strGPISearchText = search_value_->Text(); }

// The worker gets the mode with each click, 1 when ticked and 0 otherwise.
void GpiView::CB_Transition_Action() { search_worker_.SetMode(transition_->Value() ? 1 : 0); }

void GpiView::B_Search_Action() {
  Module1::strGPISearchText = search_value_->Text();
  progress_->SetValue(0);
  // The bar counts in blocks of 512 frames so that it moves in visible steps: a last frame of
  // 100000 gives a maximum of 195. With no frames the -1 is raised to 0.
  progress_->SetMaximum(static_cast<int>(std::max<int64_t>(LastFrame(), 0) / 512));
  progress_->SetVisible(true);
  timer1_->SetPeriod(50);
  timer1_->SetMode(ui::Timer::Mode::Multiple);
  // A press during a running search starts no second one; it only resets the bar and the timer.
  if (!search_worker_.Running()) {
    search_worker_.Start(matrix_, Module1::strGPISearchText, Module1::strGPISearchValue);
  }
}

void GpiView::Timer1_Action() {
  if (search_worker_.Running()) {
    // Shifting by 9 divides by 512, the unit of the maximum: frame 51200 stands at 100.
    progress_->SetValue(static_cast<int>(search_worker_.Frame() >> 9));
    return;
  }
  uint32_t first = 0;
  // Reached once the worker has ended. Asking for result 0 tells whether there is any hit, and the
  // controls for stepping through hits appear only then.
  if (search_worker_.Result(0, first)) {
    search_id_->SetVisible(true);
    prev_->SetVisible(true);
    next_->SetVisible(true);
    iSearchFrameID = 0;
    ShowSearchHit();
    FullRedraw();
  } else {
    search_id_->SetVisible(false);
    prev_->SetVisible(false);
    next_->SetVisible(false);
  }
  progress_->SetVisible(false);
  // Each search is reported once; without this the view would jump back to the first hit at every
  // tick.
  timer1_->SetMode(ui::Timer::Mode::Off);
}

void GpiView::ShowSearchHit() {
  uint32_t frame = 0;
  // With no result at this index the label and the view stay as they are.
  if (!search_worker_.Result(static_cast<size_t>(iSearchFrameID), frame)) return;
  // The index counts from 0 and the text from 1: the first of three hits, in frame 5120, reads
  // "Frame 5120 (1/3)".
  search_id_->SetText("Frame " + std::to_string(frame) + " (" + std::to_string(iSearchFrameID + 1) + "/" +
                      std::to_string(search_worker_.ResultCount()) + ")");
  // Through the scroll bar, so that the next scroll starts from the hit.
  ShowFrame(frame);
}

void GpiView::B_SearchNext_Action() {
  const auto count = static_cast<int64_t>(search_worker_.ResultCount());
  // Without this test the limit count - 1 would make the index -1.
  if (count == 0) return;
  // Stepping stops at the last hit and does not wrap: with three hits the index stays at 2.
  iSearchFrameID = std::min(iSearchFrameID + 1, count - 1);
  ShowSearchHit();
}

void GpiView::B_SearchPrev_Action() {
  if (search_worker_.ResultCount() == 0) return;
  // Stops at the first hit in the same way.
  iSearchFrameID = std::max<int64_t>(iSearchFrameID - 1, 0);
  ShowSearchHit();
}

// ---- Accessor and the parser's hooks ----

GpiView& GpiViewWindow() {
  GpiView& w = ui::SingleInstance<GpiView>::Get();
  w.Show();
  return w;
}

bool GpiViewOpen() { return ui::SingleInstance<GpiView>::IsOpen(); }

// These hooks are assigned, not chained, so an earlier handler in either place is replaced.
void InstallGpiViewHooks() {
  Hooks().ShowGpiView = [](KtrParser& parser, int64_t frame) {
    parser.Model().flgShowGPI = 1;
    GpiView& view = GpiViewWindow();
    // Comes after the window is shown, because opening it puts the scroll bar back to 0.
    view.ShowFrame(frame);
  };
  Hooks().CloseGpiView = [](KtrParser&) {
    // Peek with a null test, so that a close request with no view open does nothing.
    if (GpiView* view = ui::SingleInstance<GpiView>::Peek()) view->Close();
  };
}

}  // namespace plomar::viewers
