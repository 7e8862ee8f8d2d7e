// The main window and its script: the script and stream library files it
// loads and saves through the file procedures, the settings controls that
// show the script's settings, the event list's rebuilding and checking, and
// the register configuration import.
#include "platform/files.h"
#include "plomar/devices/device_editor.h"
#include "plomar/mainwindow/event_list_binding.h"
#include "plomar/mainwindow/feed_selector.h"
#include "plomar/mainwindow/stream_editor_host.h"
#include "plomar/mainwindow/window1.h"
#include "plomar/model/module1.h"
#include "plomar/script/script_store.h"
#include "plomar/script/scriptfile_store.h"
#include "plomar/tools/register_command.h"
#include "plomar/ui/core/dialogs.h"
#include "plomar/ui/core/task.h"
#include "plomar/workspace/command_line.h"
#include "plomar/workspace/event_list_refresh.h"
#include "plomar/workspace/init_controls.h"
#include "plomar/workspace/message_library.h"
#include "plomar/workspace/open_recent.h"
#include "plomar/workspace/script_check.h"
#include "plomar/workspace/update_event_list.h"

namespace plomar::mainwindow {
namespace fs = std::filesystem;
using namespace plomar::ui;

// Fills the controls from props_ alone and reads nothing back from them, so props_ must hold the
// new values before the call. A control that FindAs or Find does not return is skipped.
void Window1::RefreshInitControls() {
  TrafficPage::QuietScope quiet(*page_);
  // An empty separator falls back to a point, so the level and frequency texts below are given a
  // usable one.
  const std::string& sep = Module1::strDecimalSeparator.empty() ? std::string(".") : Module1::strDecimalSeparator;
  using namespace workspace;
  auto text = [this](const char* name, const std::string& value) {
    if (auto* t = FindAs<TextField>(name)) t->SetText(value);
  };
  auto pop = [this](const char* name, int64_t index) {
    // The stored index goes through ListIndex together with the menu's own row count before it is
    // selected, because the number comes from the script and not from the menu.
    if (auto* p = FindAs<PopupMenu>(name)) p->SetListIndex(static_cast<int>(ListIndex(index, p->ListCount())));
  };
  auto check = [this](const char* name, bool value) {
    if (auto* c = FindAs<CheckBox>(name)) c->SetValue(value);
  };
  text("T_SWLevel", LevelText(props_.iSWLevel, sep));
  text("T_GPILevel", LevelText(props_.iGPILevel, sep));
  text("T_ClkLevel", LevelText(props_.iExtClockLevel, sep));
  // These settings tick their box at exactly 1; another stored number shows as unticked.
  check("CB_BH_Enable", props_.iBusHold == 1);
  check("CB_BypassPLL", props_.iPllBypass == 1);
  check("CB_ClkZin", props_.iClkZin == 1);
  pop("PopClkSource", props_.iClockSource);
  // The two frequency boxes also accept typed text, so the value is written as text and not chosen
  // as a row.
  if (auto* c = FindAs<ComboBox>("PopBootFrequency")) c->SetText(FrequencyText(props_.iBootFrequency, sep));
  pop("PopBootColumns", props_.iBootCols);
  // iBootCols serves as the menu index itself, while iBootRows must first be turned into one by
  // BootRowsIndex.
  pop("PopBootRows", BootRowsIndex(props_.iBootRows));
  pop("PopPDMSetup", props_.iPDMSetup);
  pop("PopPCMClock", props_.iPCMClockMode);
  if (auto* c = FindAs<ComboBox>("PopBCKI")) c->SetText(FrequencyText(props_.iAuxFreq, sep));
  text("T_FrameSyncErrors", std::to_string(props_.iNbrOfIgnoredSyncLoss.load()));
  pop("PopClkOutput", props_.iClockOutput);
  // iInsertPing is a period and not a flag, so the test is for above zero: 16 ticks the box, 0
  // clears it.
  check("CB_PingInsert", props_.iInsertPing > 0);
  pop("PopClockGear", ClockGearIndex(props_.iClockGear));
  if (auto* c = FindAs<ComboBox>("ComboTrackAddress")) c->SetListIndex(static_cast<int>(TrackAddressIndex(props_.iTrackAddress)));
  if (auto* c = FindAs<ComboBox>("ComboTrackPort")) c->SetListIndex(static_cast<int>(TrackPortIndex(props_.iTrackPort)));
  // Inputs whose handlers are still to come stay disabled.
  auto enable = [this](const char* name, bool on) {
    // A name in pending_controls_ wins over the setting: with tracking on, a pending
    // ComboTrackPort still stays disabled until its name is erased from the set.
    if (Control* c = Find(name)) c->SetEnabled(on && pending_controls_.count(name) == 0);
  };
  check("CB_PCMOTrack", props_.flgPxMOTrack == 1);
  enable("ComboTrackAddress", props_.flgPxMOTrack == 1);
  enable("ComboTrackPort", props_.flgPxMOTrack == 1);
  text("T_RestartDelay", std::to_string(props_.iRestartDelay.load()));
  check("CB_EnableAutoRestart", props_.flgEnableAutoRestart == 1);
  enable("T_RestartDelay", props_.flgEnableAutoRestart == 1);
  pop("PopupPortMode", props_.iSourcePortMode);
}

// Checks the current event rows and then empties the comment area. The refresh_criterions hook is
// the one BindToolWindows sets, which does nothing while no criteria window is open.
void Window1::SpotErrors() {
  // The names are those the next generation substitutes: it takes the
  // field's text, which may differ from the variables last loaded.
  const auto* field = FindAs<TextField>("T_ScriptVar");
  workspace::SpotErrors(props_, event_rows_, field != nullptr ? field->Text() : props_.strScriptVar,
                        refresh_criterions);
  // The messages shown were those of the previous check (or script).
  if (auto* t = FindAs<TextArea>("T_EventComment")) t->SetText("");
}

void Window1::UpdateEventList() { workspace::UpdateEventList(Messages::EventList, Module1::Streams); }

void Window1::EventListRefresh() { workspace::EventListRefresh(event_rows_); }

// Settings() copies the PCM values from props_ first, so the refresh works with the current clock
// mode and divider.
void Window1::RefreshPcmoClock() { workspace::RefreshPcmoClock(event_rows_, Settings()); }

// Without a script on the command line this only shows the window. With one, stale save files in
// the script's folder are removed before the load, and a load that ends with a message still goes
// on to show the window.
void Window1::OpenCommandLineScript(const std::string& command_line) {
  if (auto script = workspace::CommandLineScript(command_line)) {
    platform::RemoveStaleSaveFiles(fs::path(*script).parent_path());
    const int64_t result = LoadScript(fs::path(*script));
    if (auto message = workspace::LoadResultMessage(result, "\r")) MsgBox(*message);
  }
  Show();
}

// Zero alone does not tell the automator that the load was whole: its load hook in BindToolWindows
// also requires FileToSave to equal the file it asked for.
int64_t Window1::LoadScript(const fs::path& file) { return scriptfile::FileLoad(*this, &file, false); }

void Window1::ShowMessage(const std::string& text) { MsgBox(text); }

void Window1::SetOpenRecent(const fs::path& file, int64_t kind) {
  // The automator's worker saves scripts too: the list and its submenu
  // change on the UI thread while the worker waits.
  CallOnUiThread([file, kind] {
    // The lambda captures copies of the arguments and not this. The window is looked up when the
    // lambda runs, and if it is gone by then neither the list nor the submenu changes.
    if (!MainWindowExists()) return;
    workspace::SetOpenRecent(file, kind);
    // The submenu is rebuilt from the stored list, so this has to follow the line that stores the
    // new entry.
    MainWindow().GetOpenRecent();
  });
}

// The flag is kept as 1 or 0 because readers such as the automator's script_edited compare it with
// 1.
void Window1::SetScriptEdited(bool edited) { props_.flgScriptWasEdited = edited ? 1 : 0; }

// Builds the document in layers: the store's content first, then the settings from props_, then
// the texts as they stand in the controls. The settings copied here mirror those in
// TakeLoadedScript, so a new setting has to be added to both or it is lost between a save and a
// load.
scriptfile::ScriptDocument Window1::CurrentScript() {
  scriptfile::ScriptDocument doc;
  scriptfile::ScriptFromStore(doc);
  auto& s = doc.Settings;
  s.iSWLevel = props_.iSWLevel;
  s.iGPILevel = props_.iGPILevel;
  s.iExtClockLevel = props_.iExtClockLevel;
  s.iBusHold = props_.iBusHold;
  s.iClockSource = props_.iClockSource;
  s.iPllBypass = props_.iPllBypass;
  s.iClkZin = props_.iClkZin;
  s.iClockOutput = props_.iClockOutput;
  s.iBootFrequency = props_.iBootFrequency;
  s.iBootCols = props_.iBootCols;
  s.iBootRows = props_.iBootRows;
  s.iPDMSetup = props_.iPDMSetup;
  s.iAuxFreq = props_.iAuxFreq;
  s.iNbrOfIgnoredSyncLoss = props_.iNbrOfIgnoredSyncLoss;
  s.iPCMClockMode = props_.iPCMClockMode;
  s.iPCMSampleRate = props_.iPCMSampleRate;
  s.iPCMClockDiv = props_.iPCMClockDiv;
  s.flgPxMOTrack = props_.flgPxMOTrack;
  s.iTrackAddress = props_.iTrackAddress;
  s.iTrackPort = props_.iTrackPort;
  s.flgEnableAutoRestart = props_.flgEnableAutoRestart;
  s.iRestartDelay = props_.iRestartDelay;
  s.iSourcePortMode = props_.iSourcePortMode;
  s.iClockGear = props_.iClockGear;
  doc.iInsertPing = props_.iInsertPing;
  doc.iInsertSSP = props_.iInsertSSP;
  if (auto* t = FindAs<TextField>("T_PingFrame")) doc.PingFrameText = t->Text();
  doc.Creator = props_.strCreator;
  // A date that is not set in props_ leaves the document's own value untouched.
  if (props_.dCreationDate) doc.CreationDate = *props_.dCreationDate;
  if (props_.dModificationDate) doc.ModificationDate = *props_.dModificationDate;
  if (auto* t = FindAs<TextArea>("T_ScriptDef")) doc.ScriptDef = t->Text();
  // The field's text is taken rather than props_.strScriptVar, as in SpotErrors, so an edit made
  // since the load is included.
  if (auto* t = FindAs<TextField>("T_ScriptVar")) doc.ScriptVar = t->Text();
  return doc;
}

// Makes a loaded script the current one: settings into props_, texts into the controls, the rest
// into the store, and then the rows and controls rebuilt from those. The quiet scope is held to
// the end, across every control change made here.
void Window1::TakeLoadedScript(scriptfile::ScriptDocument&& script, const scriptfile::LoadResult& result, bool) {
  TrafficPage::QuietScope quiet(*page_);
  // The selector's channel belongs to the script being replaced.
  if (FeedSelector* open = FeedSelectorWindow()) open->Close();
  const auto s = script.Settings;
  props_.iSWLevel = s.iSWLevel;
  props_.iGPILevel = s.iGPILevel;
  props_.iExtClockLevel = s.iExtClockLevel;
  props_.iBusHold = s.iBusHold;
  props_.iClockSource = s.iClockSource;
  props_.iPllBypass = s.iPllBypass;
  props_.iClkZin = s.iClkZin;
  props_.iClockOutput = s.iClockOutput;
  props_.iBootFrequency = s.iBootFrequency;
  props_.iBootCols = s.iBootCols;
  props_.iBootRows = s.iBootRows;
  props_.iPDMSetup = s.iPDMSetup;
  props_.iAuxFreq = s.iAuxFreq;
  props_.iNbrOfIgnoredSyncLoss = s.iNbrOfIgnoredSyncLoss;
  props_.iPCMClockMode = s.iPCMClockMode;
  props_.iPCMSampleRate = s.iPCMSampleRate;
  props_.iPCMClockDiv = s.iPCMClockDiv;
  props_.flgPxMOTrack = s.flgPxMOTrack;
  props_.iTrackAddress = s.iTrackAddress;
  props_.iTrackPort = s.iTrackPort;
  props_.flgEnableAutoRestart = s.flgEnableAutoRestart;
  props_.iRestartDelay = s.iRestartDelay;
  props_.iSourcePortMode = s.iSourcePortMode;
  props_.iClockGear = s.iClockGear;
  props_.iInsertPing = script.iInsertPing;
  props_.iInsertSSP = script.iInsertSSP;
  props_.strCreator = script.Creator;
  props_.dCreationDate = script.CreationDate;
  props_.dModificationDate = script.ModificationDate;
  // The period field's handler reads the check box: the box takes the
  // script's state first, and the script's period stands after both.
  if (auto* c = FindAs<CheckBox>("CB_PingInsert")) c->SetValue(script.iInsertPing > 0);
  if (auto* t = FindAs<TextField>("T_PingFrame")) t->SetText(script.PingFrameText);
  props_.iInsertPing = script.iInsertPing;
  if (auto* t = FindAs<TextField>("T_Creator")) t->SetText(script.Creator);
  if (auto* t = FindAs<TextArea>("T_ScriptDef")) t->SetText(script.ScriptDef);
  if (auto* t = FindAs<TextField>("T_ScriptVar")) t->SetText(script.ScriptVar);
  // SpotErrors falls back on this copy when the field is missing, and the automator's XML writing
  // uses it directly.
  props_.strScriptVar = script.ScriptVar;
  // The script is moved away here, so whatever reads it must stand above. The rebuilding below
  // reads the store and props_ and has to come after.
  scriptfile::ScriptToStore(std::move(script));
  RebuildEventRows();
  RebuildStreamRows();
  RefreshInitControls();
  if (result.DevicesReplaced) devices::DevicesReplaced();
  // The check comes last because it runs over the event rows, which must already be those of the
  // new script.
  SpotErrors();
}

// Adds one row per event in store order, passing the event's index in Messages::EventList along
// with it. The binding is told only after the last row is in place.
void Window1::RebuildEventRows() {
  event_list_->Rows().RemoveAllRows();
  for (size_t i = 0; i < Messages::EventList.size(); ++i) {
    const MsgEvent& e = Messages::EventList[i];
    AddEntryRow(event_rows_, true, static_cast<int64_t>(i), 2, e.Name, e.Summary());
  }
  event_binding_->RowsReplaced();
}

void Window1::RebuildStreamRows() { page_->RebuildStreamRows(); }

// The full path is kept for saving and for the automator's comparison, while the title shows the
// file name alone: "scripts/demo.txt" gives a title ending in " - demo.txt".
void Window1::SetSaveTarget(const fs::path& file) {
  props_.FileToSave = file;
  SetTitle(props_.MainWindowTitle + " - " + file.filename().string());
}

scriptfile::ReadOptions Window1::LoadOptions() {
  return scriptfile::StoreReadOptions(props_.flgAutomatorReplace, Settings());
}

// Although const, this refreshes three fields of the shared settings_ from props_ at each call.
// The result is a reference to that one object, so a later call also changes what an earlier
// caller still holds.
const MacroSettings& Window1::Settings() const {
  settings_.iPDMSetup = props_.iPDMSetup;
  settings_.iPCMClockMode = props_.iPCMClockMode;
  settings_.iPCMDivider = props_.iPCMDivider;
  return settings_;
}

void Window1::StreamLibraryLoaded(const fs::path& file) {
  props_.StreamLibFileToSave = file;
  // The model's list is only ever widened here: with 3 sets it grows to 5, and longer lists keep
  // their length. The window's sets then replace the model's by position with new objects, so
  // pointers to the old sets must not be kept.
  if (Module1::Streams.size() < 5) Module1::Streams.resize(5);
  for (size_t i = 0; i < library_.size(); ++i) Module1::Streams[i] = std::make_unique<StreamCollection>(library_[i]);
  StreamLibraryLoadedInEditor(file);
}

void Window1::StreamLibrarySaved(const fs::path& file) {
  props_.StreamLibFileToSave = file;
  StreamLibrarySavedInEditor(file);
}

int64_t Window1::FileSave(const fs::path* file) { return scriptfile::FileSave(*this, file); }

// The sets live in the model, which the stream library editor changes in
// place; the file procedures work on the window's copy.
void Window1::TakeModelLibrary() {
  // The reverse of the copying in StreamLibraryLoaded. It stops at the shorter list, and an empty
  // model slot leaves the window's set as it was.
  for (size_t i = 0; i < library_.size() && i < Module1::Streams.size(); ++i)
    if (Module1::Streams[i]) library_[i] = *Module1::Streams[i];
}

int64_t Window1::LoadStreamLibrary(const fs::path& file) {
  TakeModelLibrary();
  return scriptfile::LoadStreamLibraryFile(*this, &file);
}

// Without taking the model's sets first, edits made in the stream library editor would be missing
// from the copy that is saved.
int64_t Window1::SaveStreamLibrary(const fs::path* file) {
  TakeModelLibrary();
  return scriptfile::SaveStreamLibraryFile(*this, file);
}

// Only an import with result 0 enters the recent files. The message does not depend on the result,
// so a successful import can show one too; during a remote command the caller gets just the
// result.
int64_t Window1::ImportRegisterConfiguration(const fs::path& file) {
  const tools::RegisterImportOutcome out = tools::ImportRegisterConfiguration(file, props_.iBootFrequency);
  if (out.result == 0) SetOpenRecent(file, workspace::kRecentRegisterFile);
  if (!RemoteCommandRunning() && !out.message.empty()) {
    // The import's own message: which file and line, or "File not found";
    // after a read, the items it passed over.
    ShowMessage(out.message);
  }
  return out.result;
}

// The message libraries belong to settings_, the object Settings() hands out; Settings() itself
// does not refresh them.
void Window1::LoadSupportFiles() { workspace::LoadSupportFiles(props_, settings_.MessageLibraries); }

}  // namespace plomar::mainwindow
