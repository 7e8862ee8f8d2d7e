// The window's control and menu handlers bound to their events, and the
// Tab-key order of its controls. Handler bodies that belong to the event
// list, the traffic initialization page and the analyzer link come with
// those; until then a handler only reports that it ran.
#include <algorithm>
#include <map>
#include <tuple>

#include "plomar/mainwindow/window1.h"
#include "plomar/workspace/main_menu.h"

namespace plomar::mainwindow {
using namespace plomar::ui;

void Window1::Handler(const std::string& name) {
  if (on_handler) on_handler(name);
}

void Window1::BindControlHandlers() {
  // The event list, in the order its events are bound.
  ListBox& events = *event_list_;
  events.KeyDown = [this](int) {
    Handler("EventListbox_KeyDown");
    return false;
  };
  events.CellClick = [this](int, int, int, int) {
    Handler("EventListbox_CellClick");
    return false;
  };
  events.ExpandRow = [this](int) { Handler("EventListbox_ExpandRow"); };
  events.CellBackgroundPaint = [this](Graphics&, int, int) {
    Handler("EventListbox_CellBackgroundPaint");
    return false;
  };
  events.ContextualMenuAction = [this](MenuItem&) {
    Handler("EventListbox_ContextualMenuAction");
    return false;
  };
  events.ConstructContextualMenu = [this](MenuItem&, int, int) {
    Handler("EventListbox_ConstructContextualMenu");
    return false;
  };
  events.CellTextPaint = [this](Graphics&, int, int, int, int) {
    Handler("EventListbox_CellTextPaint");
    return false;
  };
  events.DragReorder = [this](int, int) {
    Handler("EventListbox_DragReorderRows");
    return false;
  };
  events.CollapseRow = [this](int) { Handler("EventListbox_CollapseRow"); };
  events.CellAction = [this](int, int) { Handler("EventListbox_CellAction"); };
  events.MouseDown = [this](int, int) {
    Handler("EventListbox_MouseDown");
    return false;
  };
  events.CellKeyDown = [this](int, int, int) {
    Handler("EventListbox_CellKeyDown");
    return false;
  };
  events.DropObject = [this](const std::vector<std::string>&, const std::string&, int, int) {
    Handler("EventListbox_DropObject");
  };
  // EventListbox_Open runs when the window opens.

  ListBox& streams = *stream_list_;
  streams.KeyDown = [this](int) {
    Handler("StreamListBox_KeyDown");
    return false;
  };
  streams.ExpandRow = [this](int) { Handler("StreamListBox_ExpandRow"); };
  streams.CellClick = [this](int, int, int, int) {
    Handler("StreamListBox_CellClick");
    return false;
  };
  streams.ConstructContextualMenu = [this](MenuItem&, int, int) {
    Handler("StreamListBox_ConstructContextualMenu");
    return false;
  };
  streams.ContextualMenuAction = [this](MenuItem&) {
    Handler("StreamListBox_ContextualMenuAction");
    return false;
  };
  streams.CellAction = [this](int, int) { Handler("StreamListBox_CellAction"); };

  // The simple controls by kind, in the order they were made.
  for (const ControlInfo& info : infos_) {
    const std::string& n = info.name;
    if (auto* b = FindAs<BevelButton>(n)) {
      b->Action = [this, h = n + "_Action"] { Handler(h); };
    } else if (auto* c = FindAs<CheckBox>(n)) {
      c->Action = [this, h = n + "_Action"] { Handler(h); };
    } else if (auto* p = FindAs<PopupMenu>(n)) {
      p->Change = [this, h = n + "_Change"] { Handler(h); };
    } else if (auto* c = FindAs<ComboBox>(n)) {
      c->Change = [this, h = n + "_Change"] { Handler(h); };
      // Choosing an auxiliary clock and typing one run the same body.
      if (n == "PopBCKI" || n == "PopBootFrequency") c->TextChanged = [this, h = n + "_TextChanged"] { Handler(h); };
    } else if (auto* t = FindAs<TextField>(n)) {
      // The comment area and the script variables have no handler.
      if (n != "T_EventComment" && n != "T_ScriptVar") t->TextChange = [this, h = n + "_TextChange"] { Handler(h); };
    }
  }

  dll_com_timer_->Action = [this] { Handler("DllComTimer_Action"); };
  task_finalize_->OnRun = [this](Task&) { Handler("TaskFinalize_Run"); };
  task_finalize_->OnUpdateUI = [this](const Dictionary&) { Handler("TaskFinalize_UpdateUI"); };
  xml_progress_timer_->Action = [this] { Handler("TimerXMLProgress_Action"); };
  cmd_timer_->Action = [this] { Handler("TimerCMD_Action"); };
}

void Window1::BindMenuHandlers() {
  for (const std::string& item : workspace::MainMenuHandlerNames())
    menu_->Bind(item, [this, h = "_" + item + "_Action"] {
      Handler(h);
      return false;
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
