/*
 * Shows the toolkit's own dialogs for questions and messages unless another UserPrompts has been
 * set. Callers go through Prompts() each time, so a replacement takes effect at the next call.
 */
#include "nelvo/gui/frame/user_prompts.h"

#include <wx/filedlg.h>

#include "nelvo/backend/export/export_settings.h"
#include "nelvo/gui/text/wx_text.h"

namespace nelvo::gui {
namespace {

UserPrompts g_dialogs;
UserPrompts* g_prompts = nullptr;

}  // namespace

std::string UserPrompts::ChooseFile(wxWindow* parent, const FileRequest& r) {
  // Saving asks before overwriting; opening accepts only a file that exists.
  const long style = r.save ? wxFD_SAVE | wxFD_OVERWRITE_PROMPT : wxFD_OPEN | wxFD_FILE_MUST_EXIST;
  wxFileDialog dialog(parent, WxText(r.title), WxText(r.folder), WxText(r.name),
                      WxText(r.wildcard), style);
  return dialog.ShowModal() == wxID_OK ? dialog.GetPath().utf8_string() : std::string();
}

bool UserPrompts::Confirm(wxWindow* parent, const std::string& message, const std::string& caption) {
  return wxMessageBox(WxText(message), WxText(caption), wxYES_NO | wxICON_QUESTION,
                      parent) == wxYES;
}

void UserPrompts::Tell(wxWindow* parent, const std::string& message, const std::string& caption) {
  wxMessageBox(WxText(message), WxText(caption), wxOK | wxICON_INFORMATION, parent);
}

// Only the pointer is kept: the caller owns the object and must set null before destroying it.
void SetUserPrompts(UserPrompts* prompts) { g_prompts = prompts; }

UserPrompts& Prompts() { return g_prompts != nullptr ? *g_prompts : g_dialogs; }

void ReportExport(wxWindow* parent, std::optional<int> result) {
  // No result, or any code but -3 and -9, is passed over silently.
  if (!result || (*result != -3 && *result != -9)) return;
  // The path is read now, so report before the export settings change.
  const std::string path = CurrentExportSettings().path;
  const char* format = *result == -3 ? "The export could not write %s.\n" : "The export to %s has no known kind.\n";
  Prompts().Tell(parent, wxString::Format(format, WxText(path)).utf8_string(), "Export failed");
}

}  // namespace nelvo::gui
