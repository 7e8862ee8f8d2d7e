#include <dlfcn.h>
#include <gtest/gtest.h>
#include <wx/wx.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "nelvo/backend/unit/board_globals.h"
#include "nelvo/backend/session/board_thread.h"
#include "nelvo/backend/app/settings_startup.h"
#include "nelvo/gui/views/my_canvas.h"
#include "nelvo/backend/app/canvas_board_backend.h"
#include "nelvo/backend/app/command_program_backend.h"
#include "nelvo/backend/server/command_files.h"
#include "nelvo/gui/frame/my_app.h"
#include "nelvo/gui/frame/my_frame.h"
#include "nelvo/gui/frame/my_panels.h"
#include "nelvo/gui/frame/my_status_bar.h"
#include "nelvo/gui/monitor/my_monitor_panel.h"
#include "platform/files.h"
#include "platform/services.h"
#include "tests/nelvo/gui/gui_fixture.h"

namespace fs = std::filesystem;

namespace {

// The simulated unit's hot-plug controls, bound by name.
struct SimControls {
  SimControls() {
    handle = ::dlopen(QVO_SIM_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return;
    power_on = reinterpret_cast<void (*)()>(::dlsym(handle, "qvosim_PowerOn"));
    attach = reinterpret_cast<void (*)()>(::dlsym(handle, "qvosim_Attach"));
    detach = reinterpret_cast<void (*)()>(::dlsym(handle, "qvosim_Detach"));
  }
  bool ok() const { return power_on && attach && detach; }
  void* handle = nullptr;
  void (*power_on)() = nullptr;
  void (*attach)() = nullptr;
  void (*detach)() = nullptr;
};

SimControls& Sim() {
  static SimControls sim;
  return sim;
}

class SimulatedUnit : public ::testing::Test {
 protected:
  void SetUp() override {
    nelvo::gui_test::EnsureWx();
    ASSERT_TRUE(Sim().ok());
    ::setenv("QVO_UNIT_LIBRARY", QVO_SIM_LIBRARY, 1);
    fs::path source = fs::path(QVO_TEST_DATA).parent_path().parent_path() / "nelvo" / "data" / "qvo.bit";
    fs::copy_file(source, base_ / "libs" / "qvo.bit");
    Sim().power_on();
    nelvo::canvas::SetBackendFactory(Factory());
    MyApp::InitDefaults();
    frame_ = new MyFrame();
    frame_->Show(true);
    frame_->Maximize(false);
    frame_->SetClientSize(1200, 1000);
    frame_->status_bar()->timer().Stop();
  }
  virtual nelvo::canvas::BackendFactory Factory() const { return &nelvo::canvas::MakeBoardBackend; }
  void TearDown() override {
    if (frame_ != nullptr) {
      frame_->Destroy();  // joins the board thread
      nelvo::gui_test::Pump();
    }
    nelvo::canvas::SetBackendFactory(nullptr);
    ::unsetenv("QVO_UNIT_LIBRARY");
  }
  // Ticks until cond holds; the cap only guards against a hang.
  bool TickUntil(const std::function<bool()>& cond) {
    for (int i = 0; i < 300; ++i) {
      frame_->status_bar()->OnTick();
      nelvo::gui_test::Pump(1);
      if (cond()) return true;
      platform::SleepMs(50);
    }
    return false;
  }
  wxButton* Hw() { return frame_->status_bar()->hardware_indicator(); }
  bool Green() { return Hw()->IsEnabled() && Hw()->GetBackgroundColour() == wxColour(0, 170, 0); }

