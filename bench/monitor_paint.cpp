// Needs a display (run under xvfb-run). Decodes a synthetic 2,000,000-frame
// trace into a temporary base folder, shows the monitor panel's Synthetic
// list 1,600 x 1,000 and repaints it at 300 random list starts, printing
// paints/s.
#include <wx/wx.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>

#include "bench/monitor_trace.h"
#include "nelvo/backend/views/lists/list_files.h"
#include "nelvo/gui/monitor/my_monitor_panel.h"
#include "platform/base.h"

int main(int argc, char** argv) {
  const long frames = argc > 1 ? std::atol(argv[1]) : 2000000;
  const auto base = std::filesystem::temp_directory_path() / "bench_monitor_paint";
  std::filesystem::remove_all(base);
  std::filesystem::create_directories(base);
  ::setenv("QVO_BASE", base.c_str(), 1);
  // The base folder is passed through QVO_BASE, so the variable is set before the folder tree is
  // made and before the tmp folder is looked up.
  platform::EnsureFolderTree();
  const auto tmp = platform::Folder("tmp");
  if (!bench::WriteAndDecodeMonitorTrace(tmp, frames)) return 1;

  // The application object has to be in place before wxEntryStart, which otherwise would have to
  // create one itself.
  wxApp::SetInstance(new wxApp());
  if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) return 1;
  auto* frame = new wxFrame(nullptr, wxID_ANY, "paint", wxDefaultPosition, wxSize(1600, 1000));
  auto* panel = new MyMonitorPanel(frame, wxID_ANY, wxDefaultPosition, wxSize(1600, 1000));
  panel->Attach(nullptr, [] { return 1600; });
  frame->Show();
  panel->SetShown(true);
  panel->SelectListView();
  panel->SetSize(0, 0, 1600, 1000);
  // Lets the pending show and size events run first, so that the timed loop does not pay for them.
  for (int i = 0; i < 3; ++i) wxTheApp->Yield(true);

  const uint64_t count = nelvo::views::CurrentCounts().noLost;
  std::mt19937_64 rng(1);
  constexpr int kPaints = 300;
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < kPaints; ++i) {
    panel->SetListStart(static_cast<int64_t>(rng() % count));
    // Refresh only marks the panel as needing a paint, and Update carries it out at once. Without
    // Update the 300 requests could merge into a few paints and the rate would mean nothing.
    panel->Refresh(true);
    panel->Update();
  }
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("monitor paints:      %d paints of 1600 x 1000 (%zu cells last) in %.2f s: %.0f paints/s\n", kPaints,
              panel->last_screen().items.size(), s, kPaints / s);
  frame->Destroy();
  // Destroy puts off deleting a top-level window until events are processed, so this gives it the
  // chance before wxWidgets shuts down.
  wxTheApp->Yield(true);
  wxEntryCleanup();
  std::filesystem::remove_all(base);
  return 0;
}
