#include "plomar/workspace/main_menu.h"

#include <system_error>

#include "platform/base.h"
#include "platform/files.h"
#include "plomar/model/module1.h"

namespace plomar::workspace {
namespace fs = std::filesystem;

std::unique_ptr<ui::MenuItem> BuildMainMenuBar() {
  auto root = std::make_unique<ui::MenuItem>("MenuBar1", "");
  ui::MenuItem& file = root->Append("FileMenu", "&File");
  ui::MenuItem& edit = root->Append("EditMenu", "&Edit");
  ui::MenuItem& tools = root->Append("Tools", "Tools");
  ui::MenuItem& help = root->Append("menuHelp", "Help");

  file.Append("FileNewEventList", "New Script", "Ctrl+N");
  file.Append("UntitledSeparator0", "-");
  file.Append("FileOpenRecent", "Open Recent");
  file.Append("UntitledSeparator11", "-");
  file.Append("menuFileLoad", "Open Script", "Ctrl+O");
  file.Append("FileAppendEventList", "Append Script");
  file.Append("UntitledSeparator5", "-");
  file.Append("menuFileSave", "Save Script", "Ctrl+S");
  file.Append("menuFileSaveAs", "Save Script As", "Ctrl+Shift+S");
  file.Append("FileExportEventListasCSV", "Export Script as CSV");
  file.Append("UntitledSeparator2", "-");
  file.Append("FileOpenStreamLibrary", "Open Stream Library");
  file.Append("FileSaveStreamLibrary", "Save Stream Library");
  file.Append("FileSaveAsStreamLibrary", "Save Stream Library As");
  file.Append("UntitledSeparator1", "-");
  file.Append("FileImportRegisterConfiguration", "Import Register Configuration", "Ctrl+R");
  file.Append("UntitledSeparator3", "-");
  file.Append("FileSupportFiles", "Support Files");
  file.Append("UntitledSeparator4", "-");
  file.Append("FileGenerateXMLScript", "Generate XML Script", "Ctrl+E");
  file.Append("FileSendScripttoTrafficGenerator", "Send Script to Traffic Generator", "Ctrl+T");
  file.Append("UntitledSeparator", "-");
  file.Append("FileQuit", "E&xit");

  edit.Append("EditCutEvent", "Cut", "Ctrl+X");
  edit.Append("EditCopyEvent", "&Copy", "Ctrl+C");
  edit.Append("EditPasteEvent", "&Paste", "Ctrl+V");
  edit.Append("EditClear", "&Delete");
  edit.Append("UntitledSeparator9", "-");
  edit.Append("EditSelectAll", "Select &All", "Ctrl+A");
  edit.Append("UntitledSeparator7", "-");
  edit.Append("EditColapseAll", "Collapse All Events", "Ctrl+D");
  edit.Append("EditExpendAll", "Expand All Events", "Ctrl+F");
  edit.Append("EditClearAllEvents", "Clear All Events");
  edit.Append("UntitledSeparator13", "-");
  edit.Append("EditTestCriterions", "Edit Test Criterions");
  edit.Append("UntitledSeparator12", "-");
  edit.Append("EditSearch", "Search", "Ctrl+L");

  tools.Append("ToolsStreamLibraryEditor", "Stream Library Editor");
  tools.Append("ToolsDeviceLibraryEditor", "Device Library Editor");
  tools.Append("UntitledSeparator6", "-");
  tools.Append("ToolsAutomator", "Script Automator");
  tools.Append("UntitledSeparator8", "-");
  tools.Append("ToolsClearAllBRAFiles", "Reset All BRA Files");
  tools.Append("ToolsDataFileGenerator", "Data File Generator");
  tools.Append("UntitledSeparator10", "-");
  tools.Append("ToolsKTRCaptureParsing", "KTR Capture Parser");

  help.Append("menuHelpAbout", "About");
  help.Append("HelpCheckForUpdate", "Check For Update");
  return root;
}

const std::vector<std::string>& MainMenuHandlerNames() {
  static const std::vector<std::string> names = {
      "menuFileLoad", "menuFileSave", "menuHelpAbout", "menuFileSaveAs", "FileNewEventList",
      "FileImportRegisterConfiguration", "FileAppendEventList", "EditColapseAll", "EditExpendAll",
      "EditClearAllEvents", "EditCopyEvent", "EditPasteEvent", "EditClear", "FileSendScripttoTrafficGenerator",
      "HelpCheckForUpdate", "ToolsAutomator", "EditSearch", "FileSaveStreamLibrary", "FileOpenStreamLibrary",
      "ToolsStreamLibraryEditor", "FileGenerateXMLScript", "FileSaveAsStreamLibrary", "FileSupportFiles",
      "ToolsDeviceLibraryEditor", "ToolsClearAllBRAFiles", "ToolsKTRCaptureParsing", "ToolsDataFileGenerator",
      "EditCutEvent", "FileExportEventListasCSV", "EditTestCriterions"};
  return names;
}

void FillOpenRecentMenu(ui::MenuItem& bar, const std::vector<std::string>& captions,
                        const std::function<void(const std::string&)>& chosen) {
  ui::MenuItem* holder = bar.Find("FileOpenRecent");
  if (holder == nullptr) return;
  holder->children.clear();
  for (size_t i = 0; i < captions.size(); ++i) {
    ui::MenuItem& item = holder->Append("OpenRecentMenuItem" + std::to_string(i), captions[i]);
    if (item.IsSeparator()) continue;
    const std::string caption = captions[i];
    // The caption is copied: the action rebuilds the submenu, item included.
    item.action = [chosen, caption] {
      if (chosen) chosen(caption);
      return false;
    };
  }
}

void EnableMainMenuItems(ui::MenuItem& bar) {
  if (ui::MenuItem* recent = bar.Find("FileOpenRecent")) recent->enabled = !Module1::OpenRecentFileName.empty();
  if (ui::MenuItem* parser = bar.Find("ToolsKTRCaptureParsing")) {
    std::error_code ec;
    const bool tmp = fs::is_directory(platform::Resolve(platform::Folder("tmp")), ec);
    const fs::path bit = platform::Resolve(platform::Folder("libs") / "qvo.bit");
    parser->enabled = tmp && fs::is_regular_file(bit, ec);
  }
}

}  // namespace plomar::workspace
