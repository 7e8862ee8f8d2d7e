// The top strip in the real main window: clicked with the action simulator,
// read back from its controls and from the screen.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <wx/wx.h>

#include <filesystem>
#include <functional>
#include <set>

#include "nelvo/backend/app/canvas_board_backend.h"
#include "nelvo/backend/app/command_program_backend.h"
#include "nelvo/backend/core/trace_file.h"
#include "nelvo/backend/decode/bus_state.h"
#include "nelvo/backend/decode/decoder_globals.h"
#include "nelvo/backend/decode/register_history.h"
#include "nelvo/backend/session/board_thread.h"
#include "nelvo/backend/unit/board_config.h"
#include "nelvo/backend/unit/board_globals.h"
#include "nelvo/backend/unit/board_pic.h"
#include "nelvo/backend/views/frame/list_state.h"
#include "nelvo/backend/views/monitor/monitor_items.h"
#include "nelvo/backend/views/frame/top_strip.h"
#include "nelvo/backend/views/frame/top_strip_paint.h"
#include "nelvo/gui/frame/my_app.h"
#include "nelvo/gui/frame/my_frame.h"
#include "nelvo/gui/frame/my_panels.h"
#include "nelvo/gui/frame/my_top_labels.h"
#include "nelvo/gui/frame/my_status_bar.h"
#include "nelvo/gui/monitor/my_data_memory_panel.h"
#include "nelvo/gui/monitor/my_monitor_panel.h"
#include "nelvo/gui/monitor/port_detail_view.h"
#include "nelvo/gui/views/my_canvas.h"
#include "platform/files.h"
#include "platform/services.h"
#include "tests/nelvo/gui/gui_fixture.h"
#include "tests/nelvo/gui/screen_pixels.h"
#include "tests/nelvo/gui/toolkit_frames.h"
#include "tests/plomar/generation/composed_script.h"
#include "tests/support/wx_input.h"


namespace fs = std::filesystem;
namespace v = nelvo::views;
using nelvo::gui_test::Pump;
using nelvo::gui_test::Redraw;

namespace {

// What the screen shows of the window now, read from the display server:
// the toolkit's screen context keeps a copy of the first read and returns
// it again. Under the test's display the toolkit repaints changed controls
// on the next input event, so the mouse moves over blank places first (the
// theme also fades colours in: a test reads again until the colours it
// wants are there).
wxImage Shot(wxWindow* window) {
  qvo::test::Input sim;
  const wxRect area = window->GetScreenRect();
  for (int i = 0; i < 3; ++i) sim.MouseMove(area.x + area.width - 20 - i, area.y + area.height - 5);
  return nelvo::gui_test::ScreenPixels(area);
}

// Clicks the middle of a control as a user does.
void Click(wxWindow* w) {
  qvo::test::Input sim;
  const wxRect r = w->GetScreenRect();
  // In from outside, so the button sees the pointer arrive.
  sim.MouseMove(r.x + r.width / 2, r.y + r.height + 8);
  sim.MouseMove(r.x + r.width / 2, r.y + r.height / 2);
  sim.MouseClick();
}

bool WaitUntil(const std::function<bool()>& cond, std::chrono::milliseconds limit = qvo::test::kPatience) {
  return nelvo::gui_test::PumpUntil(cond, limit);
}

// The strip in a main frame on the fake back end.
class TopStrip : public ::testing::Test {
 protected:
  void SetUp() override {
    nelvo::gui_test::EnsureWx();
    nelvo::canvas::SetBackendFactory(&nelvo::gui_test::MakeFake);
    // No decoded trace: an earlier test's decode leaves the slices valid.
    nelvo::g_decoderStats.slicesValid = 0;
    MyApp::InitDefaults();
    frame_ = MyApp::ShowMainFrame();
    frame_->status_bar()->timer().Stop();
    top_ = frame_->top_labels();
    // The clicks land where the strip is drawn at the window's size.
    ASSERT_TRUE(nelvo::gui_test::PumpUntil([&] { return top_->IsShownOnScreen(); })) << "the strip never shows";
    Redraw(frame_);
    frame_->Raise();
  }
  void TearDown() override {
    nelvo::Config().Update([](auto&, auto&, nelvo::TriggerConfig& t) {
      t.Trigger1Enabled = 0;
      t.Trigger2Enabled = 0;
    });
    frame_->Destroy();
    Pump();
    nelvo::canvas::SetBackendFactory(nullptr);
  }
  wxWindow* C(int id) { return top_->control(id); }

  qvo::test::TempBase base_;
  MyFrame* frame_ = nullptr;
  MyTopLabels* top_ = nullptr;
};

}  // namespace

TEST_F(TopStrip, ControlsAtTheirPlacesWithTheirFirstStates) {
  for (const v::StripControl& c : v::StripControls()) {
    if (c.id == v::kIdTimeScroll || c.id == v::kIdEndTime) continue;  // placed by the paint
    ASSERT_NE(C(c.id), nullptr) << c.id;
    EXPECT_EQ(C(c.id)->GetPosition(), wxPoint(c.x, c.y)) << c.id;
    if (c.kind == v::ControlKind::kButton) {
      EXPECT_EQ(C(c.id)->GetSize(), wxSize(c.width, c.height)) << c.id;
    }
  }
  EXPECT_EQ(top_->rec_label(), "     REC");
  EXPECT_EQ(top_->info_text(), "CLEAR");
  EXPECT_FALSE(C(v::kIdRec)->IsEnabled());  // no unit yet
  EXPECT_TRUE(C(v::kIdSynthetic)->IsShownOnScreen());
  EXPECT_FALSE(C(v::kIdHwConfig)->IsShown());
  EXPECT_EQ(top_->GetSize().y, 200);
  // The paint places the time row from the strip's width, right after it
  // has drawn.
  const int span = top_->GetClientSize().x - 230;
  top_->Refresh();
  top_->Update();
  EXPECT_TRUE(WaitUntil([&] { return C(v::kIdEndTime)->GetPosition() == wxPoint(span + 105, 70); }));
  EXPECT_EQ(C(v::kIdTimeScroll)->GetPosition(), wxPoint(105, 75));
  EXPECT_EQ(C(v::kIdStartTime)->GetLabel(), "0.000.000.000");
  EXPECT_FALSE(C(v::kIdErrorKind)->IsShown());  // no decoded trace
  EXPECT_TRUE(nelvo::gui_test::SaveScreenshot(top_, "nelvo_top_strip.png"));
}

