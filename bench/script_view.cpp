// Needs a display (run under xvfb-run). Opens the "Finalize Script" window on
// a flat script of 1,000,000 operations (Frame Starts, WRITEs with a
// summary, comments, loops) with 1001 XML lines, and times the opening until
// the window is shown and its first rows are painted; then expands and
// paints an operation near the end. Prints operation rows per second.
#include <wx/wx.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "plomar/generation/finalized_script_rows.h"
#include "plomar/tools/finalized_script_window.h"
#include "plomar/ui/app.h"

namespace {

using plomar::MsgEvent;
using plomar::generation::FinalizedScript;

std::shared_ptr<FinalizedScript> MakeScript(size_t operations) {
  auto s = std::make_shared<FinalizedScript>();
  s->operations.reserve(operations);
  const char* names[] = {"Frame Start", "WRITE", "Comment", "Loop Begin", "READ", "Loop End"};
  for (size_t i = 0; i < operations; ++i) {
    MsgEvent& e = s->operations.emplace_back(names[i % 6]);
    e.Code = i % 6 == 0 ? "2" : "1";
    e.ParameterCount = 3;
    e.ParameterName[0] = i % 6 == 0 ? "Repeat" : "Device (DEV)";
    e.ParameterValue[0] = i % 6 == 0 ? "2" : "1 - Device 1";
    e.ParameterName[1] = i % 6 == 0 ? "Row Control (ROW)" : "Register Address (RA)";
    e.ParameterValue[1] = i % 6 == 0 ? "0 - 48 Rows" : "0x0046";
    e.ParameterName[2] = i % 6 == 0 ? "Column Control (COL)" : "Register Data (D)";
    e.ParameterValue[2] = i % 6 == 0 ? "7 - 16 Columns" : "0x12";
  }
  for (int i = 0; i < 1001; ++i) s->xml.push_back("<Frame ID=\"" + std::to_string(i) + "\" Rows=\"48\" Cols=\"2\"/>");
  return s;
}

void Drain() {
  for (int i = 0; i < 10; ++i) wxTheApp->Yield(true);
}

}  // namespace

int main(int argc, char** argv) {
  wxApp::SetInstance(new wxApp());
  if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) return 1;
  wxInitAllImageHandlers();
  plomar::ui::InstallToolkitServices();
  using plomar::generation::ScriptView;
  constexpr size_t kOperations = 1'000'000;
  plomar::generation::PublishFinalizedScript(MakeScript(kOperations));
  Drain();
  for (int round = 0; round < 3; ++round) {
    const auto t0 = std::chrono::steady_clock::now();
    ScriptView& w = ScriptView::Reopen();
    w.ScriptListbox->Body()->Update();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("open on %zu operations: %.1f ms, %.0f operation rows/s (%s)\n", kOperations, s * 1e3,
                static_cast<double>(w.Rows().RowCount()) / s, w.L_Warning->Text().c_str());
    const auto t1 = std::chrono::steady_clock::now();
    w.ScriptListbox->SetScrollPosition(static_cast<int64_t>(kOperations) - 20);
    w.ScriptListbox_ExpandRow(static_cast<int64_t>(kOperations) - 10);
    w.ScriptListbox->Body()->Refresh();
    w.ScriptListbox->Body()->Update();
    std::printf("expand and paint near the end: %.2f ms\n",
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t1).count());
    Drain();
  }
  if (ScriptView* open = ScriptView::IfOpen()) open->Close();
  Drain();
  plomar::generation::PublishFinalizedScript(nullptr);
  plomar::ui::RemoveToolkitServices();
  wxEntryCleanup();
  return 0;
}
