#include "plomar/viewers/slaves_page.h"

#include <exception>
#include <vector>

#include "plomar/trace/slaves_list.h"
#include "plomar/ui/core/dialogs.h"
#include "plomar/ui/graphics.h"
#include "plomar/ui/list_box.h"

namespace plomar::viewers {

namespace {

// The cell tag of a cell with a line under it.
constexpr const char* kUnderlined = "underlined";

// Dotted vertical lines between the columns, and the line under a heading.
bool PaintCellLines(ui::ListBox& list, ui::Graphics& g, int row, int column) {
  g.SetForeColor(ui::Color::RGB(0xA0A0A0));
  for (int y = 0; y < g.Height(); y += 2) g.FillRect(g.Width() - 1, y, 1, 1);
  if (list.Rows().CellTag(row, column) == kUnderlined) {
    g.SetForeColor(ui::Color::RGB(0x000000));
    g.FillRect(0, g.Height() - 1, g.Width(), 1);
  }
  // The list still paints the selection over the cell.
  return false;
}

void AddRow(ui::RowModel& rows, const SlaveRow& r) {
  const int row = rows.AddRow(r.Label);
  rows.SetCell(row, 1, r.Value);
  rows.SetCellBold(row, 0, r.LabelBold);
  rows.SetCellBold(row, 1, r.ValueBold);
  rows.SetCellAlignment(row, 0, r.LabelAlign);
  if (r.Underlined) {
    rows.SetCellTag(row, 0, kUnderlined);
    rows.SetCellTag(row, 1, kUnderlined);
  }
}

}  // namespace

void RefreshSlaveListBox(KtrParser& parser) {
  ui::ListBox& list = parser.ListboxSlaves();
  ui::RowModel& rows = list.Rows();
  list.Freeze();
  rows.RemoveAllRows();
  std::vector<SlaveRow> made;
  bool failed = false;
  try {
    AppendSlaveRows(parser.Model(), made);
  } catch (const std::exception&) {
    failed = true;
  }
  for (const SlaveRow& r : made) AddRow(rows, r);
  list.Thaw();
  if (failed) ui::MsgBox("Error in RefreshSlaveListBox");
}

void InstallSlavesPage() {
  ParserHooks& hooks = Hooks();
  ChainHook(hooks.Created, [](KtrParser& p) {
    ui::ListBox& list = p.ListboxSlaves();
    list.CellBackgroundPaint = [&list](ui::Graphics& g, int row, int column) {
      return PaintCellLines(list, g, row, column);
    };
    // The table is loaded as the last step of the window's opening.
    ChainHook(p.on_open, [&p] { LoadManID(p.Model()); });
  });
  ChainHook(hooks.RefreshPages, [](KtrParser& p) { RefreshSlaveListBox(p); });
}

}  // namespace plomar::viewers