// Each list-kind button sets its kind and is then the only one drawn in the
// selected colour.
TEST_F(TopStrip, ListKindButtonsAreTheOnlyOneSelectedOnScreen) {
  const struct {
    int id, kind;
  } buttons[] = {{v::kIdErrors, 11},   {v::kIdEnumeration, 9}, {v::kIdInterrupt, 10},
                 {v::kIdBankSsp, 8},   {v::kIdExploded, 2},    {v::kIdDetailed, 3},
                 {v::kIdSynthetic, 4}, {v::kIdApplication, 5}, {v::kIdSearch, 7}};
  // The share of the button's pixels in a colour (its label, frame and a
  // focus mark take the rest).
  auto share = [&](const wxImage& shot, int id, const wxColour& c) {
    const wxRect r = C(id)->GetRect();
    int n = 0;
    for (int y = r.y; y < r.GetBottom(); ++y) {
      for (int x = r.x; x < r.GetRight(); ++x) {
        n += shot.GetRed(x, y) == c.Red() && shot.GetGreen(x, y) == c.Green() && shot.GetBlue(x, y) == c.Blue();
      }
    }
    return 100 * n / (r.width * r.height);
  };
  for (const auto& b : buttons) {
    SCOPED_TRACE(b.id);
    Click(C(b.id));
    EXPECT_EQ(v::g_listState.listKind, b.kind);
    EXPECT_EQ(frame_->canvas()->GetView(), 5);
    wxImage shot;
    WaitUntil([&] {
      shot = Shot(top_);
      return shot.IsOk() && share(shot, b.id, wxColour(200, 200, 100)) > 30;
    });
    ASSERT_TRUE(shot.IsOk());
    for (const auto& other : buttons) {
      const wxColour want = other.id == b.id ? wxColour(200, 200, 100) : wxColour(255, 255, 255);
      EXPECT_EQ(C(other.id)->GetBackgroundColour(), want) << other.id;
      EXPECT_GT(share(shot, other.id, want), 30) << other.id;
      if (other.id != b.id) {
        EXPECT_EQ(share(shot, other.id, wxColour(200, 200, 100)), 0) << other.id;
      }
    }
  }
}

TEST_F(TopStrip, RecReadsRecAtTrigWhileATriggerIsArmed) {
  nelvo::Config().Update([](auto&, auto&, nelvo::TriggerConfig& t) { t.Trigger1Enabled = 1; });
  nelvo::gui_test::Redraw(top_);
  EXPECT_EQ(top_->rec_label(), "REC @ TRIG");
  nelvo::Config().Update([](auto&, auto&, nelvo::TriggerConfig& t) { t.Trigger1Enabled = 0; });
  nelvo::gui_test::Redraw(top_);
  EXPECT_EQ(top_->rec_label(), "     REC");
}

// A double-click into the time bar moves the views to the time under it.
TEST_F(TopStrip, DoubleClickIntoTheTimeBar) {
  nelvo::TraceStartTime.Store(0, 0);
  nelvo::TraceEndTime.Store(1000, 0);
  v::g_listState.topMs = v::g_listState.topNs = 0;
  const int row = top_->GetClientSize().x - v::kTimeRowMargin;
  const auto want = v::TimeBarClick(1000, 20, row, {0, 0}, {1000, 0});
  ASSERT_TRUE(want.has_value());
  qvo::test::Input sim;
  const wxPoint at = top_->ClientToScreen(wxPoint(1000, 20));
  sim.MouseMove(at);
  sim.MouseDblClick();
  ASSERT_TRUE(WaitUntil([&] { return v::g_listState.topMs != 0 || v::g_listState.topNs != 0; }));
  EXPECT_EQ(v::g_listState.topMs, want->ms);
  EXPECT_EQ(v::g_listState.topNs, want->ns);
  nelvo::TraceEndTime.Store(0, 0);
}

// Marks at the very start of the overview bar: slice 0's reset and clock
// marks and trigger marks at p = 0 all stand at x 113, right of the
// error-kind choice, and show their whole disc and letter on the screen.
TEST_F(TopStrip, MarksAtTheStartOfTheOverviewBarShowBesideTheErrorKindChoice) {
  auto& s = nelvo::g_decoderStats;
  auto clear = [&] {
    for (int b = 0; b < nelvo::kTimeSlices; ++b) {
      s.sliceFrames[b] = s.sliceCommands[b] = s.sliceResets[b] = s.sliceAcks[b] = 0;
      s.sliceClockMarks[b] = 0;
    }
    s.triggerTime[0] = s.triggerTime[1] = 0;
  };
  clear();
  // A trigger at the trace's first record: p = 0.
  nelvo::TraceStartTime.Store(5, 0);
  nelvo::TraceEndTime.Store(1005, 0);
  s.slicesValid = 1;
  struct Case {
    const char* mark;
    std::function<void()> set;
    wxColour fill, letter;
  };
  const Case cases[] = {
      {"bus reset", [&] { s.sliceResets[0] = 1; }, wxColour(0, 0, 255), *wxWHITE},
      {"clock stop", [&] { s.sliceClockMarks[0] = 1; }, wxColour(255, 255, 100), *wxBLACK},
      {"clock restart", [&] { s.sliceClockMarks[0] = 2; }, wxColour(255, 255, 100), *wxBLACK},
      {"trigger 1", [&] { s.triggerTime[0] = 5'000'000; }, wxColour(255, 255, 0), *wxBLACK},
      {"trigger 2", [&] { s.triggerTime[1] = 5'000'000; }, wxColour(255, 255, 0), *wxBLACK},
  };
  const int left = v::TimeRowFor(top_->GetClientSize().x).sliceX[0] - 7;
  ASSERT_EQ(left, 113);
  for (const Case& c : cases) {
    clear();
    c.set();
    // The disc is 14 x 14 from (113, 92); its letter lies in its middle.
    int fill = 0, letter = 0;
    auto shown = [&] {
      top_->Refresh();
      Pump(1);
      if (!C(v::kIdErrorKind)->IsShownOnScreen()) return false;
      const wxImage shot = Shot(top_);
      fill = letter = 0;
      // Both are smoothed at their edges.
      for (int y = 92; y < 106; ++y) {
        for (int x = left; x < left + 14; ++x) {
          const bool middle = x >= left + 3 && x < left + 11 && y >= 94 && y < 104;
          fill += nelvo::gui_test::Near(shot, x, y, c.fill, 40);
          letter += middle && nelvo::gui_test::Near(shot, x, y, c.letter, 100);
        }
      }
      return fill >= 60 && letter >= 8;
    };
    EXPECT_TRUE(WaitUntil(shown, std::chrono::minutes(1)))
        << c.mark << ": " << fill << " pixels of its disc, " << letter << " of its letter";
  }
  EXPECT_LT(C(v::kIdErrorKind)->GetRect().GetRight(), left) << "the choice reaches the marks";
  EXPECT_TRUE(nelvo::gui_test::SaveScreenshot(top_, "nelvo_strip_marks_at_start.png"));
  clear();
  s.slicesValid = 0;
  nelvo::TraceStartTime.Store(0, 0);
  nelvo::TraceEndTime.Store(0, 0);
}

