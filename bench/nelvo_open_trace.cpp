// Needs a display (run under xvfb-run). The analyzer as the user meets it:
// the program on the simulated unit opens the 2,000,000-frame trace of
// bench_trace_load the way File > Open does, timed until the decode and the
// data-channel extraction are done and the list is drawn, with the bytes read
// until decoded; then it rests with the trace open, its status tick running,
// and prints the share of a core it uses, its wake-ups a second and the
// monitor panel's paints. Each rest is measured twice, its first seconds (the
// window still settling after the show or the open) and the same span after
// them, and the second span is broken down by thread.
//
//   bench_nelvo_open_trace [frames=2000000] [rest seconds=10]
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/evtloop.h>
#include <wx/wx.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "bench/bench_support.h"
#include "bench/window_rest.h"
#include "bench/trace_load_trace.h"
#include "nelvo/backend/app/command_program_backend.h"
#include "nelvo/backend/session/file_thread.h"
#include "nelvo/gui/frame/my_app.h"
#include "nelvo/gui/frame/menu_ids.h"
#include "nelvo/gui/frame/my_frame.h"
#include "nelvo/gui/frame/user_prompts.h"
#include "nelvo/gui/monitor/my_monitor_panel.h"
#include "nelvo/gui/views/my_canvas.h"
#include "platform/base.h"
#include "tests/support/bytes_read.h"

using Clock = std::chrono::steady_clock;
using bench::Rest;
using bench::RunUntil;

namespace {

// One thread's processor time (ns) and context switches so far, from /proc.
struct ThreadUse {
  std::string name;
  long long cpu_ns = 0;
  long long voluntary = 0;
  long long involuntary = 0;
};

std::map<int, ThreadUse> Threads() {
  std::map<int, ThreadUse> threads;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
    const int tid = std::atoi(entry.path().filename().c_str());
    ThreadUse use;
    std::ifstream comm(entry.path() / "comm");
    std::getline(comm, use.name);
    std::ifstream(entry.path() / "schedstat") >> use.cpu_ns;
    std::ifstream status(entry.path() / "status");
    for (std::string line; std::getline(status, line);) {
      std::istringstream words(line);
      std::string key;
      long long value = 0;
      words >> key >> value;
      if (key == "voluntary_ctxt_switches:") use.voluntary = value;
      if (key == "nonvoluntary_ctxt_switches:") use.involuntary = value;
    }
    threads[tid] = use;
  }
  return threads;
}

// Rest as bench::Rest, then the same span again, told thread by thread.
void RestSettled(const char* what, int seconds, const std::function<int64_t()>& paints) {
  Rest(what, seconds, paints);
  const std::string settled = std::string(what) + ", the next " + std::to_string(seconds) + " s";
  const auto before = Threads();
  Rest(settled.c_str(), seconds, paints);
  const auto after = Threads();
  const int main_tid = static_cast<int>(::getpid());
  for (const auto& [tid, use] : after) {
    const auto was = before.find(tid);
    if (was == before.end()) continue;
    std::printf("  thread %-16s %s %.3f %% of a core, %.1f wake-ups a second (%.1f forced)\n", use.name.c_str(),
                tid == main_tid ? "(GUI)" : "     ", 100.0 * (use.cpu_ns - was->second.cpu_ns) / 1e9 / seconds,
                static_cast<double>(use.voluntary - was->second.voluntary + use.involuntary - was->second.involuntary) /
                    seconds,
                static_cast<double>(use.involuntary - was->second.involuntary) / seconds);
  }
}

