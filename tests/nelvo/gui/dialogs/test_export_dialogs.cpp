#include "nelvo/gui/dialogs/export_dialogs.h"

#include <gtest/gtest.h>
#include <wx/wx.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "nelvo/backend/decode/bus_state.h"
#include "nelvo/backend/decode/decoder_globals.h"
#include "nelvo/backend/export/export_dialog_model.h"
#include "nelvo/backend/app/canvas_backend.h"
#include "nelvo/backend/export/export_settings.h"
#include "nelvo/gui/frame/my_app.h"
#include "nelvo/gui/frame/my_frame.h"
#include "nelvo/gui/frame/my_status_bar.h"
#include "tests/nelvo/gui/gui_fixture.h"

using nelvo::CurrentExportSettings;
using nelvo::ExportSettings;

namespace {

// What a browse button asked the file selector.
struct SelectorCall {
  wxString message, folder, name, filter;
};

class ExportDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    nelvo::gui_test::EnsureWx();
    nelvo::ResetExportSettings(base_.path());
    std::memcpy(saved_seen_, nelvo::g_busTables.portSeen, sizeof saved_seen_);
    std::memset(nelvo::g_busTables.portSeen, 0, sizeof saved_seen_);
    for (int id = 0; id < nelvo::exportdlg::kDataPortIds; ++id) {
      saved_samples_[id] = nelvo::ChannelSampleCount[id].load();
      nelvo::ChannelSampleCount[id].store(0);
    }
  }
  void TearDown() override {
    std::memcpy(nelvo::g_busTables.portSeen, saved_seen_, sizeof saved_seen_);
    for (int id = 0; id < nelvo::exportdlg::kDataPortIds; ++id) nelvo::ChannelSampleCount[id].store(saved_samples_[id]);
    ExportDialogRunner() = nullptr;
  }
  // A port the decoder marked active, with the samples extracted from it.
  static void Active(int device, int port, double samples) {
    nelvo::g_busTables.portSeen[device][port] = 1;
    nelvo::ChannelSampleCount[device * 15 + port].store(samples);
  }

  // Chooses a radio as the user does: the choice and its event.
  static void Choose(wxRadioButton* radio) {
    radio->SetValue(true);
    wxCommandEvent event(wxEVT_RADIOBUTTON, radio->GetId());
    event.SetEventObject(radio);
    event.SetInt(1);
    radio->ProcessWindowEvent(event);
  }
  static void Select(wxComboBox* list, int position) {
    list->SetSelection(position);
    wxCommandEvent event(wxEVT_COMBOBOX, list->GetId());
    event.SetEventObject(list);
    event.SetInt(position);
    list->ProcessWindowEvent(event);
  }
  static void Click(wxWindow* dialog, int id) {
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(dialog->FindWindow(id));
    dialog->FindWindow(id)->ProcessWindowEvent(event);
  }
  // A stand-in file selector that answers `answer` and records the call.
  ExportFileSelector Selector(const wxString& answer) {
    return [this, answer](const wxString& m, const wxString& f, const wxString& n, const wxString& w) {
      calls_.push_back({m, f, n, w});
      return answer;
    };
  }
  static void ExpectAt(wxWindow* dialog, int id, int x, int y) {
    wxWindow* control = dialog->FindWindow(id);
    ASSERT_NE(control, nullptr) << id;
    EXPECT_EQ(control->GetPosition(), wxPoint(x, y)) << id;
  }
  static void ExpectFixedDialog(wxDialog& dialog, int id, int width, int height) {
    EXPECT_EQ(dialog.GetId(), id);
    EXPECT_EQ(dialog.GetClientSize(), wxSize(width, height));
    EXPECT_TRUE(dialog.HasFlag(wxDIALOG_NO_PARENT));
    EXPECT_TRUE(dialog.HasFlag(wxRESIZE_BORDER));
    EXPECT_EQ(wxString(dialog.FindWindow(wxID_OK)->GetLabel()), "Export");
    EXPECT_EQ(wxString(dialog.FindWindow(wxID_CANCEL)->GetLabel()), "Cancel");
  }

  qvo::test::TempBase base_;
  uint8_t saved_seen_[nelvo::kBusDevices][nelvo::kDevicePorts];
  double saved_samples_[nelvo::exportdlg::kDataPortIds];
  std::vector<SelectorCall> calls_;
};

