// Switches the list kind anywhere in the synthetic 2,000,000-frame trace of
// bench/monitor_trace.h: each switch searches the start of the new kind's
// list at a random time and lays out its first screen (1,600 x 1,000 pixels,
// fixed-width text), as the monitor panel and as the canvas. The trace's
// Bank/SSP, Enumeration and Interrupt files are written beside the decoded
// ones, from every 4th, 50th and 100th record of sf.idx. Prints switches/s.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "bench/monitor_trace.h"
#include "nelvo/backend/core/buffered_file.h"
#include "nelvo/backend/core/index_files.h"
#include "nelvo/backend/views/lists/application_list.h"
#include "nelvo/backend/views/lists/canvas_lists.h"
#include "nelvo/backend/views/lists/canvas_navigation.h"
#include "nelvo/backend/views/lists/detailed_list.h"
#include "nelvo/backend/views/lists/event_lists.h"
#include "nelvo/backend/views/lists/list_files.h"
#include "nelvo/backend/views/lists/synthetic_list.h"

namespace views = nelvo::views;

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Copies every `step`-th record of sf.idx into `name`; returns the count.
uint32_t WriteEventFile(const std::filesystem::path& folder, const char* name, uint64_t records, uint64_t step) {
  nelvo::IndexFileReader in;
  nelvo::BufferedWriter out;
  // Zero stands both for a file that would not open and for a source with no records.
  if (!in.Open(folder / "sf.idx") || !out.Open(folder / name)) return 0;
  nelvo::IndexRecord r;
  uint8_t b[nelvo::kIndexRecordSize];
  uint32_t n = 0;
  // The first record is taken, then each step-th one, so 2,000,000 records at step 50 give 40,000.
  // The step must not be zero, or the loop would never advance.
  for (uint64_t i = 0; i < records; i += step) {
    // A source that ends early shortens the copy, and n still matches the number of records put in
    // the file.
    if (!in.Read(i, r)) break;
    nelvo::EncodeIndexRecord(r, b);
    out.Put(b, sizeof b);
    ++n;
  }
  return n;
}

// Bank/SSP, Enumeration and Interrupt share one builder through the default case, which also takes
// any kind not named above it.
views::SyntheticOutput MonitorScreen(const views::SyntheticInput& in, const views::TextMeasurer& m) {
  switch (in.settings.kind) {
    case views::kListDetailed: return views::BuildDetailedScreen(in, m);
    case views::kListApplication: return views::BuildApplicationScreen(in, m);
    case views::kListSynthetic: return views::BuildSyntheticScreen(in, m);
    default: return views::BuildEventListScreen(in, m);
  }
}

int CanvasScreen(const views::SyntheticInput& in, const views::TextMeasurer& m) {
  // This relies on the three event kinds having the highest values among the kind constants; a new
  // kind numbered above them would be sent to the event list builder.
  if (in.settings.kind >= views::kListBankSsp)
    return views::BuildCanvasEventList(in, m).recordsRead;
  views::CanvasListInput c;
  c.settings = in.settings;
  c.counts = in.counts;
  c.listStart = in.listStart;
  c.width = in.width;
  c.height = in.height;
  return views::BuildCanvasListScreen(c).recordsRead;
}

}  // namespace

int main(int argc, char** argv) {
  const long frames = argc > 1 ? std::atol(argv[1]) : 2000000;
  const auto folder = std::filesystem::temp_directory_path() / "bench_list_kind_switch";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  if (!bench::WriteAndDecodeMonitorTrace(folder, frames)) return 1;
  const uint64_t messages = nelvo::g_indexCounts.messages.load();
  // The three totals are stored before CurrentCounts() is called below, since in.counts is filled
  // once and then serves every screen.
  nelvo::g_indexCounts.ssp = WriteEventFile(folder, "ssp.idx", messages, 4);
  nelvo::g_indexCounts.enumeration = WriteEventFile(folder, "enum.idx", messages, 50);
  nelvo::g_indexCounts.interrupt = WriteEventFile(folder, "int.idx", messages, 100);

  views::SyntheticInput in;
  in.settings.folder = folder;
  in.settings.analyzerMode = 2;
  in.width = 1600;
  in.height = 1000;
  in.counts = views::CurrentCounts();
  const views::FixedMeasurer measure;
  const int kinds[] = {views::kListSynthetic, views::kListDetailed, views::kListApplication,
                       views::kListBankSsp,   views::kListEnumeration, views::kListInterrupt};
  // The 3906 ns a frame must match the spacing used in bench/monitor_trace.h. For 2,000,000 frames
  // the trace lasts 7,812,000,000 ns, and the random times fall below that.
  const uint64_t endNs = uint64_t(frames) * 3906;
  std::mt19937_64 rng(1);
  constexpr int kSwitches = 6000;
  for (const bool canvas : {false, true}) {
    long rows = 0;
    int found = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kSwitches; ++i) {
      // Stepping through the six kinds makes each pass a real switch from the one before, with
      // 1,000 switches per kind.
      const int kind = kinds[i % 6];
      const uint64_t at = rng() % endNs;
      views::StartTarget t;
      // A time of 5,000,123 ns becomes 5 ms and 123 ns.
      t.ms = static_cast<uint32_t>(at / 1000000);
      t.ns = static_cast<uint32_t>(at % 1000000);
      in.settings.kind = kind;
      const auto start = views::FindViewStart(views::ViewStartSearch(1, kind, 2), in.settings, t, 0);
      found += start.has_value();
      // When no start is found the screen is still laid out, from record 0. Setting the previous
      // start to the same value means that no screen sees a scroll from the last one.
      in.listStart = in.previousListStart = static_cast<int64_t>(start.value_or(0));
      rows += canvas ? CanvasScreen(in, measure) : MonitorScreen(in, measure).recordsRead;
    }
    const double s = Seconds(t0);
    std::printf("%s kind switches: %d (%d starts found, %ld records drawn) in %.2f s: %.0f switches/s\n",
                canvas ? "canvas " : "monitor", kSwitches, found, rows, s, kSwitches / s);
  }
  std::filesystem::remove_all(folder);
  return 0;
}
