// Every control on every tab page stands at its place in the window's
// content however the frame moves while the window opens: a second client of
// the X server moves the frame up and down by 20 px as fast as it can (as a
// window manager moves a frame it reparents and places), and once it has
// stopped, each control's place is read from GTK's own layout. Includes Xlib,
// so it is built on its own, outside the unity build.
#include <dlfcn.h>

#include <atomic>
#include <cctype>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtk/gtk.h>
#include <wx/eventfilter.h>
#include <wx/notebook.h>
#include <wx/toplevel.h>

#include "platform/files.h"
#include "plomar/devices/device_editor.h"
#include "plomar/generation/finalized_script_rows.h"
#include "plomar/generation/generation_busy.h"
#include "plomar/model/device.h"
#include "plomar/model/module1.h"
#include "plomar/script/catalogue.h"
#include "plomar/tools/finalized_script_window.h"
#include "plomar/tools/show_script_criterions.h"
#include "plomar/ui/controls.h"
#include "plomar/ui/list_box.h"
#include "plomar/viewers/data_stream_view.h"
#include "plomar/viewers/gpi_view.h"
#include "plomar/viewers/ktr_parser.h"
#include "tests/plomar/mainwindow/main_window_fixture.h"
#include "tests/plomar/tools/x_screen.h"
#include "tests/plomar/trace/ktr_fixture.h"
#include "tests/plomar/trace/sample_fixture.h"
#include "tests/support/wx_input.h"

#include <X11/Xlib.h>

namespace plomar::mainwindow::test {
namespace {

constexpr int kOpenings = 20;

// The top-level X window of a realized frame.
unsigned long XidOf(wxWindow* frame) {
  using Xid = unsigned long (*)(void*);
  static const auto xid = reinterpret_cast<Xid>(::dlsym(RTLD_DEFAULT, "gdk_x11_window_get_xid"));
  GdkWindow* gdk = frame != nullptr ? gtk_widget_get_window(frame->GetHandle()) : nullptr;
  return gdk != nullptr && xid != nullptr ? xid(gdk) : 0;
}

// Moves the frame with the given title up and down by 20 px, from the moment
// GTK makes its X window until Stop, over a connection of its own.
class FrameMover : public wxEventFilter {
 public:
  static constexpr int kAhead = 500;
  explicit FrameMover(std::string title) : title_(std::move(title)), display_(XOpenDisplay(nullptr)) {
    wxEvtHandler::AddFilter(this);
    if (display_ != nullptr) thread_ = std::thread([this] { Run(); });
  }
  ~FrameMover() override { Stop(); }
  FrameMover(const FrameMover&) = delete;
  FrameMover& operator=(const FrameMover&) = delete;

  // Returns once the last move has reached the X server.
  void Stop() {
    if (stopped_) return;
    stopped_ = true;
    wxEvtHandler::RemoveFilter(this);
    stop_ = true;
    xid_ = ~0UL;
    xid_.notify_one();
    ++seen_;
    seen_.notify_one();
    if (thread_.joinable()) thread_.join();
    if (display_ != nullptr) XCloseDisplay(display_);
    display_ = nullptr;
  }
  int Moves() const { return moves_; }

  int FilterEvent(wxEvent& event) override {
    if (event.GetEventType() == wxEVT_MOVE && event.GetEventObject() == frame_) {
      ++seen_;
      seen_.notify_one();
      return Event_Skip;
    }
    if (event.GetEventType() != wxEVT_CREATE || xid_ != 0) return Event_Skip;
    auto* top = dynamic_cast<wxTopLevelWindow*>(event.GetEventObject());
    if (top == nullptr || top->GetTitle().utf8_string() != title_) return Event_Skip;
    const unsigned long xid = XidOf(top);
    if (xid == 0) return Event_Skip;
    // The program's requests, the window's creation among them, reach the
    // server before the first move.
    gdk_display_sync(gdk_display_get_default());
    frame_ = top;
    xid_ = xid;
    xid_.notify_one();
    return Event_Skip;
  }

