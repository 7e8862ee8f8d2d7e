#include "nelvo/gui/dialogs/vcd_label_sel.h"

#include <gtest/gtest.h>
#include <wx/wx.h>

#include <fstream>
#include <sstream>

#include "nelvo/backend/convert/vcd2sig.h"
#include "tests/support/temp_base.h"
#include "tests/support/wx_assert_failure.h"

namespace nelvo {
namespace {

// The toolkit, started once for the suite unless another test did so.
void StartWx() {
  if (wxTheApp != nullptr) return;
  static int argc = 1;
  static char name[] = "test_nelvo_gui";
  static char* argv[] = {name, nullptr};
  wxApp::SetInstance(new wxApp());
  qvo::test::FailTestsOnWxAssertions();
  ASSERT_TRUE(wxEntryStart(argc, argv));
  ASSERT_TRUE(wxTheApp->CallOnInit());
}

class VcdLabelSelTest : public ::testing::Test {
 protected:
  void SetUp() override { StartWx(); }

  // A header of 600 one-bit signals; the bus lines are signals 3 and 7.
  void OpenVcd() {
    std::ostringstream vcd;
    vcd << "$timescale 1ns $end\n$scope module tb $end\n";
    for (int i = 0; i < 600; ++i) {
      const char* name = i == 3 ? "sw_data" : i == 7 ? "sw_clock" : nullptr;
      vcd << "$var wire 1 i" << i << " " << (name ? name : ("sig_" + std::to_string(i)).c_str()) << " $end\n";
    }
    vcd << "$upscope $end\n$enddefinitions $end\n#0\n";
    std::ofstream(base_ / "l.vcd") << vcd.str();
    ASSERT_EQ(reader_.Open(base_ / "l.vcd"), 1);
  }

  qvo::test::TempBase base_;
  Vcd2Sig reader_;
};

TEST_F(VcdLabelSelTest, ListsFirst500SignalsAndReturnsTheChosenPair) {
  OpenVcd();
  auto* dlg = new MyVcdLabelSel(nullptr, "VCD label selector", wxDefaultPosition, wxSize(500, 350));
  dlg->BuildChoices();
  EXPECT_EQ(dlg->GetId(), 3720);
  EXPECT_EQ(dlg->GetClientSize(), wxSize(500, 120));
  EXPECT_TRUE(dlg->HasFlag(wxRESIZE_BORDER));
  auto* data = wxDynamicCast(dlg->FindWindow(3721), wxComboBox);
  auto* clock = wxDynamicCast(dlg->FindWindow(3722), wxComboBox);
  ASSERT_NE(data, nullptr);
  ASSERT_NE(clock, nullptr);
  EXPECT_EQ(data->GetCount(), 500u);
  EXPECT_EQ(clock->GetCount(), 500u);
  EXPECT_EQ(data->GetString(0), "sig_0");
  EXPECT_EQ(data->GetString(499), "sig_499");
  EXPECT_EQ(data->GetPosition().x, 150);
  EXPECT_EQ(clock->GetPosition().y, 35);
  EXPECT_EQ(data->GetSize().x, 330);
  // The defaults are the signals named sw_data and sw_clock.
  EXPECT_EQ(dlg->GetDataChoice(), 3);
  EXPECT_EQ(dlg->GetClockChoice(), 7);
  auto* ok = wxDynamicCast(dlg->FindWindow(wxID_OK), wxButton);
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->GetLabel(), "OK");
  EXPECT_EQ(ok->GetPosition(), wxPoint(20, 80));
  ASSERT_NE(dlg->FindWindow(wxID_CANCEL), nullptr);

  // The user picks other lines and presses OK.
  data->SetSelection(42);
  clock->SetSelection(499);
  dlg->CallAfter([ok] {
    wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
    click.SetEventObject(ok);
    ok->ProcessWindowEvent(click);
  });
  EXPECT_EQ(dlg->ShowModal(), wxID_OK);
  reader_.SetDataSignal(dlg->GetDataChoice());
  reader_.SetClockSignal(dlg->GetClockChoice());
  EXPECT_EQ(reader_.data_id(), "i42");
  EXPECT_EQ(reader_.clock_id(), "i499");
  dlg->Destroy();
}

TEST_F(VcdLabelSelTest, CancelAndAnEmptyListGiveIndexZero) {
  std::ofstream(base_ / "none.vcd") << "$enddefinitions $end\n";
  ASSERT_EQ(reader_.Open(base_ / "none.vcd"), 1);
  auto* dlg = new MyVcdLabelSel(nullptr, "VCD label selector");
  dlg->BuildChoices();
  EXPECT_EQ(dlg->GetDataChoice(), 0);
  EXPECT_EQ(dlg->GetClockChoice(), 0);
  dlg->CallAfter([dlg] {
    wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
    dlg->FindWindow(wxID_CANCEL)->ProcessWindowEvent(click);
  });
  EXPECT_EQ(dlg->ShowModal(), wxID_CANCEL);
  dlg->Destroy();
}

}  // namespace
}  // namespace nelvo
