// The monitor panel's trigger and PxM monitor pages: in the real program on
// a fake back end (controls, colours, the diagram on screen) and on the
// simulated unit (what reaches the unit's registers).
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <wx/wx.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <vector>

#include "nelvo/backend/core/index_files.h"
#include "nelvo/backend/core/trace_file.h"
#include "nelvo/backend/session/board_capture.h"
#include "nelvo/backend/decode/bus_state.h"
#include "nelvo/backend/unit/board_config.h"
#include "nelvo/backend/unit/board_globals.h"
#include "nelvo/backend/unit/board_pic.h"
#include "nelvo/backend/unit/board_registers.h"
#include "nelvo/backend/views/frame/list_state.h"
#include "nelvo/backend/views/monitor/monitor_items.h"
#include "nelvo/gui/frame/my_app.h"
#include "nelvo/gui/frame/my_frame.h"
#include "nelvo/gui/frame/my_status_bar.h"
#include "nelvo/gui/monitor/my_monitor_panel.h"
#include "platform/fakes.h"
#include "platform/files.h"
#include "tests/nelvo/gui/frame/simulated_unit_fixture.h"
#include "tests/nelvo/gui/gui_fixture.h"
#include "tests/nelvo/gui/main_frame_on_fake.h"
#include "tests/support/test_file.h"

namespace views = nelvo::views;
namespace reg = nelvo::reg;
using nelvo::gui_test::Pump;

namespace {

template <typename T>
T* Control(MyMonitorPanel* panel, int id, size_t n = 0) {
  return dynamic_cast<T*>(panel->controls(id).at(n));
}

// What a click, a check or a choice sends the panel.
void Send(MyMonitorPanel* panel, wxEventType type, int id, size_t n = 0) {
  wxCommandEvent e(type, id);
  e.SetEventObject(panel->controls(id).at(n));
  if (type == wxEVT_CHECKBOX) e.SetInt(Control<wxCheckBox>(panel, id, n)->GetValue() ? 1 : 0);
  panel->GetEventHandler()->ProcessEvent(e);
}
void UnitPagesClick(MyMonitorPanel* panel, int id) { Send(panel, wxEVT_BUTTON, id); }
void Check(MyMonitorPanel* panel, int id, bool on) {
  Control<wxCheckBox>(panel, id)->SetValue(on);
  Send(panel, wxEVT_CHECKBOX, id);
}
void Pick(MyMonitorPanel* panel, int id) {
  Control<wxRadioButton>(panel, id)->SetValue(true);
  Send(panel, wxEVT_RADIOBUTTON, id);
}
void Type(MyMonitorPanel* panel, int id, const char* text) {
  Control<wxTextCtrl>(panel, id)->ChangeValue(text);
  Send(panel, wxEVT_TEXT_ENTER, id);
}

void ClearPorts() {
  std::memset(nelvo::g_busTables.portSeen, 0, sizeof nelvo::g_busTables.portSeen);
  for (auto& device : nelvo::g_busTables.deviceImages)
    for (auto& image : device) image = nelvo::RegisterImage{};
}

// The real program on a fake back end.
class UnitPages : public ::testing::Test {
 protected:
  void SetUp() override {
    nelvo::Config().ResetAll();
    ClearPorts();
    frame_ = nelvo::gui_test::ShowMainFrameOnFake(wxSize(1500, 1000));
    panel_ = frame_->monitor_panel();
    panel_->SetShown(true);
    platform::SetBeeper(&beeper_);
  }
  void TearDown() override {
    platform::SetBeeper(nullptr);
    nelvo::gui_test::CloseMainFrameOnFake(frame_);
    nelvo::Config().ResetAll();
    ClearPorts();
  }
  wxColour Pixel(const wxImage& shot, int x, int y) {
    return wxColour(shot.GetRed(x, y), shot.GetGreen(x, y), shot.GetBlue(x, y));
  }

