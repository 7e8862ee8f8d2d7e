#include "plomar/mainwindow/traffic_page.h"

#include "plomar/mainwindow/feed_selector.h"
#include "plomar/mainwindow/window1.h"
#include "plomar/model/module1.h"
#include "plomar/script/catalogue.h"
#include "plomar/script/script_store.h"
#include "plomar/workspace/stream_list.h"
#include "plomar/workspace/traffic_settings.h"

namespace plomar::mainwindow {

using namespace plomar::ui;
using namespace plomar::workspace;

namespace {

// Set-up controls the page handles and that start enabled; the tracking
// combo boxes, the restart delay and the PCM clock start disabled.
constexpr const char* kEnabledAtStart[] = {
    "T_SWLevel",       "T_ClkLevel",      "CB_BH_Enable",   "CB_ClkZin",        "CB_BypassPLL",
    "PopClkSource",    "PopBCKI",         "PopClkOutput",   "PopBootFrequency", "PopClockGear",
    "PopBootRows",     "PopBootColumns",  "T_FrameSyncErrors", "T_Creator",     "T_ScriptDef",
    "CB_PingInsert",   "T_PingFrame",     "CB_AckAllFrames", "CB_EnableVCD",    "CB_EnableAutoRestart",
    "T_GPILevel",      "PopPDMSetup",     "CB_PCMOTrack",   "PopupPortMode",    "B_AddStream",
    "PopSampleRate"};
constexpr const char* kHandledDisabled[] = {"T_RestartDelay", "PopPCMClock", "ComboTrackAddress", "ComboTrackPort"};

}  // namespace

void TrafficPage::MarkEdited() {
  if (!Quiet()) w_.SetScriptEdited(true);
}

void TrafficPage::Focus(const char* name) {
  // Only the user's own changes move the focus: a script the program loads
  // (the automator's run, with another window in front) leaves it alone.
  if (Quiet()) return;
  if (Control* c = w_.Find(name))
    if (c->Widget()) c->Widget()->SetFocus();
}

void TrafficPage::Bind() {
  auto& p = w_.Props();
  auto text = [this](const char* name) { return w_.FindAs<TextField>(name); };
  auto pop = [this](const char* name) { return w_.FindAs<PopupMenu>(name); };
  auto combo = [this](const char* name) { return w_.FindAs<ComboBox>(name); };
  auto check = [this](const char* name) { return w_.FindAs<CheckBox>(name); };
  // A handler that stores a value and marks the script edited.
  auto on_text = [&](const char* name, std::function<void(const std::string&)> store) {
    TextField* t = text(name);
    t->TextChange = [this, t, store] {
      store(t->Text());
      MarkEdited();
    };
  };
  auto on_check = [&](const char* name, std::function<void(bool)> store) {
    CheckBox* c = check(name);
    c->Action = [this, c, store] {
      store(c->Value());
      MarkEdited();
    };
  };
  auto on_pop = [&](const char* name, const char* focus, std::function<void(PopupMenu&)> store) {
    PopupMenu* m = pop(name);
    m->Change = [this, m, focus, store] {
      store(*m);
      MarkEdited();
      if (focus) Focus(focus);
    };
  };

  // ---- Hardware Control, Boot Information, Script Description.
  on_text("T_SWLevel", [&p](const std::string& t) { p.iSWLevel = TypedMillivolts(t); });
  on_text("T_ClkLevel", [&p](const std::string& t) { p.iExtClockLevel = TypedMillivolts(t); });
  on_check("CB_BH_Enable", [&p](bool v) { p.iBusHold = v ? 1 : 0; });
  on_check("CB_ClkZin", [&p](bool v) { p.iClkZin = v ? 1 : 0; });
  on_check("CB_BypassPLL", [&p](bool v) { p.iPllBypass = v ? 1 : 0; });
  on_pop("PopClkSource", "T_ClkLevel", [&p](PopupMenu& m) { p.iClockSource = m.ListIndex(); });
  on_pop("PopClkOutput", "T_ClkLevel",
         [&p](PopupMenu& m) { p.iClockOutput = static_cast<uint8_t>(m.ListIndex()); });
  on_pop("PopClockGear", nullptr, [&p](PopupMenu& m) { p.iClockGear = GearFromText(m.Text()); });
  on_pop("PopBootRows", "T_FrameSyncErrors", [&p](PopupMenu& m) { p.iBootRows = WholeNumber(m.Text()); });
  on_pop("PopBootColumns", "T_FrameSyncErrors", [&p](PopupMenu& m) { p.iBootCols = m.ListIndex(); });
  ComboBox* aux = combo("PopBCKI");
  aux->Change = aux->TextChanged = [this, aux, &p] {
    p.iAuxFreq = TypedAuxHertz(aux->Text());
    MarkEdited();
    Focus("T_GPILevel");
  };
  ComboBox* boot = combo("PopBootFrequency");
  boot->Change = [this, boot, &p] {
    p.iBootFrequency = TypedHertz(boot->Text());
    MarkEdited();
    Focus("T_FrameSyncErrors");
  };
  boot->TextChanged = [this, boot, &p] {
    p.iBootFrequency = TypedHertz(boot->Text());
    MarkEdited();
    RefreshPcmoClock();
  };
  on_text("T_FrameSyncErrors", [&p](const std::string& t) { p.iNbrOfIgnoredSyncLoss = WholeNumber(t); });
  on_text("T_Creator", [&p](const std::string& t) { p.strCreator = t; });
  on_text("T_ScriptDef", [&p](const std::string& t) { p.strScriptDefArray = DescriptionLines(t); });

  // ---- Script Post Processing.
  TextField* ping = text("T_PingFrame");
  CheckBox* ping_on = check("CB_PingInsert");
  auto ping_period = [this, ping, ping_on, &p] {
    p.iInsertPing = PingRule(ping_on->Value(), ping->Text()).Period;
    MarkEdited();
  };
  // The floor of 2 reaches the field once the user is done typing: rewritten
  // on every key it would move the caret ("16" became "62").
  auto ping_floor = [ping, ping_on] {
    if (PingRule(ping_on->Value(), ping->Text()).FieldBecomesTwo) ping->SetText("2");
  };
  ping_on->Action = [ping_period, ping_floor] {
    ping_period();
    ping_floor();
  };
  ping->TextChange = ping_period;
  ping->LostFocus = ping_floor;
  on_check("CB_AckAllFrames", [&p](bool v) { p.flgAckAllFrames = v ? 1 : 0; });
  on_check("CB_EnableVCD", [&p](bool v) { p.flgEnableVCD = v ? 1 : 0; });
  on_check("CB_EnableAutoRestart", [this, &p](bool v) {
    p.flgEnableAutoRestart = v ? 1 : 0;
    w_.Find("T_RestartDelay")->SetEnabled(v);
    w_.SpotErrors();
  });
  on_text("T_RestartDelay", [&p](const std::string& t) { p.iRestartDelay = WholeNumber(t); });

  // ---- Multi Purpose Connector Configuration.
  on_text("T_GPILevel", [&p](const std::string& t) { p.iGPILevel = TypedMillivolts(t); });
  pop("PopPDMSetup")->Change = [this] { ConnectorModeChanged(); };
  pop("PopPCMClock")->Change = [this] { PcmClockChanged(); };
  pop("PopSampleRate")->Change = [this] { SampleRateChanged(); };

  // ---- Data Stream Content Management.
  CheckBox* track = check("CB_PCMOTrack");
  ComboBox* address = combo("ComboTrackAddress");
  ComboBox* port = combo("ComboTrackPort");
  track->Action = [this, track, address, port, &p] {
    const bool on = track->Value();
    p.flgPxMOTrack = on ? 1 : 0;
    address->SetEnabled(on);
    port->SetEnabled(on);
    if (on) {
      p.iTrackAddress = WholeNumber(address->Text());
      p.iTrackPort = WholeNumber(port->Text());
    }
    MarkEdited();
  };
  address->Change = address->TextChanged = [this, address, &p] {
    p.iTrackAddress = WholeNumber(address->Text());
    MarkEdited();
  };
  port->Change = port->TextChanged = [this, port, &p] {
    p.iTrackPort = WholeNumber(port->Text());
    MarkEdited();
  };
  on_pop("PopupPortMode", nullptr, [&p](PopupMenu& m) { p.iSourcePortMode = m.ListIndex(); });
  w_.FindAs<BevelButton>("B_AddStream")->Action = [this] {
    Messages::F_AddStream();
    MarkEdited();
  };

  ListBox* list = w_.FindAs<ListBox>("StreamListBox");
  list->ExpandRow = [list](int row) { ExpandStreamRow(list->Rows(), Messages::ChannelContent, row); };
  list->CellClick = [list](int row, int column, int, int) {
    if (StreamCellClick(list->Rows(), row, column)) list->EditCell(row, column);
    return false;
  };
  list->CellAction = [this, list](int row, int) {
    if (CommitStreamEdit(list->Rows(), Messages::ChannelContent, row, list->Rows().Cell(row, 2),
                         w_.Props().iPDMSetup))
      MarkEdited();
  };
  list->KeyDown = [this, list](int key) {
    if (StreamListKey(list->Rows(), Messages::ChannelContent, key) && key != 27) {
      // The selector's channel may have moved or gone with the stream.
      if (FeedSelector* open = FeedSelectorWindow()) open->Close();
      MarkEdited();
    }
    return false;
  };
  list->ConstructContextualMenu = [this](MenuItem& base, int x, int y) { return ConstructStreamMenu(base, x, y); };
  list->ContextualMenuAction = [this](MenuItem& hit) { return StreamMenuAction(hit); };

  for (const char* name : kEnabledAtStart) {
    w_.Find(name)->SetEnabled(true);
    w_.pending_controls_.erase(name);
  }
  for (const char* name : kHandledDisabled) w_.pending_controls_.erase(name);
}

void TrafficPage::RebuildStreamRows() {
  ListBox* list = w_.FindAs<ListBox>("StreamListBox");
  RowModel& rows = list->Rows();
  rows.RemoveAllRows();
  for (size_t k = 0; k < Messages::ChannelContent.size(); ++k) {
    const Content& c = Messages::ChannelContent[k];
    const int row = rows.AddFolder(std::to_string(k));
    rows.SetCell(row, 1, c.Name);
    rows.SetCellBold(row, 1, true);
    rows.SetCell(row, 2, c.Summary());
  }
  const ConnectorMode mode = ConnectorModeOf(w_.Props().iPDMSetup);
  for (int port = 0; port < 2 && port < rows.RowCount(); ++port)
    rows.SetFolder(port, mode.Family == ConnectorFamily::Unknown || mode.Expandable[static_cast<size_t>(port)]);
}

void TrafficPage::RefreshPcmoClock() {
  // The window's refresh also rebuilds the child rows of expanded operations.
  w_.RefreshPcmoClock();
}

void TrafficPage::ConnectorModeChanged() {
  auto& p = w_.Props();
  PopupMenu* mode_pop = w_.FindAs<PopupMenu>("PopPDMSetup");
  p.iPDMSetup = mode_pop->ListIndex();
  MarkEdited();
  Focus("T_GPILevel");
  const ConnectorMode mode = ConnectorModeOf(p.iPDMSetup);
  if (mode.Family != ConnectorFamily::Unknown) {
    for (const char* name : {"L_BitClkRef", "PopPCMClock"}) {
      w_.Find(name)->SetVisible(mode.ClockShown);
      w_.Find(name)->SetEnabled(mode.ClockEnabled);
    }
    if (mode.Family == ConnectorFamily::Pcm) {
      ClockChoice();
    } else {
      for (const char* name : {"L_Clock", "PopSampleRate", "L_ClkUnit"}) w_.Find(name)->SetVisible(false);
    }
  }
  ApplyConnectorMode(p.iPDMSetup, Messages::ChannelContent, w_.FindAs<ListBox>("StreamListBox")->Rows());
  RefreshPcmoClock();
  // A batch that set the mode checks the script once at its end.
  if (p.flgSpotError == 1) w_.SpotErrors();
}

void TrafficPage::ClockChoice() {
  auto& p = w_.Props();
  const ClockLine line = ClockLineOf(p.iPCMClockMode);
  if (!line.Known) return;
  w_.Find("L_Clock")->SetVisible(line.RateShown);
  w_.Find("PopSampleRate")->SetVisible(line.RateShown);
  w_.Find("L_ClkUnit")->SetVisible(line.UnitShown);
  if (line.List == 0) return;
  w_.FindAs<Label>("L_Clock")->SetText(line.Caption);
  PopupMenu* rates = w_.FindAs<PopupMenu>("PopSampleRate");
  const auto& list = line.List == 1 ? SampleRateList() : DividerList();
  // Refilling must leave the stored index as it was: it is read first.
  const int64_t stored = StoredListIndex(line.List == 1 ? p.iPCMSampleRate : p.iPCMClockDiv, list.size());
  rates->DeleteAllRows();
  rates->AddRows(list);
  if (stored >= 0) rates->SetListIndex(static_cast<int>(stored));
}

void TrafficPage::PcmClockChanged() {
  auto& p = w_.Props();
  p.iPCMClockMode = w_.FindAs<PopupMenu>("PopPCMClock")->ListIndex();
  MarkEdited();
  Focus("T_GPILevel");
  ClockChoice();
  RefreshPcmoClock();
}

void TrafficPage::SampleRateChanged() {
  auto& p = w_.Props();
  PopupMenu* rates = w_.FindAs<PopupMenu>("PopSampleRate");
  const int index = rates->ListIndex();
  if (index >= 0 && p.iPCMClockMode == 1) {
    p.iPCMSampleRate = index;
    Module1::iPCMFreq = PcmFrequency(rates->Text());
  } else if (index >= 0 && p.iPCMClockMode == 2) {
    p.iPCMClockDiv = index;
    p.iPCMDivider = WholeNumber(rates->Text());
  }
  MarkEdited();
  Focus("T_GPILevel");
  RefreshPcmoClock();
}

bool TrafficPage::ConstructStreamMenu(MenuItem& base, int x, int y) {
  ListBox* list = w_.FindAs<ListBox>("StreamListBox");
  BuildStreamMenu(base, list->Rows(), Messages::ChannelContent, list->RowFromXY(x, y), list->ColumnFromXY(x, y),
                  w_.Props().iPDMSetup);
  return true;
}

bool TrafficPage::StreamMenuAction(MenuItem& hit) {
  ListBox* list = w_.FindAs<ListBox>("StreamListBox");
  const MenuChoice choice =
      ApplyStreamMenuChoice(list->Rows(), Messages::ChannelContent, list->Rows().ListIndex(), hit.name,
                            w_.Props().iPDMSetup);
  if (choice.SourceSelector) {
    auto& p = w_.Props();
    p.iSelectedStream = choice.Content;
    p.iSelectedChannel = choice.Channel;
    ShowFeedSelector(choice.Content, choice.Channel);
  } else if (choice.Applied) {
    if (list->Editing()) list->SetActiveCellText(choice.StoredValue);
    MarkEdited();
  }
  return true;
}

void TrafficPage::FeedWritten(int64_t k, int64_t p) {
  ShowContentParameter(w_.FindAs<ListBox>("StreamListBox")->Rows(), Messages::ChannelContent, k, p);
  MarkEdited();
}

}  // namespace plomar::mainwindow
