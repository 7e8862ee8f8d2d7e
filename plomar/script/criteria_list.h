#pragma once
// The test criteria window's command list without a window: the command,
// macro, frame and criterion rows built from Messages::EventList, their
// colours and value markers, the contextual and value menus, and the
// operations that add, delete and change the criteria of commands and of
// macro frames. The window binds these to its list box.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plomar/model/criterion.h"
#include "plomar/script/script_store_view.h"
#include "plomar/ui/core/menu_item.h"
#include "plomar/ui/core/row_model.h"

namespace plomar {

// Columns of the command list.
enum CriteriaColumn : int {
  kCritId = 0,
  kCritCommand = 1,
  kCritType = 2,
  kCritParameter = 3,
  kCritOp = 4,
  kCritData = 5,
  kCritMask = 6,
  kCritColumns = 7,
};
inline constexpr const char* kCriteriaColumnWidths = "64,272,72,80,36,36,*";
// The seven headings, joined by TAB as the list takes them.
inline constexpr const char* kCriteriaHeadings = "ID\tCommand\tType\tParameter\tOp\tData\tMask";
// Rows of commands and frames carry their mark in this cell's tag, a cell
// those rows never fill.
inline constexpr int kCritMarkColumn = kCritMask;

// Colours of the list (0xRRGGBB).
inline constexpr uint32_t kCritNavy = 0x000080;
inline constexpr uint32_t kCritDarkGreen = 0x006400;
inline constexpr uint32_t kCritGrey = 0xB0B0B0;
inline constexpr uint32_t kCritMaroon = 0x800000;
inline constexpr uint32_t kCritPink = 0xFFE0E0;
inline constexpr uint32_t kCritLavender = 0xF0E1FF;
// Where the value marker is drawn in a Type, Parameter or Op cell of a
// criterion row, and how far it moves the text.
inline constexpr int kCritMarkerX = -2;
inline constexpr int kCritMarkerY = 2;
inline constexpr int kCritMarkerIndent = 6;

// The value menus by kind: 1 add, 2 delete, 3 types, 4 PING parameters,
// 5 READ parameters, 6 WRITE and USER DEFINED parameters, 7 comparisons.
// Every entry is named by its text; another kind gives an empty menu.
std::unique_ptr<ui::MenuItem> BuildCriterionMenu(int64_t kind);
// The parameter menu kind for an owner's name (4, 5 or 6), 0 for any other.
int64_t ParameterMenuKind(std::string_view owner);
// Left edges of the columns from a widths text: edge 0 is 0, edge k the sum
// of the first k entries. The entries read are plain numbers; reading stops
// before the last entry, which is never needed.
std::vector<int> CriteriaColumnEdges(std::string_view widths);
// A press opens a value menu strictly between a column's edge and 16 pixels
// right of it.
bool InValueMarker(int x, int edge);

// What the command list needs of the windows around it.
class CriteriaServices {
 public:
  virtual ~CriteriaServices() = default;
  // The main window's whole-script check, and its edited mark.
  virtual void SpotErrors() {}
  virtual void SetScriptEdited() {}
  // The main window's event list (null without one) and its redraw.
  virtual ListRows* EventRows() { return nullptr; }
  virtual void RedrawEventList() {}
  // Row and column under a point of the command list (-1 outside).
  virtual int RowAt(int x, int y) const = 0;
  virtual int ColumnAt(int x, int y) const = 0;
  // Shows a menu with its top-left corner at a point of the list and waits;
  // the chosen entry or null.
  virtual ui::MenuItem* PopupMenu(ui::MenuItem& menu, int x, int y) = 0;
  // The list's in-place editor: an open one is committed.
  virtual void EndEdit() {}
  virtual void SetTopRow(int row) { (void)row; }
  virtual void ShowMessage(const std::string& text) { (void)text; }
};

// The command list of the test criteria window and its editing context.
class CriteriaList {
 public:
  static constexpr const char* kErrorMessage = "Error: the criterion value could not be processed...";

  CriteriaList(ui::RowModel& rows, CriteriaServices& services);

  // The editing context: the row and kind of the last menu (1 add or
  // delete, 2 type, 3 parameter, 4 operation), the operation, frame (-1 the
  // operation's own criteria) and criterion concerned.
  int64_t iCellRow = -1;
  int64_t iCellCol = -1;
  int64_t iCellEvent = -1;
  int64_t iCellFrame = -1;
  int64_t iCellCriterion = -1;
  // 1: commands and frames without criteria are left out.
  int64_t flgShowCriterionOnly = 0;
  // The list's column widths, read again at every press.
  std::string column_widths = kCriteriaColumnWidths;

  // Rebuilds every row from the script, runs the whole-script check once
  // and scrolls to the marked row.
  void RefreshCriterions();
  // The filter check box.
  void ShowCriterionsOnly(bool checked);
  // Adds a starting criterion to the operation or frame named by iCellEvent
  // and iCellFrame, then rebuilds.
  void AddTestCriterion();

  // The list's handlers; the bool ones answer false, so the list's own
  // handling always follows.
  void ExpandRow(int row);
  bool MouseDown(int x, int y);
  bool CellClick(int row, int column);
  bool ConstructContextualMenu(ui::MenuItem& base, int x, int y);
  bool ContextualMenuAction(const ui::MenuItem* hit);
  void CellAction(int row, int column);

  // Painting: the text colour of a cell (none: the list's default), whether
  // it shows the value marker, and the fills of a row's background in the
  // order they are painted.
  std::optional<uint32_t> TextColour(int row, int column) const;
  bool ShowsValueMarker(int row, int column) const;
  std::vector<uint32_t> Backgrounds(int row) const;

  // The main window's event list after a choice: an expanded first row is
  // built again, then the list is redrawn.
  void ClosingRefresh();

 private:
  // The criteria list that iCellEvent and iCellFrame name; null when either
  // names nothing.
  std::vector<Criterion>* TargetList() const;
  Criterion* TargetCriterion() const;
  // Writes a chosen type, parameter or operation; false when the indexes
  // name no criterion (then nothing changes).
  bool FieldStep(const std::string& text);
  void AddRowCells(int row, int64_t event, int64_t frame, const std::string& text, bool criteria, bool marked);

  ui::RowModel& rows_;
  CriteriaServices& services_;
};

// A criterion row's number, from its Command cell; -1 when the row is not
// a criterion row.
int64_t CriterionRowNumber(const ui::RowModel& rows, int row);
// A cell tag or text read as a whole number (0 when it holds none).
int64_t CriteriaNumber(std::string_view text);

}  // namespace plomar