// Two data ports found: every choice lists both, slots 1 and 2 show them.
TEST_F(TopStrip, ChannelSlotsOfTwoStreams) {
  nelvo::g_busTables.portSeen[1][2] = 1;
  nelvo::g_busTables.portSeen[3][4] = 1;
  top_->UpdateDataConfig();
  nelvo::g_busTables.portSeen[1][2] = 0;
  nelvo::g_busTables.portSeen[3][4] = 0;
  frame_->ShowView(3);
  // The page's buttons drawn where the clicks below land.
  Redraw(top_);
  for (int k = 0; k < v::kSlots; ++k) {
    auto* choice = dynamic_cast<wxComboBox*>(C(v::kIdChannelChoice0 + k));
    ASSERT_NE(choice, nullptr);
    ASSERT_EQ(choice->GetCount(), 3u) << k;
    EXPECT_EQ(choice->GetString(0), "Data Cfg");
    EXPECT_EQ(choice->GetString(1), "Dev 1 Port 2");
    EXPECT_EQ(choice->GetString(2), "Dev 3 Port 4");
    EXPECT_TRUE(choice->IsShownOnScreen());
    EXPECT_EQ(C(v::kIdChannel0 + k)->IsEnabled(), k < 3) << k;
  }
  EXPECT_EQ(C(v::kIdChannel0 + 2)->GetLabel(), "Dev 3 Port 4");
  // Selecting slot 2 colours it, and its highlight toggles.
  Click(C(v::kIdChannel0 + 2));
  EXPECT_EQ(v::g_channelSlots.selectedChannel, 49);
  EXPECT_EQ(C(v::kIdChannel0 + 2)->GetBackgroundColour(), wxColour(50, 230, 100));
  Click(C(v::kIdHighlight0 + 2));
  EXPECT_EQ(v::g_channelSlots.slotHighlightCode[2], 49);
}

// "Presets", "Data Cfg" and "Filter" open their page of the right-hand
// panel at its width, switch pages in one press and close it again; the
// closed panel keeps its page.
TEST_F(TopStrip, PageButtonsOpenSwitchAndCloseTheRightPanel) {
  MyRightLabels* right = frame_->right_labels();
  EXPECT_EQ(right->GetSize().x, 5);
  const struct {
    int button, mode, width;
  } presses[] = {{v::kIdPresets, 1, 110}, {v::kIdDataCfg, 2, 130}, {v::kIdDataCfg, 2, 5},
                 {v::kIdFilter, 3, 110},  {v::kIdFilter, 3, 5}};
  for (const auto& p : presses) {
    SCOPED_TRACE(p.button);
    Click(C(p.button));
    EXPECT_EQ(right->mode(), p.mode);
    EXPECT_EQ(right->GetSize().x, p.width);
    const bool open = p.width != 5;
    for (int id : {v::kIdPresets, v::kIdDataCfg, v::kIdFilter}) {
      const bool selected = open && id == p.button;
      EXPECT_EQ(C(id)->GetBackgroundColour(), selected ? wxColour(200, 200, 100) : wxColour(255, 255, 255)) << id;
      EXPECT_EQ(top_->model().right_page_open()[id - v::kIdPresets + 1], selected) << id;
    }
  }
  // The panel stands as high as the canvas beside it.
  Click(C(v::kIdPresets));
  EXPECT_EQ(right->GetSize().y, frame_->canvas()->GetClientSize().y);
}

// The dot beside "Data Cfg" shows while the user data configuration is
// enabled.
TEST_F(TopStrip, DataCfgDotFollowsTheUserConfiguration) {
  auto dot = [&] {
    top_->Refresh();
    top_->Update();
    const wxImage shot = Shot(top_);
    return shot.IsOk() && shot.GetRed(70, 150) == 200 && shot.GetGreen(70, 150) == 200 && shot.GetBlue(70, 150) == 100;
  };
  EXPECT_TRUE(WaitUntil([&] { return !dot(); }));
  nelvo::UserDataConfigEnable = 1;
  EXPECT_TRUE(WaitUntil(dot));
  nelvo::UserDataConfigEnable = 0;
  EXPECT_TRUE(WaitUntil([&] { return !dot(); }));
}

// "Start" searches for the field's text in the search list; "Script" asks
// the frame for its "Open Script file" command.
TEST_F(TopStrip, SearchAndScriptReachTheirTargets) {
  Click(C(v::kIdErrors));
  auto* field = dynamic_cast<wxTextCtrl*>(C(v::kIdSearchField));
  ASSERT_NE(field, nullptr);
  field->SetValue("Ping");
  Click(C(v::kIdSearchStart));
  EXPECT_EQ(frame_->canvas()->search_text(), "Ping");
  EXPECT_EQ(v::g_listState.listKind, 7);
  EXPECT_EQ(frame_->canvas()->GetView(), 5);
  EXPECT_EQ(C(v::kIdSearch)->GetBackgroundColour(), wxColour(200, 200, 100));
  EXPECT_EQ(C(v::kIdErrors)->GetBackgroundColour(), wxColour(200, 200, 100));  // kept
  EXPECT_EQ(C(v::kIdSynthetic)->GetBackgroundColour(), wxColour(255, 255, 255));
  // Enter in the field searches as well.
  field->SetValue("NAK");
  wxCommandEvent enter(wxEVT_TEXT_ENTER, v::kIdSearchField);
  top_->GetEventHandler()->ProcessEvent(enter);
  EXPECT_EQ(frame_->canvas()->search_text(), "NAK");

  int opened = 0;
  frame_->Bind(wxEVT_MENU, [&](wxCommandEvent&) { ++opened; }, kIdOpenTraffic);
  Click(C(v::kIdScript));
  EXPECT_EQ(opened, 1);
}