double BytesRead() { return static_cast<double>(qvo::test::BytesRead()); }

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const uint64_t frames = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 2'000'000;
  const int rest = argc > 2 ? std::atoi(argv[2]) : 10;
  const std::filesystem::path base = std::filesystem::temp_directory_path() / "bench_nelvo_open_trace";
  std::filesystem::remove_all(base);
  std::filesystem::create_directories(base / "libs");
  ::setenv("QVO_BASE", base.c_str(), 1);
  ::setenv("QVO_UNIT_LIBRARY", QVO_SIM_LIBRARY, 1);
  std::filesystem::copy_file(QVO_BIT_FILE, base / "libs" / "qvo.bit");
  const std::filesystem::path trace = base / "bench.ktr";
  bench::WriteTrace(trace, frames);

  wxApp::SetInstance(new wxApp());
  int wxArgc = 1;
  if (!wxEntryStart(wxArgc, argv) || !wxTheApp->CallOnInit()) return 1;
  MyApp::InitDefaults();
  nelvo::canvas::SetBackendFactory(&nelvo::MakeProgramBackend);
  MyFrame* frame = MyApp::ShowMainFrame();
  MyMonitorPanel* panel = frame->monitor_panel();
  nelvo::FileThread& files = dynamic_cast<nelvo::ProgramBackend&>(frame->canvas()->backend()).file_thread();
  RunUntil([&] { return frame->IsShownOnScreen(); });
  const auto paints = [&] { return panel->paints() + frame->canvas()->paints(); };
  RestSettled("no trace", rest, paints);

  const int finished = files.Finished();
  const auto threads0 = Threads();
  const double read0 = BytesRead();
  const double cpu0 = bench::CpuSeconds();
  const int64_t paints0 = paints();
  const auto t0 = Clock::now();
  {
    // File > Open, its file dialog answered with the trace.
    struct Answer : nelvo::gui::UserPrompts {
      std::string path;
      std::string ChooseFile(wxWindow*, const FileRequest&) override { return path; }
    } answer;
    answer.path = trace.string();
    nelvo::gui::SetUserPrompts(&answer);
    wxCommandEvent open(wxEVT_MENU, kIdOpenTrace);
    frame->GetEventHandler()->ProcessEvent(open);
    nelvo::gui::SetUserPrompts(nullptr);
  }
  Clock::time_point done{};
  int paintsAtDone = 0;
  double readAtDone = 0;
  std::map<int, ThreadUse> threadsAtDone;
  RunUntil([&] {
    if (done == Clock::time_point{} && files.Finished() > finished && files.Pending() == 0) {
      done = Clock::now();
      readAtDone = BytesRead();
      threadsAtDone = Threads();
      paintsAtDone = panel->paints() + frame->canvas()->paints();
    }
    return done != Clock::time_point{} && panel->paints() + frame->canvas()->paints() > paintsAtDone;
  });
  const auto drawn = Clock::now();
  std::printf("frames: %llu (file %.1f MB), result %d\n", static_cast<unsigned long long>(frames),
              std::filesystem::file_size(trace) / 1e6, files.LastResult());
  std::printf("open until decoded: %.3f s, until the list is drawn: %.3f s (%.3f s of processor)\n",
              std::chrono::duration<double>(done - t0).count(), std::chrono::duration<double>(drawn - t0).count(),
              bench::CpuSeconds() - cpu0);
  std::printf("  the window painted %lld times until decoded\n", static_cast<long long>(paintsAtDone - paints0));
  // The threads that worked in the open and are still there (those that
  // ended are only in the processor total).
  for (const auto& [tid, use] : threadsAtDone) {
    const auto was = threads0.find(tid);
    const double cpu = (use.cpu_ns - (was != threads0.end() ? was->second.cpu_ns : 0)) / 1e9;
    if (cpu >= 0.005) std::printf("  open until decoded, thread %-16s %.3f s of processor\n", use.name.c_str(), cpu);
  }
  // Each file once, under however many names.
  uintmax_t written = 0;
  std::set<ino_t> seen;
  for (const auto& entry : std::filesystem::directory_iterator(base / "tmp")) {
    struct stat st {};
    if (!entry.is_regular_file() || ::stat(entry.path().c_str(), &st) != 0) continue;
    if (seen.insert(st.st_ino).second) written += static_cast<uintmax_t>(st.st_size);
  }
  std::printf("files the decode left in tmp: %.1f MB\n", written / 1e6);
  // Until decoded the lists read little of their files: this is the trace
  // and what the decode read back.
  std::printf("read until decoded: %.1f MB (the trace %.1f MB)\n", (readAtDone - read0) / 1e6,
              std::filesystem::file_size(trace) / 1e6);

  RestSettled("with the trace open", rest, paints);
  std::fflush(stdout);
  std::_Exit(0);
}
