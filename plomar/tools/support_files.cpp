/*
 * Edits the main window's properties directly, so a change counts at once and there is no apply
 * step. The constructor builds four rows from one table, and each row keeps a pointer to the
 * property it edits. Typing, browsing and refreshing all reach the property through that pointer
 * and then recolour the field. Bind supplies the properties and the loader that closing runs;
 * until then a stand-by object takes the edits.
 */
#include "plomar/tools/support_files.h"

#include <wx/textctrl.h>

#include "platform/files.h"
#include "plomar/ui/core/dialogs.h"

namespace plomar::tools {

namespace {

workspace::MainProperties* g_props = nullptr;
std::function<void()> g_load;
workspace::MainProperties g_unbound;  // until Bind: the window edits nothing real

}  // namespace

void SupportFiles::Bind(workspace::MainProperties* props, std::function<void()> load_support_files) {
  g_props = props;
  g_load = std::move(load_support_files);
}

SupportFiles& SupportFiles::Instance() { return ui::SingleInstance<SupportFiles>::Get(); }
SupportFiles* SupportFiles::IfOpen() { return ui::SingleInstance<SupportFiles>::Peek(); }

// Resizable, with close and minimise only.
SupportFiles::SupportFiles()
    : ui::Window("Support files", 800, 202,
                 {.style = wxDEFAULT_FRAME_STYLE & ~wxMAXIMIZE_BOX, .min = {64, 64}, .max = {32000, 32000}}) {
  using P = workspace::MainProperties;
  // The order is fixed by the header, whose accessors use rows_[0] to rows_[3] by number. A row
  // moved here would give T_UserDLL another file's field.
  const struct {
    const char* label;
    const char* field;
    const char* browse;
    workspace::FileRef P::*property;
    const char* type;
    const char* ext;
  } rows[4] = {
      {"User messages", "T_UserMsg", "B_BrowseMsg", &P::fileUserMsg, "User Message", "txt"},
      {"I2C Script file", "T_I2CScript", "B_BrowseI2C", &P::fileI2CScript, "I2C Script", "csv"},
      {"User DLL file", "T_UserDLL", "B_BrowseDLL", &P::fileUserDLL, "User Control DLL", "dll"},
      {"User Register file", "T_UserReg", "B_BrowseReg", &P::fileUserRegister, "User Register Definition", "csv"},
  };
  BeginBuild();
  for (int i = 0; i < 4; ++i) {
    const int y = 14 + i * 34;
    ui::Label& label = Add<ui::Label>("Label" + std::to_string(i + 1), 14, y + 3, 130, 22, rows[i].label);
    if (i == 0) label1_ = &label;
    Row& row = rows_[i];
    row.field = &Add<ui::TextField>(rows[i].field, 150, y, 530, 24);
    row.browse = &Add<ui::BevelButton>(rows[i].browse, 692, y, 94, 24, "Browse");
    row.browse->SetAcceptFocus(false);
    row.property = rows[i].property;
    row.type_name = rows[i].type;
    row.extension = rows[i].ext;
    // The handlers keep a reference to the row, which holds because rows_ is a member array and
    // its elements never move.
    row.field->TextChange = [this, &row] { TextChange(row); };
    row.browse->Action = [this, &row] { Browse(row); };
  }
  close_ = &Add<ui::BevelButton>("B_Close", 692, 160, 94, 24, "Close");
  close_->SetAcceptFocus(false);
  close_->Action = [this] { Close(); };
  reload_ = &Add<ui::CheckBox>("CB_Reload", 14, 162, 250, 22, "Reload files at Launch");
  reload_->SetValue(true);
  reload_->Action = [this] { (g_props ? *g_props : g_unbound).flgFileReload = reload_->Value() ? 1 : 0; };
  EndBuild();
  on_open = [this] { RefreshControls(); };
  on_cancel_close = [] { return false; };
  // Every close, the program's quitting included, reloads the libraries.
  on_close = [] {
    // An empty std::function throws when called, so closing before Bind has to skip the load.
    if (g_load) g_load();
  };
}

workspace::FileRef& SupportFiles::Property(const Row& row) const {
  // The parentheses are needed: .* binds tighter than ?:, so without them the member would be
  // taken from g_unbound alone.
  return (g_props ? *g_props : g_unbound).*row.property;
}

void SupportFiles::Colour(Row& row) {
  const workspace::FileRef& ref = Property(row);
  if (!ref) return;
  // Asked again after each edit, so a path being typed stays red until it names something that
  // exists.
  const bool exists = platform::Exists(*ref);
  row.field->Widget()->SetForegroundColour(exists ? wxColour(0, 0, 0) : wxColour(255, 0, 0));
  row.field->Widget()->Refresh();
}

void SupportFiles::ShowRow(Row& row) {
  const workspace::FileRef& ref = Property(row);
  row.field->SetText(ref ? ref->string() : std::string());
  Colour(row);
}

void SupportFiles::TextChange(Row& row) {
  const std::string text = row.field->Text();
  workspace::FileRef& ref = Property(row);
  // Taken as typed: a lone "-" is a path like any other here.
  if (text.empty()) {
    // No text is stored as no file, not as an empty path, so Colour leaves the row alone.
    ref.reset();
  } else {
    ref = std::filesystem::path(text);
  }
  Colour(row);
}

void SupportFiles::Browse(Row& row) {
  const std::string file = ui::GetDialogs().OpenFile("", {ui::FileType{row.type_name, {row.extension}}}, "");
  // A cancelled dialog keeps the row's file.
  if (file.empty()) return;
  // Stored here directly, so the result does not depend on whether SetText runs TextChange.
  Property(row) = std::filesystem::path(file);
  row.field->SetText(file);
  Colour(row);
}

void SupportFiles::RefreshControls() {
  for (int i : {0, 2, 3, 1}) ShowRow(rows_[i]);
  // Only the value 1 shows as ticked; any other number shows as off.
  reload_->SetValue((g_props ? *g_props : g_unbound).flgFileReload == 1);
}

}  // namespace plomar::tools
