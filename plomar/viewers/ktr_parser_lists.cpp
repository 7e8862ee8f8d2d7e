// The trace parser's command lists: the full list's window over the frames,
// the filtered list of collapsed rows or search results, their cells, keys,
// wheel and context menu, and the search.
#include <algorithm>
#include <cctype>

#include "plomar/ui/keys.h"
#include "plomar/viewers/ktr_parser.h"

namespace plomar::viewers {

namespace {

// Ties two virtual list boxes to the frames in model_ and keeps them in step with the scroll bar
// and the frame view. A row of the full list is an offset from iFullFrameIndex, while a filtered
// row is a position in FilteredFrames(). RowFrame turns either into a frame number for clicks,
// arrow keys, cell colours and menus. A chosen frame then goes to ShowFrame, after MoveFullListTo
// when the full list's window has to move as well. The cell callbacks read model_ afresh, so
// changed frames or flags need a redraw but no copying.
constexpr const char* kColumnWidths = "60,32,30,30,20,20,20,45,*";

}  // namespace

// Both list pointers must be set before this runs. The callbacks keep this and the raw list
// pointer, so neither may go away while the lists can still call them.
void KtrParser::WireLists() {
  for (ui::VirtualListBox* list : {full_, filtered_}) {
    list->SetHasHeading(true);
    list->SetColumnWidths(kColumnWidths);
    list->SetRowHeight(18);
    list->SetBoldColumn(7, true);
    list->SortColumn = [](int) { return true; };
    list->CellTextPaint = [this, list](ui::Graphics& g, int64_t row, int column, int, int) {
      return CellTextPaint(g, *list, row, column);
    };
    list->ConstructContextualMenu = [this, list](ui::MenuItem& base, int x, int y) {
      return ConstructContextualMenu(*list, base, x, y);
    };
    list->ContextualMenuAction = [this](ui::MenuItem& hit) { return ContextualMenuAction(hit); };
  }
  filtered_->SetOwnScrollBar(true);
  filtered_->SetMultipleSelection(true);
  filtered_->SetAllowDragOut(true);

  // The full list shows a window of the frames from iFullFrameIndex on.
  full_->Rows().count = [this] { return full_rows_; };
  full_->Rows().texts = [this](int64_t row, std::vector<std::string>& cells) {
    // With iFullFrameIndex at 100, row 3 is frame 103. A row past the last frame leaves its cells
    // untouched, which happens when the trace ends inside the window.
    const int64_t f = model_.iFullFrameIndex + row;
    if (f < 0 || f >= static_cast<int64_t>(model_.Frames.size())) return;
    FrameRowTexts texts;
    FrameRowCells(model_.Frames[static_cast<size_t>(f)], static_cast<uint32_t>(f), Analysed(), texts);
    cells.assign(texts.begin(), texts.end());
  };
  // The filtered list is the collapsed list or the last search: the rows are
  // those frame numbers and nothing else.
  filtered_->Rows().count = [this] { return static_cast<int64_t>(FilteredFrames().size()); };
  filtered_->Rows().texts = [this](int64_t row, std::vector<std::string>& cells) {
    const auto& frames = FilteredFrames();
    if (row < 0 || static_cast<size_t>(row) >= frames.size()) return;
    const uint32_t f = frames[static_cast<size_t>(row)];
    // A listed number can lie beyond the frames held; the row then shows the bare number instead
    // of indexing past the end.
    if (f >= model_.Frames.size()) {
      cells.assign({std::to_string(f)});
      return;
    }
    FrameRowTexts texts;
    FrameRowCells(model_.Frames[f], f, Analysed(), texts);
    cells.assign(texts.begin(), texts.end());
  };

  full_->CellClick = [this](int64_t row, int, int, int) {
    if (const auto f = RowFrame(*full_, row)) {
      model_.iFullSelected = *f;
      ShowFrame(*f);
    }
    return false;
  };
  full_->KeyDown = [this](int key) { return ListboxFull_KeyDown(key); };
  full_->MouseWheel = [this](int, int, int, int notches) { return ListboxFull_MouseWheel(notches); };
  // Unlike a click in the full list, which leaves its window where it is, this one scrolls the
  // full list until the frame heads it.
  filtered_->CellClick = [this](int64_t row, int, int, int) {
    if (const auto f = RowFrame(*filtered_, row)) {
      MoveFullListTo(*f);
      ShowFrame(*f);
    }
    return false;
  };
  filtered_->KeyDown = [this](int key) { return ListboxFiltered_KeyDown(key); };
  filtered_->DragRow = [this](ui::DragItem& item, int64_t row) {
    item.private_text = "FI:" + filtered_->Rows().Cell(row, 0) + "\r\n";
    return true;
  };
}

// Returns a reference into model_, so the row count follows the vector as it grows. shows_search_
// picks the vector, so fetch it again after a switch.
const std::vector<uint32_t>& KtrParser::FilteredFrames() const {
  return shows_search_ ? model_.iSearchResults : model_.iFilteredID;
}

// Gives nothing for a negative row, a row past the list or a number without a frame, so callers
// may index Frames with the result. With 1000 frames and a window from 990, row 9 is frame 999 and
// row 10 gives nothing.
std::optional<uint32_t> KtrParser::RowFrame(ui::VirtualListBox& list, int64_t row) const {
  if (&list == filtered_) {
    const auto& frames = FilteredFrames();
    if (row < 0 || static_cast<size_t>(row) >= frames.size()) return std::nullopt;
    const uint32_t f = frames[static_cast<size_t>(row)];
    if (f >= model_.Frames.size()) return std::nullopt;
    return f;
  }
  if (row < 0 || row >= full_rows_) return std::nullopt;
  const int64_t f = model_.iFullFrameIndex + row;
  if (f < 0 || f >= static_cast<int64_t>(model_.Frames.size())) return std::nullopt;
  return static_cast<uint32_t>(f);
}

FrameRowTexts KtrParser::RowTexts(ui::VirtualListBox& list, int64_t row) const {
  FrameRowTexts texts;
  if (const auto f = RowFrame(list, row)) FrameRowCells(model_.Frames[*f], *f, Analysed(), texts);
  return texts;
}

// Uses the widget's real height once there is one, else the control's own. full_rows_ is what the
// count callback returns, so it has to be set before RowsChanged.
void KtrParser::InitFullList() {
  const int height = full_->Widget() ? full_->Widget()->GetSize().GetHeight() : full_->Height();
  full_rows_ = FullListRowCount(height, full_->RowHeight());
  full_->Rows().ClearSelection();
  full_->RowsChanged();
}

// Derives the highlight from iFullSelected, because a row stands for another frame once the window
// moves. Frame 105 is row 5 in a window from 100; in a window from 110 it gets no highlight, but
// the model still remembers it.
void KtrParser::ShowFull() {
  ui::VirtualRows& rows = full_->Rows();
  rows.ClearSelection();
  const int64_t selected = model_.iFullSelected - model_.iFullFrameIndex;
  if (model_.iFullSelected >= 0 && selected >= 0 && selected < full_rows_ &&
      model_.iFullSelected < static_cast<int64_t>(model_.Frames.size())) {
    rows.SetListIndex(selected);
  }
  full_->Invalidate();
}

void KtrParser::ShowFiltered(bool searchResults) {
  // Set before RowsChanged, since the count and text callbacks choose their vector by this flag.
  // The old selection and scroll position belong to the other set of rows and are dropped.
  shows_search_ = searchResults;
  filtered_->Rows().ClearSelection();
  filtered_->SetScrollPosition(0);
  filtered_->RowsChanged();
}

void KtrParser::RefreshFiltered() { filtered_->Invalidate(); }

bool KtrParser::CellTextPaint(ui::Graphics& g, ui::VirtualListBox& list, int64_t row, int column) {
  std::string name;
  // Column 7 is coloured by its text, so the name is built here; other columns, and frames without
  // a Command, pass an empty name.
  if (column == 7) {
    if (const auto f = RowFrame(list, row); f && model_.Frames[*f].Command) {
      FrameRowTexts texts;
      FrameRowCells(model_.Frames[*f], *f, true, texts);
      name = texts[7];
    }
  }
  if (const auto color = CommandCellColor(column, name)) g.SetForeColor(ui::Color::RGB(*color));
  return false;
}

bool KtrParser::ListboxFull_MouseWheel(int notches) {
  const int64_t last = model_.Frames.LastIndex();
  const auto target = WheelTarget(model_.iFullFrameIndex, notches, last);
  if (!target) return false;
  model_.iFullFrameIndex = *target;
  // While a trace is still being listed the bar may not reach the frames
  // read so far: its range grows with them, so bar and wheel agree.
  if (scroll_full_->Maximum() < last) scroll_full_->SetRange(0, static_cast<int>(last));
  // The list is redrawn directly only if the bar already stands at the target; otherwise that is
  // left to the bar's change.
  if (scroll_full_->Value() != *target) {
    scroll_full_->SetValue(static_cast<int>(*target));
  } else {
    ShowFull();
  }
  return false;
}

bool KtrParser::ListboxFull_KeyDown(int key) {
  ui::VirtualRows& rows = full_->Rows();
  if (key == ui::kKeyEscape) {
    // The model's selection must go too, or the next ShowFull would bring the highlight back.
    model_.iFullSelected = -1;
    rows.ClearSelection();
    full_->Invalidate();
    return false;
  }
  const int64_t last = model_.Frames.LastIndex();
  if (key == ui::kKeyHome || key == ui::kKeyEnd || key == ui::kKeyPageUp || key == ui::kKeyPageDown) {
    // The rows are only the visible frames: these keys move through the
    // trace and show the frame they land on, instead of a highlight alone.
    if (last < 0) return true;
    // Without a selection, paging starts from the top of the window. With 30 rows and frame 100
    // selected, Page Down aims at 130 and Page Up at 70; the clamp below keeps both inside the
    // trace. Home keeps the initial 0.
    const int64_t from = model_.iFullSelected >= 0 ? model_.iFullSelected : model_.iFullFrameIndex;
    const int64_t page = std::max<int64_t>(full_rows_, 1);
    int64_t frame = 0;
    if (key == ui::kKeyEnd) frame = last;
    if (key == ui::kKeyPageUp) frame = from - page;
    if (key == ui::kKeyPageDown) frame = from + page;
    frame = std::clamp<int64_t>(frame, 0, last);
    MoveFullListTo(static_cast<uint32_t>(frame), true);
    ShowFrame(static_cast<uint32_t>(frame));
    return true;
  }
  if (key != ui::kKeyUp && key != ui::kKeyDown) return false;
  model_.flgShowBitSlot = 0;
  int64_t target = rows.ListIndex() + (key == ui::kKeyUp ? -1 : 1);
  // Stepping above the first row moves the window up one frame and keeps the highlight in row 0;
  // at frame 0 the window stays put.
  if (target < 0) {
    model_.iFullFrameIndex = std::max<int64_t>(0, model_.iFullFrameIndex - 1);
    scroll_full_->SetValue(static_cast<int>(model_.iFullFrameIndex));
    ShowFull();
    // Has to follow ShowFull, which clears the highlight and works from iFullSelected, still the
    // previous frame at this point.
    rows.SetListIndex(0);
    target = 0;
  } else if (target >= full_rows_) {
    // The top stops at the last frame, and the outer max turns the -1 of an empty trace into 0.
    // With 30 rows from frame 100, Down on row 29 moves the top to 101 and shows frame 130.
    model_.iFullFrameIndex = std::max<int64_t>(0, std::min(model_.iFullFrameIndex + 1, last));
    if (scroll_full_->Maximum() < last) scroll_full_->SetRange(0, static_cast<int>(last));
    scroll_full_->SetValue(static_cast<int>(model_.iFullFrameIndex));
    ShowFull();
    rows.SetListIndex(full_rows_ - 1);
    target = full_rows_ - 1;
  }
  if (const auto f = RowFrame(*full_, target)) {
    model_.iFullSelected = *f;
    ShowFrame(*f);
  }
  return false;
}

bool KtrParser::ListboxFiltered_KeyDown(int key) {
  ui::VirtualRows& rows = filtered_->Rows();
  if (key == ui::kKeyEscape) {
    // Only this list's highlight goes; iFullSelected and the full list keep theirs.
    rows.ClearSelection();
    filtered_->Invalidate();
    return false;
  }
  if (key != ui::kKeyUp && key != ui::kKeyDown) return false;
  const int64_t count = rows.RowCount();
  if (count == 0) return false;
  model_.flgShowBitSlot = 0;
  // The clamp stops at both ends: in a list of 5, Down on row 4 stays on row 4 and shows its frame
  // again.
  const int64_t target = std::clamp<int64_t>(rows.ListIndex() + (key == ui::kKeyUp ? -1 : 1), 0, count - 1);
  if (const auto f = RowFrame(*filtered_, target)) {
    MoveFullListTo(*f);
    ShowFrame(*f);
  }
  return false;
}

void KtrParser::MoveFullListTo(uint32_t frame, bool fullPage) {
  // The frame heads the page; for the page keys a page near the end is
  // full, the last frame in the last row rather than alone in the first.
  const int64_t last = model_.Frames.LastIndex();
  // With last at 999 and 20 rows, frame 995 gives a top of 980 for a full page and lands in row
  // 15; without fullPage the top is 995 and the row 0.
  const int64_t top =
      fullPage ? std::max<int64_t>(0, std::min<int64_t>(frame, last - std::max<int64_t>(full_rows_, 1) + 1)) : frame;
  if (scroll_full_->Maximum() < top) scroll_full_->SetRange(0, static_cast<int>(top));
  scroll_full_->SetValue(static_cast<int>(top));
  // Written after the bar is set, so ShowFull draws from these values whatever the bar's change
  // did to the model.
  model_.iFullSelected = frame;
  model_.iFullFrameIndex = top;
  ShowFull();
  if (full_rows_ > 0) full_->Rows().SetListIndex(std::min<int64_t>(frame - top, full_rows_ - 1));
}

void KtrParser::ShowFrame(uint32_t frame) {
  if (frame >= model_.Frames.size()) return;
  // Stored before the hooks run, so the views they open or move find the new frame in the model.
  model_.iFrameID = frame;
  model_.flgShowBitSlot = 0;
  // The frame view also sets the device status strip from the PINGs shown.
  if (Hooks().ShowFrameView) Hooks().ShowFrameView(*this, frame);
  if (model_.flgShowVCD == 1 && Hooks().MoveVCDView) Hooks().MoveVCDView(*this, frame);
}

bool KtrParser::ConstructContextualMenu(ui::VirtualListBox& list, ui::MenuItem& base, int x, int y) {
  const int column = list.ColumnFromXY(x, y);
  const int64_t row = list.RowFromXY(x, y);
  std::vector<std::string> entries;
  // Column 1 gets its entries without an analysis or a row under the pointer; other columns need
  // both, because their entries depend on the row's texts.
  if (column == 1) {
    entries = CommandListMenuEntries(model_, column, nullptr);
  } else if (Analysed() && row >= 0) {
    const FrameRowTexts texts = RowTexts(list, row);
    entries = CommandListMenuEntries(model_, column, &texts);
  }
  for (size_t i = 0; i < entries.size(); ++i) base.Append("Entry" + std::to_string(i), entries[i]);
  return true;
}

bool KtrParser::ContextualMenuAction(ui::MenuItem& hit) {
  std::string caption = hit.caption;
  // The cast to unsigned char is needed because tolower is undefined for negative char values.
  for (char& c : caption) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (caption.find("show") != std::string::npos) {
    model_.flgShowGPI = 1;
    // Opens at the frame last shown, which need not be the row under the pointer.
    if (Hooks().ShowGpiView) Hooks().ShowGpiView(*this, model_.iFrameID);
  }
  return false;
}

// ---- Search ----

void KtrParser::B_Filter_Action() {
  std::string text = search_->Text();
  // all_of is true for an empty text as well, so clearing the field brings back the collapsed
  // list, even before the analysis is done.
  const bool blank = std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t'; });
  if (blank) {
    ShowFiltered(false);
    return;
  }
  // The analysis results are incomplete until the load's views are updated.
  if (!Analysed()) return;
  // The text is passed as typed, outer blanks included. The search runs before ShowFiltered so
  // that the list counts the new results.
  SearchEvents(model_, text);
  ShowFiltered(true);
}

void KtrParser::TabPanelCmd_Change() {
  // Tab 0 holds the filtered list, the one a search fills, so the search controls work only there.
  // The focus moves along so that the arrow keys reach the list in view.
  const bool filtered = tab_cmd_->Value() == 0;
  filter_->SetEnabled(filtered);
  search_->SetEnabled(filtered);
  if (filtered) {
    filtered_->SetFocus();
  } else {
    full_->SetFocus();
  }
}

}  // namespace plomar::viewers