// The monitor panel's PxM page moves the channel selectors aside while it is
// shown; the register page shown after it keeps them, back in their places.
TEST_F(TopStrip, MonitorPxmPageMovesTheSelectorsAside) {
  nelvo::g_busTables.portSeen[1][2] = 1;
  top_->UpdateDataConfig();
  nelvo::g_busTables.portSeen[1][2] = 0;
  Click(C(v::kIdConfigure));
  top_->OnHardwareConnected();
  Click(C(v::kIdPxmMonitor));
  EXPECT_EQ(frame_->monitor_panel()->current_item(), v::kItemPcmMonitor);
  for (int k = 0; k < v::kSlots; ++k) {
    EXPECT_TRUE(C(v::kIdChannel0 + k)->IsShownOnScreen()) << k;
    EXPECT_EQ(C(v::kIdChannel0 + k)->GetPosition(), wxPoint(330 + 100 * k, 140)) << k;
    EXPECT_EQ(C(v::kIdChannelChoice0 + k)->GetPosition().x, 330 + 100 * k) << k;
    EXPECT_EQ(C(v::kIdChannel0 + k)->IsEnabled(), k < 2) << k;
  }
  Click(C(v::kIdRaw3));
  ASSERT_EQ(frame_->canvas()->GetView(), 3);
  for (int k = 0; k < v::kSlots; ++k) {
    EXPECT_TRUE(C(v::kIdChannel0 + k)->IsShownOnScreen()) << k;
    EXPECT_EQ(C(v::kIdChannel0 + k)->GetPosition(), wxPoint(230 + 100 * k, 140)) << k;
  }
  // Leaving the page for another configuration item hides them.
  Click(C(v::kIdConfigure));
  Click(C(v::kIdPxmMonitor));
  Click(C(v::kIdPlatform));
  EXPECT_FALSE(C(v::kIdChannel0)->IsShown());
  EXPECT_EQ(C(v::kIdChannel0 + 1)->GetPosition(), wxPoint(330, 140));
}

// The strip's time scroll stands at the views' time position in percent of
// the trace end: set after the canvas draws, and after the monitor panel
// draws while it covers the canvas.
TEST_F(TopStrip, TimeScrollFollowsTheCanvasAndTheMonitorPanel) {
  auto* bar = dynamic_cast<wxScrollBar*>(C(v::kIdTimeScroll));
  ASSERT_NE(bar, nullptr);
  nelvo::TraceEndTime.Store(1000, 0);
  v::g_listState.topMs = 250;
  v::g_listState.topNs = 0;
  frame_->canvas()->Refresh();
  frame_->canvas()->Update();
  EXPECT_TRUE(WaitUntil([&] { return bar->GetThumbPosition() == 25; }));
  EXPECT_EQ(bar->GetRange(), 100);
  Click(C(v::kIdMsg8));  // the monitor panel's script view over the canvas
  ASSERT_TRUE(frame_->monitor_panel()->shown());
  ASSERT_FALSE(frame_->canvas()->IsShown());
  v::g_listState.topMs = 500;
  frame_->monitor_panel()->Refresh();
  frame_->monitor_panel()->Update();
  EXPECT_TRUE(WaitUntil([&] { return bar->GetThumbPosition() == 50; }));
  nelvo::TraceEndTime.Store(0, 0);
  v::g_listState.topMs = 0;
}

// A channel button gives the monitor panel's pages their device and port
// (all three page pairs and the Memory page follow); the register views keep
// the device and port of their own buttons. The user configuration's slot
// gives none.
TEST_F(TopStrip, ChannelButtonSetsThePagesPortNotTheRegisterViews) {
  MyMonitorPanel* monitor = frame_->monitor_panel();
  nelvo::gui::PortDetailView* pages = monitor->port_detail();
  nelvo::g_busTables.portSeen[4][7] = 1;
  top_->UpdateDataConfig();
  nelvo::g_busTables.portSeen[4][7] = 0;
  frame_->ShowView(3);
  Redraw(top_);
  Click(C(v::kIdChannel0 + 1));
  EXPECT_EQ(pages->page_device(), 4);
  EXPECT_EQ(pages->page_port(), 7);
  for (int page = 5; page <= 7; ++page) {
    EXPECT_EQ(pages->device_combo(page)->GetSelection(), 4) << page;
    EXPECT_EQ(pages->port_combo(page)->GetSelection(), 7) << page;
  }
  EXPECT_EQ(monitor->memory_panel()->device_selector()->GetSelection(), 4);
  EXPECT_EQ(monitor->selected_device(), 0);
  EXPECT_EQ(monitor->selected_port(), 0);
  // Slot 1 set to the user configuration holds 180: no device 12.
  auto* choice = dynamic_cast<wxComboBox*>(C(v::kIdChannelChoice0 + 1));
  choice->SetSelection(0);
  wxCommandEvent chosen(wxEVT_COMBOBOX, v::kIdChannelChoice0 + 1);
  top_->GetEventHandler()->ProcessEvent(chosen);
  ASSERT_EQ(v::g_channelSlots.slotChannel[1], v::kUserChannel);
  Click(C(v::kIdChannel0 + 1));
  EXPECT_EQ(v::g_channelSlots.selectedChannel, v::kUserChannel);
  EXPECT_EQ(pages->page_device(), 4);
  EXPECT_EQ(pages->page_port(), 7);
  // Numbers past the bus are refused by the panel itself.
  monitor->SetPortValues(12, 0);
  monitor->SetPortValues(3, 15);
  EXPECT_EQ(pages->page_device(), 4);
  EXPECT_EQ(pages->page_port(), 7);
}