// ------------------------------------------------------------------ messages

TEST_F(ExportDialogs, MessageDialogOpensOnStartupDefaults) {
  ExportMsgDlg dialog(nullptr, "Exporting MSG", wxDefaultPosition, wxSize(350, 350), 0);
  ExpectFixedDialog(dialog, 7700, 700, 310);
  EXPECT_EQ(dialog.GetTitle(), "Exporting MSG");

  EXPECT_TRUE(dialog.type(0)->GetValue());
  EXPECT_FALSE(dialog.type(3)->IsShown());
  EXPECT_TRUE(dialog.frames_all()->GetValue());
  EXPECT_TRUE(dialog.devices_all()->GetValue());
  EXPECT_EQ(dialog.first_frame()->GetValue(), "0");
  EXPECT_EQ(dialog.last_frame()->GetValue(), "1000");
  EXPECT_FALSE(dialog.first_frame()->IsEnabled());
  EXPECT_FALSE(dialog.last_frame()->IsEnabled());
  for (int n = 0; n < 16; ++n) {
    EXPECT_FALSE(dialog.device_box(n)->GetValue()) << n;
    EXPECT_FALSE(dialog.device_box(n)->IsEnabled()) << n;
  }
  EXPECT_TRUE(dialog.ping()->GetValue() && dialog.write()->GetValue() && dialog.read()->GetValue());
  EXPECT_TRUE(dialog.ping()->IsEnabled());
  EXPECT_EQ(dialog.path()->GetValue().utf8_string(), (base_ / "test.csv").string());
  EXPECT_EQ(dialog.filter(), "MSG csv (.csv)|*.csv");
  EXPECT_EQ(dialog.device_box(15)->GetLabel(), "Broadcast");
  EXPECT_EQ(dialog.device_box(14)->GetLabel(), "14");

  struct At {
    int id, x, y;
  };
  for (const At& a : {At{7702, 60, 10}, At{7701, 60, 30}, At{7703, 60, 50}, At{7708, 60, 120},
                      At{7709, 120, 120}, At{7710, 180, 118}, At{7711, 280, 118}, At{7716, 120, 150},
                      At{7720, 200, 150}, At{7727, 480, 150}, At{7728, 200, 170}, At{7734, 440, 170},
                      At{7735, 480, 170}, At{7719, 180, 200}, At{7706, 110, 240}, At{7707, 510, 240},
                      At{5100, 10, 280}, At{5101, 80, 280}}) {
    ExpectAt(&dialog, a.id, a.x, a.y);
  }
  // Opening stores nothing new.
  ExportSettings s = CurrentExportSettings();
  EXPECT_EQ(s.kind, 0);
  EXPECT_EQ(s.allFrames, 1);

  dialog.Show();
  EXPECT_TRUE(nelvo::gui_test::SaveScreenshot(&dialog, "export_msg_dialog.png"));
}