  qvo::test::TempBase base_;
  MyFrame* frame_ = nullptr;
};

}  // namespace

TEST_F(SimulatedUnit, TickOpensUnitAndShowsBusClock) {
  ASSERT_TRUE(TickUntil([&] { return Green(); }));
  EXPECT_EQ(nelvo::g_boardIsOpen.load(), 1);
  EXPECT_EQ(frame_->top_labels()->info_text(), "Capture unit connected");
  ASSERT_TRUE(TickUntil([&] {
    return frame_->status_bar()->bus_clock_display()->GetLabel().StartsWith("Bus Freq.");
  }));

  EXPECT_TRUE(nelvo::gui_test::SaveScreenshot(frame_, "nelvo_on_simulated_unit.png"));
}

TEST_F(SimulatedUnit, RecordingStopsAtTheTimeLimit) {
  ASSERT_TRUE(TickUntil([&] { return Green(); }));
  auto& limits = nelvo::settings::Limits();
  limits.time_limit_on = true;
  limits.time_limit_seconds = 1;
  nelvo::BoardThread* thread = frame_->canvas()->backend().board_thread();
  ASSERT_NE(thread, nullptr);
  frame_->StartRecording();
  EXPECT_EQ(nelvo::ActivityState.load(), 3);
  // The board thread takes the start on its next turn (the cap guards a hang).
  for (int i = 0; i < 1000 && !thread->Recording(); ++i) platform::SleepMs(5);
  ASSERT_TRUE(thread->Recording());
  ASSERT_TRUE(TickUntil([&] { return !thread->Recording(); }));
  EXPECT_TRUE(frame_->GetTitle().EndsWith("- grabdata.ktr"));
  EXPECT_EQ(nelvo::ActivityState.load(), 0);
}

TEST_F(SimulatedUnit, DetachAndAttachAreSeenByTheTick) {
  ASSERT_TRUE(TickUntil([&] { return Green(); }));
  Sim().detach();
  ASSERT_TRUE(TickUntil([&] { return !Hw()->IsEnabled(); }));
  EXPECT_EQ(Hw()->GetBackgroundColour(), wxColour(200, 200, 200));
  EXPECT_EQ(nelvo::g_boardIsOpen.load(), 0);
  Sim().attach();
  ASSERT_TRUE(TickUntil([&] { return Green(); }));
  EXPECT_EQ(nelvo::g_boardIsOpen.load(), 1);
}

namespace {

// The program's own back end (with the file thread) on the simulated unit,
// driven through the command files as the automation library drives it.
class ProgramOnSimulatedUnit : public SimulatedUnit {
 protected:
  nelvo::canvas::BackendFactory Factory() const override { return &nelvo::MakeProgramBackend; }