// The program on the simulated unit: captures, conversions and the
// generator run for real.
namespace {

struct SimControls {
  SimControls() {
    handle = ::dlopen(QVO_SIM_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (handle != nullptr) power_on = reinterpret_cast<void (*)()>(::dlsym(handle, "qvosim_PowerOn"));
  }
  void* handle = nullptr;
  void (*power_on)() = nullptr;
};

std::string Frame(const std::string& repeat, const std::string& cw, const std::string& extra = "") {
  return "<Swframe Repeat=\"" + repeat + "\" rows=\"48\" cols=\"2\" StaticSync=\"177\" DynamicSync=\"Valid\" " + extra +
         " >\r\n   <controlword " + cw + " />\r\n</Swframe>\r\n";
}

const std::string kWrite = "opcode=\"write\" DeviceAddress=\"1\" RegisterAddress=\"0x0010\" Data=\"0x11\"";
const std::string kPing = "opcode=\"ping\" ssp=\"1\"";
const std::string kClockStop = "opcode=\"write\" DeviceAddress=\"15\" RegisterAddress=\"0x0044\" Data=\"0x02\"";

class StripOnUnit : public ::testing::Test {
 protected:
  void SetUp() override {
    nelvo::gui_test::EnsureWx();
    static SimControls sim;
    ASSERT_NE(sim.power_on, nullptr);
    ::setenv("QVO_UNIT_LIBRARY", QVO_SIM_LIBRARY, 1);
    fs::path bit = fs::path(QVO_TEST_DATA).parent_path().parent_path() / "nelvo" / "data" / "qvo.bit";
    fs::copy_file(bit, base_ / "libs" / "qvo.bit");
    sim.power_on();
    nelvo::canvas::SetBackendFactory(&nelvo::MakeProgramBackend);
    MyApp::InitDefaults();
    frame_ = new MyFrame();
    frame_->Show(true);
    frame_->Maximize(false);
    frame_->SetClientSize(1300, 1000);
    frame_->status_bar()->timer().Stop();
    top_ = frame_->top_labels();
    ASSERT_TRUE(nelvo::gui_test::PumpUntil([&] { return top_->IsShownOnScreen(); })) << "the strip never shows";
    Redraw(frame_);
    frame_->Raise();
    ASSERT_TRUE(TickUntil([&] { return top_->control(v::kIdRec)->IsEnabled(); }));
  }
  void TearDown() override {
    if (frame_ != nullptr) {
      frame_->Destroy();
      Pump();
    }
    nelvo::canvas::SetBackendFactory(nullptr);
    ::unsetenv("QVO_UNIT_LIBRARY");
  }
  bool TickUntil(const std::function<bool()>& cond) {
    return qvo::test::WaitUntil(
        [&] {
          frame_->status_bar()->OnTick();
          Pump(1);
          return cond();
        },
        qvo::test::kPatience, std::chrono::milliseconds(25));
  }
  wxWindow* C(int id) { return top_->control(id); }
  nelvo::BoardThread& Board() { return *frame_->canvas()->backend().board_thread(); }
  nelvo::FileThread& Files() { return dynamic_cast<nelvo::ProgramBackend&>(frame_->canvas()->backend()).file_thread(); }
  // Compiles traffic through the command path and waits for the file
  // thread, and for the windows to take the job's end (queued on them before
  // the thread's count grows).
  void Compile(const std::string& body, const std::string& init = "") {
    const fs::path xml = base_ / "tmp" / "traffic.xml";
    ASSERT_TRUE(platform::AtomicWrite(
        xml, "<Generate protocol=\"ZiravOvor\" version=\"1.1\" >\r\n<Init>\r\n" + init + "</Init>\r\n" + body +
                 "</Generate>\r\n"));
    CompileFile(xml);
  }
  void CompileFile(const fs::path& xml) {
    const int finished = Files().Finished();
    ASSERT_EQ(frame_->commands()->OpenTraffic(xml), 0);
    ASSERT_TRUE(WaitUntil([&] { return Files().Finished() > finished && Files().Pending() == 0; }));
    Pump(1);
  }
  void StartRecordingAndWait() {
    Click(C(v::kIdRec));
    ASSERT_EQ(top_->info_text(), "STOP");
    ASSERT_TRUE(WaitUntil([&] { return Board().Recording(); }));
  }
  void PlayAndWait() {
    Click(C(v::kIdPlay));
    ASSERT_TRUE(TickUntil([&] { return nelvo::GeneratorStopped.load() == 1; }));
  }
  int64_t SfRecords() { return platform::FileSize(base_ / "tmp" / "sf.idx") / 136; }

