// The event list on a 10,000-operation script: inserting behind the first
// operation, expanding and collapsing every operation, deleting 1,000, and
// pasting 1,000 copied operations behind the first one with the real checker.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "plomar/model/module1.h"
#include "plomar/script/catalogue.h"
#include "plomar/script/script_store.h"
#include "plomar/script/script_store_view.h"
#include "plomar/ui/core/row_model.h"
#include "plomar/workspace/event_clipboard.h"
#include "plomar/workspace/event_list.h"
#include "plomar/workspace/main_properties.h"
#include "plomar/workspace/script_check.h"

using namespace plomar;

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

class Services : public workspace::EventListServices {
 public:
  void SetEventComment(const std::string&) override {}
  int RowAt(int, int) const override { return -1; }
  int ColumnAt(int, int) const override { return -1; }
  int ValueColumnLeft() const override { return 306; }
  ui::MenuItem* PopupMenu(ui::MenuItem&, int, int) override { return nullptr; }
};

// The view the script store talks to. Its SpotErrorsOn says no and its SpotErrors does nothing, so
// what is timed under it contains no check made through the view.
class View : public ScriptView {
 public:
  View(ui::RowModel& events, ui::RowModel& streams) : event_rows(events), stream_rows(streams) {}
  ListRows& EventRows() override { return event_rows; }
  ListRows& StreamRows() override { return stream_rows; }
  void SetScriptEdited() override {}
  bool SpotErrorsOn() const override { return false; }
  void SpotErrors() override {}
  const MacroSettings& Settings() const override { return settings; }
  workspace::RowModelRows event_rows, stream_rows;
  MacroSettings settings;
};

// The window's view: the real checker, on while flgSpotError is 1.
class CheckedView : public View {
 public:
  CheckedView(ui::RowModel& events, ui::RowModel& streams, workspace::MainProperties& p) : View(events, streams), props(p) {}
  // Read from the properties at every call, so PastedMarks can switch checking on and off without
  // installing another view.
  bool SpotErrorsOn() const override { return props.flgSpotError == 1; }
  void SpotErrors() override {
    // Counts the checks that come through the view, which is how one check per paste is told from
    // one per operation.
    ++checks;
    workspace::SpotErrors(props, event_rows, props.strScriptVar);
  }
  workspace::MainProperties& props;
  int checks = 0;
};

// Reports focus and a rows marker whatever was put there, so a paste is not turned away for lack
// of either; the copied operations themselves travel in Messages::CopyList.
class Clipboard : public workspace::EventClipboardServices {
 public:
  bool ListHasFocus() const override { return true; }
  void PutRowsMarker(const std::string&) override {}
  bool HasRowsMarker() const override { return true; }
};

// Indexed with i % 8 by both script loops, so the table must keep eight entries or the loops
// change with it. A 10,000-operation script gets 1,250 of each kind.
void (*const kBuilders[])() = {Messages::F_Write,      Messages::F_Read,          Messages::F_Ping,
                               Messages::F_FrameBegin, Messages::F_SetFrameShape, Messages::F_DataPortSetup,
                               Messages::F_AddComment, Messages::F_StartStream};

// Column 1 (the checker's marks) of every row after `copied` operations of a
// script of `operations` were pasted behind its first row, checked once per
// paste or once per operation.
std::vector<std::string> PastedMarks(int operations, int copied, bool once, int* checks, double* seconds) {
  // The store is shared by the whole program, so operations from an earlier run would otherwise
  // end up in this script.
  Messages::ResetStore();
  ui::RowModel rows, streams;
  rows.SetColumnCount(4);
  workspace::MainProperties props;
  Services services;
  workspace::EventListEditor editor(rows, props, services);
  CheckedView view(rows, streams, props);
  Messages::SetView(&view);
  // Checking is off while the script is built and on from there, so the build does not pay for a
  // check per operation and the paste does run the real one.
  props.flgSpotError = 0;
  for (int i = 0; i < operations; ++i) kBuilders[i % 8]();
  props.flgSpotError = 1;
  Clipboard marker;
  workspace::EventClipboard clipboard(rows, props, editor, marker);
  for (int r = 0; r < copied; ++r) rows.SetSelected(r, true);
  clipboard.Copy();
  rows.SetListIndex(0);
  // Zeroed right before the clock starts, so the count covers the paste alone.
  view.checks = 0;
  const auto t0 = std::chrono::steady_clock::now();
  if (once) {
    clipboard.Paste();
  } else {
    // Each copy pasted by itself, as the insert buttons place theirs.
    const std::vector<MsgEvent> all = Messages::CopyList;
    // Walks a copy because each turn replaces CopyList with a single operation; iterating over the
    // list itself would lose the remaining ones. Copying each operation is part of the time
    // measured here.
    for (const MsgEvent& e : all) {
      Messages::CopyList.assign(1, MsgEvent());
      Messages::CopyList[0].CopyFrom(e);
      clipboard.Paste();
    }
  }
  *seconds = Seconds(t0);
  *checks = view.checks;
  // The first column is joined to the marks, so two runs compare equal only if they have the same
  // number of rows and agree in both columns of each.
  std::vector<std::string> marks;
  for (int r = 0; r < rows.RowCount(); ++r) marks.push_back(rows.Cell(r, 0) + "|" + rows.Cell(r, 1));
  // The view is a local of this function; left installed, the store would keep a pointer to a
  // destroyed object.
  Messages::SetView(nullptr);
  return marks;
}

}  // namespace

