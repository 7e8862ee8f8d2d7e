#include <dlfcn.h>
#include <gtest/gtest.h>
#include <wx/wx.h>

#include <filesystem>
#include <functional>

#include "nelvo/backend/unit/board_globals.h"
#include "nelvo/backend/session/board_thread.h"
#include "nelvo/backend/app/settings_startup.h"
#include "nelvo/gui/views/my_canvas.h"
#include "nelvo/backend/app/canvas_board_backend.h"
#include "nelvo/gui/frame/my_app.h"
#include "nelvo/gui/frame/my_frame.h"
#include "nelvo/gui/frame/my_panels.h"
#include "nelvo/gui/frame/my_status_bar.h"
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
    nelvo::canvas::SetBackendFactory(&nelvo::canvas::MakeBoardBackend);
    MyApp::InitDefaults();
    frame_ = new MyFrame();
    frame_->Show(true);
    frame_->Maximize(false);
    frame_->SetClientSize(1200, 1000);
    frame_->status_bar()->timer().Stop();
  }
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
  // The strip's hardware buttons take clicks now.
  EXPECT_TRUE(frame_->top_labels()->control(2035)->IsEnabled());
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
  frame_->top_labels()->StartFullRecording();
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
