/*
 * Lets the user edit the automator's tag table, choose the template and target folders, and start
 * the run that generates script files. The table and folders live in Module1 and the two flags in
 * the main window's properties; the controls show them and write changes straight back. Everything
 * that touches the main window goes through the callbacks given to Bind. B_Generate_Action starts
 * the run and holds the script, and the small methods near the end give the run its status line,
 * loading, XML writing and closing steps.
 */
#include "plomar/tools/automator_window.h"

#include <system_error>
#include <utility>

#include "platform/files.h"
#include "plomar/generation/automator_definition.h"
#include "plomar/model/module1.h"
#include "plomar/ui/core/dialogs.h"
#include "plomar/ui/core/menu_item.h"
#include "plomar/ui/graphics.h"
#include "plomar/workspace/file_commands.h"

namespace plomar::tools {
namespace fs = std::filesystem;

namespace {

AutomatorMainWindow g_main;
workspace::MainProperties g_unbound;  // until Bind: the window edits nothing real
using Single = ui::SingleInstance<AutomatorWindow>;

constexpr int kFixed = generation::kAutomatorFixedRows;
const std::vector<ui::FileType> kDefinitionTypes = {{"Automator Definition List", {"adf", "txt"}}};

// The error_code form does not throw: a missing or unreadable path simply counts as no folder.
bool IsFolder(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(platform::Resolve(p), ec);
}

}  // namespace

// Must come before the window is first created, because the constructor takes its parent frame
// from here. The callbacks are looked up at each use.
void AutomatorWindow::Bind(AutomatorMainWindow main) { g_main = std::move(main); }
AutomatorWindow& AutomatorWindow::Instance() { return Single::Get(); }
AutomatorWindow* AutomatorWindow::IfOpen() { return Single::Peek(); }
// Asks through IfOpen, so the question does not create the window.
bool AutomatorWindow::RunInProgress() { return IfOpen() != nullptr && IfOpen()->Running(); }

// In front of the main window, with close and minimize only.
AutomatorWindow::AutomatorWindow()
    : ui::Window("Script Automator", 600, 529,
                 {.style = (wxDEFAULT_FRAME_STYLE & ~(wxRESIZE_BORDER | wxMAXIMIZE_BOX)) | wxFRAME_FLOAT_ON_PARENT,
                  .parent = g_main.frame.get(),
                  .min = {600, 529},
                  .max = {600, 529}}) {
  CreateControls();
  on_open = [this] { Event_Open(); };
  // Nothing is written to a closed window: the run ends after its file.
  on_close = [this] {
    // Joined before the hold is lifted, so the script is not released while the run may still be
    // using it.
    run_.StopAndJoin();
    HoldScript(false);
  };
}

// The run works with this window, so it has to be over before the members go.
AutomatorWindow::~AutomatorWindow() { run_.StopAndJoin(); }

// Looked up on each call, so a window without bound properties edits the private g_unbound object
// instead of following a null pointer.
workspace::MainProperties& AutomatorWindow::Props() const { return g_main.props ? *g_main.props : g_unbound; }

void AutomatorWindow::CreateControls() {
  BeginBuild();
  ui::ListBox& list = Add<ui::ListBox>("TagList", 19, 48, 560, 241, 3);
  list.SetHierarchical(false);
  list.SetColumnWidths("120,120,*");
  list.SetHasHeading(true);
  Add<ui::CheckBox>("CB_EnableAutomatorReplace", 19, 12, 561, 24,
                    "Automatically replace literals when loading template script files");
  Add<ui::GroupBox>("GroupBox1", 19, 301, 560, 172, "File Clone");
  Add<ui::Label>("Label1", 28, 329, 108, 24, "Template Folder");
  Add<ui::TextField>("T_TemplateDir", 138, 329, 367, 24).SetReadOnly(true);
  Add<ui::BevelButton>("B_TemplateFolderBrowse", 509, 329, 56, 24, "Browse");
  Add<ui::TextField>("T_TargetDir", 138, 365, 367, 24).SetReadOnly(true);
  Add<ui::Label>("Label2", 28, 365, 108, 24, "Target Folder");
  Add<ui::BevelButton>("B_TargetFolderBrowse", 509, 365, 56, 24, "Browse");
  Add<ui::BevelButton>("B_Generate", 28, 436, 144, 24, "Generate Script Files");
  Add<ui::Label>("L_Status", 185, 436, 375, 24, "-");
  Add<ui::CheckBox>("CB_GenerateXML", 28, 399, 477, 24, "Automatically create XML scripts from LST files");
  Add<ui::BevelButton>("B_Exit", 496, 485, 83, 24, "Exit");
  Add<ui::BevelButton>("B_LoadDefinition", 19, 485, 117, 24, "Load Definition");
  Add<ui::BevelButton>("B_SaveDefinition", 148, 485, 117, 24, "Save Definition");
  // The names must match those given to Add above, since the result of FindAs is used without a
  // null check.
  for (const char* b : {"B_TemplateFolderBrowse", "B_TargetFolderBrowse", "B_Generate", "B_Exit", "B_LoadDefinition",
                        "B_SaveDefinition"})
    FindAs<ui::BevelButton>(b)->SetAcceptFocus(false);

  list.CellClick = [this](int row, int column, int, int) { return TagList_CellClick(row, column); };
  list.CellAction = [this](int row, int column) { TagList_CellAction(row, column); };
  // Sets only the text colour: the rows below kFixed, whose tags are given, stand out from the
  // user's own.
  list.CellTextPaint = [](ui::Graphics& g, int row, int, int, int) {
    g.SetForeColor(row < kFixed ? ui::Color{0, 0, 180} : ui::Color{0, 0, 0});
    return false;
  };
  list.ConstructContextualMenu = [this](ui::MenuItem& base, int x, int y) {
    return TagList_ConstructContextualMenu(base, x, y);
  };
  list.ContextualMenuAction = [this](ui::MenuItem& hit) { return TagList_ContextualMenuAction(hit); };
  // The flag is a number in the settings, so the box is stored as 1 or 0.
  CB_EnableAutomatorReplace().Action = [this] {
    Props().flgAutomatorReplace = CB_EnableAutomatorReplace().Value() ? 1 : 0;
  };
  CB_GenerateXML().Action = [this] { Props().flgAutomatorXML = CB_GenerateXML().Value() ? 1 : 0; };
  B_TemplateFolderBrowse().Action = [this] { B_TemplateFolderBrowse_Action(); };
  B_TargetFolderBrowse().Action = [this] { B_TargetFolderBrowse_Action(); };
  B_Generate().Action = [this] { B_Generate_Action(); };
  B_Exit().Action = [this] { Close(); };
  B_LoadDefinition().Action = [this] { B_LoadDefinition_Action(); };
  B_SaveDefinition().Action = [this] { B_SaveDefinition_Action(); };
  EndBuild();
}

void AutomatorWindow::Event_Open() {
  TagList().SetHeading(0, "Tag");
  TagList().SetHeading(1, "Value");
  TagList().SetHeading(2, "Comment");
  FillFromSettings();
}

// Also called after a definition is loaded, so the list is emptied first and filled again from the
// table.
void AutomatorWindow::FillFromSettings() {
  ui::RowModel& rows = TagList().Rows();
  rows.RemoveAllRows();
  // The table gets its full length here, so any list row below kAutomatorRows is a valid index
  // into it.
  Module1::strAutomator.resize(generation::kAutomatorRows);
  for (const auto& row : Module1::strAutomator) rows.AddRow({row[0], row[1], row[2]});
  CB_EnableAutomatorReplace().SetValue(Props().flgAutomatorReplace != 0);
  if (!Module1::TargetDir.empty()) T_TargetDir().SetText(Module1::TargetDir.string());
  if (!Module1::TemplateDir.empty()) T_TemplateDir().SetText(Module1::TemplateDir.string());
  CB_GenerateXML().SetValue(Props().flgAutomatorXML != 0);
}

bool AutomatorWindow::TagList_CellClick(int row, int column) {
  ui::RowModel& rows = TagList().Rows();
  // In a fixed row only the Value column opens for editing; the rows after them open in every
  // column. The cell type is set first, then the editor starts.
  if (row >= kFixed || column == 1) {
    rows.SetCellType(row, column, ui::CellType::Editable);
    TagList().EditCell(row, column);
    return true;
  }
  rows.SetCellType(row, column, ui::CellType::Default);
  return false;
}

void AutomatorWindow::TagList_CellAction(int row, int column) {
  // The indexes go straight into the table, so anything outside its rows and three columns is
  // turned away.
  if (row < 0 || row >= generation::kAutomatorRows || column < 0 || column > 2) return;
  // The same rule as in TagList_CellClick, kept here too so that a fixed tag or comment cannot
  // change by another way.
  if (row < kFixed && column != 1) return;
  ui::RowModel& rows = TagList().Rows();
  const std::string text = rows.Cell(row, column);
  // A reference into the table: refused text is replaced in the list by the stored one, and
  // accepted text is stored through it.
  auto& cell = Module1::strAutomator[static_cast<size_t>(row)][static_cast<size_t>(column)];
  // A line break would shift every later line of the definition file.
  if (!generation::AutomatorCellTextFits(text)) {
    rows.SetCell(row, column, cell);
    return;
  }
  cell = text;
}

bool AutomatorWindow::TagList_ConstructContextualMenu(ui::MenuItem& base, int x, int y) {
  // The entry is left out over the Value column.
  if (TagList().ColumnFromXY(x, y) != 1) base.Append("Reset Table", "Reset Table");
  return true;
}

bool AutomatorWindow::TagList_ContextualMenuAction(ui::MenuItem& hit) {
  if (hit.caption != "Reset Table") return true;
  // Resets the table itself; the loop then copies it into the existing rows, stopping at the
  // shorter of table and list.
  generation::SetDefaultAutomatorTable();
  ui::RowModel& rows = TagList().Rows();
  for (int r = 0; r < generation::kAutomatorRows && r < rows.RowCount(); ++r)
    for (int c = 0; c < 3; ++c)
      rows.SetCell(r, c, Module1::strAutomator[static_cast<size_t>(r)][static_cast<size_t>(c)]);
  TagList().Invalidate();
  return true;
}

void AutomatorWindow::B_TemplateFolderBrowse_Action() {
  const std::string chosen = ui::GetDialogs().SelectFolder("", "");
  Module1::TemplateDir = chosen.empty() ? fs::path() : fs::path(chosen);
  if (Module1::TemplateDir.empty()) return;
  // The checks go from basic to specific: it must be a folder, then differ from the target, and
  // only then are its items counted. Each failure clears the stored path, so a rejected folder
  // cannot be used by a run.
  if (!IsFolder(Module1::TemplateDir)) {
    ui::MsgBox("Error: Not a directory");
    Module1::TemplateDir.clear();
    return;
  }
  // A run would write its copies over the templates.
  if (generation::SameFolder(Module1::TemplateDir, Module1::TargetDir)) {
    ui::MsgBox(std::string(generation::kSameFoldersMessage));
    Module1::TemplateDir.clear();
    return;
  }
  // The count is kept in Module1 as well as tested; an empty template folder has nothing to clone.
  Module1::TemplateDirItemCount = generation::FolderItemCount(Module1::TemplateDir);
  if (Module1::TemplateDirItemCount == 0) {
    ui::MsgBox("Error: The directory is empty");
    Module1::TemplateDir.clear();
    return;
  }
  T_TemplateDir().SetText(Module1::TemplateDir.string());
}

void AutomatorWindow::B_TargetFolderBrowse_Action() {
  const std::string chosen = ui::GetDialogs().SelectFolder("", "");
  Module1::TargetDir = chosen.empty() ? fs::path() : fs::path(chosen);
  if (Module1::TargetDir.empty()) return;
  // Both browse buttons make this comparison, so the same folder is caught whichever of the two is
  // chosen last. An empty target folder is accepted.
  if (generation::SameFolder(Module1::TemplateDir, Module1::TargetDir)) {
    ui::MsgBox(std::string(generation::kSameFoldersMessage));
    Module1::TargetDir.clear();
    return;
  }
  T_TargetDir().SetText(Module1::TargetDir.string());
}

void AutomatorWindow::B_Generate_Action() {
  // One run at a time: a second press while one is going does nothing.
  if (Running()) return;
  // A run replaces the main window's script without a question.
  if (g_main.script_edited && g_main.script_edited()) {
    L_Status().SetText(kAutomatorUnsavedScript);
    return;
  }
  // The script is held only if Begin reports a start, so a refused start leaves no hold behind.
  // RunEnded or closing the window lifts it.
  if (run_.Begin(generation::TakeAutomatorSettings())) HoldScript(true);
}

void AutomatorWindow::B_LoadDefinition_Action() {
  const std::string chosen = ui::GetDialogs().OpenFile("", kDefinitionTypes, "");
  if (chosen.empty()) return;
  // The settings of a running run are its own copy; the load goes ahead.
  const fs::path file(chosen);
  // The load works on a copy of the options, and SetAutomator hands it over only on success, so a
  // failed load leaves the main window's options as they were.
  generation::AutomatorOptions options = Props().Automator();
  if (generation::FileDefinitionLoad(&file, options) != 0) return;
  Props().SetAutomator(options);
  FillFromSettings();
}

// The write check comes first and stops the save from being tried when it fails. Either failure
// shows the same message, and a cancelled dialog does nothing.
void AutomatorWindow::B_SaveDefinition_Action() {
  const std::string chosen = ui::GetDialogs().SaveFile("", kDefinitionTypes, "Automator.adf", "");
  if (chosen.empty()) return;
  const fs::path file(chosen);
  // The main window's rule: a device or a pipe chosen here is not replaced.
  // (The definition file the main window keeps at closing is replaced.)
  if (!platform::CanWriteFile(file) || generation::FileDefinitionSave(&file, Props().Automator()) != 0)
    ui::MsgBox(workspace::kUnavailableForWrite);
}

void AutomatorWindow::ShowStatus(const std::string& text) { L_Status().SetText(text); }

// The box itself, not the main window's flag: a change during a run counts
// from the next copy on.
bool AutomatorWindow::GenerateXml() { return CB_GenerateXML().Value(); }

// Without a load callback the answer is false, the same as a failed load.
bool AutomatorWindow::LoadCopy(const fs::path& copy) { return g_main.load && g_main.load(copy); }

std::string AutomatorWindow::WriteXml(const fs::path& xml) {
  // The result is text, so a missing writer is reported as a reason in words and not by a crash on
  // an empty callback.
  if (!g_main.write_xml) return "no XML writer";
  return g_main.write_xml(xml);
}

// The run is over: a message that waits for the user holds nothing up.
void AutomatorWindow::ShowFailures(const std::string& text) { ui::MsgBox(text); }

void AutomatorWindow::EndRun() {
  if (g_main.end_run) g_main.end_run();
}

// Lifts the hold that B_Generate_Action took.
void AutomatorWindow::RunEnded() { HoldScript(false); }

void AutomatorWindow::HoldScript(bool hold) {
  if (g_main.hold_script) g_main.hold_script(hold);
}

// Get returns the single window, so repeated calls bring the same one to the front.
AutomatorWindow& ShowAutomator() {
  AutomatorWindow& w = Single::Get();
  w.Show();
  if (w.Frame() != nullptr) w.Frame()->Raise();
  return w;
}

void CloseAutomator() {
  // Peek does not create a window just to close it. Closing goes through on_close, so the call can
  // wait until a run has stopped.
  if (AutomatorWindow* w = Single::Peek()) w->Close();
}

}  // namespace plomar::tools
