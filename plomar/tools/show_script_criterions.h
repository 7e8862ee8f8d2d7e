#pragma once
// "Show Test Criterions": the criteria of the script's bus commands and
// macro frames on the first tab, those of the whole script on the second.
// The rows and every criterion operation are CriteriaList's and the
// script-criteria functions'; this window binds them to its controls. One
// window at a time, made by the accessor; while it is open the main
// window's script check rebuilds its command list.
#include <functional>
#include <memory>
#include <string>

#include "plomar/script/criteria_list.h"
#include "plomar/ui/controls.h"
#include "plomar/ui/graphics.h"
#include "plomar/ui/list_box.h"
#include "plomar/ui/window.h"

namespace plomar::tools {

class ShowScriptCriterions : public ui::Window, private CriteriaServices {
 public:
  static constexpr int kWidth = 672;
  static constexpr int kHeight = 676;

  ShowScriptCriterions();
  ~ShowScriptCriterions() override;
  // The open window, or a new one (opened and shown).
  static ShowScriptCriterions& Instance();
  static ShowScriptCriterions* IfOpen();
  // Redraws the main window's event list; set by the main window.
  static inline std::function<void()> redraw_event_list;

  ui::TabPanel& TabPanel1() const { return *tabs_; }
  ui::ListBox& ListboxCriterions() const { return *criteria_; }
  ui::CheckBox& CB_ShowCriterions() const { return *only_; }
  ui::PopupMenu& PopupScriptParameter() const { return *parameter_; }
  ui::TextField& T_ScriptParameterValue() const { return *value_; }
  ui::PopupMenu& PopupScriptOperation() const { return *operation_; }
  ui::BevelButton& B_ScriptAdd() const { return *add_; }
  ui::ListBox& ListboxScriptCriterion() const { return *script_; }

  // The command list with the editing context (iCellEvent, iCellFrame ...).
  CriteriaList& Criteria() { return *list_; }
  // Rebuilds the command list; the script tab is refilled too when its rows
  // no longer show the script's criteria (another script was loaded).
  void RefreshCriterions();
  void AddTestCriterion() { list_->AddTestCriterion(); }
  void RefreshScriptCriterions();

 private:
  void CreateControls();
  void FitBelowTabs();
  void BindHandlers();
  void Event_Open();
  bool PaintText(ui::Graphics& g, int row, int column);
  bool PaintBackground(ui::Graphics& g, int row);

  // CriteriaServices
  void SpotErrors() override;
  void SetScriptEdited() override;
  ListRows* EventRows() override;
  void RedrawEventList() override;
  int RowAt(int x, int y) const override { return criteria_->RowFromXY(x, y); }
  int ColumnAt(int x, int y) const override { return criteria_->ColumnFromXY(x, y); }
  ui::MenuItem* PopupMenu(ui::MenuItem& menu, int x, int y) override;
  void EndEdit() override;
  void SetTopRow(int row) override { criteria_->SetScrollPosition(row); }
  void ShowMessage(const std::string& text) override;

  ui::TabPanel* tabs_ = nullptr;
  ui::CheckBox* only_ = nullptr;
  ui::ListBox* criteria_ = nullptr;
  ui::PopupMenu* parameter_ = nullptr;
  ui::PopupMenu* operation_ = nullptr;
  ui::TextField* value_ = nullptr;
  ui::BevelButton* add_ = nullptr;
  ui::ListBox* script_ = nullptr;
  std::unique_ptr<CriteriaList> list_;
};

}  // namespace plomar::tools