TEST_F(ExportDialogs, MessageDialogOpensOnStoredValues) {
  ExportSettings& s = CurrentExportSettings();
  s.allFrames = 0;
  s.allDevices = 0;
  s.deviceMask = 0x8101;
  s.messageTypes = 5;
  s.firstFrame = 17;
  s.lastFrame = 23;
  s.kind = 2;
  ExportMsgDlg dialog(nullptr, "Exporting MSG", wxDefaultPosition, wxSize(350, 350), 0);
  EXPECT_TRUE(dialog.type(2)->GetValue());
  EXPECT_FALSE(dialog.type(0)->GetValue());
  EXPECT_TRUE(dialog.frames_from()->GetValue());
  EXPECT_TRUE(dialog.devices_selection()->GetValue());
  EXPECT_TRUE(dialog.first_frame()->IsEnabled());
  EXPECT_EQ(dialog.first_frame()->GetValue(), "17");
  EXPECT_EQ(dialog.last_frame()->GetValue(), "23");
  for (int n = 0; n < 16; ++n) {
    EXPECT_EQ(dialog.device_box(n)->GetValue(), n == 0 || n == 8 || n == 15) << n;
    EXPECT_TRUE(dialog.device_box(n)->IsEnabled()) << n;
  }
  EXPECT_TRUE(dialog.ping()->GetValue());
  EXPECT_FALSE(dialog.write()->GetValue());
  EXPECT_TRUE(dialog.read()->GetValue());
}

TEST_F(ExportDialogs, MessageTypeChangesWriteKindAndSwitchControls) {
  ExportMsgDlg dialog(nullptr, "Exporting MSG", wxDefaultPosition, wxSize(350, 350), 0);
  Choose(dialog.frames_from());
  EXPECT_EQ(CurrentExportSettings().allFrames, 0);
  EXPECT_TRUE(dialog.first_frame()->IsEnabled());

  Choose(dialog.type(1));
  EXPECT_EQ(CurrentExportSettings().kind, 1);
  EXPECT_FALSE(dialog.devices_all()->IsEnabled());
  EXPECT_FALSE(dialog.devices_selection()->IsEnabled());
  EXPECT_FALSE(dialog.device_box(3)->IsEnabled());
  EXPECT_FALSE(dialog.ping()->IsEnabled());
  EXPECT_FALSE(dialog.read()->IsEnabled());
  EXPECT_TRUE(dialog.first_frame()->IsEnabled());

  Choose(dialog.type(0));
  EXPECT_EQ(CurrentExportSettings().kind, 0);
  EXPECT_TRUE(dialog.devices_all()->IsEnabled());
  EXPECT_TRUE(dialog.ping()->IsEnabled());
  EXPECT_FALSE(dialog.device_box(3)->IsEnabled());  // "All" devices still chosen

  Choose(dialog.devices_selection());
  EXPECT_EQ(CurrentExportSettings().allDevices, 0);
  EXPECT_TRUE(dialog.device_box(3)->IsEnabled());
  Choose(dialog.type(2));
  EXPECT_EQ(CurrentExportSettings().kind, 2);
  EXPECT_TRUE(dialog.device_box(15)->IsEnabled());

  // A type event for a choice that is not chosen changes nothing.
  wxCommandEvent stray(wxEVT_RADIOBUTTON, 7701);
  dialog.ProcessWindowEvent(stray);
  EXPECT_EQ(CurrentExportSettings().kind, 2);

  // Cancel: what the changes wrote stays, the rest waits for Export.
  dialog.path()->SetValue("/elsewhere.csv");
  dialog.first_frame()->SetValue("5");
  const ExportSettings& s = CurrentExportSettings();
  EXPECT_EQ(s.path, (base_ / "test.csv").string());
  EXPECT_EQ(s.firstFrame, 0);
}

