// Scrolling a million-row list box: time per repaint while the list is
// scrolled a page at a time and jumped across its length. Needs a display
// (run under xvfb-run -a).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/evtloop.h>

#include "plomar/ui/app.h"
#include "plomar/ui/list_box.h"

using namespace plomar::ui;

namespace {
// Overrides OnInit because the toolkit's own version parses the command line. No window is made
// here; main builds it once the toolkit services are installed.
class BenchApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};
}  // namespace

int main(int argc, char** argv) {
  wxApp::SetInstance(new BenchApp);
  if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
    std::fprintf(stderr, "no display\n");
    return 1;
  }
  wxGUIEventLoop loop;
  // The toolkit's main loop is never entered. This loop is made the active one, and events are
  // handled only where the code below calls Yield.
  wxEventLoopActivator activate(&loop);
  InstallToolkitServices();
  {
    // The enclosing block ends the window's life, and the list's with it, before
    // RemoveToolkitServices runs.
    Window win("Scroll", 800, 600);
    ListBox& list = win.Add<ListBox>("List", 0, 0, 800, 600, 4);
    list.SetColumnWidths("64,24,218,*");
    int cells = 0;
    list.CellBackgroundPaint = [&](Graphics& g, int row, int) {
      if (row % 7 == 0) {
        g.SetForeColor(Color::RGB(0xFFF4BB));
        g.FillRect(0, 0, g.Width(), g.Height());
      }
      return false;
    };
    list.CellTextPaint = [&](Graphics& g, int, int column, int, int) {
      ++cells;
      if (column == 2) g.SetForeColor(Color::RGB(0x000080));
      return false;
    };
    RowModel& m = list.Rows();
    for (int i = 0; i < 1000000; ++i) {
      int r = m.AddFolder(std::to_string(i));
      m.SetCellBold(r, 2, true);
      m.SetCell(r, 2, "WRITE");
      m.SetCell(r, 3, "DA=0x48, RA=0x10, D=0x55");
    }
    win.Show();
    // Lets the window appear and do its first paints before the timing starts, so that their cost
    // stays out of the samples.
    for (int i = 0; i < 50; ++i) wxTheApp->Yield(true);
    std::vector<double> ms;
    int page = std::max(1, list.VisibleRowCount());
    for (int step = 0; step < 600; ++step) {
      // Steps 0 to 299 advance one page each. Later steps jump: step 300 gives 311,216,700 and
      // lands on row 216,700, step 301 on row 254,089. The largest product, at step 599, is
      // 621,396,011 and still fits an int.
      int pos = step < 300 ? step * page : (step * 7919 * 131) % 1000000;
      auto t = std::chrono::steady_clock::now();
      list.SetScrollPosition(pos);
      // Update carries out the pending repaint at once, and Yield then handles what is still
      // queued, so each sample holds the whole cost of its own scroll step.
      list.Body()->Update();
      wxTheApp->Yield(true);
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count());
    }
    std::sort(ms.begin(), ms.end());
    double sum = 0;
    for (double v : ms) sum += v;
    // With 600 sorted samples the median is ms[300], the 95 % figure ms[570] and the worst
    // ms[599]. The cell count also includes cells painted before the timed steps.
    std::printf(
        "scroll repaint of a 1,000,000-row list: mean %.2f ms, median %.2f ms, 95%% %.2f ms, worst %.2f ms "
        "(%d cells painted)\n",
        sum / ms.size(), ms[ms.size() / 2], ms[ms.size() * 95 / 100], ms.back(), cells);
  }
  RemoveToolkitServices();
  wxTheApp->Yield(true);
  return 0;
}
