#include "plomar/mainwindow/event_list_binding.h"

#include <mutex>
#include <utility>
#include <vector>

#include "plomar/mainwindow/window1.h"
#include "plomar/model/module1.h"
#include "plomar/script/catalogue.h"
#include "plomar/script/script_store.h"
#include "plomar/tools/edit_block_list.h"
#include "plomar/tools/show_script_criterions.h"
#include "plomar/tools/stream_library_editor.h"
#include "plomar/ui/core/dialogs.h"
#include "plomar/workspace/event_list_paint.h"
#include "plomar/workspace/main_actions.h"

namespace plomar::mainwindow {

namespace {

using Builder = void (*)();

const std::vector<std::pair<std::string, Builder>>& InsertButtons() {
  static const std::vector<std::pair<std::string, Builder>> buttons = {
      {"B_PingFrame", Messages::F_Ping},
      {"B_ReadFrame", Messages::F_Read},
      {"B_WriteFrame", Messages::F_Write},
      {"B_UserFrame", Messages::F_UserDef},
      {"B_DeviceEnum", Messages::F_DeviceEnumeration},
      {"B_SetFrameShape", Messages::F_SetFrameShape},
      {"B_SetPageAddress", Messages::F_SetPageAddress},
      {"B_PrepareChannels", Messages::F_PrepareChannels},
      {"B_ConfigDataPort", Messages::F_DataPortSetup},
      {"B_ConfigureChannels", Messages::F_ConfigureChannels},
      {"B_SetPcmoClk", Messages::F_SetPcmoClock},
      {"B_PrepareClockStop", Messages::F_PrepareClockStop},
      {"B_ActivateClockStop1", Messages::F_ActivateClockStop},
      {"B_ChangeClockGear", Messages::F_ChangeClockGear},
      {"B_SendMessage", Messages::F_SendMessage},
      {"B_Reset", Messages::F_BusReset},
      {"B_FrameStart", Messages::F_FrameBegin},
      {"B_LoopBegin", Messages::F_LoopBegin},
      {"B_LoopEnd", Messages::F_LoopEnd},
      {"B_BlockBegin", Messages::F_BlockBegin},
      {"B_BlockEnd", Messages::F_BlockEnd},
      {"B_LogBegin", Messages::F_LogBegin},
      {"B_LogEnd", Messages::F_LogEnd},
      {"B_StartStream", Messages::F_StartStream},
      {"B_StopStream", Messages::F_StopStream},
      {"B_SetSSP", Messages::F_SetSSP},
      {"B_SetPDM", Messages::F_SetPDM},
      {"B_ClockPause", Messages::F_ClockPause},
      {"B_COMMENT", Messages::F_AddComment},
  };
  return buttons;
}

// The list icon of value-menu cells: a small list with a pointer.
// The shipped "ListIcon.tiff"; drawn when the file cannot be read.
std::unique_ptr<ui::Picture> MakeListIcon() {
  if (!Module1::ResourcesFolder().empty()) {
    if (auto shipped = ui::LoadPicture((Module1::ResourcesFolder() / "ListIcon.tiff").string())) return shipped;
  }
  auto icon = std::make_unique<ui::Picture>(16, 16);
  ui::Graphics& g = icon->GetGraphics();
  g.SetForeColor(ui::Color::RGB(0xFFFFFF));
  g.FillRect(0, 0, 16, 16);
  g.SetForeColor(ui::Color::RGB(0x606060));
  g.DrawRect(0, 0, 16, 16);
  g.SetForeColor(ui::Color::RGB(0x2050A0));
  for (int y : {4, 8, 12}) g.DrawLine(3, y, 9, y);
  g.FillPolygon({10, 6, 14, 6, 12, 10});
  return icon;
}

}  // namespace

const std::vector<std::string>& InsertButtonNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (const auto& b : InsertButtons()) v.push_back(b.first);
    return v;
  }();
  return names;
}

EventListBinding::EventListBinding(Window1& window, ui::ListBox& list)
    : window_(window), list_(list), editor_(list.Rows(), window.Props(), *this) {}

EventListBinding::~EventListBinding() = default;

void EventListBinding::Bind() {
  for (const auto& [name, builder] : InsertButtons()) {
    if (auto* b = window_.FindAs<ui::BevelButton>(name)) b->Action = builder;
  }
  list_.ExpandRow = [this](int row) { editor_.ExpandRow(row); };
  list_.CollapseRow = [this](int row) { editor_.CollapseRow(row); };
  list_.KeyDown = [this](int key) { return editor_.KeyDown(key); };
  list_.CellClick = [this](int row, int column, int, int) { return editor_.CellClick(row, column); };
  list_.CellKeyDown = [this](int row, int column, int key) { return editor_.CellKeyDown(row, column, key); };
  list_.CellAction = [this](int row, int column) { editor_.CellAction(row, column); };
  list_.MouseDown = [this](int x, int y) {
    // The secondary button opens the contextual menu, which offers the
    // same values; the icon zone answers the primary button only.
    if (list_.SecondaryPress()) return false;
    return editor_.MouseDown(x, y);
  };
  list_.ConstructContextualMenu = [this](ui::MenuItem& base, int x, int y) {
    return editor_.ConstructContextualMenu(base, x, y);
  };
  list_.ContextualMenuAction = [this](ui::MenuItem& hit) { return editor_.ContextualMenuAction(hit); };
  list_.CellBackgroundPaint = [this](ui::Graphics& g, int row, int) { return PaintBackground(g, row); };
  list_.CellTextPaint = [this](ui::Graphics& g, int row, int column, int, int) { return PaintText(g, row, column); };
  SetDragReorder(true);
}