  qvo::test::TempBase base_;
  platform::RecordingBeeper beeper_;
  MyFrame* frame_ = nullptr;
  MyMonitorPanel* panel_ = nullptr;
};

TEST_F(UnitPages, TriggerDeviceButtonsLightAndComposeTheFilter) {
  panel_->SelectItem(views::kItemTrigger);
  nelvo::gui_test::Redraw(panel_);
  UnitPagesClick(panel_, 9198);  // "All"
  nelvo::gui_test::Redraw(panel_);
  for (int n = 0; n < 16; ++n) EXPECT_EQ(panel_->controls(9181 + n)[0]->GetBackgroundColour(), wxColour(200, 200, 100)) << n;
  EXPECT_EQ(nelvo::Config().Triggers().Filter1 & 0xFFFF, 0xFFFFu);
  UnitPagesClick(panel_, 9197);  // "Clear"
  nelvo::gui_test::Redraw(panel_);
  for (int n = 0; n < 16; ++n) EXPECT_EQ(panel_->controls(9181 + n)[0]->GetBackgroundColour(), wxColour(230, 230, 230)) << n;
  EXPECT_EQ(nelvo::Config().Triggers().Filter1, 0u);
  EXPECT_EQ(nelvo::Config().Triggers().Control, 0u);

  // Only frame sync found on trigger 1, pulse output checked from the start.
  Check(panel_, 9234, true);
  EXPECT_EQ(nelvo::Config().Triggers().Filter1, 0x400000u);
  EXPECT_EQ(nelvo::Config().Triggers().Control, 0x2905u);
  Check(panel_, 9234, false);
  // "Broadcast" and "Write" of trigger 2.
  UnitPagesClick(panel_, 9215);
  Check(panel_, 9279, true);
  EXPECT_EQ(nelvo::Config().Triggers().Filter2, 0x18000u);
  EXPECT_EQ(nelvo::Config().Triggers().Control, 0x29050000u);
  // The typed words go with any change; a register area changes the diagram only.
  Control<wxTextCtrl>(panel_, 9219)->ChangeValue("0xFFFF");
  Control<wxTextCtrl>(panel_, 9220)->ChangeValue("0x0050");
  Control<wxTextCtrl>(panel_, 9221)->ChangeValue("0xF0");
  Type(panel_, 9222, "0x10");
  EXPECT_EQ(nelvo::Config().Triggers().Address1, 0x0050FFFFu);
  EXPECT_EQ(nelvo::Config().Triggers().Data1, 0x10F0u);
  Control<wxComboBox>(panel_, 9287)->SetSelection(2);
  Send(panel_, wxEVT_COMBOBOX, 9287);
  EXPECT_EQ(nelvo::Config().Triggers().Address1, 0x0050FFFFu);
  // "Start Recording" arms the recording behind the trigger.
  Check(panel_, 9280, true);
  EXPECT_EQ(nelvo::Config().Triggers().Trigger2Enabled, 1);
  // The beeps sound when checked.
  Check(panel_, 9256, true);
  Check(panel_, 9282, true);
  EXPECT_EQ(beeper_.beeps(), (std::vector<std::pair<int, int>>{{1000, 400}, {3000, 300}, {3000, 300}}));
}

// Device 2 and "Write" close the gate of trigger 1: the command bus and the
// gate's output are drawn green, the unused event line grey.
TEST_F(UnitPages, TriggerDiagramShowsActiveLinesInGreen) {
  panel_->SelectItem(views::kItemTrigger);
  nelvo::gui_test::Redraw(panel_);
  UnitPagesClick(panel_, 9183);
  Check(panel_, 9253, true);
  const wxImage shot = nelvo::gui_test::Screenshot(panel_);
  ASSERT_GT(shot.GetWidth(), 740);
  ASSERT_GT(shot.GetHeight(), 540);
  const wxColour green(0, 200, 0), grey(140, 140, 140);
  EXPECT_EQ(Pixel(shot, 250, 180), green);  // command bus
  EXPECT_EQ(Pixel(shot, 640, 145), green);  // gate output
  EXPECT_EQ(Pixel(shot, 720, 200), green);  // trigger output
  EXPECT_EQ(Pixel(shot, 600, 255), grey);   // events, nothing set
  EXPECT_EQ(Pixel(shot, 640, 145 + 280), grey);  // trigger 2's gate
  if (const char* dir = std::getenv("QVO_SHOT_DIR")) {
    EXPECT_TRUE(nelvo::gui_test::SaveScreenshot(panel_, (std::string(dir) + "/trigger_page.png").c_str()));
  }
}

// The two-line captions under the trigger diagrams keep the descenders of
// their first line ("Frame Sync", not "Frame Svnc"): every pixel of the
// caption's own rendering below its baseline is ink on screen too.
TEST_F(UnitPages, TriggerCaptionsKeepTheirDescenders) {
  panel_->SelectItem(views::kItemTrigger);
  nelvo::gui_test::Redraw(panel_);
  const wxImage shot = nelvo::gui_test::Screenshot(panel_);
  EXPECT_TRUE(wxBitmap(shot).SaveFile("trigger_captions.png", wxBITMAP_TYPE_PNG));
  const wxFont font(wxFontInfo(8));
  const struct {
    int x, y;
    const char* text;
  } captions[] = {{67, 202, "Frame Sync"}, {307, 202, "Parity"}, {459, 202, "Relevant changes"}};
  for (int dy : {0, 280})
    for (const auto& c : captions) {
      wxMemoryDC dc;
      dc.SetFont(font);
      int w = 0, h = 0, descent = 0;
      dc.GetTextExtent(c.text, &w, &h, &descent);
      wxBitmap bitmap(w, h);
      dc.SelectObject(bitmap);
      dc.SetBackground(*wxWHITE_BRUSH);
      dc.Clear();
      dc.SetTextForeground(*wxBLACK);
      dc.DrawText(c.text, 0, 0);
      dc.SelectObject(wxNullBitmap);
      const wxImage own = bitmap.ConvertToImage();
      int below = 0, seen = 0;
      for (int y = h - descent; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          if (own.GetRed(x, y) > 100) continue;
          ++below;
          const int sx = c.x + x, sy = c.y + dy + y;
          // Ink: nearer the text colour (20, 20, 85) than the box fill (210).
          seen += shot.GetRed(sx, sy) < 130 && shot.GetGreen(sx, sy) < 130;
        }
      ASSERT_GT(below, 0) << c.text;
      EXPECT_EQ(seen, below) << "\"" << c.text << "\" at y " << c.y + dy << " lost its descenders";
    }
}

// None of the PCM reference radio buttons is chosen at start; a choice
// checks that one only.
TEST_F(UnitPages, NoPcmReferenceIsChosenAtStart) {
  panel_->SelectItem(views::kItemPcmMonitor);
  nelvo::gui_test::Redraw(panel_);
  for (int id : {8807, 8808, 8809}) {
    EXPECT_TRUE(Control<wxRadioButton>(panel_, id)->IsShownOnScreen()) << id;
    EXPECT_FALSE(Control<wxRadioButton>(panel_, id)->GetValue()) << id;
  }
  Pick(panel_, 8808);
  EXPECT_FALSE(Control<wxRadioButton>(panel_, 8807)->GetValue());
  EXPECT_TRUE(Control<wxRadioButton>(panel_, 8808)->GetValue());
  EXPECT_FALSE(Control<wxRadioButton>(panel_, 8809)->GetValue());
}

// Ports 1 and 3 of device 2 get the first two stream buttons; the rest hide.
// Of more than sixteen active ports, the first sixteen get a button.
TEST_F(UnitPages, StreamButtonsShowTheActivePorts) {
  nelvo::g_busTables.portSeen[2][1] = 1;
  nelvo::g_busTables.portSeen[2][3] = 1;
  panel_->SelectItem(views::kItemPcmMonitor);
  nelvo::gui_test::Redraw(panel_);
  EXPECT_EQ(Control<wxButton>(panel_, 8814)->GetLabel(), "Dev 2 Port 1");
  EXPECT_EQ(Control<wxButton>(panel_, 8815)->GetLabel(), "Dev 2 Port 3");
  std::set<int> shown;
  for (int id : panel_->ShownControlIds())
    if (id >= 8814 && id <= 8829) shown.insert(id);
  EXPECT_EQ(shown, (std::set<int>{8814, 8815}));
  if (const char* dir = std::getenv("QVO_SHOT_DIR")) {
    EXPECT_TRUE(nelvo::gui_test::SaveScreenshot(panel_, (std::string(dir) + "/pcm_page.png").c_str()));
  }

  // A port picked here has no button once another trace fills them.
  UnitPagesClick(panel_, 8815);
  EXPECT_NE(panel_->controls(8815)[0]->GetBackgroundColour(), wxColour(230, 230, 230));
  panel_->SelectItem(views::kItemTrigger);
  for (int d = 0; d < 3; ++d)
    for (int p = 0; p < nelvo::kDevicePorts; ++p) nelvo::g_busTables.portSeen[d][p] = 1;
  panel_->SelectItem(views::kItemPcmMonitor);
  nelvo::gui_test::Redraw(panel_);
  for (int i = 0; i < 16; ++i) {
    EXPECT_TRUE(panel_->controls(8814 + i)[0]->IsShownOnScreen()) << i;
    EXPECT_EQ(Control<wxButton>(panel_, 8814 + i)->GetLabel(), wxString::Format("Dev %d Port %d", i / 15, i % 15));
    EXPECT_EQ(panel_->controls(8814 + i)[0]->GetBackgroundColour(), wxColour(230, 230, 230)) << i;
  }
  panel_->SelectItem(views::kItemTrigger);
  for (int i = 8814; i <= 8829; ++i) EXPECT_FALSE(panel_->controls(i)[0]->IsShown()) << i;
}

// A pressed stream button copies the port it shows, found by the button
// pressed, from the bank the port works in; other controls copy nothing.
TEST_F(UnitPages, StreamButtonCopiesItsPortParameters) {
  for (int p = 0; p < nelvo::kDevicePorts; ++p) nelvo::g_busTables.portSeen[0][p] = 1;
  nelvo::g_busTables.portSeen[1][9] = 1;  // the tenth button
  uint8_t* image = nelvo::g_busTables.Port(1, 9).bytes;
  image[5] = 15;         // word length: 16-bit samples
  image[26] = 0x04;      // bank 1 in use
  image[8 + 1] = 0x03;   // channels 1 and 2
  image[10 + 1] = 1;     // group count 2
  image[12 + 1] = 0xFF;  // sample control 0x00FF
  image[16 + 1] = 0x34;
  image[18 + 1] = 0x01;
  image[20 + 1] = 0x2A;  // HStart 2, HStop 10
  panel_->SelectItem(views::kItemPcmMonitor);
  nelvo::gui_test::Redraw(panel_);
  ASSERT_EQ(Control<wxButton>(panel_, 8814 + 15)->GetLabel(), "Dev 1 Port 9");
  UnitPagesClick(panel_, 8814 + 15);
  EXPECT_EQ(Control<wxTextCtrl>(panel_, 9163)->GetValue(), "512");  // (0xFF + 1) x 2
  EXPECT_EQ(Control<wxTextCtrl>(panel_, 9167)->GetValue(), "16");
  EXPECT_EQ(Control<wxTextCtrl>(panel_, 9165)->GetValue(), "308");  // 0x134
  EXPECT_EQ(Control<wxComboBox>(panel_, 9159)->GetSelection(), 1);
  EXPECT_EQ(Control<wxComboBox>(panel_, 9161)->GetSelection(), 2);
  EXPECT_EQ(Control<wxComboBox>(panel_, 9162)->GetSelection(), 10);
  EXPECT_TRUE(Control<wxCheckBox>(panel_, 9170)->GetValue());
  EXPECT_FALSE(Control<wxCheckBox>(panel_, 9171)->GetValue());
  EXPECT_NE(panel_->controls(8814 + 15)[0]->GetBackgroundColour(), wxColour(230, 230, 230));
  EXPECT_EQ(panel_->controls(8814)[0]->GetBackgroundColour(), wxColour(230, 230, 230));

  // Typing a sample length of 24 gives word length 23; another control
  // keeps the typed fields instead of copying the port again.
  Type(panel_, 9167, "24");
  Control<wxComboBox>(panel_, 9168)->SetSelection(3);
  Send(panel_, wxEVT_COMBOBOX, 9168);
  EXPECT_EQ(Control<wxTextCtrl>(panel_, 9167)->GetValue(), "24");
  EXPECT_EQ(Control<wxComboBox>(panel_, 9168)->GetSelection(), 3);
}

// The simulated unit's register log.
struct UnitPagesWrite {
  uint32_t address, value;
  bool operator==(const UnitPagesWrite&) const = default;
};
void PrintTo(const UnitPagesWrite& w, std::ostream* os) { *os << reg::RegisterName(w.address) << "=0x" << std::hex << w.value; }

class PagesOnUnit : public nelvo::gui_test::ProgramOnSimulatedUnit {
 protected:
  void SetUp() override {
    nelvo::Config().ResetAll();
    ProgramOnSimulatedUnit::SetUp();
    ASSERT_TRUE(TickUntil([&] { return Green() && Board().BoardOpen() && Board().Action() == 0; }));
    panel_ = frame_->monitor_panel();
    panel_->SetShown(true);
    Call<void (*)(int)>("qvosim_SetLogging")(1);
    ClearLog();
  }
  void TearDown() override {
    Call<void (*)(int)>("qvosim_SetLogging")(0);
    ProgramOnSimulatedUnit::TearDown();
    nelvo::Config().ResetAll();
  }
  template <typename F>
  F Call(const char* name) {
    return reinterpret_cast<F>(::dlsym(nelvo::gui_test::Sim().handle, name));
  }
  void ClearLog() { Call<void (*)()>("qvosim_ClearLog")(); }
  // Writes of these registers since the log was cleared, in order.
  std::vector<UnitPagesWrite> Writes(std::set<uint32_t> addresses) {
    auto size = Call<int (*)()>("qvosim_LogSize");
    auto entry = Call<int (*)(int, char*, uint32_t*, uint32_t*)>("qvosim_LogEntry");
    std::vector<UnitPagesWrite> out;
    for (int i = 0; i < size(); ++i) {
      char kind = 0;
      uint32_t address = 0, value = 0;
      entry(i, &kind, &address, &value);
      if (kind == 'W' && addresses.count(address) != 0) out.push_back({address, value});
    }
    return out;
  }
  uint32_t PicFunction() {
    uint32_t pic[12] = {};
    Call<void (*)(uint32_t*)>("qvosim_PicSettings")(pic);
    return pic[3];
  }
  nelvo::BoardThread& Board() { return *frame_->canvas()->backend().board_thread(); }
  // Trigger 1 on writes to device 2 on the trigger page, with "Start
  // Recording" or with its output pulse alone.
  void ArmTrigger1OnDevice2Writes(bool startRecording = true) {
    panel_->SelectItem(views::kItemTrigger);
    nelvo::gui_test::Redraw(panel_);
    if (panel_->controls(9183)[0]->GetBackgroundColour() != wxColour(200, 200, 100)) UnitPagesClick(panel_, 9183);
    Check(panel_, 9253, true);
    Check(panel_, 9254, startRecording);
    ASSERT_EQ(nelvo::Config().Triggers().Trigger1Enabled, startRecording ? 1 : 0);
    ASSERT_EQ(nelvo::Config().Triggers().Filter1 & 0xFFFF, 4u);
  }
  // Compiles traffic of 3.072 MHz with this body for the generator, its
  // file in `folder` (the base folder when empty).
  void CompileTraffic(const std::string& body, const std::filesystem::path& folder = {}) {
    const std::filesystem::path xml = (folder.empty() ? base_.path() : folder) / "traffic.xml";
    ASSERT_TRUE(platform::AtomicWrite(xml, "<Generate protocol=\"ZiravOvor\" version=\"1.1\" >\r\n<Init>\r\n"
                                           "<Clock freq=\"3072000\" />\r\n</Init>\r\n" +
                                               body + "</Generate>\r\n"));
    const int compiled = Files().Finished();
    ASSERT_EQ(Command("LoadXML,020," + xml.string()), 0);
    ASSERT_TRUE(TickUntil([&] { return Files().Finished() > compiled && Files().Pending() == 0; }));
  }
  // StopRecordFull, then the wait for the stop's conversion and decode.
  void StopAndDecode() {
    const int decoded = Files().Finished();
    ASSERT_EQ(Command("StopRecordFull,008"), 0);
    ASSERT_TRUE(TickUntil([&] {
      return !Board().Recording() && Files().Finished() > decoded && Files().Pending() == 0 &&
             Files().CurrentJob() == 0;
    }));
  }