TEST_F(ExportDialogs, MessageExportStoresEveryField) {
  ExportMsgDlg dialog(nullptr, "Exporting MSG", wxDefaultPosition, wxSize(350, 350), 0);
  Choose(dialog.devices_selection());
  Choose(dialog.frames_from());
  dialog.first_frame()->SetValue("12abc");
  dialog.last_frame()->SetValue("-5");
  dialog.ping()->SetValue(false);
  dialog.path()->SetValue("/out/msgs.csv");
  dialog.StoreSettings();
  ExportSettings s = CurrentExportSettings();
  EXPECT_EQ(s.allDevices, 0);
  EXPECT_EQ(s.deviceMask, 0u);
  EXPECT_EQ(s.allFrames, 0);
  EXPECT_EQ(s.firstFrame, 12);
  EXPECT_EQ(s.lastFrame, -5);
  EXPECT_EQ(s.messageTypes, 6u);
  EXPECT_EQ(s.kind, 0);
  EXPECT_EQ(s.path, "/out/msgs.csv");

  // Boxes count whatever their enabled state; control words keep the mask.
  dialog.device_box(2)->SetValue(true);
  dialog.device_box(15)->SetValue(true);
  Choose(dialog.type(1));
  Choose(dialog.devices_all());
  dialog.StoreSettings();
  EXPECT_EQ(CurrentExportSettings().deviceMask, 0x8004u);
  EXPECT_EQ(CurrentExportSettings().allDevices, 1);
  EXPECT_EQ(CurrentExportSettings().kind, 1);
}

TEST_F(ExportDialogs, MessageDialogOnKindsItDoesNotShow) {
  CurrentExportSettings().kind = 6;  // from an earlier data export
  {
    ExportMsgDlg dialog(nullptr, "Exporting MSG", wxDefaultPosition, wxSize(350, 350), 0);
    EXPECT_TRUE(dialog.type(0)->GetValue());
    EXPECT_EQ(CurrentExportSettings().kind, 6);
    // Shown as the message type it displays.
    EXPECT_FALSE(dialog.first_frame()->IsEnabled());
    EXPECT_FALSE(dialog.device_box(0)->IsEnabled());
    dialog.StoreSettings();
    EXPECT_EQ(CurrentExportSettings().kind, 0);
  }
  CurrentExportSettings().kind = 3;  // only a command sets it
  ExportMsgDlg dialog(nullptr, "Exporting MSG", wxDefaultPosition, wxSize(350, 350), 0);
  EXPECT_TRUE(dialog.type(3)->GetValue());
  for (int kind = 0; kind < 3; ++kind) EXPECT_FALSE(dialog.type(kind)->GetValue()) << kind;
  dialog.StoreSettings();
  EXPECT_EQ(CurrentExportSettings().kind, 3);
}

TEST_F(ExportDialogs, BrowseReplacesThePathFieldOnly) {
  ExportMsgDlg dialog(nullptr, "Exporting MSG", wxDefaultPosition, wxSize(350, 350), 0);
  dialog.set_file_selector(Selector(""));
  Click(&dialog, 7707);
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0].message, "Export filename");
  EXPECT_EQ(calls_[0].folder.utf8_string(), base_.path().string());
  EXPECT_EQ(calls_[0].name, "test.csv");
  EXPECT_EQ(calls_[0].filter, "MSG csv (.csv)|*.csv");
  EXPECT_EQ(dialog.path()->GetValue().utf8_string(), (base_ / "test.csv").string());

  dialog.set_file_selector(Selector("/chosen/out.csv"));
  Click(&dialog, 7707);
  EXPECT_EQ(dialog.path()->GetValue(), "/chosen/out.csv");
  // Only Export stores it.
  EXPECT_EQ(CurrentExportSettings().path, (base_ / "test.csv").string());

  // A bare name starts the selector in the base folder.
  dialog.path()->SetValue("plain.csv");
  Click(&dialog, 7707);
  EXPECT_EQ(calls_.back().folder.utf8_string(), base_.path().string());
  EXPECT_EQ(calls_.back().name, "plain.csv");
}

TEST_F(ExportDialogs, OverlongPathIsCutWhenStored) {
  ExportStatsDlg dialog(nullptr, "Exporting Statistics", wxDefaultPosition, wxSize(350, 350), 0);
  const std::string longer = "/" + std::string(300, 'p');
  dialog.path()->ChangeValue(longer);
  dialog.StoreSettings();
  EXPECT_EQ(CurrentExportSettings().path, longer.substr(0, 255));
}

// ---------------------------------------------------------------- statistics