  qvo::test::TempBase base_;
  MyFrame* frame_ = nullptr;
  MyTopLabels* top_ = nullptr;
};

}  // namespace

// REC, traffic, STOP: the strip goes STOP, ABORT, and CLEAR once the file
// thread has decoded the recording, which the list then shows.
TEST_F(StripOnUnit, RecThenStopRecordsAndDecodes) {
  Compile(Frame("3", kWrite) + Frame("2", kPing));
  StartRecordingAndWait();
  EXPECT_TRUE(C(v::kIdRecIndicator)->IsShownOnScreen());
  EXPECT_FALSE(C(v::kIdRec)->IsEnabled());
  PlayAndWait();
  // Read at once: the file thread may end the conversion soon after.
  qvo::test::Input sim;
  const wxRect r = C(v::kIdClear)->GetScreenRect();
  sim.MouseMove(r.x + r.width / 2, r.y + r.height / 2);
  sim.MouseClick();
  ASSERT_TRUE(WaitUntil([&] { return top_->info_text() != "STOP"; }));
  // The conversion of a few frames can end between two polls, so the button
  // may already read "CLEAR" again; it never goes back to "STOP".
  EXPECT_TRUE(top_->info_text() == "ABORT" || top_->info_text() == "CLEAR") << top_->info_text();
  EXPECT_FALSE(C(v::kIdRecIndicator)->IsShown());
  ASSERT_TRUE(WaitUntil([&] { return top_->info_text() == "CLEAR"; }));
  EXPECT_EQ(nelvo::g_decoderStats.frameCount.load(), 5);
  EXPECT_EQ(nelvo::canvas::AnalyzerMode.load(), 3);
  EXPECT_TRUE(C(v::kIdRaw3)->IsEnabled());
  EXPECT_TRUE(C(v::kIdRec)->IsEnabled());
  EXPECT_GT(SfRecords(), 0);
  EXPECT_EQ(frame_->canvas()->GetView(), 5);
  // The list shows the recorded frames.
  MyMonitorPanel* monitor = frame_->monitor_panel();
  ASSERT_TRUE(monitor->shown());
  nelvo::gui_test::Redraw(monitor);
  int heads = 0;
  for (const v::Item& i : monitor->last_screen().items) {
    heads += i.shape == v::Shape::kRowHead && i.label.rfind("Frame", 0) == 0;
  }
  EXPECT_GE(heads, 5);
  // The overview bar and its choice appear with the decoded trace.
  nelvo::gui_test::Redraw(top_);
  EXPECT_TRUE(C(v::kIdErrorKind)->IsShownOnScreen());
  EXPECT_TRUE(nelvo::gui_test::SaveScreenshot(frame_, "nelvo_strip_recorded.png"));
}

// ABORT while the recording is converted: the job stops and the view is
// emptied.
TEST_F(StripOnUnit, AbortDuringTheConversionLeavesAnEmptyView) {
  Compile(Frame("40", kWrite) + Frame("40", kPing));
  StartRecordingAndWait();
  PlayAndWait();
  const int finished = Files().Finished();
  wxCommandEvent press(wxEVT_BUTTON, v::kIdClear);
  top_->GetEventHandler()->ProcessEvent(press);  // STOP
  ASSERT_EQ(top_->info_text(), "ABORT");
  top_->GetEventHandler()->ProcessEvent(press);  // ABORT, before the job has ended
  EXPECT_EQ(top_->info_text(), "CLEAR");
  // The conversion's end, queued on the window before the thread's count
  // grows, clears what the aborted job wrote.
  ASSERT_TRUE(WaitUntil([&] { return Files().Finished() > finished && Files().Pending() == 0; }));
  Pump(1);
  EXPECT_EQ(Files().LastResult(), nelvo::kDecodeAborted);
  EXPECT_EQ(top_->info_text(), "CLEAR");
  EXPECT_EQ(nelvo::canvas::AnalyzerMode.load(), 0);
  EXPECT_FALSE(C(v::kIdRaw3)->IsEnabled());
  EXPECT_EQ(SfRecords(), 0);
  EXPECT_FALSE(fs::exists(base_ / "tmp" / "grabdata.ktr"));
}

// A start command in the middle of a recording must not lose it.
TEST_F(StripOnUnit, StartCommandDuringARecordingKeepsTheWholeTrace) {
  Compile(Frame("3", kWrite) + Frame("2", kPing));
  StartRecordingAndWait();
  PlayAndWait();
  frame_->commands()->StartFullRecording();  // command 7
  Pump();  // what the command queued, before the stop
  EXPECT_EQ(top_->info_text(), "STOP");
  frame_->commands()->StopRecording();  // command 8
  ASSERT_TRUE(WaitUntil([&] { return top_->info_text() == "CLEAR"; }));
  EXPECT_EQ(nelvo::g_decoderStats.frameCount.load(), 5);
  EXPECT_GT(SfRecords(), 0);
}

// PLAY starts the compiled traffic; with a clock stop in it the button
// reads "Restart CLK" and restarts the clock.
TEST_F(StripOnUnit, PlayAndRestartTheClock) {
  Compile(Frame("1", kClockStop) + Frame("3", kPing));
  Click(C(v::kIdPlay));
  ASSERT_TRUE(TickUntil([&] { return nelvo::ClockStopped.load() == 1; }));
  ASSERT_TRUE(TickUntil([&] { return C(v::kIdPlay)->GetLabel() == "Restart CLK"; }));
  EXPECT_TRUE(frame_->status_bar()->generator_indicator()->IsShownOnScreen());
  EXPECT_EQ(nelvo::GeneratorStopped.load(), 0);
  // The tick's refresh after the compile left the buttons of the open unit
  // usable.
  EXPECT_TRUE(C(v::kIdPlay)->IsEnabled());
  EXPECT_TRUE(C(v::kIdRec)->IsEnabled());
  Click(C(v::kIdPlay));
  ASSERT_TRUE(TickUntil([&] { return C(v::kIdPlay)->GetLabel() == "PLAY"; }));
  EXPECT_EQ(nelvo::ClockStopped.load(), 0);
}

namespace {

// The script builder's script of two PINGs and a Loop Begin "Infinite"
// around one Clock Pause as its button makes it (restart delay 1, no
// stopping frame), finalized into traffic XML.
void WriteHeldLoopScript(const fs::path& xml) {
  namespace pm = plomar::Messages;
  std::string failure;
  const int generated = plomar::test::FinalizeComposedScript(
      [] {
        pm::F_FrameBegin();
        pm::EventList.back().ParameterValue[0] = "2";
        pm::F_Ping();
        pm::F_LoopBegin();
        pm::EventList.back().ParameterValue[0] = "Infinite";
        pm::F_ClockPause();
        pm::F_LoopEnd();
      },
      xml, failure);
  ASSERT_EQ(generated, 0) << failure;
  const std::string traffic = platform::ReadFile(xml).value_or("");
  ASSERT_NE(traffic.find("<Loop Repeat=\"Infinite\" >"), std::string::npos) << traffic;
  ASSERT_NE(traffic.find("<ClockPause Restart=\"1\" Stopping=\"0\"/>"), std::string::npos) << traffic;
}

}  // namespace

// A loop that holds the bus clock for ever, played from the strip: the
// status bar says the clock stands and PLAY offers the restart while the
// loop plays on; the generator's STOP ends the play, and the window's close
// button then ends the program.
TEST_F(StripOnUnit, StopEndsALoopThatHoldsTheClockForEverAndTheProgramCloses) {
  const fs::path xml = base_ / "held_loop.xml";
  ASSERT_NO_FATAL_FAILURE(WriteHeldLoopScript(xml));
  ASSERT_NO_FATAL_FAILURE(CompileFile(xml));
  Click(C(v::kIdPlay));
  wxWindow* clock = frame_->status_bar()->FindWindow(3012);
  ASSERT_NE(clock, nullptr);
  ASSERT_TRUE(TickUntil([&] { return clock->IsShownOnScreen() && clock->GetLabel() == "Clock Stopped"; }));
  ASSERT_TRUE(TickUntil([&] { return C(v::kIdPlay)->GetLabel() == "Restart CLK"; }));
  EXPECT_TRUE(frame_->status_bar()->generator_indicator()->IsShownOnScreen());
  EXPECT_EQ(nelvo::GeneratorStopped.load(), 0);
  Redraw(frame_);
  EXPECT_TRUE(nelvo::gui_test::SaveScreenshot(frame_, "nelvo_strip_held_loop.png"));

  Click(C(v::kIdGenStop));
  ASSERT_TRUE(TickUntil([&] { return nelvo::GeneratorStopped.load() == 1; })) << "STOP never stopped the generator";
  // The play ends as stopped: the ticks after it hide the generator and the
  // clock state.
  wxWindow* generator = frame_->status_bar()->generator_indicator();
  ASSERT_TRUE(TickUntil([&] { return !generator->IsShown() && !clock->IsShown(); }));
  EXPECT_EQ(nelvo::GeneratorPlaying.load(), 0);

  ASSERT_TRUE(nelvo::gui_test::PressCloseButton(frame_));
  const bool ended = nelvo::gui_test::RunUntilTheProgramEnds();
  if (wxTopLevelWindows.Find(frame_) == nullptr) frame_ = nullptr;
  EXPECT_TRUE(ended) << "the program went on after its window was closed";
  EXPECT_TRUE(wxTopLevelWindows.IsEmpty()) << wxTopLevelWindows.GetCount() << " windows stand";
}

// Trigger 1 (device 2, Write, Start Recording) fires while the traffic plays
// at rest; a triggered recording of the same traffic then starts at the
// 4 MiB chunk that holds the write, with the trigger record at the write,
// not at the start. The trigger fired at rest started that recording at once,
// with a trigger record at time 0 and every ping before the write.
TEST_F(StripOnUnit, ATriggerSeenBeforeTheRecordingDoesNotStartIt) {
  struct Disarm {
    ~Disarm() {
      nelvo::Config().Update([](auto&, auto&, nelvo::TriggerConfig& t) { t = nelvo::TriggerConfig{}; });
    }
  } disarm;
  nelvo::Config().Update([](auto&, auto&, nelvo::TriggerConfig& t) {
    t.Control = 1;
    t.Filter1 = (1u << 2) | 0x10000u;  // device 2, writes
    t.Address1 = 0;                    // any register and data
    t.Data1 = 0;
    t.Trigger1Enabled = 1;
  });
  const std::string write = "opcode=\"write\" DeviceAddress=\"2\" RegisterAddress=\"0x0020\" Data=\"0x22\"";
  constexpr size_t kBefore = 150000, kAfter = 50000;
  Compile(Frame(std::to_string(kBefore), kPing) + Frame("1", write) + Frame(std::to_string(kAfter), kPing),
          "<Clock freq=\"12288000\" />\r\n");
  ASSERT_TRUE(Board().RequestConfig());
  Redraw(top_);
  EXPECT_EQ(C(v::kIdRec)->GetLabel(), "REC @ TRIG");

  PlayAndWait();
  ASSERT_TRUE(TickUntil([&] { return nelvo::TriggerFired.load() != 0; })) << "the trigger never fired at rest";
  // The tick takes the generator's end before the next play.
  ASSERT_TRUE(TickUntil([&] { return nelvo::GeneratorStopped.load() == 0; }));

  StartRecordingAndWait();
  PlayAndWait();
  Click(C(v::kIdClear));  // STOP
  ASSERT_TRUE(TickUntil([&] { return top_->info_text() == "CLEAR"; }));

  nelvo::TraceReader reader;
  ASSERT_TRUE(reader.Open(base_ / "tmp" / "grabdata.ktr"));
  std::vector<nelvo::TraceRecordHead> heads;
  nelvo::TraceRecordHead head;
  while (reader.NextHead(head) == nelvo::TraceReadStatus::kRecord) heads.push_back(head);
  ASSERT_FALSE(heads.empty());
  EXPECT_NE(heads.front().kind, nelvo::kKindTrigger) << "a trigger record at the start";
  size_t frames = 0, writeAt = SIZE_MAX, triggerAt = SIZE_MAX;
  int triggers = 0;
  for (const nelvo::TraceRecordHead& h : heads) {
    if (h.kind == nelvo::kKindTrigger) {
      ++triggers;
      triggerAt = frames;
    }
    if (h.kind != nelvo::kKindFrame) continue;
    // Opcode 3 (write) to device 2.
    if (writeAt == SIZE_MAX && h.controlBytes[0] == 0x32) writeAt = frames;
    ++frames;
  }
  ASSERT_NE(writeAt, SIZE_MAX) << "the write is missing";
  // 40 bytes a frame of this shape: a chunk holds 104,857 of them.
  EXPECT_LT(writeAt, (size_t{4} << 20) / 40) << "pings from before the write's chunk";
  EXPECT_EQ(frames - writeAt - 1, kAfter);
  EXPECT_EQ(triggers, 1);
  EXPECT_GE(triggerAt, writeAt);
  EXPECT_LE(triggerAt, writeAt + 1);
}

// "Go to frame" moves the list to a frame of the trace; a number the trace
// does not hold leaves it.
TEST_F(StripOnUnit, GoToFrame) {
  Compile(Frame("30", kWrite) + Frame("30", kPing));
  StartRecordingAndWait();
  PlayAndWait();
  Click(C(v::kIdClear));
  ASSERT_TRUE(WaitUntil([&] { return top_->info_text() == "CLEAR"; }));
  MyMonitorPanel* monitor = frame_->monitor_panel();
  monitor->SetListStart(0);
  auto* field = dynamic_cast<wxTextCtrl*>(C(v::kIdFrameNumber));
  field->SetValue("20");
  Click(C(v::kIdGoToFrame));
  const int64_t at = monitor->ListStart();
  EXPECT_GT(at, 0);
  field->SetValue("999999");
  Click(C(v::kIdGoToFrame));
  EXPECT_EQ(monitor->ListStart(), at);
}

// Parity errors in the second half of the trace only, "Parity error"
// chosen: the bar's error row is red in its right half alone.
TEST_F(StripOnUnit, ParityErrorMarksInTheRightHalfOfTheBar) {
  Compile(Frame("40", kWrite, "Parity=\"Valid\"") + Frame("40", kWrite, "Parity=\"invalid\""));
  StartRecordingAndWait();
  PlayAndWait();
  Click(C(v::kIdClear));
  ASSERT_TRUE(WaitUntil([&] { return top_->info_text() == "CLEAR"; }));
  ASSERT_EQ(nelvo::g_decoderStats.slicesValid.load(), 1);
  ASSERT_EQ(nelvo::g_decoderStats.parityErrorCount.load(), 40);
  auto* choice = dynamic_cast<wxComboBox*>(C(v::kIdErrorKind));
  choice->SetSelection(6);
  wxCommandEvent chosen(wxEVT_COMBOBOX, v::kIdErrorKind);
  top_->GetEventHandler()->ProcessEvent(chosen);
  EXPECT_EQ(top_->model().error_kind(), 6);

  const wxImage shot = Shot(top_);
  // The traffic's frames fill part of the bar (the recording runs on after
  // them); the errors are in the second half of the frames.
  const int span = top_->GetClientSize().x - 230;
  const v::TimeRow row = v::TimeRowFor(top_->GetClientSize().x);
  int first = -1, last = -1;
  for (int x = 120; x < span + 90; ++x) {
    if (shot.GetGreen(x, 99) == 170 && shot.GetRed(x, 99) == 0) {
      if (first < 0) first = x;
      last = x;
    }
  }
  ASSERT_GT(last - first, 100);
  const int middle = (first + last) / 2;
  int left = 0, right = 0;
  for (int x = 120; x < span + 90; ++x) {
    const bool red = shot.GetRed(x, 111) == 255 && shot.GetGreen(x, 111) == 0 && shot.GetBlue(x, 111) == 0;
    if (red) ++(x < middle - row.sliceWidth ? left : right);
  }
  EXPECT_EQ(left, 0);
  EXPECT_GT(right, (last - middle) / 2);
}

// A traffic that sets up two data ports: after its recording is decoded,
// every channel choice offers both.
TEST_F(StripOnUnit, TrafficWithTwoStreamsFillsEveryChoice) {
  const std::string port12 = "opcode=\"write\" DeviceAddress=\"1\" RegisterAddress=\"0x0220\" Data=\"0x03\"";
  const std::string port34 = "opcode=\"write\" DeviceAddress=\"3\" RegisterAddress=\"0x0420\" Data=\"0x01\"";
  Compile(Frame("1", port12) + Frame("1", port34) + Frame("3", kPing));
  StartRecordingAndWait();
  PlayAndWait();
  Click(C(v::kIdClear));
  ASSERT_TRUE(WaitUntil([&] { return top_->info_text() == "CLEAR"; }));
  Click(C(v::kIdRaw3));
  ASSERT_EQ(frame_->canvas()->GetView(), 3);
  for (int k = 0; k < v::kSlots; ++k) {
    auto* choice = dynamic_cast<wxComboBox*>(C(v::kIdChannelChoice0 + k));
    ASSERT_NE(choice, nullptr);
    EXPECT_TRUE(choice->IsShownOnScreen()) << k;
    ASSERT_EQ(choice->GetCount(), 3u) << k;
    EXPECT_EQ(choice->GetString(1), "Dev 1 Port 2") << k;
    EXPECT_EQ(choice->GetString(2), "Dev 3 Port 4") << k;
  }
  EXPECT_EQ(C(v::kIdChannel0 + 1)->GetLabel(), "Dev 1 Port 2");
  EXPECT_TRUE(C(v::kIdChannel0 + 2)->IsEnabled());
  EXPECT_FALSE(C(v::kIdChannel0 + 3)->IsEnabled());
}

namespace {

// The monitor panel's unit pages on the simulated unit.
template <typename T>
T* MonitorControl(MyMonitorPanel* monitor, int id) {
  return dynamic_cast<T*>(monitor->controls(id).front());
}

void ChooseOnMonitor(MyMonitorPanel* monitor, int id, int index) {
  auto* combo = MonitorControl<wxComboBox>(monitor, id);
  combo->SetSelection(index);
  wxCommandEvent chosen(wxEVT_COMBOBOX, id);
  chosen.SetEventObject(combo);
  monitor->GetEventHandler()->ProcessEvent(chosen);
}

void SimPicSettings(uint32_t out[12]) {
  static auto* settings = reinterpret_cast<void (*)(uint32_t*)>(
      ::dlsym(::dlopen(QVO_SIM_LIBRARY, RTLD_NOW | RTLD_LOCAL), "qvosim_PicSettings"));
  settings(out);
}

}  // namespace

TEST_F(StripOnUnit, HardwarePageShowsItsControlsAndSendsTheWholeConfiguration) {
  MyMonitorPanel* monitor = frame_->monitor_panel();
  ASSERT_TRUE(TickUntil([&] { return Board().BoardOpen() && Board().Action() == 0; }));
  monitor->SetShown(true);
  monitor->SelectItem(v::kItemHardware);
  Redraw(monitor);
  const std::vector<int> shown = monitor->ShownControlIds();
  EXPECT_EQ(std::set<int>(shown.begin(), shown.end()),
            (std::set<int>{8898, 8899, 8900, 8914, 8915, 8916, 8920, 9156, 9157, 9158}));
  for (int id : shown) EXPECT_TRUE(monitor->controls(id).front()->IsShownOnScreen()) << id;

  MonitorControl<wxTextCtrl>(monitor, 8898)->ChangeValue("1.2");
  MonitorControl<wxTextCtrl>(monitor, 8900)->ChangeValue("2.5");
  MonitorControl<wxTextCtrl>(monitor, 8899)->ChangeValue("3.05");
  MonitorControl<wxComboBox>(monitor, 9157)->SetValue("11.2896");
  MonitorControl<wxCheckBox>(monitor, 8914)->SetValue(true);
  ChooseOnMonitor(monitor, 9156, 1);
  uint32_t pic[12] = {};
  ASSERT_TRUE(TickUntil([&] {
    SimPicSettings(pic);
    return pic[7] == 1;
  }));
  EXPECT_EQ(pic[0], 1200u);      // phy level
  EXPECT_EQ(pic[1], 1u);         // bus hold
  EXPECT_EQ(pic[2], 2500u);      // GPI level
  EXPECT_EQ(pic[4], 3050u);      // external clock level
  EXPECT_EQ(pic[10], 11289600u); // auxiliary clock, to the hertz

  monitor->SelectItem(v::kItemList);
  Redraw(monitor);
  for (int id : {8898, 8899, 8900, 8914, 8915, 8916, 8920, 9156, 9157, 9158})
    EXPECT_FALSE(monitor->controls(id).front()->IsShown()) << id;
}

TEST_F(StripOnUnit, UnitReportRefreshesTheHardwareFields) {
  MyMonitorPanel* monitor = frame_->monitor_panel();
  ASSERT_TRUE(TickUntil([&] { return Board().BoardOpen() && Board().Action() == 0; }));
  monitor->SetShown(true);
  monitor->SelectItem(v::kItemHardware);
  // The unit reports its settings after opening: 1800 mV and 3.072 MHz.
  ASSERT_TRUE(TickUntil([&] { return MonitorControl<wxTextCtrl>(monitor, 8898)->GetValue() == "1.800"; }));
  EXPECT_EQ(MonitorControl<wxComboBox>(monitor, 9157)->GetValue(), "3.072");
  EXPECT_EQ(MonitorControl<wxComboBox>(monitor, 9156)->GetSelection(), 0);
}