void EventListBinding::RowsReplaced() {
  window_.Props().flgAllCollapsed = editor_.CollapseCheck();
  SetDragReorder(window_.Props().flgAllCollapsed == 0);
}

void EventListBinding::AllowScriptReorder() {
  reorders_script_ = true;
  SetDragReorder(window_.Props().flgAllCollapsed == 0);
}

void EventListBinding::SpotErrors() { window_.SpotErrors(); }

void EventListBinding::SetEventComment(const std::string& text) {
  if (auto* t = window_.FindAs<ui::TextArea>("T_EventComment")) t->SetText(text);
}

void EventListBinding::SetDragReorder(bool on) {
  // Without a body that moves the operations the list would move the row by
  // itself and leave the script behind (the window's hook alone answers "not
  // handled"): dragging waits for that body.
  list_.SetDragReorderRows(on && reorders_script_);
}

int EventListBinding::ValueColumnLeft() const {
  const std::vector<int> widths = list_.ColumnWidthsActual();
  int left = 0;
  for (size_t c = 0; c < 3 && c < widths.size(); ++c) left += widths[c];
  return left;
}

ui::MenuItem* EventListBinding::PopupMenu(ui::MenuItem& menu, int x, int y) {
  ui::MenuPresenter* presenter = ui::GetMenuPresenter();
  return presenter != nullptr ? presenter->Popup(list_.Body(), menu, x, y) : nullptr;
}

// The criteria window is reached afresh for every step, as a step may be
// the one that makes it.
void EventListBinding::AddTestCriterion(int64_t event, int64_t frame) {
  using tools::ShowScriptCriterions;
  ShowScriptCriterions::Instance().Criteria().iCellEvent = event;
  ShowScriptCriterions::Instance().Criteria().iCellFrame = frame;
  ShowScriptCriterions::Instance().AddTestCriterion();
}

void EventListBinding::EditTestCriterion(int64_t event, int64_t frame) {
  using tools::ShowScriptCriterions;
  ShowScriptCriterions::Instance().Criteria().iCellEvent = event;
  ShowScriptCriterions::Instance().Criteria().iCellFrame = frame;
  ShowScriptCriterions::Instance().RefreshCriterions();
}

void EventListBinding::EditBlockList(int64_t event, int64_t row) {
  using tools::EditBlockList;
  EditBlockList::committed = [this](int64_t index, int64_t at, bool changed) {
    if (changed) window_.SetScriptEdited(true);
    if (at < 0) {
      // The operation moved while the editor was open: the rows follow the script.
      window_.UpdateEventList();
      return;
    }
    std::string summary;
    {
      std::lock_guard lock(Messages::StoreLock());
      summary = Messages::EventList[static_cast<size_t>(index)].Summary();
    }
    ui::RowModel& rows = list_.Rows();
    const int r = static_cast<int>(at);
    if (r < rows.RowCount()) {
      rows.SetCell(r, 3, summary);
      // Collapsed and expanded again: the child rows show the new value.
      rows.SetExpanded(r, false);
      rows.SetExpanded(r, true);
    }
    list_.Invalidate();
  };
  EditBlockList::show_message = [this](const std::string& text) { window_.ShowMessage(text); };
  EditBlockList::remote_command_running = [this] { return window_.RemoteCommandRunning(); };
  EditBlockList::Open(event, row);
  workspace::RegisterOtherWindow(workspace::OtherWindow::EditBlockList, [] {
    if (auto* editor = EditBlockList::IfOpen()) editor->Close();
  });
}

void EventListBinding::RefreshInitControls() { window_.RefreshInitControls(); }

void EventListBinding::SetTitle(const std::string& title) { window_.SetTitle(title); }

void EventListBinding::SetScriptTexts(const std::string& creator, const std::string& description) {
  if (auto* t = window_.FindAs<ui::TextField>("T_Creator")) t->SetText(creator);
  if (auto* t = window_.FindAs<ui::TextArea>("T_ScriptDef")) t->SetText(description);
}

bool EventListBinding::PaintBackground(ui::Graphics& g, int row) {
  if (auto colour = workspace::EventRowBackground(list_.Rows(), row)) {
    g.SetForeColor(ui::Color::RGB(*colour));
    g.FillRect(0, 0, g.Width(), g.Height());
  }
  return false;
}

bool EventListBinding::PaintText(ui::Graphics& g, int row, int column) {
  ui::RowModel& rows = list_.Rows();
  g.SetTextSize(workspace::kEventListTextSize);
  int indent = 0;
  if (workspace::EventCellShowsListIcon(rows, row, column)) {
    if (!list_icon_) list_icon_ = MakeListIcon();
    g.DrawPicture(*list_icon_, 0, 1);
    indent = workspace::kListIconIndent;
  }
  // Only a change repaints, so painting settles.
  if (rows.CellAlignmentOffset(row, column) != indent) rows.SetCellAlignmentOffset(row, column, indent);
  if (auto colour = workspace::EventCellTextColour(rows, row, column)) g.SetForeColor(ui::Color::RGB(*colour));
  return false;
}

// Only an open editor is closed: a new script makes none.
void EventListBinding::CloseStreamLibraryEditor() { tools::FrameView::CloseIfOpen(); }

}  // namespace plomar::mainwindow
