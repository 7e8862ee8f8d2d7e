#pragma once
// The event list's handlers bound to the main window's list box: the
// headless editor does the work, this class gives it the window's list,
// comment area, pop-up menus and title, and paints the rows.
#include <memory>
#include <string>

#include "plomar/ui/list_box.h"
#include "plomar/workspace/event_list.h"

namespace plomar::mainwindow {

class Window1;

class EventListBinding : public workspace::EventListServices {
 public:
  EventListBinding(Window1& window, ui::ListBox& list);
  ~EventListBinding() override;

  workspace::EventListEditor& Editor() { return editor_; }
  // The 29 insert buttons, the list's handlers and paint hooks, and the
  // menu items of this editor.
  void Bind();
  // After the list was filled anew: every row is collapsed.
  void RowsReplaced();
  // A drag body that moves the operations with their rows is bound: the
  // list may be reordered by dragging while every row is collapsed.
  void AllowScriptReorder();

  // EventListServices
  void SpotErrors() override;
  void SetEventComment(const std::string& text) override;
  void SetDragReorder(bool on) override;
  void RedrawList() override { list_.Invalidate(); }
  int RowAt(int x, int y) const override { return list_.RowFromXY(x, y); }
  int ColumnAt(int x, int y) const override { return list_.ColumnFromXY(x, y); }
  int ValueColumnLeft() const override;
  ui::MenuItem* PopupMenu(ui::MenuItem& menu, int x, int y) override;
  bool EditorOpen() const override { return list_.Editing(); }
  void OpenEditor(int row, int column) override { list_.EditCell(row, column); }
  void SetEditorText(const std::string& text) override { list_.SetActiveCellText(text); }
  bool CriteriaWindowAvailable() const override { return true; }
  void AddTestCriterion(int64_t event, int64_t frame) override;
  void EditTestCriterion(int64_t event, int64_t frame) override;
  bool BlockEditorAvailable() const override { return true; }
  void EditBlockList(int64_t event, int64_t row) override;
  void RefreshInitControls() override;
  void SetTitle(const std::string& title) override;
  void SetScriptTexts(const std::string& creator, const std::string& description) override;
  void CloseStreamLibraryEditor() override;

 private:
  bool PaintBackground(ui::Graphics& g, int row);
  bool PaintText(ui::Graphics& g, int row, int column);

  Window1& window_;
  ui::ListBox& list_;
  workspace::EventListEditor editor_;
  std::unique_ptr<ui::Picture> list_icon_;
  // Set once a drag body moves the script's operations with their rows.
  bool reorders_script_ = false;
};

// Names of the insert buttons, in the order of their builders' table.
const std::vector<std::string>& InsertButtonNames();

}  // namespace plomar::mainwindow
