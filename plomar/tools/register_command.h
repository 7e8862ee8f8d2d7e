#pragma once
// The "Register Configuration List": the rows and directive lines that a
// register configuration import reads, shown until the user generates the
// event list from them or cancels. One window at a time; a second import
// into an open window adds to what it holds, closing it drops everything.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "plomar/script/register_generation.h"
#include "plomar/script/register_import.h"
#include "plomar/ui/controls.h"
#include "plomar/ui/list_box.h"
#include "plomar/ui/window.h"

namespace plomar::tools {

class RegisterCommand : public ui::Window, public RegisterRowSink {
 public:
  RegisterCommand();

  // The bus clock (Hz) generation times delays with; set by a good import.
  int64_t iBootFreq = 0;

  ui::BevelButton& B_Generate() const { return *FindAs<ui::BevelButton>("B_Generate"); }
  ui::BevelButton& B_Cancel() const { return *FindAs<ui::BevelButton>("B_Cancel"); }
  ui::ListBox& RegisterList() const { return *FindAs<ui::ListBox>("RegisterList"); }
  ui::GroupBox& GroupBox1() const { return *FindAs<ui::GroupBox>("GroupBox1"); }
  ui::Label& StaticText1() const { return *FindAs<ui::Label>("StaticText1"); }
  ui::PopupMenu& PopDeviceAddr() const { return *FindAs<ui::PopupMenu>("PopDeviceAddr"); }
  ui::CheckBox& CB_SCP_FrameCtrl() const { return *FindAs<ui::CheckBox>("CB_SCP_FrameCtrl"); }
  ui::CheckBox& CB_AddComment() const { return *FindAs<ui::CheckBox>("CB_AddComment"); }
  ui::TextArea& TextAreaDirectives() const { return *FindAs<ui::TextArea>("TextAreaDirectives"); }
  ui::Label& Label1() const { return *FindAs<ui::Label>("Label1"); }

  // The handlers, as the window and its controls call them.
  void Event_Open();
  void RegisterList_Open();
  void CB_SCP_FrameCtrl_Action();
  void CB_AddComment_Action() {}
  void B_Cancel_Action();
  void B_Generate_Action() { GenerateMessageList(); }

  // The rows become script operations in the main window; the window closes
  // when that succeeded and stays open with its rows when it failed.
  GenerationOutcome GenerateMessageList();

  // RegisterRowSink: rows go to the list, directive lines to the text area.
  void AddRow(RegisterRow row) override;
  void AppendDirectives(std::string_view text) override;
  size_t RowCount() const override;
  size_t DirectiveSize() const override;
  void Truncate(size_t rows, size_t directiveSize) override;

 private:
  void CreateControls();
};

// The single window: made, opened and shown when none is open; brought to
// the front.
RegisterCommand& RegisterCommandWindow();
// The open window, or null.
RegisterCommand* OpenRegisterCommand();
// Closes the window when one is open (its rows go with it).
void CloseRegisterCommand();

// The main window's side of generation; null when there is no main window.
void SetGenerationHost(GenerationHost* host);
GenerationHost* CurrentGenerationHost();

struct RegisterImportOutcome {
  int64_t result = 0;   // 0 read, RegisterImport::kFailed otherwise
  std::string message;  // what the caller shows: the failure, or what a read passed over
};

// File > Import Register Configuration and the Open Recent entries of a
// register configuration: shows the window, then reads RegPref.txt (from
// <base>/libs, else beside the program) and `file` into it. The import
// starts from `bootFrequency` (Hz) and the separators of Module1.
RegisterImportOutcome ImportRegisterConfiguration(const std::filesystem::path& file, int64_t bootFrequency);

}  // namespace plomar::tools
