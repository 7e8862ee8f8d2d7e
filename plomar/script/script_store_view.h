#pragma once
// What the script store needs of the main window: its event list and stream
// list rows, the edited flag and the whole-script check. The main window
// implements it; tests use a fake that records the rows.
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "plomar/model/stream_collection.h"

namespace plomar {

// A hierarchical list of rows with text cells. Top-level rows carry their
// entry's index in column 0; child rows have an empty column 0.
class ListRows {
 public:
  virtual ~ListRows() = default;

  // Appends an expandable top-level row with the given column 0 text.
  virtual void AddFolderRow(const std::string& column0) = 0;
  // Appends a row that has no expander and never shows child rows.
  virtual void AddPlainRow(const std::string& column0) = 0;
  // Index of the row added last (-1 when none).
  virtual int64_t LastAddedRow() const = 0;
  virtual void SetCellText(int64_t row, int column, const std::string& text) = 0;
  virtual std::string CellText(int64_t row, int column) const = 0;
  virtual void SetCellBold(int64_t row, int column, bool bold) = 0;
  virtual int64_t RowCount() const = 0;
  // First selected row, or -1.
  virtual int64_t FirstSelectedRow() const = 0;
  virtual void SetSelected(int64_t row, bool selected) = 0;
  virtual bool IsExpanded(int64_t row) const = 0;
  // Collapsing removes the row's child rows.
  virtual void SetExpanded(int64_t row, bool expanded) = 0;
  // Inserts an expandable row at index row with the given column 0 text.
  virtual void InsertFolderRow(int64_t row, const std::string& column0) = 0;
  virtual void RemoveRow(int64_t row) = 0;
  virtual void SetTopRow(int64_t row) = 0;
  // Holds repaints back while many cells change; each Freeze has its Thaw.
  virtual void Freeze() {}
  virtual void Thaw() {}
  // Column 0 of every top-level row from `row` on gets the next number,
  // counting from `first`; child rows are skipped.
  virtual void RenumberFrom(int64_t row, int64_t first) {
    for (int64_t r = row; r < RowCount(); ++r)
      if (!CellText(r, 0).empty()) SetCellText(r, 0, std::to_string(first++));
  }
};

// Appends the top-level row of an entry: its index in column 0, its name in
// bold in column nameColumn and its summary in the column after; returns the row.
int64_t AddEntryRow(ListRows& rows, bool folder, int64_t index, int nameColumn, const std::string& name,
                    const std::string& summary);

// Settings of the main window that macro expansion reads.
struct DebugMessageLibrary {
  static constexpr int kSlots = 257;
  std::array<std::string, kSlots> Texts{};  // slot n: message number n
  int64_t Count = 0;                        // message lines read
  int64_t DevID = 0;
  int64_t RegID = 0;
};

struct MacroSettings {
  int64_t iPDMSetup = 0;       // connector mode; 4 to 6 are the PCM modes
  int64_t iPCMClockMode = 0;   // 0 bus clock, 1 internal PLL, 2 MCLK on GPI0
  int64_t iPCMDivider = 0;     // MCLK divider
  // Library 0 the default debug messages, 1 the user's.
  std::array<DebugMessageLibrary, 2> MessageLibraries{};
  // Sets read instead of Module1::Streams when not empty: a script being
  // loaded expands its macros from its own library.
  std::span<const StreamCollection> Streams{};
};

class ScriptView {
 public:
  virtual ~ScriptView() = default;
  virtual ListRows& EventRows() = 0;
  virtual ListRows& StreamRows() = 0;
  virtual void SetScriptEdited() = 0;
  // True when the whole script is to be checked after each insertion.
  virtual bool SpotErrorsOn() const = 0;
  virtual void SpotErrors() = 0;
  virtual const MacroSettings& Settings() const = 0;
};

namespace Messages {

// The view the builders talk to; null (the default) keeps them headless:
// they then change only the store and leave every new entry last.
void SetView(ScriptView* view);
ScriptView* View();

}  // namespace Messages

}  // namespace plomar