 private:
  void Run() {
    xid_.wait(0);
    if (stop_) return;
    const ::Window window = xid_;
    ::Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    if (XGetGeometry(display_, window, &root, &x, &y, &width, &height, &border, &depth) == 0) return;
    for (int i = 1; !stop_; ++i) {
      // Only so far ahead of the moves the program has taken in: each one
      // costs it more than it costs this client.
      for (int seen = seen_; i - seen > kAhead && !stop_; seen = seen_) seen_.wait(seen);
      XMoveWindow(display_, window, x, y + (i % 2) * 20);
      XSync(display_, False);
      ++moves_;
    }
    // It stays where it was made.
    XMoveWindow(display_, window, x, y);
    XSync(display_, False);
  }

  std::string title_;
  Display* display_;
  std::thread thread_;
  std::atomic<unsigned long> xid_{0};
  std::atomic<bool> stop_{false};
  std::atomic<int> moves_{0};
  std::atomic<int> seen_{0};  // moves of the frame the program has taken in
  wxObject* frame_ = nullptr;
  bool stopped_ = false;
};

// Where GTK has put a widget in the content: its allocation is in the
// coordinates of the nearest ancestor with a window of its own. GTK lays out
// no hidden widget: one stands where the toolkit has placed it on its page.
wxPoint PlaceIn(wxWindow* content, wxWindow* widget) {
  GtkWidget* const top = content->GetHandle();
  wxPoint at(0, 0);
  for (GtkWidget* w = widget->GetHandle(); w != nullptr && w != top;) {
    GtkAllocation a;
    gtk_widget_get_allocation(w, &a);
    at += w == widget->GetHandle() && !widget->IsShown() ? widget->GetPosition() : wxPoint(a.x, a.y);
    do w = gtk_widget_get_parent(w);
    while (w != nullptr && w != top && !gtk_widget_get_has_window(w));
    if (w == nullptr) return wxDefaultPosition;
  }
  return at;
}

// Every control on the tab pages of a window's content.
std::vector<ui::Control*> TabPageControls(ui::Window& win) {
  std::vector<ui::Control*> out;
  for (wxWindow* child : win.Content()->GetChildren()) {
    auto* book = dynamic_cast<wxNotebook*>(child);
    if (book == nullptr) continue;
    for (size_t p = 0; p < book->GetPageCount(); ++p)
      for (wxWindow* w : book->GetPage(p)->GetChildren()) {
        ui::Control* c = win.Find(w->GetName().utf8_string());
        EXPECT_TRUE(c != nullptr && c->Widget() == w) << "a widget of no control on a page: " << w->GetName();
        if (c != nullptr && c->Widget() == w) out.push_back(c);
      }
  }
  return out;
}

// The shown widgets of the pages GTK has not yet put where the toolkit
// placed them on their page.
std::string Unsettled(ui::Window& win) {
  std::ostringstream out;
  for (ui::Control* c : TabPageControls(win)) {
    if (!c->Widget()->IsShown()) continue;
    GtkAllocation a;
    gtk_widget_get_allocation(c->Widget()->GetHandle(), &a);
    const wxPoint asked = c->Widget()->GetPosition();
    if (wxPoint(a.x, a.y) != asked)
      out << c->Name() << " at " << a.x << ", " << a.y << " not " << asked.x << ", " << asked.y << "; ";
  }
  return out.str();
}

class TabPagePlacesTest;

struct Spot {
  const char* control;
  int left, top;
};

struct Row {
  const char* title;
  // Unmoved steps before the opening (the window it opens from).
  std::function<bool(TabPagePlacesTest&)> prepare;
  // Opens the window as a user does; true once it has opened.
  std::function<bool(TabPagePlacesTest&)> open;
  std::function<ui::Window*()> peek;
  std::function<void()> close;
  // Places of the window's layout, in its content.
  std::vector<Spot> spots;
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.title; }

class TabPagePlacesTest : public MainWindowTest, public ::testing::WithParamInterface<Row> {
 public:
  void SetUp() override {
    MainWindowTest::SetUp();
    ui::SetMenuPresenter(&menus_);
  }
  void TearDown() override {
    PumpUntil([] { return !generation::GenerationActive(); });
    if (generation::ScriptView* view = generation::ScriptView::IfOpen()) view->Close();
    PumpUntil([] { return generation::ScriptView::IfOpen() == nullptr; });
    generation::PublishFinalizedScript(nullptr);
    viewers::CloseDataStreamView();
    PumpUntil([] { return !viewers::DataStreamViewOpen(); });
    if (viewers::GpiViewOpen()) ui::SingleInstance<viewers::GpiView>::Peek()->Close();
    PumpUntil([] { return !viewers::GpiViewOpen(); });
    if (viewers::KtrParserOpen()) viewers::CloseKtrParser();
    PumpUntil([] { return !viewers::KtrParserOpen(); });
    ui::SetMenuPresenter(nullptr);
    MainWindowTest::TearDown();
  }
  Window1& Main() {
    if (!MainWindowExists()) Start({"/opt/Plomar"});
    return MainWindow();
  }
  bool MainShown() { return ui::test::ShownOnScreen(&Main()); }
  bool Menu(const char* item) { return Main().MenuBar1().Dispatch(item); }
  // A click at the middle of a control of the main window.
  void Press(const char* name) { PressMainWindowButton(sim_, Main(), name); }
  // The trace parser, opened from the main window.
  viewers::KtrParser* Parser() {
    if (!viewers::KtrParserOpen()) {
      // The trace parser is offered once the analyzer's folders are there.
      fs::create_directories(platform::Folder("libs"));
      std::ofstream(platform::Folder("libs") / "qvo.bit") << "bits";
      Main().EnableMenuItems();
      if (!Menu("ToolsKTRCaptureParsing") || !viewers::KtrParserOpen()) return nullptr;
    }
    viewers::KtrParser& parser = viewers::KtrParserWindow();
    return PumpUntil([&parser] { return ui::test::ShownOnScreen(&parser); }) ? &parser : nullptr;
  }
  // A decoded capture of a few frames in the parser.
  bool LoadCapture() {
    viewers::KtrParser* parser = Parser();
    if (parser == nullptr) return false;
    if (parser->Model().flgFileDecoded == 1) return true;
    std::vector<plomar::test::KtrRecord> records(200);
    for (size_t i = 0; i < records.size(); ++i) {
      records[i].gpi = (i / 50) % 2 ? 0x05 : 0x00;
      records[i].ns = static_cast<uint32_t>(i * 20000);
      records[i].slots.assign(96, 0);
    }
    const fs::path path = base_ / "capture.ktr";
    plomar::test::WriteBytes(path, plomar::test::KtrBytes(records));
    dialogs_.QueuePath(path.string());
    if (!parser->Menu().Dispatch("FileOpenKTRCapture")) return false;
    return PumpUntil([parser] {
      return parser->TaskLoadKtr().GetState() == ui::Thread::State::NotRunning && parser->Model().flgFileDecoded == 1 &&
             parser->Model().flgResultsPending == 0 && !parser->L_ProgressImport().Visible();
    });
  }
  // A PCM stream filed under one device in the parser, its port chosen.
  bool FileStream() {
    viewers::KtrParser* parser = Parser();
    if (parser == nullptr) return false;
    TraceModel& model = parser->Model();
    model.ResetCapture();
    model.CapturedDevices.clear();
    Stream s =
        plomar::test::SampleStream(4, 16, 1, [](int64_t, int64_t slot) -> uint32_t { return slot < 16 ? 1 : 0; });
    std::vector<int> bits;
    for (int i = 0; i < 64 * 16; ++i) bits.push_back(i % 3 == 0 ? 1 : 0);
    plomar::test::FrameFill fill;
    fill.rows = 4;
    fill.cols = 16;
    fill.used = [](int64_t, int64_t slot) { return slot < 16; };
    plomar::test::AddFrames(model.Frames, 64, bits, fill);
    s.iSampleLength = 16;
    s.iNbrOfChannels = 1;
    s.iPortEnable = 1;
    s.iSampleInterval = 64;
    s.iBlockGroupCount = 1;
    s.iStartFrame = 0;
    s.iEndFrame = 64;
    s.fSampleRate = 48.0;
    Device d;
    d.Address = 3;
    DataPort port;
    port.Number = 5;
    port.Streams.push_back(std::move(s));
    d.Ports.push_back(std::move(port));
    model.CapturedDevices.push_back(std::move(d));
    ui::RowModel& rows = parser->ListboxDataPort().Rows();
    rows.RemoveAllRows();
    rows.AddRow("stream");
    rows.SetListIndex(0);
    model.iAxSlaveID = 0;
    model.iAxPortID = 0;
    model.iAxStreamID = 0;
    return true;
  }
  // A script that finalizes.
  static void FrameWithAWrite() {
    Messages::EventList.clear();
    Messages::F_FrameBegin();
    Messages::F_Write();
  }

