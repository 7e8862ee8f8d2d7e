// The window's control and menu handlers bound to their events, and the
// Tab-key order of its controls. A handler reports that it ran and then
// runs the body its control was given (the traffic initialization page's,
// say); the bodies still to come leave it only reporting.
#include <algorithm>
#include <map>
#include <tuple>
#include <type_traits>

#include "plomar/mainwindow/window1.h"
#include "plomar/workspace/main_menu.h"

namespace plomar::mainwindow {
using namespace plomar::ui;

void Window1::Handler(const std::string& name) {
  if (on_handler) on_handler(name);
}

namespace {

// Routes an event through Window1::Handler(name) and then to the body the
// slot already holds, if any; a handler without a body reports "not
// handled".
template <class R, class... A>
void Route(Window1& w, void (Window1::*handler)(const std::string&), std::function<R(A...)>& slot,
           const std::string& name) {
  std::function<R(A...)> body = std::move(slot);
  slot = [&w, handler, name, body](A... args) -> R {
    (w.*handler)(name);
    if (body) return body(args...);
    if constexpr (!std::is_void_v<R>) return R{};
  };
}

}  // namespace

void Window1::BindControlHandlers() {
  auto route = [this](auto& slot, const std::string& name) { Route(*this, &Window1::Handler, slot, name); };
  // The event list, in the order its events are bound; its Open runs when
  // the window opens.
  ListBox& events = *event_list_;
  route(events.KeyDown, "EventListbox_KeyDown");
  route(events.CellClick, "EventListbox_CellClick");
  route(events.ExpandRow, "EventListbox_ExpandRow");
  route(events.CellBackgroundPaint, "EventListbox_CellBackgroundPaint");
  route(events.ContextualMenuAction, "EventListbox_ContextualMenuAction");
  route(events.ConstructContextualMenu, "EventListbox_ConstructContextualMenu");
  route(events.CellTextPaint, "EventListbox_CellTextPaint");
  route(events.DragReorder, "EventListbox_DragReorderRows");
  route(events.CollapseRow, "EventListbox_CollapseRow");
  route(events.CellAction, "EventListbox_CellAction");
  route(events.MouseDown, "EventListbox_MouseDown");
  route(events.CellKeyDown, "EventListbox_CellKeyDown");
  route(events.DropObject, "EventListbox_DropObject");

  ListBox& streams = *stream_list_;
  route(streams.KeyDown, "StreamListBox_KeyDown");
  route(streams.ExpandRow, "StreamListBox_ExpandRow");
  route(streams.CellClick, "StreamListBox_CellClick");
  route(streams.ConstructContextualMenu, "StreamListBox_ConstructContextualMenu");
  route(streams.ContextualMenuAction, "StreamListBox_ContextualMenuAction");
  route(streams.CellAction, "StreamListBox_CellAction");

  // The simple controls by kind, in the order they were made.
  for (const ControlInfo& info : infos_) {
    const std::string& n = info.name;
    if (auto* b = FindAs<BevelButton>(n)) {
      route(b->Action, n + "_Action");
    } else if (auto* c = FindAs<CheckBox>(n)) {
      route(c->Action, n + "_Action");
    } else if (auto* p = FindAs<PopupMenu>(n)) {
      route(p->Change, n + "_Change");
    } else if (auto* c = FindAs<ComboBox>(n)) {
      route(c->Change, n + "_Change");
      // Choosing an auxiliary clock and typing one run the same body.
      if (n == "PopBCKI" || n == "PopBootFrequency") route(c->TextChanged, n + "_TextChanged");
    } else if (auto* t = FindAs<TextField>(n)) {
      // The comment area and the script variables have no handler.
      if (n != "T_EventComment" && n != "T_ScriptVar") route(t->TextChange, n + "_TextChange");
    }
  }

  route(dll_com_timer_->Action, "DllComTimer_Action");
  route(task_finalize_->OnRun, "TaskFinalize_Run");
  route(task_finalize_->OnUpdateUI, "TaskFinalize_UpdateUI");
  route(xml_progress_timer_->Action, "TimerXMLProgress_Action");
  route(cmd_timer_->Action, "TimerCMD_Action");
}

void Window1::BindMenuHandlers() {
  // Bound as soon as the bar exists: a body bound later replaces the
  // placeholder.
  for (const std::string& item : workspace::MainMenuHandlerNames())
    menu_->Bind(item, [this, h = "_" + item + "_Action"] {
      Handler(h);
      return false;
    });
}

void Window1::BindMenuBody(const std::string& item, std::function<bool()> body) {
  menu_->Bind(item, [this, h = "_" + item + "_Action", body = std::move(body)] {
    Handler(h);
    return body();
  });
}

void Window1::ApplyFocusOrder() {
  // The places the designed tables give; the rest follow in the order they
  // were made.
  static const std::map<std::string, int> designed = {
      {"TabPanel2", 64},
      {"EventListbox", 0},
      {"B_LoopBegin", 2},
      {"B_FrameStart", 3},
      {"B_COMMENT", 4},
      {"B_LoopEnd", 6},
      {"GroupBox5", 0},
      {"Label3", 0},
      {"T_SWLevel", 1},
      {"Label4", 2},
      {"Label7", 6},
      {"T_ClkLevel", 7},
      {"Label8", 8},
      {"CB_BH_Enable", 9},
      {"Label16", 10},
      {"PopClkSource", 11},
      {"CB_BypassPLL", 12},
      {"CB_ClkZin", 13},
      {"Label19", 14},
      {"PopBCKI", 15},
      {"Label10", 16},
      {"Label27", 17},
      {"PopClkOutput", 18},
      {"GroupBox6", 1},
      {"Label9", 0},
      {"Label12", 5},
      {"Label14", 8},
      {"PopBootColumns", 9},
      {"PopBootRows", 10},
      {"PopBootFrequency", 13},
      {"Label17", 14},
      {"PopClockGear", 15},
      {"GroupBox7", 2},
      {"StreamListBox", 0},
      {"B_AddStream", 1},
      {"CB_PCMOTrack", 2},
      {"ComboTrackAddress", 3},
      {"Label1", 4},
      {"ComboTrackPort", 5},
      {"Label20", 6},
      {"Label21", 7},
      {"PopupPortMode", 8},
      {"B_StopStream", 10},
      {"B_StartStream", 11},
      {"B_Reset", 12},
      {"B_SetPDM", 13},
      {"GroupBox3", 15},
      {"B_ConfigDataPort", 1},
      {"B_DeviceEnum", 2},
      {"B_SetFrameShape", 3},
      {"B_PrepareChannels", 4},
      {"B_SendMessage", 5},
      {"B_ConfigureChannels", 6},
      {"B_PrepareClockStop", 8},
      {"B_ActivateClockStop1", 9},
      {"B_SetPcmoClk", 10},
      {"B_SetPageAddress", 11},
      {"B_ChangeClockGear", 12},
      {"GroupBox1", 16},
      {"B_PingFrame", 0},
  };
  std::map<std::string, int> focus;
  for (size_t i = 0; i < infos_.size(); ++i) {
    auto it = designed.find(infos_[i].name);
    infos_[i].focus = it != designed.end() ? it->second : 100 + static_cast<int>(i);
    focus[infos_[i].name] = infos_[i].focus;
  }
  // A group box's children are the box's siblings on the page, so the page
  // orders them by the box's place first and then by their own.
  struct Entry {
    std::tuple<int, int, int> key;
    wxWindow* widget;
  };
  std::map<wxWindow*, std::vector<Entry>> by_parent;
  for (const ControlInfo& info : infos_) {
    Control* c = Find(info.name);
    if (c == nullptr || c->Widget() == nullptr) continue;
    auto group = focus.find(info.parent);
    const bool in_group = info.parent.rfind("GroupBox", 0) == 0 && group != focus.end();
    const auto key = in_group ? std::make_tuple(group->second, 1, info.focus) : std::make_tuple(info.focus, 0, 0);
    by_parent[c->Widget()->GetParent()].push_back({key, c->Widget()});
  }
  for (auto& [parent, entries] : by_parent) {
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    for (size_t i = 1; i < entries.size(); ++i) entries[i].widget->MoveAfterInTabOrder(entries[i - 1].widget);
  }
}

}  // namespace plomar::mainwindow
