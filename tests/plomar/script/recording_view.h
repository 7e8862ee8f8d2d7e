/*
 * Stands in for the script window: rows that the builders add, move or select are kept in plain
 * vectors that tests can read and prepare. RecordingView hands out one row list for operations and
 * one for streams, and notes edit marks and error checks. StoreTest registers such a view after
 * resetting the store and globals, and detaches it before resetting them again, so tests do not
 * see each other's state.
 */
#pragma once
// A script view that records the rows the builders add, for tests.
#include <array>
#include <string>
#include <vector>

#include "plomar/model/module1.h"
#include "plomar/script/script_store.h"
#include "plomar/script/script_store_view.h"

namespace plomar::test {

class RecordingRows : public ListRows {
 public:
  // One list row with four columns. An empty column 0 marks a child row; collapsing relies on that
  // and not on the folder flag.
  struct Row {
    std::array<std::string, 4> cells{};
    std::array<bool, 4> bold{};
    bool folder = true;
    bool expanded = false;
    bool selected = false;
  };

  void AddFolderRow(const std::string& column0) override { Append(column0, true); }
  void AddPlainRow(const std::string& column0) override { Append(column0, false); }
  int64_t LastAddedRow() const override { return last_added; }
  void SetCellText(int64_t row, int column, const std::string& text) override { rows.at(Index(row)).cells.at(Col(column)) = text; }
  std::string CellText(int64_t row, int column) const override { return rows.at(Index(row)).cells.at(Col(column)); }
  void SetCellBold(int64_t row, int column, bool bold) override { rows.at(Index(row)).bold.at(Col(column)) = bold; }
  int64_t RowCount() const override { return static_cast<int64_t>(rows.size()); }
  // Returns the lowest selected row, or -1 if there is none. Selecting a row does not clear the
  // others, so the code that moves a selection has to deselect the old row itself.
  int64_t FirstSelectedRow() const override {
    for (size_t r = 0; r < rows.size(); ++r) {
      if (rows[r].selected) return static_cast<int64_t>(r);
    }
    return -1;
  }
  void SetSelected(int64_t row, bool selected) override { rows.at(Index(row)).selected = selected; }
  bool IsExpanded(int64_t row) const override { return rows.at(Index(row)).expanded; }
  // Expanding only sets the flag; Expand below also supplies child rows.
  void SetExpanded(int64_t row, bool expanded) override {
    Row& r = rows.at(Index(row));
    if (r.expanded && !expanded) {
      // Collapsing drops the child rows below it.
      const auto first = rows.begin() + row + 1;
      // Stops at the next row with text in column 0. With row 2 expanded over three children, rows
      // 3 to 5 go and the old row 6 becomes row 3.
      auto end = first;
      while (end != rows.end() && end->cells[0].empty()) ++end;
      rows.erase(first, end);
    }
    rows.at(Index(row)).expanded = expanded;
  }
  // The new row takes the Row defaults: a folder, neither expanded nor selected, with no bold
  // cell. A row equal to RowCount() adds it at the end.
  void InsertFolderRow(int64_t row, const std::string& column0) override {
    Row r;
    r.cells[0] = column0;
    rows.insert(rows.begin() + row, r);
  }
  void RemoveRow(int64_t row) override { rows.erase(rows.begin() + Index(row)); }
  void SetTopRow(int64_t row) override { top_row = row; }

  // Expands a row the way the event list does: child rows with an empty column 0.
  void Expand(int64_t row, int children) {
    // Each child goes in directly below the parent, so later rows move down by the number of
    // children.
    rows.at(Index(row)).expanded = true;
    for (int c = 0; c < children; ++c) {
      Row child;
      child.folder = false;
      child.cells[2] = "child";
      rows.insert(rows.begin() + row + 1, child);
    }
  }

  std::vector<Row> rows;
  int64_t last_added = -1;
  int64_t top_row = -1;

 private:
  void Append(const std::string& column0, bool folder) {
    Row r;
    r.cells[0] = column0;
    r.folder = folder;
    rows.push_back(r);
    last_added = static_cast<int64_t>(rows.size()) - 1;
  }
  // A negative row, such as the -1 for no selection, turns into a huge index, and at() then
  // throws.
  static size_t Index(int64_t row) { return static_cast<size_t>(row); }
  static size_t Col(int column) { return static_cast<size_t>(column); }
};

class RecordingView : public ScriptView {
 public:
  ListRows& EventRows() override { return events; }
  ListRows& StreamRows() override { return streams; }
  void SetScriptEdited() override { edited = true; }
  bool SpotErrorsOn() const override { return spot_errors_on; }
  void SpotErrors() override { ++checks; }
  const MacroSettings& Settings() const override { return settings; }

  RecordingRows events;
  RecordingRows streams;
  bool edited = false;
  bool spot_errors_on = true;
  int checks = 0;
  MacroSettings settings;
};

// Empty store and globals, a fresh recording view registered for the test.
class StoreTest : public ::testing::Test {
 protected:
  // Virtual calls aside, a test may run this pair by hand to start over within one test body.
  void SetUp() override {
    Messages::ResetStore();
    Module1::ResetGlobals();
    Messages::SetView(&view);
  }
  void TearDown() override {
    Messages::SetView(nullptr);
    Messages::ResetStore();
    Module1::ResetGlobals();
  }

  RecordingView view;
};

}  // namespace plomar::test
