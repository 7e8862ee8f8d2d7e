// The test criteria window's command list rebuilt over a 20,000-operation
// script: WRITEs, READs and PINGs with two criteria each and every tenth
// operation a frame-shape macro whose first frame has one. Each rebuild
// includes the script check it runs over the main window's event rows.
#include <chrono>
#include <cstdio>

#include "bench_support.h"
#include "model_rows.h"
#include "plomar/model/module1.h"
#include "plomar/script/catalogue.h"
#include "plomar/script/criteria_list.h"
#include "plomar/script/script_checker.h"
#include "plomar/script/script_store.h"
#include "plomar/ui/core/row_model.h"

using namespace plomar;

namespace {

// The list's services with just one real answer: SpotErrors runs the script check over the event
// rows and times it, while the row and column lookups answer -1 and no menu opens. The rows are
// held by reference, so they must outlive this object.
class Surroundings : public CriteriaServices {
 public:
  explicit Surroundings(ListRows& events) : events_(events) {}
  void SpotErrors() override {
    // The time is added rather than assigned, so several checks within one rebuild sum up; main
    // sets the total back to 0 before each rebuild.
    const auto start = std::chrono::steady_clock::now();
    checker::SpotErrors(events_, Messages::EventList, {});
    check_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  int RowAt(int, int) const override { return -1; }
  int ColumnAt(int, int) const override { return -1; }
  ui::MenuItem* PopupMenu(ui::MenuItem&, int, int) override { return nullptr; }
  double check_ms = 0;

 private:
  ListRows& events_;
};

}  // namespace

int main() {
  constexpr int kOperations = 20000;
  for (int i = 0; i < kOperations; ++i) {
    // Of every ten operations three are WRITEs, three READs, three PINGs and one a macro: 6,000 of
    // each command and 2,000 macros in 20,000.
    switch (i % 10) {
      case 9:
        Messages::F_SetFrameShape();
        // The builder appends to the store, so back() is the macro just built; this relies on it
        // having at least one frame.
        Messages::EventList.back().Frames[0].TestCriterions.resize(1);
        break;
      case 0:
      case 3:
      case 6:
        Messages::F_Write();
        break;
      case 1:
      case 4:
      case 7:
        Messages::F_Read();
        break;
      default:
        Messages::F_Ping();
        break;
    }
    if (Messages::EventList.back().Code == "1") Messages::EventList.back().TestCriterions.resize(2);
  }
  ui::RowModel event_model;
  event_model.SetColumnCount(4);
  bench::ModelRows events(event_model);
  // One event row per operation, in store order, gives the check the rows it runs over.
  for (size_t i = 0; i < Messages::EventList.size(); ++i)
    AddEntryRow(events, true, static_cast<int64_t>(i), 2, Messages::EventList[i].Name,
                Messages::EventList[i].Summary());

  ui::RowModel rows;
  rows.SetColumnCount(kCritColumns);
  Surroundings around(events);
  CriteriaList list(rows, around);
  // Expanding a row in the model calls back into the list, which is captured by reference and must
  // exist whenever the model fires this.
  rows.on_expand = [&list](int row) { list.ExpandRow(row); };
  list.iCellEvent = kOperations / 2;
  for (int filter = 0; filter <= 1; ++filter) {
    list.flgShowCriterionOnly = filter;
    for (int run = 0; run < 3; ++run) {
      // The printed check time is a part of the rebuild time, not an addition to it, since
      // RefreshCriterions runs the check inside the timed span.
      around.check_ms = 0;
      const double cpu = bench::CpuSeconds();
      const auto start = std::chrono::steady_clock::now();
      list.RefreshCriterions();
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      std::printf(
          "rebuild of %d operations (filter %d): %d rows in %.1f ms (cpu %.1f ms, check %.1f ms), %.0f rows/s\n",
          kOperations, filter, rows.RowCount(), ms, (bench::CpuSeconds() - cpu) * 1000.0, around.check_ms,
          rows.RowCount() / (ms / 1000.0));
    }
  }
  std::printf("peak resident %.0f MB\n", bench::PeakResidentMb());
  return 0;
}