  // One command line; the status tick runs it. INT_MIN when no answer came.
  int Command(const std::string& line) {
    platform::Remove(nelvo::StatusFilePath());
    EXPECT_TRUE(platform::AtomicWrite(nelvo::CommandFilePath(), line));
    if (!TickUntil([] { return platform::Exists(nelvo::StatusFilePath()); })) return INT_MIN;
    const std::string status = platform::ReadFile(nelvo::StatusFilePath()).value_or("");
    platform::Remove(nelvo::StatusFilePath());
    return std::atoi(status.c_str());
  }
  // Repeats a command that is refused while a file job runs.
  int CommandUntilDone(const std::string& line) {
    int result = Command(line);
    for (int i = 0; i < 100 && result != 0; ++i) {
      platform::SleepMs(100);
      result = Command(line);
    }
    return result;
  }
  nelvo::FileThread& Files() {
    return dynamic_cast<nelvo::ProgramBackend&>(frame_->canvas()->backend()).file_thread();
  }
};

std::string Frame(const std::string& cw, const std::string& extra = "") {
  return "<Swframe Repeat=\"1\" rows=\"48\" cols=\"2\" StaticSync=\"177\" DynamicSync=\"Valid\" " + extra +
         " >\r\n   <controlword " + cw + " />\r\n</Swframe>\r\n";
}

}  // namespace

// A recording of known traffic, saved and opened again through the command
// file, shows as the Synthetic list: one row per frame in play order, the
// heads blue and the frame sent with a wrong parity bit on a red band.
TEST_F(ProgramOnSimulatedUnit, RecordedTrafficOpensAsTheSyntheticList) {
  ASSERT_TRUE(TickUntil([&] { return Green(); }));
  const std::string write1 = "opcode=\"write\" DeviceAddress=\"1\" RegisterAddress=\"0x0010\" Data=\"0x11\"";
  const std::string read2 = "opcode=\"read\" DeviceAddress=\"2\" RegisterAddress=\"0x0020\" Data=\"0x00\"";
  const std::string write3 = "opcode=\"write\" DeviceAddress=\"3\" RegisterAddress=\"0x0030\" Data=\"0x33\"";
  const std::string ping = "opcode=\"ping\" ssp=\"1\"";
  const fs::path xml = base_.path() / "traffic.xml";
  ASSERT_TRUE(platform::AtomicWrite(
      xml, "<Generate protocol=\"ZiravOvor\" version=\"1.1\" >\r\n<Init>\r\n<Clock freq=\"3072000\" />\r\n"
           "</Init>\r\n" +
               Frame(write1) + Frame(ping) + Frame(read2) + Frame(write3, "Parity=\"invalid\"") + Frame(ping) +
               Frame(read2) + "</Generate>\r\n"));

  ASSERT_EQ(Command("LoadXML,020," + xml.string()), 0);
  ASSERT_EQ(Command("StartRecordFull,007"), 0);
  nelvo::BoardThread* thread = frame_->canvas()->backend().board_thread();
  ASSERT_TRUE(TickUntil([&] { return thread->Recording(); }));
  // Play answers busy until the compile has written the generator file.
  ASSERT_EQ(CommandUntilDone("TGPLAY,021"), 0);
  // The unit plays in real time: the six frames are on the bus at once.
  platform::SleepMs(300);
  ASSERT_EQ(Command("StopRecordFull,008"), 0);
  const fs::path saved = base_.path() / "saved.ktr";
  ASSERT_EQ(CommandUntilDone("SaveAsKTR,013," + saved.string()), 0);

  const int finished = Files().Finished();
  ASSERT_EQ(Command("OpenKTR,014," + saved.string()), 0);
  ASSERT_TRUE(TickUntil([&] { return Files().Finished() > finished && Files().Pending() == 0; }));
  EXPECT_EQ(Files().LastResult(), 0);

  MyMonitorPanel* panel = frame_->monitor_panel();
  frame_->top_labels()->ShowViewPage5();
  nelvo::gui_test::Pump();
  const wxImage shot = nelvo::gui_test::Screenshot(panel);
  ASSERT_TRUE(panel->shown());
  ASSERT_EQ(panel->current_item(), nelvo::views::kItemList);

  namespace views = nelvo::views;
  const views::Screen& screen = panel->last_screen();
  std::vector<const views::Item*> heads, bands;
  std::vector<std::string> opcodes, devices;
  for (const views::Item& i : screen.items) {
    if (i.shape == views::Shape::kRowHead) heads.push_back(&i);
    if (i.shape == views::Shape::kBand) bands.push_back(&i);
    if (i.label == "Opcode") opcodes.push_back(i.value);
    if (i.label == "Device Address") devices.push_back(i.value);
  }
  ASSERT_EQ(heads.size(), 6u);
  for (size_t n = 0; n < heads.size(); ++n) {
    EXPECT_EQ(heads[n]->label, "Frame") << n;
    EXPECT_EQ(heads[n]->value, std::to_string(n + 1)) << n;
  }
  EXPECT_EQ(opcodes, (std::vector<std::string>{"3 Write", "0 Ping", "2 Read", "3 Write", "0 Ping", "2 Read"}));
  EXPECT_EQ(devices, (std::vector<std::string>{"1 (0x1)", "2 (0x2)", "3 (0x3)", "2 (0x2)"}));
  ASSERT_NE(screen.FindLabel("Bus Frequency"), nullptr);
  EXPECT_EQ(screen.FindLabel("Bus Frequency")->value, "3.072 MHz");
  // Only the fourth frame has an error: its parity.
  const views::Item* parity = screen.FindLabel("Parity Error");
  ASSERT_NE(parity, nullptr);
  EXPECT_EQ(parity->y, heads[3]->y);
  ASSERT_EQ(bands.size(), 1u);
  EXPECT_EQ(bands[0]->colours[0], views::Bgr(255, 100, 100));
  EXPECT_EQ(bands[0]->y + 2, heads[3]->y);

  // What the screen shows: blue heads, and red only above the fourth frame.
  const int line = views::MetricsForSize(nelvo::settings::ListText().text_size).lineHeight;
  auto colour = [&](int x, int y) {
    return wxColour(shot.GetRed(x, y), shot.GetGreen(x, y), shot.GetBlue(x, y)).GetAsString(wxC2S_CSS_SYNTAX);
  };
  for (const views::Item* h : heads) EXPECT_EQ(colour(h->x + 4, h->y + line), "rgb(0, 0, 255)") << h->value;
  const int middle = bands[0]->x + bands[0]->w / 2;
  for (size_t n = 1; n < heads.size(); ++n) {
    const wxString above = colour(middle, heads[n]->y - 1);
    if (n == 3) EXPECT_EQ(above, "rgb(255, 100, 100)");
    else EXPECT_EQ(above, "rgb(220, 220, 220)") << n;
  }
  if (const char* dir = std::getenv("QVO_SHOT_DIR"))
    shot.SaveFile(std::string(dir) + "/monitor_recorded.png", wxBITMAP_TYPE_PNG);
}
