// The trace parser's menu bar and its commands: opening captures, the VCD
// import, the CSV exports, the analyzer options and the viewer windows.
#include "platform/files.h"
#include "plomar/model/module1.h"
#include "plomar/ui/core/dialogs.h"
#include "plomar/viewers/ktr_parser.h"
#include "plomar/viewers/parser_options.h"
#include "plomar/viewers/vcd_load.h"

namespace plomar::viewers {

// Builds the menu tree, binds entry names to handlers and carries out the commands. Append and
// Bind are linked only by the name string, so a renamed entry must change in both, and in
// EnableMenuItems if it is listed there. Captures go to LoadTarget, list exports share SaveList,
// and viewers are reached through Hooks(), where each hook is tested before its call. The handlers
// return true even when the user cancels or nothing can be done.
void KtrParser::CreateMenuBar() {
  auto root = std::make_unique<ui::MenuItem>();
  ui::MenuItem& file = root->Append("FileMenu", "&File");
  file.Append("FileOpenLastCapture", "Open Last Analyzer Capture", "Ctrl+L");
  file.Append("FileOpenKTRCapture", "Open KTR Capture File", "Ctrl+O");
  file.Append("UntitledSeparator1", "-");
  file.Append("FileImportVCDtrace", "Import VCD trace");
  file.Append("UntitledSeparator2", "-");
  file.Append("FileSaveFilteredListasCSV", "Save Filtered List as CSV");
  file.Append("FileSaveFullListasCSV", "Save Full List as CSV");
  file.Append("UntitledSeparator0", "-");
  file.Append("FileExportCurrentRegisterList", "Export Current Register List", "Ctrl+R");
  file.Append("FileExportCurrentBRABlocks", "Export Current BRA Blocks", "Ctrl+B");
  file.Append("UntitledSeparator", "-");
  file.Append("FileQuit", "E&xit");
  root->Append("EditMenu", "Edit").Append("EditOptions", "Analyzer Options");
  ui::MenuItem& tools = root->Append("ToolsMenu", "Tools");
  tools.Append("ToolsGPILogicAnalyzer", "GPI Logic Analyzer");
  tools.Append("ToolsDataStreamViewer", "Data Stream Viewer");
  tools.Append("ToolsVCDTraceViewer", "VCD Trace Viewer");
  // The tree's ownership passes to the menu bar here, so entries are appended before this line and
  // bound after it.
  menu_ = std::make_unique<ui::MenuBar>(*this, std::move(root));
  menu_->Bind("FileOpenKTRCapture", [this] { return FileOpenKTRCapture(); });
  menu_->Bind("FileOpenLastCapture", [this] { return FileOpenLastCapture(); });
  menu_->Bind("FileExportCurrentRegisterList", [this] { return FileExportCurrentRegisterList(); });
  menu_->Bind("FileQuit", [this] {
    Close();
    return true;
  });
  menu_->Bind("EditOptions", [this] { return EditOptions(); });
  menu_->Bind("FileSaveFilteredListasCSV", [this] { return FileSaveFilteredListasCSV(); });
  menu_->Bind("FileSaveFullListasCSV", [this] { return FileSaveFullListasCSV(); });
  menu_->Bind("ToolsGPILogicAnalyzer", [this] { return ToolsGPILogicAnalyzer(); });
  menu_->Bind("ToolsDataStreamViewer", [this] { return ToolsDataStreamViewer(); });
  menu_->Bind("FileExportCurrentBRABlocks", [this] { return FileExportCurrentBRABlocks(); });
  menu_->Bind("FileImportVCDtrace", [this] { return FileImportVCDtrace(); });
  menu_->Bind("ToolsVCDTraceViewer", [this] { return ToolsVCDTraceViewer(); });
  menu_->EnableMenuItems = [this] { EnableMenuItems(); };
  // Sets the first state without waiting for the callback. It reads data_port_, so
  // CreateAnalyzerPages has to run before this method.
  EnableMenuItems();
}

void KtrParser::EnableMenuItems() {
  menu_->SetEnabled("ToolsGPILogicAnalyzer", model_.flgFileDecoded == 1);
  // Needs a selected row in the port list and no extraction still running, so a second one cannot
  // be started from the menu meanwhile.
  menu_->SetEnabled("ToolsDataStreamViewer", data_port_->Rows().SelCount() > 0 && !SampleExtractionRunning());
  menu_->SetEnabled("ToolsVCDTraceViewer", model_.flgVCDLoaded == 1);
}

bool KtrParser::FileOpenKTRCapture() {
  const std::string chosen = ui::GetDialogs().OpenFile("Open KTR Capture File", {{"KTR capture", {"ktr"}}}, "");
  // The reader names the trace in the model once it takes the file: one it
  // refuses leaves the kept trace's name for the lists' exports.
  if (chosen.empty()) {
    model_.TargetKtrFile.clear();
  } else {
    LoadTarget(chosen);
  }
  return true;
}

bool KtrParser::FileOpenLastCapture() {
  const std::filesystem::path last = LastCapturePath();
  // Tested first because LoadTarget closes the viewers and stops a running load; without a capture
  // on disk both are left alone.
  if (platform::Exists(last)) {
    LoadTarget(last);
  } else {
    model_.TargetKtrFile = last;
  }
  return true;
}

bool KtrParser::FileImportVCDtrace() {
  // A hook takes the place of the built-in window; the flag below is set in either case.
  if (Hooks().ShowVCDLoad) {
    Hooks().ShowVCDLoad(*this);
  } else {
    VCDLoadWindow();
  }
  Module1::flgVCDLoadOpen = 1;
  return true;
}

// Asks for a file name and hands it to the writer. An empty name means the user cancelled, and the
// writer is not called. A negative result from the writer brings up the failure message; zero or
// more counts as success.
bool KtrParser::SaveList(const std::string& proposed,
                         const std::function<int64_t(const std::filesystem::path&)>& writer,
                         const std::string& typeName) {
  const std::string file = ui::GetDialogs().SaveFile("Save", {{typeName, {"csv", "txt"}}}, proposed, "");
  if (file.empty()) return true;
  if (writer(file) < 0) ui::MsgBox(std::string(kWriteFailureMessage));
  return true;
}

bool KtrParser::FileSaveFilteredListasCSV() {
  if (!Analysed()) return true;
  // FilteredFrames() is called when the file is written, so the export holds the search results if
  // the list shows them, else the collapsed rows.
  return SaveList(
      "FilteredCommandList.csv",
      [this](const std::filesystem::path& p) { return FileSaveFilteredList(model_, FilteredFrames(), true, p); },
      "Command List");
}

bool KtrParser::FileSaveFullListasCSV() {
  if (!Analysed()) return true;
  return SaveList(
      "FullCommandList.csv", [this](const std::filesystem::path& p) { return FileSaveFullList(model_, p); },
      "Command List");
}

bool KtrParser::FileExportCurrentRegisterList() {
  // The register list's writer comes with the Registers page.
  if (!Analysed() || !Hooks().FileSaveRegisters) return true;
  // The hook is tested before the dialog opens, so nobody is asked for a name that no writer would
  // use.
  return SaveList(
      "RegisterList.csv", [this](const std::filesystem::path& p) { return Hooks().FileSaveRegisters(*this, p); },
      "Register List");
}

bool KtrParser::FileExportCurrentBRABlocks() {
  // An iBraSlaveID of -1 ends the command before any dialog appears.
  if (model_.iBraSlaveID == -1) return true;
  if (!Analysed() || !Hooks().FileSaveBRABlocks) return true;
  return SaveList(
      "BRA_Blocks.csv", [this](const std::filesystem::path& p) { return Hooks().FileSaveBRABlocks(*this, p); },
      "BRA Block Content");
}

bool KtrParser::EditOptions() {
  // The window is held by reference and not owned here; closing or destroying it is not this
  // method's job.
  ParserOptions& options = ParserOptionsWindow();
  options.Show();
  return true;
}

bool KtrParser::ToolsGPILogicAnalyzer() {
  // CloseViewers checks this flag before a new load, so it has to be set for the view to be closed
  // then. The menu opens the view at frame 0, while the lists' context menu passes the current
  // frame.
  model_.flgShowGPI = 1;
  if (Hooks().ShowGpiView) Hooks().ShowGpiView(*this, 0);
  return true;
}

bool KtrParser::ToolsDataStreamViewer() {
  // The extraction reads frames that a load replaces, which is why StopLoad joins it before a new
  // load starts.
  if (Hooks().StartSampleExtraction) Hooks().StartSampleExtraction(*this);
  return true;
}

bool KtrParser::ToolsVCDTraceViewer() {
  // Repeats the condition from EnableMenuItems, so the command does nothing without a loaded VCD
  // trace, however it is called.
  if (model_.flgVCDLoaded == 1 && Hooks().ShowVCDView) Hooks().ShowVCDView(*this);
  return true;
}

}  // namespace plomar::viewers
