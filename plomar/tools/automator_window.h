#pragma once
// The script automator's window: the tag table, the template and target
// folders, the two options, the run with its status line, and the
// definition file buttons. The settings live in Module1 and the main
// window's properties; the window only shows and edits them.
#include <filesystem>
#include <functional>
#include <string>

#include <wx/weakref.h>
#include <wx/window.h>

#include "plomar/generation/automator.h"
#include "plomar/ui/controls.h"
#include "plomar/ui/list_box.h"
#include "plomar/ui/window.h"
#include "plomar/workspace/main_properties.h"

namespace plomar::tools {

// What a run asks of the main window; the main window binds it.
struct AutomatorMainWindow {
  workspace::MainProperties* props = nullptr;
  // FileLoad of the copy (append 0); true when it became the script.
  std::function<bool(const std::filesystem::path&)> load;
  // The loaded script's traffic XML into the file; empty when written, else
  // why not.
  std::function<std::string(const std::filesystem::path&)> write_xml;
  // Closes the finalized-script window and leaves a blank script.
  std::function<void()> end_run;
  // The script holds unsaved changes: a run would replace them.
  std::function<bool()> script_edited;
  // True while a run lasts: the main window leaves its script alone.
  std::function<void(bool)> hold_script;
  // The main frame, which the window floats on (gone with it).
  wxWeakRef<wxWindow> frame;
};

// Short enough for the status line at the window's fixed size.
inline constexpr const char* kAutomatorUnsavedScript = "Error: Save the main window's script first";

class AutomatorWindow : public ui::Window, private generation::AutomatorHost {
 public:
  AutomatorWindow();
  ~AutomatorWindow() override;

  static void Bind(AutomatorMainWindow main);
  // The single window, made (and filled) on first use.
  static AutomatorWindow& Instance();
  static AutomatorWindow* IfOpen();
  // A run is going on (the main window leaves its script alone meanwhile).
  static bool RunInProgress();

  ui::ListBox& TagList() const { return *FindAs<ui::ListBox>("TagList"); }
  ui::CheckBox& CB_EnableAutomatorReplace() const { return *FindAs<ui::CheckBox>("CB_EnableAutomatorReplace"); }
  ui::TextField& T_TemplateDir() const { return *FindAs<ui::TextField>("T_TemplateDir"); }
  ui::TextField& T_TargetDir() const { return *FindAs<ui::TextField>("T_TargetDir"); }
  ui::BevelButton& B_TemplateFolderBrowse() const { return *FindAs<ui::BevelButton>("B_TemplateFolderBrowse"); }
  ui::BevelButton& B_TargetFolderBrowse() const { return *FindAs<ui::BevelButton>("B_TargetFolderBrowse"); }
  ui::BevelButton& B_Generate() const { return *FindAs<ui::BevelButton>("B_Generate"); }
  ui::Label& L_Status() const { return *FindAs<ui::Label>("L_Status"); }
  ui::CheckBox& CB_GenerateXML() const { return *FindAs<ui::CheckBox>("CB_GenerateXML"); }
  ui::BevelButton& B_Exit() const { return *FindAs<ui::BevelButton>("B_Exit"); }
  ui::BevelButton& B_LoadDefinition() const { return *FindAs<ui::BevelButton>("B_LoadDefinition"); }
  ui::BevelButton& B_SaveDefinition() const { return *FindAs<ui::BevelButton>("B_SaveDefinition"); }

  // The handlers, as the controls call them.
  bool TagList_CellClick(int row, int column);
  void TagList_CellAction(int row, int column);
  bool TagList_ConstructContextualMenu(ui::MenuItem& base, int x, int y);
  bool TagList_ContextualMenuAction(ui::MenuItem& hit);
  void B_TemplateFolderBrowse_Action();
  void B_TargetFolderBrowse_Action();
  void B_Generate_Action();
  void B_LoadDefinition_Action();
  void B_SaveDefinition_Action();
  void Event_Open();

  bool Running() const { return run_.Running(); }

 private:
  void CreateControls();
  void FillFromSettings();
  workspace::MainProperties& Props() const;
  // AutomatorHost, on the UI thread.
  void ShowStatus(const std::string& text) override;
  bool GenerateXml() override;
  bool LoadCopy(const std::filesystem::path& copy) override;
  std::string WriteXml(const std::filesystem::path& xml) override;
  void ShowFailures(const std::string& text) override;
  void EndRun() override;
  void RunEnded() override;
  void HoldScript(bool hold);

  generation::Automator run_{*this};
};

// Tools > Script Automator: the single window, shown and brought forward.
AutomatorWindow& ShowAutomator();
// Closes the window if open; a run stops after its file and is joined.
void CloseAutomator();

}  // namespace plomar::tools
