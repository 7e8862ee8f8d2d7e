// Decodes the synthetic 2,000,000-frame trace of bench/monitor_trace.h, then
// lays out screens of Synthetic rows (1,600 x 1,000 pixels, fixed-width
// text) at 1,000 random list starts and runs random list-start searches by
// time and frame number and "Go to frame" searches, printing screens/s and
// searches/s.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>

#include "bench/monitor_trace.h"
#include "nelvo/backend/views/lists/list_files.h"
#include "nelvo/backend/views/lists/synthetic_list.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  const long frames = argc > 1 ? std::atol(argv[1]) : 2000000;
  const auto folder = std::filesystem::temp_directory_path() / "bench_monitor_list";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  if (!bench::WriteAndDecodeMonitorTrace(folder, frames)) return 1;

  nelvo::views::SyntheticInput in;
  in.settings.folder = folder;
  in.width = 1600;
  in.height = 1000;
  in.counts = nelvo::views::CurrentCounts();
  // Used as a modulus for the random list starts, so the decoded trace must have at least one
  // record in this list.
  const uint64_t count = in.counts.noLost;
  nelvo::views::FixedMeasurer measure;
  std::mt19937_64 rng(1);
  constexpr int kScreens = 1000;
  size_t items = 0;
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < kScreens; ++i) {
    in.listStart = static_cast<int64_t>(rng() % count);
    // The previous start is kept equal to the current one, so each screen is laid out as a
    // position of its own and not as a scroll from the last random one.
    in.previousListStart = in.listStart;
    items += nelvo::views::BuildSyntheticScreen(in, measure).screen.items.size();
  }
  double s = Seconds(t0);
  std::printf("synthetic screens:   %d screens (%zu cells) of %llu records in %.2f s: %.0f screens/s\n", kScreens,
              items, static_cast<unsigned long long>(count), s, kScreens / s);

  constexpr int kSearches = 20000;
  nelvo::views::ListSettings settings;
  settings.folder = folder;
  // The 3906 ns must match the frame spacing in bench/monitor_trace.h, or the random times would
  // miss part of the trace or run past its end.
  const uint64_t endNs = uint64_t(frames) * 3906;
  int found = 0;
  t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < kSearches; ++i) {
    nelvo::views::StartTarget t;
    // Together with the kind chosen below, this cycles through four cases: i = 0 is Synthetic by
    // frame, 1 Synthetic by time, 2 Detailed by frame and 3 Detailed by time. Each case gets 5,000
    // of the 20,000 searches.
    t.byFrame = i % 2 == 0;
    t.frame = static_cast<uint32_t>(rng() % frames);
    // The time is drawn for frame searches too, so each pass uses two random numbers whichever
    // target it is for.
    const uint64_t at = rng() % endNs;
    t.ms = static_cast<uint32_t>(at / 1000000);
    t.ns = static_cast<uint32_t>(at % 1000000);
    settings.kind = (i % 4 < 2) ? nelvo::views::kListSynthetic : nelvo::views::kListDetailed;
    found += nelvo::views::FindKindStart(settings, t, 0).has_value();
  }
  s = Seconds(t0);
  std::printf("list-start searches: %d (%d found) in %.2f s: %.0f searches/s\n", kSearches, found, s, kSearches / s);
  found = 0;
  // The clock and the found count start again here, so this figure leaves out the list-start
  // searches.
  t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < kSearches; ++i)
    found += nelvo::views::ReadListIndex(settings, static_cast<uint32_t>(rng() % frames)).has_value();
  s = Seconds(t0);
  std::printf("go to frame:         %d (%d found) in %.2f s: %.0f searches/s\n", kSearches, found, s, kSearches / s);
  std::filesystem::remove_all(folder);
  return 0;
}