  MyMonitorPanel* panel_ = nullptr;
};

// A trace's record kinds and, for each record, the first control-word byte
// of a frame (0 for other records) and its time in nanoseconds.
struct TraceOutline {
  std::vector<uint8_t> kinds, firstBytes;
  std::vector<uint64_t> times;
};
TraceOutline ReadOutline(const std::filesystem::path& path) {
  TraceOutline out;
  nelvo::TraceReader reader;
  if (!reader.Open(path)) return out;
  nelvo::TraceRecord record;
  while (reader.Next(record) == nelvo::TraceReadStatus::kRecord) {
    out.kinds.push_back(record.head.kind);
    out.times.push_back(uint64_t{record.head.timeMs} * 1000000u + record.head.timeNs);
    uint8_t cw0 = 0;
    if (record.head.kind == nelvo::kKindFrame && record.payload.size() >= 96) {
      for (int r = 0; r < 8; ++r) cw0 = static_cast<uint8_t>(cw0 | ((record.payload[r * 2] & 1) << (7 - r)));
    }
    out.firstBytes.push_back(cw0);
  }
  return out;
}

// Trigger 1 on writes to device 2 with "Start Recording": the unit's trigger
// is armed, the write in the played traffic fires it, and the recording
// keeps the ring chunk it fired in from its first record, the trigger record
// in front of the triggering frame.
TEST_F(PagesOnUnit, TriggerOnADeviceWriteStartsTheRecordingThere) {
  ASSERT_NO_FATAL_FAILURE(ArmTrigger1OnDevice2Writes());
  const std::set<uint32_t> trig = {reg::TRIG1_FILTER_REG, reg::TRIG_CONTROL_REG};
  ASSERT_TRUE(TickUntil([&] { return Writes(trig).size() >= 9; }));
  const std::vector<UnitPagesWrite> all = Writes(trig);
  const std::vector<UnitPagesWrite> last(all.end() - 3, all.end());
  EXPECT_EQ(last, (std::vector<UnitPagesWrite>{{reg::TRIG1_FILTER_REG, 0x10004}, {reg::TRIG_CONTROL_REG, 0x2905},
                                      {reg::TRIG_CONTROL_REG, 0x2907}}));
  EXPECT_EQ(nelvo::Config().Triggers().Trigger1Enabled, 1);

  const std::string write1 = "opcode=\"write\" DeviceAddress=\"1\" RegisterAddress=\"0x0010\" Data=\"0x11\"";
  const std::string write2 = "opcode=\"write\" DeviceAddress=\"2\" RegisterAddress=\"0x0020\" Data=\"0x22\"";
  const std::string ping = "opcode=\"ping\" ssp=\"1\"";
  std::string body;
  for (int i = 0; i < 5; ++i) body += nelvo::gui_test::Frame(write1);
  body += nelvo::gui_test::Frame(write2) + nelvo::gui_test::Frame(ping) + nelvo::gui_test::Frame(ping);
  // The compile stops a recording: it ends before the recording starts.
  ASSERT_NO_FATAL_FAILURE(CompileTraffic(body));
  ASSERT_EQ(Command("StartRecordFull,007"), 0);
  ASSERT_TRUE(TickUntil([&] { return Board().Recording(); }));
  ASSERT_EQ(CommandUntilDone("TGPLAY,021"), 0);
  ASSERT_TRUE(TickUntilPlayed());
  ASSERT_TRUE(TickUntil([&] { return (nelvo::TriggerFired.load() & 1) != 0; }));
  ASSERT_EQ(Command("StopRecordFull,008"), 0);
  const std::filesystem::path sf = base_.path() / "tmp" / "sf.idx";
  ASSERT_TRUE(TickUntil([&] {
    return !Board().Recording() && Files().Pending() == 0 && Files().CurrentJob() == 0 && platform::FileSize(sf) > 0;
  }));
  const std::string bytes = platform::ReadFile(sf).value_or("");
  std::vector<int> types;
  std::vector<uint8_t> firstBytes;
  for (size_t at = 0; at + nelvo::kIndexRecordSize <= bytes.size(); at += nelvo::kIndexRecordSize) {
    const nelvo::IndexRecord r = nelvo::DecodeIndexRecord(reinterpret_cast<const uint8_t*>(bytes.data()) + at);
    types.push_back(r.type);
    if (r.type == 2) firstBytes.push_back(r.controlBytes[0]);
  }
  // The five writes to device 1, the trigger record, then the write to
  // device 2 and the two pings.
  const auto trigger = std::find(types.begin(), types.end(), 33);
  ASSERT_NE(trigger, types.end());
  EXPECT_EQ(std::count(types.begin(), trigger, 2), 5);
  ASSERT_EQ(firstBytes.size(), 8u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(firstBytes[i], 0x31) << i;  // write, device 1
  EXPECT_EQ(firstBytes[5], 0x32);  // write, device 2
  EXPECT_EQ(firstBytes[6] >> 4, 0);
}

// Every trigger record stands right before a write to device 2 and carries
// that write's time.
void ExpectEachMarkBeforeItsWrite(const TraceOutline& t) {
  for (size_t i = 0; i < t.kinds.size(); ++i) {
    if (t.kinds[i] != nelvo::kKindTrigger) continue;
    ASSERT_LT(i + 1, t.kinds.size()) << i;
    EXPECT_EQ(t.kinds[i + 1], nelvo::kKindFrame) << i;
    EXPECT_EQ(t.firstBytes[i + 1], 0x32) << i;
    EXPECT_EQ(t.times[i], t.times[i + 1]) << i;
  }
}

// Trigger 1 on writes to device 2 with "Start Recording", and traffic in
// which it fires again and again while the recording saves: the first
// trigger record stands right before the write that fired it first and
// started the saving, every later one right before the write whose time the
// conversion took. Of a few writes close together, the later ones fire
// while the first time is still unwritten (the conversion lags): one time is
// kept per trigger, and they are not marked.
TEST_F(PagesOnUnit, ATriggerThatFiresAgainIsMarkedWhereItsTimeIsTaken) {
  ASSERT_NO_FATAL_FAILURE(ArmTrigger1OnDevice2Writes());

  const std::string write1 = "opcode=\"write\" DeviceAddress=\"1\" RegisterAddress=\"0x0010\" Data=\"0x11\"";
  const std::string write2 = "opcode=\"write\" DeviceAddress=\"2\" RegisterAddress=\"0x0020\" Data=\"0x22\"";
  auto pings = [](int n) {
    return "<Swframe Repeat=\"" + std::to_string(n) +
           "\" rows=\"48\" cols=\"2\" StaticSync=\"177\" DynamicSync=\"Valid\" >\r\n"
           "   <controlword opcode=\"ping\" ssp=\"1\" />\r\n</Swframe>\r\n";
  };
  const struct {
    const char* name;
    std::string body;
    size_t framesBefore;  // frames before the first write to device 2
    bool oneMark;         // the later firings come before the first is written
  } cases[] = {
      {"a write every 1,000 frames",
       "<Loop repeat=\"30\" >\r\n" + pings(999) + nelvo::gui_test::Frame(write2) + "</Loop>\r\n" + pings(100), 999,
       false},
      {"a few writes",
       nelvo::gui_test::Frame(write1) + nelvo::gui_test::Frame(write1) + nelvo::gui_test::Frame(write1) +
           nelvo::gui_test::Frame(write1) + nelvo::gui_test::Frame(write2) + pings(200) +
           nelvo::gui_test::Frame(write2) + pings(200) + nelvo::gui_test::Frame(write2) + pings(100),
       4, true},
  };
  const std::filesystem::path tmp = base_.path() / "tmp";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(CompileTraffic(c.body));
    ASSERT_EQ(Command("StartRecordFull,007"), 0);
    ASSERT_TRUE(TickUntil([&] { return Board().Recording(); }));
    ASSERT_EQ(CommandUntilDone("TGPLAY,021"), 0);
    ASSERT_TRUE(TickUntilPlayed());
    // A short recording is saved from its tail, at the stop.
    ASSERT_TRUE(TickUntil([&] { return nelvo::Saving.load() == 1 || (nelvo::TriggerFired.load() & 1) != 0; }));
    ASSERT_NO_FATAL_FAILURE(StopAndDecode());

    const TraceOutline t = ReadOutline(tmp / "grabdata.ktr");
    ASSERT_FALSE(t.kinds.empty());
    EXPECT_EQ(t.kinds.back(), nelvo::kKindEnd);
    const auto trigger = std::find(t.kinds.begin(), t.kinds.end(), nelvo::kKindTrigger);
    const auto firstWrite2 = std::find(t.firstBytes.begin(), t.firstBytes.end(), 0x32);
    ASSERT_NE(trigger, t.kinds.end());
    ASSERT_NE(firstWrite2, t.firstBytes.end());
    // The first trigger record stands right before the first write to device 2.
    EXPECT_EQ(trigger - t.kinds.begin() + 1, firstWrite2 - t.firstBytes.begin());
    EXPECT_EQ(static_cast<size_t>(std::count(t.kinds.begin(), trigger, nelvo::kKindFrame)), c.framesBefore);
    ExpectEachMarkBeforeItsWrite(t);
    if (c.oneMark) {
      EXPECT_EQ(std::count(t.kinds.begin(), t.kinds.end(), nelvo::kKindTrigger), 1);
    }
  }
}

// Trigger 1 on writes to device 2, and eight plays of one such write and
// 3,000 pings, each once the conversion has taken the time of the one
// before (the board copies the ring 64 KiB at a time, so a play of fewer
// frames would stay in it): the trace marks all eight firings, each right
// before its write and with its time, whether the trigger only pulses its
// output during a plain recording or starts the recording's saving.
TEST_F(PagesOnUnit, EveryTriggerTimeTakenIsMarkedAtItsWrite) {
  const std::string write2 = "opcode=\"write\" DeviceAddress=\"2\" RegisterAddress=\"0x0020\" Data=\"0x22\"";
  ASSERT_NO_FATAL_FAILURE(CompileTraffic(nelvo::gui_test::Frame(write2) + "<Loop repeat=\"3000\" >\r\n" +
                                         nelvo::gui_test::Frame("opcode=\"ping\" ssp=\"1\"") + "</Loop>\r\n"));
  const std::filesystem::path tmp = base_.path() / "tmp";
  for (const bool startRecording : {false, true}) {
    SCOPED_TRACE(startRecording ? "REC @ TRIG" : "a plain REC");
    ASSERT_NO_FATAL_FAILURE(ArmTrigger1OnDevice2Writes(startRecording));
    ASSERT_EQ(Command("StartRecordFull,007"), 0);
    ASSERT_TRUE(TickUntil([&] { return Board().Recording(); }));
    for (int play = 0; play < 8; ++play) {
      SCOPED_TRACE(play);
      const uint32_t fired = nelvo::Trigger1Count.load();
      ASSERT_EQ(CommandUntilDone("TGPLAY,021"), 0);
      // Its write fired the trigger, the conversion took the time, and the
      // status bar has shown the play's end.
      ASSERT_TRUE(TickUntil([&] {
        return nelvo::Trigger1Count.load() != fired && nelvo::Trigger1Time.load() == 0 &&
               nelvo::GeneratorPlaying.load() == 0;
      }));
    }
    ASSERT_NO_FATAL_FAILURE(StopAndDecode());

    const TraceOutline t = ReadOutline(tmp / "grabdata.ktr");
    ASSERT_FALSE(t.kinds.empty());
    EXPECT_EQ(t.kinds.back(), nelvo::kKindEnd);
    EXPECT_EQ(std::count(t.kinds.begin(), t.kinds.end(), nelvo::kKindTrigger), 8);
    EXPECT_EQ(std::count(t.firstBytes.begin(), t.firstBytes.end(), 0x32), 8);
    ExpectEachMarkBeforeItsWrite(t);
  }
}

// The trigger page on the simulated unit, the base folder on a small disk.
class PagesOnASmallDisk : public PagesOnUnit {
 protected:
  void SetUp() override {
    if (!disk_.Mount(base_.path(), "24m")) GTEST_SKIP() << "cannot mount a small file system here";
    platform::EnsureFolderTree();
    PagesOnUnit::SetUp();
    Call<void (*)(int)>("qvosim_SetLogging")(0);
  }
  // Trigger 1 on writes to device 2 with "Start Recording", and endless
  // traffic whose write to device 2 lies some 3.8 MB into the ring's second
  // 4 MiB chunk (200,000 pings of 40 raw bytes before it; 9.6 MB of
  // compiled image), compiled from `folder`; a recording of it until the
  // full disk stops it, and its decode.
  void RecordUntilTheDiskIsFull(const std::filesystem::path& folder) {
    ASSERT_NO_FATAL_FAILURE(ArmTrigger1OnDevice2Writes());
    const std::string write1 = "opcode=\"write\" DeviceAddress=\"1\" RegisterAddress=\"0x0010\" Data=\"0x11\"";
    const std::string write2 = "opcode=\"write\" DeviceAddress=\"2\" RegisterAddress=\"0x0020\" Data=\"0x22\"";
    const std::string read = "opcode=\"read\" DeviceAddress=\"2\" RegisterAddress=\"0x0020\" Data=\"0x00\"";
    const std::string ping = "opcode=\"ping\" ssp=\"1\"";
    ASSERT_NO_FATAL_FAILURE(CompileTraffic("<Swframe Repeat=\"200000\" rows=\"48\" cols=\"2\" StaticSync=\"177\" "
                                           "DynamicSync=\"Valid\" >\r\n   <controlword " +
                                               ping + " />\r\n</Swframe>\r\n" + nelvo::gui_test::Frame(write2) +
                                               "<Loop repeat=\"infinite\" >\r\n" + nelvo::gui_test::Frame(write1) +
                                               nelvo::gui_test::Frame(ping) + nelvo::gui_test::Frame(read) +
                                               "</Loop>\r\n",
                                           folder));
    ASSERT_EQ(Command("StartRecordFull,007"), 0);
    ASSERT_TRUE(TickUntil([&] { return Board().Recording(); }));
    ASSERT_EQ(CommandUntilDone("TGPLAY,021"), 0);
    ASSERT_TRUE(TickUntil([&] { return !Board().Recording(); }));
    ASSERT_TRUE(nelvo::RecordWriteFailed.load());
    ASSERT_TRUE(TickUntil([&] { return Files().Pending() == 0 && Files().CurrentJob() == 0; }));
    EXPECT_EQ(CommandUntilDone("TGSTOP,022"), 0);
  }
  std::string Note() { return frame_->status_bar()->GetStatusText(1).utf8_string(); }
  nelvo::gui_test::SmallDisk disk_;
};

// The traffic's files off the small disk: the trigger's chunk and its trace
// fit, so the recording keeps the write to device 2 with its trigger record
// right before it and ends in its end record; the note tells of the full
// disk only.
TEST_F(PagesOnASmallDisk, ATriggersChunkThatFitsIsKeptWhole) {
  nelvo::gui_test::FolderOffTheBase traffic;
  ASSERT_FALSE(traffic.path().empty());
  ASSERT_NO_FATAL_FAILURE(RecordUntilTheDiskIsFull(traffic.path()));
  const TraceOutline t = ReadOutline(base_.path() / "tmp" / "grabdata.ktr");
  ASSERT_FALSE(t.kinds.empty());
  EXPECT_EQ(t.kinds.back(), nelvo::kKindEnd);
  const auto trigger = std::find(t.kinds.begin(), t.kinds.end(), nelvo::kKindTrigger);
  ASSERT_NE(trigger, t.kinds.end());
  const size_t at = static_cast<size_t>(trigger - t.kinds.begin());
  ASSERT_LT(at + 1, t.kinds.size());
  EXPECT_EQ(t.firstBytes[at + 1], 0x32);
  EXPECT_EQ(t.times[at], t.times[at + 1]);
  const size_t frames = static_cast<size_t>(std::count(t.kinds.begin(), t.kinds.end(), nelvo::kKindFrame));
  EXPECT_EQ(Note().rfind("disk full: recording stopped after " + std::to_string(frames) + " frames", 0), 0u)
      << Note();
  EXPECT_EQ(Note().find("before its trigger"), std::string::npos) << Note();
}

// The traffic's compiled image on the small disk as well: the trigger's
// chunk cannot fit, the trace ends before the trigger frame (before the
// chunk's first frame where the live files left the raw capture no room),
// and the note says so.
TEST_F(PagesOnASmallDisk, ATriggersChunkThatCannotFitIsToldOf) {
  ASSERT_NO_FATAL_FAILURE(RecordUntilTheDiskIsFull(base_.path()));
  const TraceOutline t = ReadOutline(base_.path() / "tmp" / "grabdata.ktr");
  ASSERT_FALSE(t.kinds.empty());
  EXPECT_EQ(t.kinds.back(), nelvo::kKindEnd);
  EXPECT_EQ(std::count(t.kinds.begin(), t.kinds.end(), nelvo::kKindTrigger), 0);
  EXPECT_EQ(std::count(t.firstBytes.begin(), t.firstBytes.end(), 0x32), 0);
  const size_t frames = static_cast<size_t>(std::count(t.kinds.begin(), t.kinds.end(), nelvo::kKindFrame));
  const std::string said =
      "disk full: recording stopped after " + std::to_string(frames) + " frames, before its trigger";
  EXPECT_EQ(Note().rfind(said, 0), 0u) << Note();
}

// Trigger 1 on writes to device 2 with "Start Recording", and pings enough
// for the live lists to fill the disk before the write: the live lists stop
// and give their room back, lv.bin with them, and the recording waits on for
// its trigger and saves from the trigger's ring chunk, with the trigger
// record and its end record.
TEST_F(PagesOnASmallDisk, ARecordingWaitsForItsTriggerWhenTheLiveFilesFillTheDisk) {
  ASSERT_NO_FATAL_FAILURE(ArmTrigger1OnDevice2Writes());

  const std::string write1 = "opcode=\"write\" DeviceAddress=\"1\" RegisterAddress=\"0x0010\" Data=\"0x11\"";
  const std::string write2 = "opcode=\"write\" DeviceAddress=\"2\" RegisterAddress=\"0x0020\" Data=\"0x22\"";
  const std::string read = "opcode=\"read\" DeviceAddress=\"2\" RegisterAddress=\"0x0020\" Data=\"0x00\"";
  const std::string ping = "opcode=\"ping\" ssp=\"1\"";
  // 110,000 pings of 40 raw bytes: the write lies early in the ring's
  // second 4 MiB chunk.
  ASSERT_NO_FATAL_FAILURE(CompileTraffic("<Loop repeat=\"110000\" >\r\n" + nelvo::gui_test::Frame(ping) + "</Loop>\r\n" +
                                         nelvo::gui_test::Frame(write2) + "<Loop repeat=\"infinite\" >\r\n" +
                                         nelvo::gui_test::Frame(write1) + nelvo::gui_test::Frame(ping) +
                                         nelvo::gui_test::Frame(read) + "</Loop>\r\n"));
  // Another program's file leaves 12 MiB: the live lists fill them long
  // before the write, however far their decode lags.
  const std::filesystem::path other = base_.path() / "other.bin";
  std::FILE* f = qvo::test::OpenTestFile(other, "wb");
  ASSERT_NE(f, nullptr);
  const uint64_t free = std::filesystem::space(base_.path()).available;
  ASSERT_GT(free, 14u << 20);
  EXPECT_EQ(::posix_fallocate(::fileno(f), 0, static_cast<off_t>(free - (12u << 20))), 0);
  std::fclose(f);
  ASSERT_EQ(Command("StartRecordFull,007"), 0);
  ASSERT_TRUE(TickUntil([&] { return Board().Recording(); }));
  ASSERT_EQ(CommandUntilDone("TGPLAY,021"), 0);
  const std::filesystem::path tmp = base_.path() / "tmp";
  ASSERT_TRUE(TickUntil([&] { return nelvo::Saving.load() == 1 || !Board().Recording(); }));
  ASSERT_EQ(nelvo::Saving.load(), 1);
  EXPECT_EQ(platform::FileSize(tmp / "lv.bin"), 0);
  // A little of the recording past its trigger, then the stop.
  ASSERT_TRUE(TickUntil([&] { return nelvo::FullReadIdx.load() >= (1u << 20) || !Board().Recording(); }));
  EXPECT_FALSE(nelvo::RecordWriteFailed.load());
  // The stop's decode may fill the disk again, and a command file then no
  // longer fits: the traffic stops first.
  EXPECT_EQ(CommandUntilDone("TGSTOP,022"), 0);
  ASSERT_NO_FATAL_FAILURE(StopAndDecode());
  EXPECT_EQ(platform::FileSize(tmp / "lv.bin"), 0);

  const auto [kinds, firstBytes, times] = ReadOutline(tmp / "grabdata.ktr");
  ASSERT_FALSE(kinds.empty());
  EXPECT_EQ(kinds.back(), nelvo::kKindEnd);
  const auto trigger = std::find(kinds.begin(), kinds.end(), nelvo::kKindTrigger);
  ASSERT_NE(trigger, kinds.end());
  ASSERT_LT(static_cast<size_t>(trigger - kinds.begin()) + 1, firstBytes.size());
  EXPECT_EQ(firstBytes[static_cast<size_t>(trigger - kinds.begin()) + 1], 0x32);
  // From the first whole record of the second chunk: pings only before the
  // trigger, fewer than the 110,000 played.
  const auto pingsBefore = std::count(kinds.begin(), trigger, nelvo::kKindFrame);
  EXPECT_GT(pingsBefore, 0);
  EXPECT_LT(pingsBefore, 110000);
  EXPECT_TRUE(std::all_of(firstBytes.begin(), firstBytes.begin() + (trigger - kinds.begin()),
                          [](uint8_t b) { return b >> 4 == 0; }));
}

// "Monitor" on programs the PCM output and puts the connector into its
// output mode; a PLL rate of 0 marks its field and keeps the clock values;
// "Monitor" off returns the connector to GPI inputs.
TEST_F(PagesOnUnit, MonitorProgramsTheOutputAndOffReturnsToGpiInputs) {
  panel_->SelectItem(views::kItemPcmMonitor);
  nelvo::gui_test::Redraw(panel_);
  const std::set<uint32_t> output = {reg::PCM_CTRL_REG,         reg::PCM_DCM_REG,          reg::PDM_OUTPUT_PORT1_REG,
                                     reg::PDM_OUTPUT_PORT2_REG, reg::PDM_OUTPUT_PORT3_REG, reg::GPI_DIRECTION_REG};
  // While the output is off and the connector in GPI mode, nothing is sent:
  // once the unit has served whatever it was asked, it wrote none of these.
  Pick(panel_, 8807);
  Control<wxTextCtrl>(panel_, 9163)->ChangeValue("256");
  Check(panel_, 9169, true);
  ASSERT_TRUE(nelvo::gui_test::PumpUntil([&] { return Board().Action() == 0; }));
  EXPECT_TRUE(Writes(output).empty());

  UnitPagesClick(panel_, 9177);
  EXPECT_TRUE(panel_->controls(9177)[0]->GetBackgroundColour() == wxColour(200, 200, 100));
  ASSERT_TRUE(TickUntil([&] { return Writes({reg::GPI_DIRECTION_REG}).size() == 1; }));
  EXPECT_EQ(Writes(output), (std::vector<UnitPagesWrite>{{reg::PCM_CTRL_REG, 0xB3},
                                                {reg::PCM_DCM_REG, 0},
                                                {reg::PDM_OUTPUT_PORT1_REG, 0xFF},
                                                {reg::PDM_OUTPUT_PORT2_REG, 0x01},
                                                {reg::PDM_OUTPUT_PORT3_REG, 0},
                                                {reg::GPI_DIRECTION_REG, 7}}));
  EXPECT_EQ(PicFunction(), 3u);

  // The PLL chosen with a rate of 0: the field is marked, the clock values
  // stay, the port fields still apply.
  ClearLog();
  Control<wxTextCtrl>(panel_, 8812)->ChangeValue("0");
  Control<wxTextCtrl>(panel_, 9163)->ChangeValue("512");
  Pick(panel_, 8808);
  EXPECT_EQ(panel_->controls(8812)[0]->GetBackgroundColour(), wxColour(255, 120, 120));
  EXPECT_NE(panel_->controls(8811)[0]->GetBackgroundColour(), wxColour(255, 120, 120));
  ASSERT_TRUE(TickUntil([&] { return Writes({reg::GPI_DIRECTION_REG}).size() == 1; }));
  EXPECT_EQ(Writes({reg::PCM_CTRL_REG, reg::PCM_DCM_REG, reg::PDM_OUTPUT_PORT3_REG}),
            (std::vector<UnitPagesWrite>{{reg::PCM_CTRL_REG, 0xB3}, {reg::PCM_DCM_REG, 0}, {reg::PDM_OUTPUT_PORT3_REG, 1}}));

  // Track Port: the unit follows slave 5 port 3, as shown, whatever the
  // reference; back to the parameters, the MCLK divider 25 gives 0x64.
  ClearLog();
  Control<wxComboBox>(panel_, 8805, 0)->SetSelection(4);
  Control<wxComboBox>(panel_, 8805, 1)->SetSelection(2);
  Pick(panel_, 8802);
  ASSERT_TRUE(TickUntil([&] { return Writes({reg::SW_DEVICE_ID_REG}).size() == 1; }));
  EXPECT_EQ(Writes({reg::PCM_CTRL_REG, reg::SW_DEVICE_ID_REG}),
            (std::vector<UnitPagesWrite>{{reg::PCM_CTRL_REG, 0xC0000000}, {reg::SW_DEVICE_ID_REG, 0x53}}));
  ClearLog();
  Control<wxComboBox>(panel_, 8805, 2)->SetSelection(9);
  Control<wxRadioButton>(panel_, 8809)->SetValue(true);
  Pick(panel_, 8804);
  ASSERT_TRUE(TickUntil([&] { return Writes({reg::SW_DEVICE_ID_REG}).size() == 1; }));
  EXPECT_EQ(Writes({reg::PCM_CTRL_REG}), (std::vector<UnitPagesWrite>{{reg::PCM_CTRL_REG, 0x64}}));
  EXPECT_NE(panel_->controls(8812)[0]->GetBackgroundColour(), wxColour(255, 120, 120));

  ClearLog();
  UnitPagesClick(panel_, 9177);
  EXPECT_EQ(panel_->controls(9177)[0]->GetBackgroundColour(), wxColour(255, 255, 255));
  ASSERT_TRUE(TickUntil([&] { return Writes({reg::GPI_DIRECTION_REG}).size() == 1; }));
  EXPECT_EQ(Writes({reg::PDM_OUTPUT_PORT1_REG, reg::PDM_OUTPUT_PORT2_REG, reg::PDM_OUTPUT_PORT3_REG,
                    reg::GPI_DIRECTION_REG}),
            (std::vector<UnitPagesWrite>{{reg::PDM_OUTPUT_PORT1_REG, 0},
                                {reg::PDM_OUTPUT_PORT2_REG, 0},
                                {reg::PDM_OUTPUT_PORT3_REG, 0},
                                {reg::GPI_DIRECTION_REG, 0}}));
  EXPECT_EQ(PicFunction(), 0u);
  // Off again while the connector is already in GPI mode sends nothing.
  ClearLog();
  Pick(panel_, 8807);
  ASSERT_TRUE(nelvo::gui_test::PumpUntil([&] { return Board().Action() == 0; }));
  EXPECT_TRUE(Writes({reg::GPI_DIRECTION_REG}).empty());
}

// With the unit unplugged nobody takes the trigger request: the change is
// kept, and the registers reach the unit when it is back.
TEST_F(PagesOnUnit, TriggerChangeWithoutAUnitDoesNotWait) {
  nelvo::gui_test::Sim().detach();
  ASSERT_TRUE(TickUntil([&] { return nelvo::g_boardIsOpen.load() == 0; }));
  panel_->SelectItem(views::kItemTrigger);
  nelvo::gui_test::Redraw(panel_);
  Check(panel_, 9234, true);
  EXPECT_EQ(nelvo::Config().Triggers().Filter1, 0x400000u);
  ClearLog();
  nelvo::gui_test::Sim().attach();
  ASSERT_TRUE(TickUntil([&] {
    return nelvo::g_boardIsOpen.load() == 1 && !Writes({reg::TRIG1_FILTER_REG}).empty();
  }));
  EXPECT_EQ(Writes({reg::TRIG1_FILTER_REG}).back().value, 0x400000u);
}

}  // namespace