TEST_F(ExportDialogs, StatisticsDialogStoresOnlyThePath) {
  ExportSettings& s = CurrentExportSettings();
  s.kind = 5;
  s.allFrames = 0;
  s.firstFrame = 3;
  s.dataPort = 47;
  ExportStatsDlg dialog(nullptr, "Exporting Statistics", wxDefaultPosition, wxSize(350, 350), 0);
  ExpectFixedDialog(dialog, 7800, 700, 190);
  EXPECT_TRUE(dialog.reference()->GetValue());
  EXPECT_EQ(dialog.filter(), "REF csv (.csv)|*.csv");
  for (auto [id, x, y] : {std::tuple{7801, 60, 10}, {7803, 110, 120}, {7804, 510, 120}, {5100, 10, 160}}) {
    ExpectAt(&dialog, id, x, y);
  }
  dialog.set_file_selector(Selector("/out/ref.csv"));
  Click(&dialog, 7804);
  EXPECT_EQ(calls_.at(0).filter, "REF csv (.csv)|*.csv");
  dialog.StoreSettings();
  EXPECT_EQ(s.path, "/out/ref.csv");
  EXPECT_EQ(s.kind, 5);
  EXPECT_EQ(s.allFrames, 0);
  EXPECT_EQ(s.firstFrame, 3);
  EXPECT_EQ(s.dataPort, 47);
}

// ---------------------------------------------------------------------- data

TEST_F(ExportDialogs, DataDialogListsActivePortsAndStoresAtEveryChange) {
  Active(0, 1, 20);
  Active(3, 2, 1);
  // Active without a sample: not offered.
  Active(0, 0, 0);
  Active(2, 5, 0);
  ExportSettings& s = CurrentExportSettings();
  s.kind = 6;
  s.channel = 5;
  ExportDataDlg dialog(nullptr, "Exporting Data", wxDefaultPosition, wxSize(350, 350), 0);
  ExpectFixedDialog(dialog, 7700, 700, 310);
  for (auto [id, x, y] : {std::tuple{7702, 60, 10}, {7701, 60, 90}, {7706, 60, 120}, {7708, 120, 120},
                          {7710, 180, 118}, {7711, 280, 118}, {7714, 80, 150}, {7715, 80, 180},
                          {7712, 110, 240}, {7713, 510, 240}, {5101, 80, 280}}) {
    ExpectAt(&dialog, id, x, y);
  }

  // Opening: the defaults of the dialog, nothing stored.
  ASSERT_EQ(dialog.ports()->GetCount(), 2u);
  EXPECT_EQ(dialog.ports()->GetString(0), "Dev 0 Port 1");
  EXPECT_EQ(dialog.ports()->GetString(1), "Dev 3 Port 2");
  EXPECT_EQ(dialog.ports()->GetSelection(), 0);
  ASSERT_EQ(dialog.channels()->GetCount(), 9u);
  EXPECT_EQ(dialog.channels()->GetString(0), "all");
  EXPECT_EQ(dialog.channels()->GetString(8), "8");
  EXPECT_EQ(dialog.channels()->GetSelection(), 0);
  EXPECT_TRUE(dialog.type(4)->GetValue());
  EXPECT_TRUE(dialog.frames_all()->GetValue());
  EXPECT_TRUE(dialog.first_frame()->GetValue().empty());
  EXPECT_FALSE(dialog.first_frame()->IsEnabled());
  EXPECT_FALSE(dialog.last_frame()->IsEnabled());
  EXPECT_EQ(dialog.filter(), "DATA csv (.csv)|*.csv");
  EXPECT_EQ(dialog.path()->GetValue().utf8_string(), (base_ / "test.csv").string());
  EXPECT_EQ(s.kind, 6);
  EXPECT_EQ(s.channel, 5);

  Select(dialog.ports(), 1);
  EXPECT_EQ(s.dataPort, 47);
  EXPECT_EQ(s.kind, 4);  // every change stores every control
  EXPECT_EQ(s.channel, 0);
  Select(dialog.channels(), 3);
  EXPECT_EQ(s.channel, 3);
  Select(dialog.channels(), 0);
  EXPECT_EQ(s.channel, 0);

  Choose(dialog.type(8));
  EXPECT_EQ(s.kind, 8);
  EXPECT_EQ(dialog.filter(), "DATA bin (.bin)|*.bin");
  EXPECT_EQ(dialog.path()->GetValue().utf8_string(), (base_ / "test.csv").string());
  Choose(dialog.type(7));
  EXPECT_EQ(s.kind, 7);
  EXPECT_EQ(dialog.filter(), "DATA csv (.csv)|*.csv");

  Choose(dialog.frames_from());
  EXPECT_EQ(s.allFrames, 0);
  EXPECT_TRUE(dialog.first_frame()->IsEnabled());
  EXPECT_TRUE(dialog.last_frame()->IsEnabled());
  EXPECT_EQ(s.firstFrame, 0);
  EXPECT_EQ(s.lastFrame, 0);

  // Frame numbers typed afterwards reach the settings with the opener's
  // last store.
  dialog.first_frame()->SetValue("100");
  dialog.last_frame()->SetValue("250x");
  EXPECT_EQ(s.firstFrame, 0);
  dialog.StoreSettings();
  EXPECT_EQ(s.firstFrame, 100);
  EXPECT_EQ(s.lastFrame, 250);
  Choose(dialog.frames_all());
  EXPECT_FALSE(dialog.first_frame()->IsEnabled());

  dialog.set_file_selector(Selector("/out/d.csv"));
  Choose(dialog.type(8));
  Click(&dialog, 7713);
  EXPECT_EQ(calls_.at(0).filter, "DATA bin (.bin)|*.bin");
  EXPECT_EQ(dialog.path()->GetValue(), "/out/d.csv");
}

