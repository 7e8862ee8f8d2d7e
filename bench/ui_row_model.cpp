// Row model of the list box: building a million-row list, expanding and
// collapsing folders in it, and the heap it takes per row.
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "plomar/ui/core/row_model.h"

using plomar::ui::RowModel;

namespace {
double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}
size_t HeapInUse() { return mallinfo2().uordblks; }
}  // namespace

int main() {
  constexpr int kRows = 1000000;
  size_t heap_before = HeapInUse();
  auto t0 = std::chrono::steady_clock::now();
  {
    RowModel m;
    m.SetColumnCount(4);
    for (int i = 0; i < kRows; ++i) {
      int r = m.AddFolder(std::to_string(i));
      m.SetCell(r, 2, "WRITE");
      m.SetCell(r, 3, "DA=0x48, RA=0x10");
    }
    double build = Seconds(t0);
    // Read while the model is still alive and before the folder handler below adds any rows, so
    // the difference belongs to the plain list.
    size_t heap = HeapInUse() - heap_before;
    std::printf("build: %d rows in %.3f s (%.0f rows/s)\n", kRows, build, kRows / build);
    std::printf("memory: %.1f bytes per four-column row (short texts); fixed part %zu bytes\n",
                static_cast<double>(heap) / kRows, RowModel::BytesPerRow(4));

    // Set only after the build, so it plays no part in the build time. It adds ten empty rows per
    // call, which makes an expansion cost row insertions too.
    m.on_expand = [&m](int) {
      for (int j = 0; j < 10; ++j) m.AddRow("");
    };
    auto t1 = std::chrono::steady_clock::now();
    constexpr int kToggles = 200;
    for (int i = 0; i < kToggles; ++i) {
      // Spreads the folders over the whole list: 0, 4999, 9998 and so on up to 994,801 at i = 199.
      // The 200 rows are all different, and some lie near the front and some near the end.
      int row = (i * 4999) % (kRows - 1);
      m.SetExpanded(row, true);
      m.SetExpanded(row, false);
    }
    double toggle = Seconds(t1);
    std::printf("expand+collapse in a %d-row list: %.2f ms each\n", kRows, toggle * 1000 / kToggles);

    auto t2 = std::chrono::steady_clock::now();
    // Summed and printed so that the compiler cannot drop the reads as unused.
    long long chars = 0;
    constexpr int kPasses = 20;
    for (int pass = 0; pass < kPasses; ++pass)
      for (int r = 0; r < kRows; r += 97)
        for (int c = 0; c < 4; ++c) chars += static_cast<long long>(m.CellRef(r, c).size());
    double read = Seconds(t2);
    // A pass with stride 97 visits rows 0 to 999,973, which is 1,000,000 / 97 + 1 = 10,310 rows.
    // Four columns and 20 passes make 824,800 reads.
    std::printf("cell reads: %.0f cells/s (%lld chars)\n", kPasses * (kRows / 97 + 1) * 4 / read, chars);
  }
  return 0;
}
