#pragma once
// How the main window's commands and pages ask the user and tell the
// result. The program shows dialogs; a test answers.
#include <wx/wx.h>

#include <optional>
#include <string>

namespace nelvo::gui {

class UserPrompts {
 public:
  struct FileRequest {
    std::string title;
    std::string folder;
    std::string name;
    std::string wildcard;
    bool save = false;
  };
  virtual ~UserPrompts() = default;
  // The chosen path; empty when cancelled.
  virtual std::string ChooseFile(wxWindow* parent, const FileRequest& request);
  // True for Yes.
  virtual bool Confirm(wxWindow* parent, const std::string& message, const std::string& caption);
  virtual void Tell(wxWindow* parent, const std::string& message, const std::string& caption);
  // Runs a dialog's modal loop; its end code.
  virtual int ShowModal(wxDialog& dialog) { return dialog.ShowModal(); }
};
// The prompts in use; null restores the dialogs.
void SetUserPrompts(UserPrompts* prompts);
UserPrompts& Prompts();

// What the analyzer shows when a trace or traffic cannot be taken now.
inline constexpr const char* kBusyMessage = "The analyzer is busy with a file; try again when it has finished.";

// After an export: a writer that failed names the file it could not write.
void ReportExport(wxWindow* parent, std::optional<int> result);

}  // namespace nelvo::gui