TEST_F(ExportDialogs, DataDialogWithoutActivePortsStoresPortZero) {
  ExportSettings& s = CurrentExportSettings();
  s.dataPort = 47;
  ExportDataDlg dialog(nullptr, "Exporting Data", wxDefaultPosition, wxSize(350, 350), 0);
  EXPECT_EQ(dialog.ports()->GetCount(), 0u);
  EXPECT_EQ(s.dataPort, 47);  // opening stores nothing
  dialog.StoreSettings();
  EXPECT_EQ(s.dataPort, 0);
  EXPECT_EQ(s.kind, 4);
}

TEST_F(ExportDialogs, DataDialogReopensOnItsOwnDefaults) {
  Active(11, 14, 5);
  ExportSettings& s = CurrentExportSettings();
  {
    ExportDataDlg dialog(nullptr, "Exporting Data", wxDefaultPosition, wxSize(350, 350), 0);
    Choose(dialog.type(6));
    Choose(dialog.frames_from());
    EXPECT_EQ(s.kind, 6);
    EXPECT_EQ(s.dataPort, 179);
    // Cancelled here: the changes stay.
  }
  EXPECT_EQ(s.kind, 6);
  EXPECT_EQ(s.allFrames, 0);
  ExportDataDlg dialog(nullptr, "Exporting Data", wxDefaultPosition, wxSize(350, 350), 0);
  EXPECT_TRUE(dialog.type(4)->GetValue());
  EXPECT_TRUE(dialog.frames_all()->GetValue());
  dialog.StoreSettings();
  EXPECT_EQ(s.kind, 4);
  EXPECT_EQ(s.allFrames, 1);
}

// ----------------------------------------------------------------------- raw

