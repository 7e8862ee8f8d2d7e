#include <dlfcn.h>
#include <gtest/gtest.h>
#include <wx/wx.h>

#include <filesystem>
#include <functional>
#include <set>

#include "nelvo/backend/app/command_program_backend.h"
#include "nelvo/backend/session/board_thread.h"
#include "nelvo/backend/unit/board_config.h"
#include "nelvo/backend/views/monitor_items.h"
#include "nelvo/gui/frame/my_app.h"
#include "nelvo/gui/frame/my_frame.h"
#include "nelvo/gui/frame/my_status_bar.h"
#include "nelvo/gui/monitor/my_monitor_panel.h"
#include "nelvo/gui/views/my_canvas.h"
#include "platform/services.h"
#include "tests/nelvo/gui/gui_fixture.h"

namespace fs = std::filesystem;
namespace views = nelvo::views;
using nelvo::gui_test::Pump;

namespace {

struct Sim {
  Sim() {
    handle = ::dlopen(QVO_SIM_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return;
    power_on = reinterpret_cast<void (*)()>(::dlsym(handle, "qvosim_PowerOn"));
    pic_settings = reinterpret_cast<void (*)(uint32_t*)>(::dlsym(handle, "qvosim_PicSettings"));
  }
  void* handle = nullptr;
  void (*power_on)() = nullptr;
  void (*pic_settings)(uint32_t*) = nullptr;
};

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
    ASSERT_TRUE(TickUntil([&] { return Board().BoardOpen() && Board().Action() == 0; }));
    panel_->SetShown(true);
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
    return pic[7] == 1;
  }));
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

}  // namespace
