/*
 * Tests the monitor panel's hardware and GPI pages through two fixtures. One runs the program on a
 * simulated unit, a shared library also loaded here, so what the pages send can be read back from
 * the unit's side. The other uses a fake back end and drives the GPI page with hand-built events.
 * In both the status bar timer is stopped; the unit tests advance the program by calling the tick
 * themselves until a condition holds.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <wx/wx.h>

#include <filesystem>
#include <functional>
#include <set>

#include "nelvo/backend/app/command_program_backend.h"
#include "nelvo/backend/app/settings_startup.h"
#include "nelvo/backend/decode/bin2message.h"
#include "nelvo/backend/decode/bus_state.h"
#include "nelvo/backend/views/list_state.h"
#include "nelvo/backend/session/board_thread.h"
#include "nelvo/backend/unit/board_config.h"
#include "nelvo/backend/views/monitor_items.h"
#include "nelvo/gui/frame/my_app.h"
#include "nelvo/gui/frame/my_frame.h"
#include "nelvo/gui/frame/my_panels.h"
#include "nelvo/gui/frame/my_status_bar.h"
#include "nelvo/gui/monitor/my_monitor_panel.h"
#include "nelvo/gui/views/my_canvas.h"
#include "platform/base.h"
#include "platform/files.h"
#include "platform/services.h"
#include "tests/nelvo/backend/decode/test_decoder_support.h"
#include "tests/nelvo/gui/gui_fixture.h"

namespace fs = std::filesystem;
namespace views = nelvo::views;
using nelvo::gui_test::Pump;

namespace {

struct Sim {
  Sim() {
    // RTLD_LOCAL keeps the library's symbols out of the global lookup, so they are fetched through
    // the handle. If loading fails, the function pointers stay null, which SetUp tests for.
    handle = ::dlopen(QVO_SIM_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return;
    power_on = reinterpret_cast<void (*)()>(::dlsym(handle, "qvosim_PowerOn"));
    pic_settings = reinterpret_cast<void (*)(uint32_t*)>(::dlsym(handle, "qvosim_PicSettings"));
  }
  void* handle = nullptr;
  void (*power_on)() = nullptr;
  void (*pic_settings)(uint32_t*) = nullptr;
};

// Loaded on first use and kept for the whole process, so the simulator's state outlives a test;
// SetUp calls power_on again for each one.
Sim& TheSim() {
  static Sim sim;
  return sim;
}

// The program on the simulated unit, its monitor panel shown.
class UnitPages : public ::testing::Test {
 protected:
  void SetUp() override {
    nelvo::gui_test::EnsureWx();
    ASSERT_NE(TheSim().power_on, nullptr);
    ::setenv("QVO_UNIT_LIBRARY", QVO_SIM_LIBRARY, 1);
    // Two levels up from the test data folder: /a/b/c leads to /a/nelvo/data/qvo.bit.
    fs::path bit = fs::path(QVO_TEST_DATA).parent_path().parent_path() / "nelvo" / "data" / "qvo.bit";
    fs::copy_file(bit, base_ / "libs" / "qvo.bit");
    TheSim().power_on();
    nelvo::canvas::SetBackendFactory(&nelvo::MakeProgramBackend);
    MyApp::InitDefaults();
    frame_ = new MyFrame();
    frame_->Show(true);
    frame_->SetClientSize(1300, 1000);
    frame_->status_bar()->timer().Stop();
    panel_ = frame_->monitor_panel();
    // Test bodies start only once the board is open with no action pending.
    ASSERT_TRUE(TickUntil([&] { return Board().BoardOpen() && Board().Action() == 0; }));
    panel_->SetShown(true);
  }
  void TearDown() override {
    // TearDown also runs after a failed assertion in SetUp, when the frame may not have been
    // created yet.
    if (frame_ != nullptr) {
      frame_->Destroy();
      Pump();
    }
    nelvo::canvas::SetBackendFactory(nullptr);
    ::unsetenv("QVO_UNIT_LIBRARY");
  }
  // Ticks at least once before testing the condition, then gives up after 400 rounds; with 25 ms
  // of sleep in each, that is 10 seconds or more.
  bool TickUntil(const std::function<bool()>& cond) {
    for (int i = 0; i < 400; ++i) {
      frame_->status_bar()->OnTick();
      Pump(1);
      if (cond()) return true;
      platform::SleepMs(25);
    }
    return false;
  }
  nelvo::BoardThread& Board() { return *frame_->canvas()->backend().board_thread(); }
  template <typename T>
  T* Control(int id) {
    return dynamic_cast<T*>(panel_->controls(id).front());
  }
  // SetSelection raises no event, so the one a user's choice would cause is built and handed to
  // the panel.
  void Choose(int id, int index) {
    Control<wxComboBox>(id)->SetSelection(index);
    wxCommandEvent chosen(wxEVT_COMBOBOX, id);
    chosen.SetEventObject(Control<wxComboBox>(id));
    panel_->GetEventHandler()->ProcessEvent(chosen);
  }

  qvo::test::TempBase base_;
  MyFrame* frame_ = nullptr;
  MyMonitorPanel* panel_ = nullptr;
};

TEST_F(UnitPages, HardwarePageShowsItsControlsAndSendsTheWholeConfiguration) {
  panel_->SelectItem(views::kItemHardware);
  Pump();
  const std::vector<int> shown = panel_->ShownControlIds();
  EXPECT_EQ(std::set<int>(shown.begin(), shown.end()),
            (std::set<int>{8898, 8899, 8900, 8914, 8915, 8916, 8920, 9156, 9157, 9158}));

  // ChangeValue sends no text event, so these edits wait in the fields until the choice in 9156
  // below.
  Control<wxTextCtrl>(8898)->ChangeValue("1.2");
  Control<wxTextCtrl>(8900)->ChangeValue("2.5");
  Control<wxTextCtrl>(8899)->ChangeValue("3.05");
  Control<wxComboBox>(9157)->SetValue("11.2896");
  Control<wxCheckBox>(8914)->SetValue(true);
  Choose(9156, 1);
  Pump();
  uint32_t pic[12] = {};
  ASSERT_TRUE(TickUntil([&] {
    TheSim().pic_settings(pic);
    // The choice made last serves as the sign of arrival; the other entries are then checked from
    // the same reading.
    return pic[7] == 1;
  }));
  // Levels typed with a decimal point arrive in thousandths: "1.2" becomes 1200 and "3.05" becomes
  // 3050.
  EXPECT_EQ(pic[0], 1200u);      // phy level
  EXPECT_EQ(pic[1], 1u);         // bus hold
  EXPECT_EQ(pic[2], 2500u);      // GPI level
  EXPECT_EQ(pic[4], 3050u);      // external clock level
  EXPECT_EQ(pic[10], 11289600u); // auxiliary clock, to the hertz

  panel_->SelectItem(views::kItemList);
  Pump();
  for (int id : {8898, 8899, 8900, 8914, 8915, 8916, 8920, 9156, 9157, 9158})
    EXPECT_FALSE(panel_->controls(id).front()->IsShown()) << id;
}

TEST_F(UnitPages, UnitReportRefreshesTheHardwareFields) {
  panel_->SelectItem(views::kItemHardware);
  // The unit reports its settings after opening: 1800 mV and 3.072 MHz.
  ASSERT_TRUE(TickUntil([&] { return Control<wxTextCtrl>(8898)->GetValue() == "1.800"; }));
  EXPECT_EQ(Control<wxComboBox>(9157)->GetValue(), "3.072");
  EXPECT_EQ(Control<wxComboBox>(9156)->GetSelection(), 0);
}

// The GPI page on a fake back end.
class GpiPage : public ::testing::Test {
 protected:
  void SetUp() override {
    nelvo::gui_test::EnsureWx();
    nelvo::canvas::SetBackendFactory(&nelvo::gui_test::MakeFake);
    // The list state is global. It is reset here and in TearDown so that showGpi, set by one test,
    // does not reach the next.
    views::g_listState = views::ListState{};
    nelvo::settings::ListText().text_size = 0;
    MyApp::InitDefaults();
    frame_ = MyApp::ShowMainFrame();
    frame_->SetClientSize(1500, 900);
    frame_->status_bar()->timer().Stop();
    Pump();
    panel_ = frame_->monitor_panel();
  }
  void TearDown() override {
    views::g_listState = views::ListState{};
    frame_->Destroy();
    Pump();
    nelvo::canvas::SetBackendFactory(nullptr);
  }
  template <typename T>
  T* Control(int id) {
    return dynamic_cast<T*>(panel_->controls(id).front());
  }
  // Set the control's value first: the event carries only its type, id and source.
  void Send(wxEventType type, int id) {
    wxCommandEvent e(type, id);
    e.SetEventObject(panel_->controls(id).front());
    panel_->GetEventHandler()->ProcessEvent(e);
  }

  qvo::test::TempBase base_;
  MyFrame* frame_ = nullptr;
  MyMonitorPanel* panel_ = nullptr;
};

TEST_F(GpiPage, WiresCoverTheNextColumns) {
  panel_->SetShown(true);
  panel_->SelectItem(views::kItemGpiConfig);
  Pump();
  // Only the "Enable" boxes can be used at first.
  EXPECT_TRUE(Control<wxCheckBox>(8832)->IsEnabled());
  EXPECT_FALSE(Control<wxComboBox>(8856)->IsEnabled());
  EXPECT_EQ(Control<wxGrid>(8863)->GetCellValue(1, 1), "On");

  Control<wxCheckBox>(8832)->SetValue(true);
  Send(wxEVT_CHECKBOX, 8832);
  ASSERT_TRUE(Control<wxComboBox>(8856)->IsEnabled());
  Control<wxComboBox>(8856)->SetSelection(2);
  Send(wxEVT_COMBOBOX, 8856);
  EXPECT_FALSE(Control<wxCheckBox>(8833)->IsEnabled());
  EXPECT_FALSE(Control<wxCheckBox>(8834)->IsEnabled());
  EXPECT_TRUE(Control<wxCheckBox>(8835)->IsEnabled());
  EXPECT_EQ(Control<wxGrid>(8864)->GetNumberRows(), 8);
  EXPECT_EQ(Control<wxGrid>(8864)->GetCellValue(7, 0), "0x07");
  EXPECT_EQ(panel_->gpi_tables().column(1).lineMask, 0x0E);
}

TEST_F(GpiPage, ListShowsStateNamesOfALoadedFile) {
  using namespace nelvo;
  for (auto& device : g_busTables.devices) device = DeviceEntry{};
  const fs::path trace = platform::Folder("tmp") / "gpi.ktr";
  {
    test::TraceBuilder t(trace);
    t.Frame(test::Ping({1}));
    t.gpi = 0x0A;
    t.Frame(test::Ping({1}));
    t.End();
    // The trace is ended and closed before the decoder opens it by path.
    t.Close();
    Bin2Message decoder;
    ASSERT_EQ(decoder.ParseRec(trace), 0);
  }
  const fs::path file = platform::Folder("tmp") / "bus.csv";
  ASSERT_TRUE(platform::AtomicWrite(file, "name,Mode;\r\nwires,3;\r\n0, Idle;\r\n5, Busy;\r\n"));
  ASSERT_TRUE(panel_->LoadGpiStates(1, file));
  EXPECT_EQ(Control<wxTextCtrl>(8848)->GetValue(), "Mode");
  // The selection counts from zero, so "wires,3" shows as index 2.
  EXPECT_EQ(Control<wxComboBox>(8856)->GetSelection(), 2);
  Control<wxCheckBox>(8832)->SetValue(true);
  Send(wxEVT_CHECKBOX, 8832);

  views::g_listState.showGpi = true;
  frame_->top_labels()->ShowViewPage5();
  Pump();
  panel_->Refresh();
  panel_->Update();
  Pump();
  std::vector<std::string> values;
  // Keeps the items whose label starts with the loaded column name, in the order they were
  // painted.
  for (const views::Item& i : panel_->last_screen().items)
    if (i.label.rfind("Mode", 0) == 0) values.push_back(i.value);
  ASSERT_GE(values.size(), 2u);
  EXPECT_EQ(values[0], "Idle (0x00)");
  // A changed state shows the old and the new name, with the new state's code.
  EXPECT_EQ(values[1], "Idle -> Busy (0x05)");
}

}  // namespace