TEST_F(ExportDialogs, RawDialogPathFormatAndGetters) {
  ExportRawDlg dialog(nullptr, "Exporting RAW", wxDefaultPosition, wxSize(350, 350), 0, "/t/run.vmt");
  ExpectFixedDialog(dialog, 7700, 400, 220);
  for (auto [id, x, y] : {std::tuple{7703, 70, 20}, {7701, 70, 50}, {7702, 70, 70}, {7705, 70, 120},
                          {7707, 120, 115}, {7708, 200, 115}, {7709, 10, 153}, {7710, 360, 153},
                          {5100, 10, 180}}) {
    ExpectAt(&dialog, id, x, y);
  }
  EXPECT_EQ(dialog.path()->GetValue(), "/t/runraw.txt");
  EXPECT_TRUE(dialog.text()->GetValue());
  EXPECT_TRUE(dialog.IsAllFrames());
  EXPECT_FALSE(dialog.IncludesControlWord());
  EXPECT_EQ(dialog.filter(), "RAW (.txt)|*.txt");

  Choose(dialog.binary());
  EXPECT_EQ(dialog.path()->GetValue(), "/t/runraw.bin");
  EXPECT_EQ(dialog.filter(), "RAW binary (.bin)|*.bin");
  EXPECT_EQ(dialog.UpdateFilter(), 1);
  dialog.set_file_selector(Selector(""));
  Click(&dialog, 7710);
  EXPECT_EQ(calls_.at(0).message, "Save ZiravOvor Raw Content");
  EXPECT_EQ(calls_.at(0).filter, "RAW binary (.bin)|*.bin");
  Choose(dialog.text());
  EXPECT_EQ(dialog.path()->GetValue(), "/t/runraw.txt");
  EXPECT_EQ(dialog.UpdateFilter(), 0);

  Choose(dialog.frames_from());
  dialog.control_word()->SetValue(true);
  dialog.first_frame()->SetValue("7");
  dialog.last_frame()->SetValue("x");
  EXPECT_FALSE(dialog.IsAllFrames());
  EXPECT_TRUE(dialog.IncludesControlWord());
  EXPECT_EQ(dialog.GetFromFrame(), 7);
  EXPECT_EQ(dialog.GetToFrame(), 0);
  EXPECT_STREQ(dialog.GetPath(), "/t/runraw.txt");
  dialog.path()->ChangeValue(std::string(400, 'r'));
  EXPECT_EQ(std::strlen(dialog.GetPath()), 255u);
}

// A path with letters outside ASCII stays whole through the format choice.
TEST_F(ExportDialogs, RawDialogFormatKeepsAPathOutsideAscii) {
  const std::string folder = "/t/\u00e9t\u00e9 \u00df/\u6d4b\u8bd5";
  ExportRawDlg dialog(nullptr, "Exporting RAW", wxDefaultPosition, wxSize(350, 350), 0, folder + ".vmt");
  EXPECT_EQ(dialog.path()->GetValue().utf8_string(), folder + "raw.txt");
  Choose(dialog.binary());
  EXPECT_EQ(dialog.path()->GetValue().utf8_string(), folder + "raw.bin");
  Choose(dialog.text());
  EXPECT_EQ(dialog.path()->GetValue().utf8_string(), folder + "raw.txt");
  EXPECT_STREQ(dialog.GetPath(), (folder + "raw.txt").c_str());
}

// ------------------------------------------------------------------- openers

