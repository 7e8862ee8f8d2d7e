// Generation of a script from 2,000 and from 20,000 register configuration
// rows into the event list's row model, with the whole-script check at the
// end and a port stream whose start goes in near the top (so every row
// behind it is renumbered once). The rate at 20,000 rows should stay close
// to the rate at 2,000: nothing may cost more per row as the list grows.
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "plomar/model/module1.h"
#include "plomar/script/catalogue.h"
#include "plomar/script/register_generation.h"
#include "plomar/script/script_checker.h"
#include "plomar/script/script_store.h"
#include "plomar/ui/core/row_model.h"
#include "plomar/workspace/row_model_rows.h"

using namespace plomar;

namespace {

class View : public ScriptView {
 public:
  View(ui::RowModel& events, ui::RowModel& streams) : event_rows(events), stream_rows(streams) {}
  ListRows& EventRows() override { return event_rows; }
  ListRows& StreamRows() override { return stream_rows; }
  void SetScriptEdited() override {}
  bool SpotErrorsOn() const override { return flag == 1; }
  void SpotErrors() override { checker::SpotErrors(event_rows, Messages::EventList, checker::CheckerSettings{}); }
  const MacroSettings& Settings() const override { return settings; }
  workspace::RowModelRows event_rows, stream_rows;
  MacroSettings settings;
  int64_t flag = 1;
};

class Host : public GenerationHost {
 public:
  explicit Host(View& view) : view_(view) {}
  ScriptView& Script() override { return view_; }
  int64_t BootRowCode() const override { return 0; }
  int64_t BootColumnCode() const override { return 0; }
  int64_t SpotErrorFlag() const override { return view_.flag; }
  void SetSpotErrorFlag(int64_t flag) override { view_.flag = flag; }
  std::vector<std::string> ControlEntries(const std::string&) const override { return {"0", "1", "2", "3", "4", "5"}; }
  void SelectControlEntry(const std::string&, int64_t) override {}
  void SetControlText(const std::string&, const std::string&) override {}
  void SetControlChecked(const std::string&, bool) override {}
  void StreamFiled(int64_t, int64_t) override {}
  bool RemoteCommandRunning() const override { return true; }
  void ShowMessage(const std::string& text) override { std::printf("message: %s\n", text.c_str()); }

 private:
  View& view_;
};

// A register file's rows: a port set-up and its frame-control write first,
// then writes, reads, comments and delays.
std::vector<RegisterRow> Rows(int count) {
  std::vector<RegisterRow> rows = {{"PCM IN", "", "2", "1"},
                                   {"REG_WRITE", "0x0220", "0x03", "1"},
                                   {"REG_WRITE", "0x0203", "0x0F", "1"},
                                   {"REG_WRITE", "0x0222", "0x63", "1"},
                                   {"REG_WRITE", "0x0060", "0x1B", ""}};
  for (int i = static_cast<int>(rows.size()); i < count; ++i) {
    char address[16];
    std::snprintf(address, sizeof address, "0x%04X", 0x1000 + i % 0x800);
    switch (i % 4) {
      case 0: rows.push_back({"Comment", "", "register block " + std::to_string(i), ""}); break;
      case 1: rows.push_back({"REG_WRITE", address, "0x5A", ""}); break;
      case 2: rows.push_back({"REG_READ", address, "0x00", "2"}); break;
      default: rows.push_back(i % 40 == 3 ? RegisterRow{"DELAY_US", "0", "50", ""} : RegisterRow{"REG_WRITE", address, "0x01", "3"});
    }
  }
  return rows;
}

double Generate(int count) {
  Module1::ResetGlobals();
  Messages::ResetStore();
  ui::RowModel events, streams;
  events.SetColumnCount(4);
  streams.SetColumnCount(3);
  View view(events, streams);
  Messages::SetView(&view);
  Messages::ResetChannelContents();
  Host host(view);
  GenerationInput in;
  in.rows = Rows(count);
  in.addComments = true;
  in.bootFreq = 12'288'000;
  const double cpu0 = bench::CpuSeconds();
  const auto t0 = std::chrono::steady_clock::now();
  const GenerationOutcome out = GenerateMessageList(in, host);
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double rate = count / s;
  std::printf("%6d rows -> %zu operations, %d event rows in %.3f s: %.0f rows/s (cpu %.3f s, result %lld)\n", count,
              Messages::EventList.size(), events.RowCount(), s, rate, bench::CpuSeconds() - cpu0,
              static_cast<long long>(out.result));
  Messages::SetView(nullptr);
  return rate;
}

double Best(int count) {
  double best = 0;
  for (int i = 0; i < 7; ++i) best = std::max(best, Generate(count));
  return best;
}

}  // namespace

int main() {
  std::printf("fresh memory (the first touch of each page is paid here):\n");
  Generate(20000);
  // Freed script memory stays with the process, so both sizes are measured
  // on memory already touched and the ratio shows the work per row alone.
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  Generate(20000);
  std::printf("reused memory, best of seven:\n");
  const double small = Best(2000);
  const double large = Best(20000);
  const double larger = Best(60000);
  std::printf("rate at 60,000 rows / rate at 20,000 rows: %.0f %%\n", 100.0 * larger / large);
  std::printf("rate at 20,000 rows / rate at 2,000 rows: %.0f %% (target at least 80 %%; target at least 5,000 rows/s)\n",
              100.0 * large / small);
  bench::PrintPeak("generation", 0);
  return 0;
}
