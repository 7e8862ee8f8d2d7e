#pragma once
// The event list without a window: a row model bound to the list's handlers,
// the script store with a view over the rows, and services that record what
// the handlers asked of the window.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "plomar/model/module1.h"
#include "plomar/script/catalogue.h"
#include "plomar/script/script_store.h"
#include "plomar/script/script_store_view.h"
#include "plomar/ui/core/menu_item.h"
#include "plomar/ui/core/row_model.h"
#include "plomar/workspace/event_list.h"
#include "plomar/workspace/main_properties.h"

namespace plomar::workspace::test {

// Row height and column widths as the window lays the list out.
inline constexpr int kRowHeight = 20;

class RecordingServices : public EventListServices {
 public:
  explicit RecordingServices(ui::RowModel& rows) : rows_(rows) {}
  void SpotErrors() override { ++spot_errors; }
  void SetEventComment(const std::string& text) override { comment = text; }
  void SetDragReorder(bool on) override { drag = on; }
  void RedrawList() override { ++redraws; }
  int RowAt(int, int y) const override {
    const int row = y / kRowHeight;
    return y >= 0 && row < rows_.RowCount() ? row : -1;
  }
  int ColumnAt(int x, int) const override { return ui::ColumnAt(ui::ComputeColumnWidths("64,24,218,*", 4, width), x); }
  int ValueColumnLeft() const override { return value_left; }
  ui::MenuItem* PopupMenu(ui::MenuItem& menu, int x, int y) override {
    std::vector<std::string> captions;
    for (const auto& item : menu.children) captions.push_back(item->caption);
    offered.push_back(captions);
    points.emplace_back(x, y);
    if (choices.empty()) return nullptr;
    const std::string choice = choices.front();
    choices.erase(choices.begin());
    return menu.Find(choice);
  }
  bool EditorOpen() const override { return editor_row >= 0; }
  void OpenEditor(int row, int column) override {
    editor_row = row;
    editor_column = column;
  }
  void SetEditorText(const std::string& text) override { editor_text = text; }
  bool CriteriaWindowAvailable() const override { return criteria_window; }
  void AddTestCriterion(int64_t event, int64_t frame) override { criteria.push_back({"add", event, frame}); }
  void EditTestCriterion(int64_t event, int64_t frame) override { criteria.push_back({"edit", event, frame}); }
  bool BlockEditorAvailable() const override { return block_editor; }
  void EditBlockList(int64_t event, int64_t row) override { blocks.emplace_back(event, row); }
  void CloseStreamLibraryEditor() override { ++library_editor_closed; }
  void RefreshInitControls() override { ++init_refreshed; }
  void SetTitle(const std::string& text) override { title = text; }
  void SetScriptTexts(const std::string& creator_text, const std::string& description) override {
    creator = creator_text;
    script_def = description;
  }

  struct CriterionCall {
    std::string kind;
    int64_t event;
    int64_t frame;
    bool operator==(const CriterionCall&) const = default;
  };

  int width = 681;
  int value_left = 64 + 24 + 218;  // where the list lays its value column
  int spot_errors = 0;
  int redraws = 0;
  bool drag = true;
  std::string comment = "unchanged";
  std::vector<std::vector<std::string>> offered;
  std::vector<std::pair<int, int>> points;
  std::vector<std::string> choices;
  int editor_row = -1, editor_column = -1;
  std::string editor_text;
  bool criteria_window = true;
  bool block_editor = true;
  std::vector<CriterionCall> criteria;
  std::vector<std::pair<int64_t, int64_t>> blocks;
  int library_editor_closed = 0;
  int init_refreshed = 0;
  std::string title, creator = "x", script_def = "x";

 private:
  ui::RowModel& rows_;
};

// The builders' view: the event rows and the stream rows.
class ModelView : public ScriptView {
 public:
  ModelView(ui::RowModel& events, ui::RowModel& streams) : event_rows(events), stream_rows(streams) {}
  ListRows& EventRows() override { return event_rows; }
  ListRows& StreamRows() override { return stream_rows; }
  void SetScriptEdited() override { edited = true; }
  // As the window: the properties' flgSpotError when they are given.
  bool SpotErrorsOn() const override { return spot_on && (props == nullptr || props->flgSpotError == 1); }
  void SpotErrors() override { ++spot_errors; }
  const MacroSettings& Settings() const override { return settings; }

  RowModelRows event_rows;
  RowModelRows stream_rows;
  bool edited = false;
  bool spot_on = true;
  const MainProperties* props = nullptr;
  int spot_errors = 0;
  MacroSettings settings;
};

class EventListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Module1::ResetGlobals();
    Messages::ResetStore();
    rows.SetColumnCount(4);
    streams.SetColumnCount(3);
    rows.on_expand = [this](int row) { editor.ExpandRow(row); };
    rows.on_collapse = [this](int row) { editor.CollapseRow(row); };
    Messages::SetView(&view);
  }
  void TearDown() override {
    Messages::SetView(nullptr);
    Messages::ResetStore();
    Module1::ResetGlobals();
  }

  // Builds operations in order with nothing selected.
  void Build(std::initializer_list<void (*)()> builders) {
    for (auto b : builders) b();
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : Messages::EventList) names.push_back(e.Name);
    return names;
  }
  // Column texts of every row, "col0|col2" per row.
  std::vector<std::string> RowTexts(int column_a = 0, int column_b = 2) const {
    std::vector<std::string> out;
    for (int r = 0; r < rows.RowCount(); ++r) out.push_back(rows.Cell(r, column_a) + "|" + rows.Cell(r, column_b));
    return out;
  }
  // Event rows agree with the script: numbered 0.. in order, each showing its
  // operation's name.
  void ExpectInStep() const {
    int64_t k = 0;
    for (int r = 0; r < rows.RowCount(); ++r) {
      if (rows.Cell(r, 0).empty()) continue;
      ASSERT_EQ(rows.Cell(r, 0), std::to_string(k)) << "row " << r;
      ASSERT_LT(k, static_cast<int64_t>(Messages::EventList.size()));
      EXPECT_EQ(rows.Cell(r, 2), Messages::EventList[static_cast<size_t>(k)].Name) << "row " << r;
      ++k;
    }
    EXPECT_EQ(k, static_cast<int64_t>(Messages::EventList.size()));
    EXPECT_EQ(Messages::EventItemCount, k);
  }
  // Points inside a cell of the list for the handlers that take x and y.
  static int CellY(int row) { return row * kRowHeight + kRowHeight / 2; }

  ui::RowModel rows;
  ui::RowModel streams;
  MainProperties props;
  RecordingServices services{rows};
  EventListEditor editor{rows, props, services};
  ModelView view{rows, streams};
};

}  // namespace plomar::workspace::test