TEST_F(ExportDialogs, OpenersStoreOnExportAndLeaveSettingsOnCancel) {
  std::vector<std::string> titles;
  ExportDialogRunner() = [&](wxDialog& dialog) {
    titles.push_back(dialog.GetTitle().utf8_string());
    if (auto* msg = dynamic_cast<ExportMsgDlg*>(&dialog)) msg->path()->SetValue("/m.csv");
    if (auto* stats = dynamic_cast<ExportStatsDlg*>(&dialog)) stats->path()->SetValue("/s.csv");
    if (auto* data = dynamic_cast<ExportDataDlg*>(&dialog)) data->path()->SetValue("/d.csv");
    return wxID_CANCEL;
  };
  ExportSettings before = CurrentExportSettings();
  EXPECT_FALSE(RunExportMsg(nullptr).has_value());
  EXPECT_FALSE(RunExportStats(nullptr).has_value());
  EXPECT_FALSE(RunExportData(nullptr).has_value());
  EXPECT_FALSE(RunExportRaw(nullptr, "").has_value());
  EXPECT_EQ(CurrentExportSettings().path, before.path);
  EXPECT_EQ(CurrentExportSettings().kind, before.kind);
  EXPECT_EQ(titles, (std::vector<std::string>{"Exporting MSG", "Exporting Statistics", "Exporting Data",
                                               "Exporting RAW"}));

  ExportDialogRunner() = [](wxDialog& dialog) {
    if (auto* msg = dynamic_cast<ExportMsgDlg*>(&dialog)) {
      msg->path()->SetValue("/m.csv");
      msg->type(1)->SetValue(true);
    }
    if (auto* stats = dynamic_cast<ExportStatsDlg*>(&dialog)) stats->path()->SetValue("/s.csv");
    if (auto* data = dynamic_cast<ExportDataDlg*>(&dialog)) data->type(8)->SetValue(true);
    return wxID_OK;
  };
  EXPECT_TRUE(RunExportMsg(nullptr).has_value());
  EXPECT_EQ(CurrentExportSettings().path, "/m.csv");
  EXPECT_EQ(CurrentExportSettings().kind, 1);
  EXPECT_TRUE(RunExportStats(nullptr).has_value());
  EXPECT_EQ(CurrentExportSettings().path, "/s.csv");
  EXPECT_EQ(CurrentExportSettings().kind, 1);
  EXPECT_TRUE(RunExportData(nullptr).has_value());
  EXPECT_EQ(CurrentExportSettings().kind, 8);
  EXPECT_EQ(RunExportRaw(nullptr, "/t/a.vmt"), -2);  // the raw export writes nothing
}

TEST_F(ExportDialogs, FrameMenuOpensEachDialog) {
  nelvo::canvas::SetBackendFactory(&nelvo::gui_test::MakeFake);
  MyApp::InitDefaults();
  auto* frame = new MyFrame();
  frame->status_bar()->timer().Stop();
  std::vector<std::string> opened;
  ExportDialogRunner() = [&](wxDialog& dialog) {
    opened.push_back(dialog.GetTitle().utf8_string());
    EXPECT_EQ(dialog.GetParent(), frame);
    return wxID_CANCEL;
  };
  for (int id : {kIdExportMsg, kIdExportData, kIdExportStats, kIdExportRaw}) {
    wxCommandEvent event(wxEVT_MENU, id);
    frame->ProcessWindowEvent(event);
  }
  frame->Destroy();
  nelvo::gui_test::Pump();
  nelvo::canvas::SetBackendFactory(nullptr);
  EXPECT_EQ(opened, (std::vector<std::string>{"Exporting MSG", "Exporting Data", "Exporting Statistics",
                                               "Exporting RAW"}));
}

}  // namespace

namespace {

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Export through the opener reaches the writer with the dialog's values.
TEST_F(ExportDialogs, ExportWritesWhereTheDialogSays) {
  const std::filesystem::path msgs = base_ / "msgs.csv", stats = base_ / "stats.csv";
  ExportDialogRunner() = [&](wxDialog& dialog) {
    if (auto* msg = dynamic_cast<ExportMsgDlg*>(&dialog)) {
      msg->path()->SetValue(msgs.string());
      Choose(msg->frames_from());
      msg->first_frame()->SetValue("12");
      msg->last_frame()->SetValue("40");
    }
    if (auto* s = dynamic_cast<ExportStatsDlg*>(&dialog)) s->path()->SetValue(stats.string());
    return wxID_OK;
  };
  RunExportMsg(nullptr);
  EXPECT_NE(ReadAll(msgs).find("; From frame 12 to 40"), std::string::npos);
  EXPECT_EQ(RunExportStats(nullptr), 0);
  EXPECT_NE(ReadAll(stats).find("FrameCounter"), std::string::npos);
}

}  // namespace