  ui::ScriptedMenus menus_;
  qvo::test::Input sim_;
};

template <class W>
ui::Window* AsWindow(W* w) {
  return w;
}

const Row kRows[] = {
    {"Qvo ZiravOvor Plomar",
     [](TabPagePlacesTest&) {
       if (MainWindowExists()) {
         MainWindow().Props().flgScriptWasEdited = 0;
         MainWindow().Close();
         PumpUntil([] { return !MainWindowExists(); });
       }
       return !MainWindowExists();
     },
     [](TabPagePlacesTest& t) { return t.MainShown(); },
     [] { return MainWindowExists() ? AsWindow(&MainWindow()) : nullptr; },
     [] {
       MainWindow().Props().flgScriptWasEdited = 0;
       MainWindow().Close();
       PumpUntil([] { return !MainWindowExists(); });
     },
     {{"B_LoopBegin", 346, 52}, {"B_FrameStart", 251, 81}, {"EventListbox", 251, 115}}},
    {"Finalize Script",
     [](TabPagePlacesTest& t) { return t.MainShown(); },
     [](TabPagePlacesTest& t) {
       TabPagePlacesTest::FrameWithAWrite();
       t.Press("B_Finalize");
       // The run over, its steps window closed.
       return PumpUntil([] { return generation::ScriptView::IfOpen() != nullptr && !generation::GenerationActive(); });
     },
     [] { return AsWindow(generation::ScriptView::IfOpen()); },
     [] {
       if (generation::ScriptView* view = generation::ScriptView::IfOpen()) view->Close();
       PumpUntil([] { return generation::ScriptView::IfOpen() == nullptr; });
     },
     {{"L_Warning", 184, 712}, {"B_SaveScriptFile", 32, 712}}},
    {"ZiravOvor Bit Stream Parser",
     [](TabPagePlacesTest& t) { return t.MainShown(); },
     [](TabPagePlacesTest& t) { return t.Parser() != nullptr; },
     [] { return viewers::KtrParserOpen() ? AsWindow(&viewers::KtrParserWindow()) : nullptr; },
     [] {
       viewers::CloseKtrParser();
       PumpUntil([] { return !viewers::KtrParserOpen(); });
     },
     {{"ScrollBarFull", 539, 137}}},
    {"Device Library Editor",
     [](TabPagePlacesTest& t) { return t.MainShown(); },
     [](TabPagePlacesTest& t) { return t.Menu("ToolsDeviceLibraryEditor"); },
     [] { return AsWindow(devices::DeviceEditor::IfOpen()); },
     [] {
       if (devices::DeviceEditor* e = devices::DeviceEditor::IfOpen()) e->Close();
       PumpUntil([] { return devices::DeviceEditor::IfOpen() == nullptr; });
     },
     {}},
    {"Show Test Criterions",
     [](TabPagePlacesTest& t) { return t.MainShown(); },
     [](TabPagePlacesTest& t) { return t.Menu("EditTestCriterions"); },
     [] { return AsWindow(tools::ShowScriptCriterions::IfOpen()); },
     [] {
       if (tools::ShowScriptCriterions* s = tools::ShowScriptCriterions::IfOpen()) s->Close();
       PumpUntil([] { return tools::ShowScriptCriterions::IfOpen() == nullptr; });
     },
     {}},
    {"Data Stream View",
     [](TabPagePlacesTest& t) { return t.FileStream(); },
     [](TabPagePlacesTest& t) {
       if (!t.Parser()->Menu().Dispatch("ToolsDataStreamViewer")) return false;
       return PumpUntil([] {
         viewers::DataStreamView* v = viewers::DataStreamViewIfOpen();
         return ui::test::ShownOnScreen(v) && !v->Busy() && v->Timer1().GetMode() == ui::Timer::Mode::Off &&
                v->Timer2().GetMode() == ui::Timer::Mode::Off;
       });
     },
     [] { return AsWindow(viewers::DataStreamViewIfOpen()); },
     [] {
       viewers::CloseDataStreamView();
       PumpUntil([] { return !viewers::DataStreamViewOpen(); });
     },
     {}},
    {"GPI Logic Analyzer",
     [](TabPagePlacesTest& t) { return t.LoadCapture(); },
     [](TabPagePlacesTest& t) { return t.Parser()->Menu().Dispatch("ToolsGPILogicAnalyzer"); },
     [] { return viewers::GpiViewOpen() ? AsWindow(ui::SingleInstance<viewers::GpiView>::Peek()) : nullptr; },
     [] {
       if (viewers::GpiViewOpen()) ui::SingleInstance<viewers::GpiView>::Peek()->Close();
       PumpUntil([] { return !viewers::GpiViewOpen(); });
     },
     {}},
};

TEST_P(TabPagePlacesTest, EveryControlOfATabPageStandsAtItsPlaceWhileTheFrameMoves) {
  const Row& row = GetParam();
  for (int opening = 1; opening <= kOpenings; ++opening) {
    SCOPED_TRACE("opening " + std::to_string(opening));
    ASSERT_TRUE(row.prepare(*this));
    FrameMover mover(row.title);
    ASSERT_TRUE(row.open(*this));
    ASSERT_TRUE(PumpUntil([&row] { return ui::test::ShownOnScreen(row.peek()); }));
    ui::Window& win = *row.peek();
    EXPECT_TRUE(ui::test::Drawn(win.Frame()));
    mover.Stop();
    ASSERT_GT(mover.Moves(), 0) << "the frame was never moved";
    // The window still, GTK done with the layout the toolkit asked for.
    ASSERT_TRUE(PumpUntil([&win] { return Unsettled(win).empty(); }, 20000)) << Unsettled(win);
    ASSERT_EQ(wxSize(win.ContentWidth(), win.ContentHeight()), wxSize(win.DesignWidth(), win.DesignHeight()))
        << "opens at its design size";
    std::ostringstream wrong;
    int checked = 0;
    for (ui::Control* c : TabPageControls(win)) {
      const wxPoint at = PlaceIn(win.Content(), c->Widget());
      if (at != wxPoint(c->Left(), c->Top()))
        wrong << "  " << c->Name() << " at " << at.x << ", " << at.y << " not " << c->Left() << ", " << c->Top()
              << "\n";
      ++checked;
    }
    for (const Spot& s : row.spots) {
      ui::Control* c = win.Find(s.control);
      ASSERT_NE(c, nullptr) << s.control;
      const wxPoint at = PlaceIn(win.Content(), c->Widget());
      if (at != wxPoint(s.left, s.top))
        wrong << "  " << s.control << " at " << at.x << ", " << at.y << " not " << s.left << ", " << s.top << "\n";
    }
    EXPECT_GT(checked, 0) << "no control on a tab page";
    EXPECT_EQ(wrong.str(), "") << "moved " << mover.Moves() << " times";
    if (!wrong.str().empty()) {
      EXPECT_TRUE(tools::test::SaveWindowShot(win.Frame(), ui::test::ShotPath("tab_page_places_wrong.png")));
      return;
    }
    row.close();
    ASSERT_EQ(row.peek(), nullptr) << "still open";
  }
}

INSTANTIATE_TEST_SUITE_P(Windows, TabPagePlacesTest, ::testing::ValuesIn(kRows), [](const auto& info) {
  std::string name;
  for (const char c : std::string(info.param.title))
    if (std::isalnum(static_cast<unsigned char>(c)) != 0) name += c;
  return name;
});

}  // namespace
}  // namespace plomar::mainwindow::test
