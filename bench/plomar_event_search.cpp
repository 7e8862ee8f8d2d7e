// The event list search over 10,000 operations with 20 frames each: a word
// found in one frame's value of the last operation, and a two-word search
// that every operation answers.
#include <chrono>
#include <cstdio>
#include <string>

#include "bench/bench_support.h"
#include "plomar/model/msg_event.h"
#include "plomar/script/script_store.h"
#include "plomar/ui/core/row_model.h"
#include "plomar/workspace/event_search.h"

using namespace plomar;

namespace {

double Millis(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main() {
  constexpr int kOperations = 10000;
  constexpr int kFrames = 20;
  ui::RowModel events;
  events.SetColumnCount(4);
  for (int i = 0; i < kOperations; ++i) {
    MsgEvent e("Set Frame Shape");
    e.ParameterCount = 4;
    for (int k = 0; k < 4; ++k) {
      // The values differ by operation but not by parameter: operation 0 has 0x1000 four times,
      // operation 9,999 has 0x10999.
      e.ParameterName[static_cast<size_t>(k)] = "PARAM" + std::to_string(k);
      e.ParameterValue[static_cast<size_t>(k)] = "0x" + std::to_string(1000 + i);
    }
    for (int m = 0; m < kFrames; ++m) {
      Frame f("WRITE");
      f.ParameterCount = 3;
      f.ParameterName = {"DEVICE", "ADDRESS", "DATA"};
      f.ParameterValue = {"0x10", "0x" + std::to_string(m), "0x55"};
      e.Frames.push_back(f);
    }
    // Set by hand to match the frames just added, as push_back on the vector does not touch the
    // count.
    e.FrameCount = kFrames;
    // Replaces the DATA value of the very last of 200,000 frames, so a search going from the front
    // meets the word only at its end. The operation's other 19 frames keep 0x55 and still answer
    // the two-word search.
    if (i == kOperations - 1) e.Frames[kFrames - 1].ParameterValue[2] = "needle";
    Messages::EventList.push_back(e);
    // Row i stands for operation i, so rows and store must be filled together and in the same
    // order.
    events.AddRow({std::to_string(i), "", e.Name, "ROWS=8, COLUMNS=16"});
  }
  ui::RowModel hits;
  workspace::EventSearch search(events, hits);
  // In the second search "shape" comes from the operation's name, where it is capitalised, and
  // "0x55" from a frame value. The third text occurs nowhere, which times a search without hits.
  for (const char* text : {"needle", "shape 0x55", "absent word"}) {
    const double cpu = bench::CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    search.SearchEvent(text);
    std::printf("search \"%s\" over %d operations x %d frames: %.1f ms (cpu %.1f ms), %lld hits\n", text,
                kOperations, kFrames, Millis(start), (bench::CpuSeconds() - cpu) * 1000.0,
                static_cast<long long>(search.iNumberOfFoundItems));
  }
  std::printf("peak resident %.0f MB\n", bench::PeakResidentMb());
  return 0;
}
