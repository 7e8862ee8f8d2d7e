#pragma once
// The main window's event list as a view of Messages::EventList: one event
// row per operation (its index in column 0, bold name in column 2, summary in
// column 3), which expands into one row per shown parameter and one bold row
// per frame. The handlers here are the list's, written against the headless
// row model and a small set of services the window provides, so that every
// rule runs without a display.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "plomar/script/script_store_view.h"
#include "plomar/ui/core/menu_item.h"
#include "plomar/ui/core/row_model.h"
#include "plomar/workspace/row_model_rows.h"

namespace plomar {
class MsgEvent;
}

namespace plomar::workspace {

struct MainProperties;

// What the list's handlers need of the window around the list.
class EventListServices {
 public:
  virtual ~EventListServices() = default;
  // The whole-script check (rewrites the marks of column 1).
  virtual void SpotErrors() {}
  // T_EventComment.
  virtual void SetEventComment(const std::string& text) = 0;
  virtual void SetDragReorder(bool on) { (void)on; }
  virtual void RedrawList() {}
  // Row and column under a point of the list (-1 outside), and the left
  // edge of the value column in the same coordinates.
  virtual int RowAt(int x, int y) const = 0;
  virtual int ColumnAt(int x, int y) const = 0;
  virtual int ValueColumnLeft() const = 0;
  // Pops the menu up at a point of the list and waits; the chosen item or null.
  virtual ui::MenuItem* PopupMenu(ui::MenuItem& menu, int x, int y) = 0;
  // The list's in-place editor.
  virtual bool EditorOpen() const { return false; }
  virtual void OpenEditor(int row, int column) { (void)row, (void)column; }
  virtual void SetEditorText(const std::string& text) { (void)text; }
  // The test criteria window and the block list editor; while a window is
  // not there its menu items are offered disabled.
  virtual bool CriteriaWindowAvailable() const { return false; }
  virtual void AddTestCriterion(int64_t event, int64_t frame) { (void)event, (void)frame; }
  virtual void EditTestCriterion(int64_t event, int64_t frame) { (void)event, (void)frame; }
  virtual bool BlockEditorAvailable() const { return false; }
  virtual void EditBlockList(int64_t event, int64_t row) { (void)event, (void)row; }
  // What a new script resets beside the script itself.
  virtual void CloseStreamLibraryEditor() {}
  virtual void RefreshInitControls() {}
  virtual void SetTitle(const std::string& title) { (void)title; }
  virtual void SetScriptTexts(const std::string& creator, const std::string& description) {
    (void)creator, (void)description;
  }
};

// Where a row stands: its event row, the operation index that row shows and
// the row's offset below it (-1 for the event row itself).
struct RowPlace {
  int event_row = -1;
  int64_t index = -1;
  int64_t offset = -1;
};
// The operation index column 0 of a row shows (its whole-number part), or -1.
int64_t RowOperationIndex(const ui::RowModel& rows, int row);
// Walks up from the row (itself first) to the nearest event row.
RowPlace FindOperation(const ui::RowModel& rows, int row);
// Column 0 of every event row from `from` on gets the next number, from `first`.
void RenumberEventRows(ui::RowModel& rows, int from = 0, int64_t first = 0);

class EventListEditor {
 public:
  EventListEditor(ui::RowModel& rows, MainProperties& props, EventListServices& services);

  // Expand and collapse notifications of the list.
  void ExpandRow(int row);
  void CollapseRow(int row);
  // Expanded event rows.
  int64_t CollapseCheck() const;

  // Key codes as the list reports them: 8 Backspace, 27 Escape, 30 Up,
  // 31 Down, 127 Delete. Always false: the list goes on with the key.
  bool KeyDown(int key);
  bool CellClick(int row, int column);
  bool CellKeyDown(int row, int column, int key);
  // The in-place editor closed or a check box was toggled.
  void CellAction(int row, int column);
  // Any press over the list: the value menu of the icon zone.
  bool MouseDown(int x, int y);
  bool ConstructContextualMenu(ui::MenuItem& base, int x, int y);
  bool ContextualMenuAction(const ui::MenuItem& hit);

  void DeleteSelectedRows();
  void ClearAllEvents();
  // The menu commands New Script, Edit > Delete and Clear All Events; the
  // first and last ask first (through ui::GetDialogs()). Always true.
  bool FileNewEventListAction();
  bool EditClearAction();
  bool EditClearAllEventsAction();
  // Back to a blank script; always 0.
  int64_t NewEventList();
  // Empties the column-0 tag of every row (the search mark).
  void CleanCellTag();
  // The first checker text of the operation without its closing line end.
  std::string ErrorText(int64_t index) const;

 private:
  MsgEvent* Operation(int64_t index) const;
  void Rebuild(int event_row);
  void RefreshFrameRows(int event_row, const MsgEvent& e);
  void ResetStartStreamChannels(MsgEvent& e);
  void Recount();

  ui::RowModel& rows_;
  MainProperties& props_;
  EventListServices& services_;
  int menu_row_ = -1;  // the row the contextual menu was built for
};

}  // namespace plomar::workspace
