#pragma once
// The "Registers" page of the trace parser: the device choice, the frame
// bound field, the register list with its sortable "#" and "Address"
// headings, the access history menu of a value cell and the move to the
// access it names, the read/write mismatch stepping and the register list
// export. Rows, texts and rules come from plomar/trace/register_page; this
// class moves them between the model and the controls. It plugs into the
// parser through its hooks.
#include <cstdint>
#include <filesystem>
#include <memory>

#include "plomar/trace/register_page.h"
#include "plomar/ui/controls.h"
#include "plomar/ui/core/menu_item.h"
#include "plomar/viewers/ktr_parser.h"

namespace plomar::viewers {

class RegisterPage : public std::enable_shared_from_this<RegisterPage> {
 public:
  explicit RegisterPage(KtrParser& parser);

  // Binds the page's controls to this page.
  void Wire();

  // ---- Operations ----
  // One entry per captured device numbered 1 to 11; none chosen afterwards,
  // and the mismatch search shows None until a device is.
  void RefreshSlaveList();
  // The chosen device's registers with their last values up to its bound.
  void RefreshRegisterList();
  // The chosen device's registers as CSV: 0, -1 no file, -2 no device or a
  // failed write (an existing file is then left as it was).
  int64_t FileSaveRegisters(const std::filesystem::path& file);

  // ---- Events ----
  void PopDeviceAddress_Change();
  void T_RegEnd_TextChange();
  bool T_RegEnd_KeyDown(int key);
  void PopRegisterMismatch_Change();
  void ScrollBarRegError_ValueChanged();
  bool ListboxRegister_SortColumn(int column);
  bool ListboxRegister_ConstructContextualMenu(ui::MenuItem& base, int x, int y);
  bool ListboxRegister_ContextualMenuAction(ui::MenuItem& hit);

 private:
  TraceModel& M() { return parser_.Model(); }
  ui::PopupMenu& Popup(const char* name) { return *parser_.FindAs<ui::PopupMenu>(name); }
  ui::TextField& Field() { return *parser_.FindAs<ui::TextField>("T_RegEnd"); }
  ui::ScrollBar& Bar() { return *parser_.FindAs<ui::ScrollBar>("ScrollBarRegError"); }
  ui::Label& Label() { return *parser_.FindAs<ui::Label>("L_RegError"); }
  // A load is filling the model: the page neither reads nor changes it.
  bool LoadRunning() const;
  // The chosen device, or nullptr when the choice names none.
  Device* Chosen();
  // The mismatch bar and label as the view says; a listed search steps to
  // its first register.
  void ShowMismatches(const MismatchView& view);
  // The frame of a control-word access: the command lists and the frame view.
  void MoveToFrame(uint32_t frame);
  // The block of a BRA access on the BRA Blocks page; false when that page
  // offers no such stream.
  bool MoveToBlock(int64_t stream, int64_t block);

  KtrParser& parser_;
  // Set while the page sets the mismatch bar itself.
  bool setting_bar_ = false;
};

// Wires the page into every trace parser window made from now on (the
// parser's Created, RefreshPages and FileSaveRegisters hooks).
void InstallRegisterPage();
// The page of an open parser window; nullptr when it has none.
RegisterPage* RegisterPageOf(KtrParser& parser);

}  // namespace plomar::viewers