int main() {
  constexpr int kOperations = 10000;
  constexpr int kInsertions = 1000;
  constexpr int kDeletions = 1000;
  Module1::ResetGlobals();
  Messages::ResetStore();
  ui::RowModel rows, streams;
  rows.SetColumnCount(4);
  workspace::MainProperties props;
  Services services;
  workspace::EventListEditor editor(rows, props, services);
  // The model only reports that a row was opened or closed; the editor adds or removes the child
  // rows, which is why the row count moves during SetExpanded below.
  rows.on_expand = [&](int row) { editor.ExpandRow(row); };
  rows.on_collapse = [&](int row) { editor.CollapseRow(row); };
  View view(rows, streams);
  Messages::SetView(&view);

  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < kOperations; ++i) kBuilders[i % 8]();
  std::printf("build: %d operations appended in %.3f s\n", kOperations, Seconds(t0));

  const double cpu0 = bench::CpuSeconds();
  t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < kInsertions; ++i) {
    // Set again before each insertion, so that every one goes behind the first operation wherever
    // the previous one left the current row.
    rows.SetListIndex(0);
    Messages::F_Write();
  }
  double s = Seconds(t0);
  std::printf("insert behind the first of %d operations: %d in %.3f s, %.0f insertions/s (cpu %.3f s)\n",
              kOperations, kInsertions, s, kInsertions / s, bench::CpuSeconds() - cpu0);

  rows.ClearSelection();
  t0 = std::chrono::steady_clock::now();
  int64_t children = 0;
  // RowCount is read anew each turn because expanding adds rows below r. The loop then meets those
  // child rows, whose first column is empty, and skips them.
  for (int r = 0; r < rows.RowCount(); ++r) {
    if (rows.CellRef(r, 0).empty()) continue;
    const int before = rows.RowCount();
    rows.SetExpanded(r, true);
    // Children are counted by growth: a list going from 11,000 to 11,003 rows adds 3.
    children += rows.RowCount() - before;
  }
  s = Seconds(t0);
  std::printf("expand every operation: %lld child rows in %.3f s, %.0f child rows/s (%lld expanded)\n",
              static_cast<long long>(children), s, children / s, static_cast<long long>(props.flgAllCollapsed));
  t0 = std::chrono::steady_clock::now();
  for (int r = 0; r < rows.RowCount(); ++r)
    if (rows.Expanded(r)) rows.SetExpanded(r, false);
  s = Seconds(t0);
  std::printf("collapse every operation: %.3f s, %.0f child rows/s\n", s, children / s);

  // The step is a whole-number division: 11,000 rows (10,000 built and 1,000 inserted) give 11,
  // selecting rows 0, 11, up to 10,989, which is 1,000 rows. The list must have at least 1,000
  // rows, as a step of 0 would never advance.
  for (int r = 0; r < rows.RowCount(); r += rows.RowCount() / kDeletions) rows.SetSelected(r, true);
  // Asked of the model rather than assumed, since a row count that is no multiple of 1,000 selects
  // more: 11,999 rows would give 1,091.
  const int selected = rows.SelCount();
  t0 = std::chrono::steady_clock::now();
  editor.DeleteSelectedRows();
  s = Seconds(t0);
  std::printf("delete %d selected operations: %.3f s, %.0f operations/s; %zu left\n", selected, s, selected / s,
              Messages::EventList.size());
  // Detached here because PastedMarks resets the store before it installs a view of its own.
  Messages::SetView(nullptr);

  int checks = 0;
  double seconds = 0;
  PastedMarks(kOperations, kInsertions, true, &checks, &seconds);
  std::printf("paste %d copied operations behind the first of %d: %.3f s, %.0f operations/s, %d check(s)\n",
              kInsertions, kOperations, seconds, kInsertions / seconds, checks);
  // The single check leaves the marks a check after every operation leaves.
  int checks_each = 0;
  double seconds_each = 0;
  // The two calls may run in either order: each resets the store, builds its own script and writes
  // its own counters.
  const bool same = PastedMarks(400, 100, true, &checks, &seconds) ==
                    PastedMarks(400, 100, false, &checks_each, &seconds_each);
  std::printf("100 pasted into 400: marks %s with %d check(s) as with %d\n", same ? "the same" : "DIFFER", checks,
              checks_each);
  bench::PrintPeak("event list", 0);
  // A difference in the marks makes the exit status 1, so a calling script notices it without
  // reading the output.
  return same ? 0 : 1;
}
