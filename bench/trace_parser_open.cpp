// Needs a display (run under xvfb-run). The script builder's trace parser as
// the user meets it: opens the 2,000,000-frame trace of bench_trace_load in
// the window and times it until "Finished" shows and the filtered list is
// drawn, counting the list's paints on the way; then lets the window rest
// with the trace open, and before that with no trace, printing the share of
// a core it uses, its wake-ups a second and the list's paints.
//
//   bench_trace_parser_open [frames=2000000] [rest seconds=10]
#include <sys/resource.h>
#include <wx/evtloop.h>
#include <wx/wx.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "bench/bench_support.h"
#include "bench/window_rest.h"
#include "bench/trace_load_trace.h"
#include "plomar/model/module1.h"
#include "plomar/ui/app.h"
#include "plomar/ui/virtual_list_box.h"
#include "plomar/viewers/ktr_parser.h"
#include "plomar/workspace/main_properties.h"

using Clock = std::chrono::steady_clock;
using bench::Rest;
using bench::RunUntil;

int main(int argc, char** argv) {
  using namespace plomar;
  const uint64_t frames = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 2'000'000;
  const int rest = argc > 2 ? std::atoi(argv[2]) : 10;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "bench_trace_parser_open.ktr";
  bench::WriteTrace(path, frames);

  wxApp::SetInstance(new wxApp());
  int wxArgc = 1;  // our own arguments are not the toolkit's
  if (!wxEntryStart(wxArgc, argv) || !wxTheApp->CallOnInit()) return 1;
  ui::InstallToolkitServices();
  Module1::ResetGlobals();
  workspace::SetSlotColors();

  viewers::KtrParser& parser = viewers::KtrParserWindow();
  ui::VirtualListBox& list = parser.ListboxFiltered();
  RunUntil([&] { return list.Paints() > 0; });
  const auto paints = [&list] { return list.Paints(); };
  Rest("parser open, no trace", rest, paints);

  const int64_t paints0 = list.Paints();
  const double cpu0 = bench::CpuSeconds();
  const auto t0 = Clock::now();
  {
    ui::ProgramLockGuard hold;  // as File > Open does it, in a handler
    parser.LoadTarget(path);
  }
  Clock::time_point finished{};
  int64_t paintsAtFinish = 0;
  RunUntil([&] {
    if (finished == Clock::time_point{} && parser.L_ProgressImport().Text() == "Finished") {
      finished = Clock::now();
      paintsAtFinish = list.Paints();
    }
    return finished != Clock::time_point{} && list.Paints() > paintsAtFinish;
  });
  const auto drawn = Clock::now();
  const double cpu = bench::CpuSeconds() - cpu0;
  std::printf("frames: %zu, list rows %zu\n", parser.Model().Frames.size(), parser.Model().iFilteredID.size());
  std::printf("open until \"Finished\": %.3f s, until the list is drawn: %.3f s (%.3f s of processor)\n",
              std::chrono::duration<double>(finished - t0).count(), std::chrono::duration<double>(drawn - t0).count(),
              cpu);
  std::printf("list paints while loading: %lld\n", static_cast<long long>(list.Paints() - paints0));
  RunUntil([&] { return !parser.L_ProgressImport().Visible(); });
  Rest("parser open with the trace", rest, paints);
  bench::PrintPeak("parser", static_cast<double>(frames));
  std::filesystem::remove(path);
  std::_Exit(0);
}
