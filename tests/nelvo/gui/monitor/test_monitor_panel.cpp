#include <gtest/gtest.h>
#include <wx/notebook.h>
#include <wx/uiaction.h>
#include <wx/wx.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "nelvo/backend/app/settings_startup.h"
#include "nelvo/backend/decode/bin2message.h"
#include "nelvo/backend/decode/bus_state.h"
#include "nelvo/backend/views/frame/list_state.h"
#include "nelvo/backend/views/frame/top_strip.h"
#include "nelvo/gui/frame/my_app.h"
#include "nelvo/gui/frame/my_frame.h"
#include "nelvo/gui/frame/my_panels.h"
#include "nelvo/gui/frame/my_top_labels.h"
#include "nelvo/gui/frame/right_panel_pages.h"
#include "nelvo/gui/frame/my_status_bar.h"
#include "nelvo/gui/monitor/my_monitor_panel.h"
#include "nelvo/gui/monitor/screen_painter.h"
#include "nelvo/gui/views/my_canvas.h"
#include "platform/base.h"
#include "platform/files.h"
#include "platform/services.h"
#include "tests/nelvo/backend/decode/test_decoder_support.h"
#include "tests/nelvo/backend/views/views_support.h"
#include "tests/nelvo/gui/gui_fixture.h"
#include "tests/nelvo/gui/main_frame_on_fake.h"
#include "tests/support/wx_input.h"

namespace views = nelvo::views;
using nelvo::gui_test::Pump;
using nelvo::gui_test::Redraw;

namespace {

// A main frame on a fake back end, with a hand-made trace decoded into the
// tmp folder: a write, a NAK, a parity error, a reset, status reads and a
// bank switch.
class MonitorPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    nelvo::settings::ListText().text_size = 0;
    frame_ = nelvo::gui_test::ShowMainFrameOnFake();
    panel_ = frame_->monitor_panel();
  }
  void TearDown() override { nelvo::gui_test::CloseMainFrameOnFake(frame_); }
  void Decode() {
    using namespace nelvo;
    for (auto& device : g_busTables.devices) device = DeviceEntry{};
    const std::filesystem::path trace = platform::Folder("tmp") / "hand.ktr";
    test::TraceBuilder t(trace);
    t.Frame(test::Ping({1}));
    t.Frame(test::Access(kOpWrite, 0, 0x46, 0x15));
    t.Frame(test::Access(kOpWrite, 5, 0x26, 0xA5));
    t.Frame(test::Access(kOpWrite, 3, 0x10, 0x99, false, true));
    t.Frame(test::Ping({1}), {}, kTraceFlagParity);
    t.Event(kKindIdle);  // a bus reset
    for (int i = 0; i < 40; ++i) t.Frame(test::Access(kOpRead, 5, 0x40 + (i % 8), uint8_t(i)));
    t.Frame(test::Access(kOpWrite, 5, 0x70, 0));  // device 5 to bank 1
    t.End();
    t.Close();
    Bin2Message decoder;
    ASSERT_EQ(decoder.ParseRec(trace), 0);
  }
  void ShowList() {
    frame_->top_labels()->ShowViewPage5();
    nelvo::gui_test::Redraw(panel_);
  }
  // A strip button pressed: the list kind changes and the panel repaints.
  void ChooseOnStrip(int id) {
    wxWindow* button = frame_->top_labels()->control(id);
    ASSERT_NE(button, nullptr);
    // A user cannot press a button that is greyed out.
    ASSERT_TRUE(button->IsEnabled()) << id;
    wxCommandEvent e(wxEVT_BUTTON, id);
    e.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(e);
    nelvo::gui_test::Redraw(panel_);
  }
  std::vector<std::string> Heads() {
    std::vector<std::string> out;
    for (const views::Item& i : panel_->last_screen().items)
      if (i.shape == views::Shape::kRowHead) out.push_back(i.label + " " + i.value);
    return out;
  }

  qvo::test::TempBase base_;
  MyFrame* frame_ = nullptr;
  MyMonitorPanel* panel_ = nullptr;
};

TEST_F(MonitorPanel, ShowsTheDecodedTraceAsTheSyntheticList) {
  Decode();
  ShowList();
  ASSERT_TRUE(panel_->shown());
  EXPECT_EQ(panel_->current_item(), views::kItemList);
  EXPECT_GT(panel_->GetSize().x, 500);
  const std::vector<std::string> heads = Heads();
  ASSERT_GE(heads.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(heads.begin(), heads.begin() + 6),
            (std::vector<std::string>{"Frame 1", "Frame 2", "Frame 3", "Frame 4", "Frame 5", "RESET ----"}));
  const views::Screen& s = panel_->last_screen();
  ASSERT_NE(s.FindLabel("Parity Error"), nullptr);
  ASSERT_NE(s.FindLabel("HStart"), nullptr);
  EXPECT_EQ(s.FindLabel("HStart")->value, "10 (0xa) ");
  ASSERT_NE(s.FindLabel("ENUMERATION"), nullptr);
  EXPECT_NE(s.FindLabel("BUS RESET"), nullptr);
  // The frame with the NAK and the one with the parity error are red.
  int red = 0;
  for (const views::Item& i : s.items) red += i.shape == views::Shape::kBand && i.colours[0] == views::Bgr(255, 100, 100);
  EXPECT_GE(red, 2);
  EXPECT_EQ(views::g_listState.firstFrame, 1);
  EXPECT_GT(panel_->scroll_bar()->GetRange(), 40);
  const char* dir = std::getenv("QVO_SHOT_DIR");
  if (dir != nullptr) {
    const std::string path = std::string(dir) + "/monitor_synthetic.png";
    EXPECT_TRUE(nelvo::gui_test::SaveScreenshot(panel_, path.c_str()));
  }
}

TEST_F(MonitorPanel, ScrollArrowMovesOneRowAndTextSizesChangeThePitch) {
  Decode();
  ShowList();
  EXPECT_EQ(frame_->canvas()->list_start, 0);
  wxScrollBar* bar = panel_->scroll_bar();
  bar->SetThumbPosition(bar->GetThumbPosition() + 1);
  wxScrollEvent down(wxEVT_SCROLL_LINEDOWN, 9064, bar->GetThumbPosition(), wxVERTICAL);
  down.SetEventObject(bar);
  bar->GetEventHandler()->ProcessEvent(down);
  Redraw(panel_);
  EXPECT_EQ(frame_->canvas()->list_start, 1);
  EXPECT_EQ(Heads().front(), "Frame 2");

  const int pitch[] = {33, 29, 24};
  for (int size = 0; size < 3; ++size) {
    nelvo::settings::ListText().text_size = size;
    nelvo::gui_test::Redraw(panel_);
    std::vector<int> ys;
    for (const views::Item& i : panel_->last_screen().items)
      if (i.label == "Frame") ys.push_back(i.y);
    ASSERT_GE(ys.size(), 2u);
    // A frame row is two rows: fields and description.
    EXPECT_EQ(ys[1] - ys[0], 2 * pitch[size]) << size;
  }
}

TEST_F(MonitorPanel, NotebookCollapsesToHideAndOpensOnAPage) {
  ShowList();
  wxNotebook* nb = panel_->data_notebook();
  ASSERT_TRUE(nb->IsShownOnScreen());
  EXPECT_EQ(nb->GetPageCount(), 9u);
  EXPECT_EQ(nb->GetPageText(1), "Statistics");
  EXPECT_EQ(nb->GetSize().y, 30);
  nb->SetSelection(1);  // raises the page-changed event
  Redraw(panel_);
  EXPECT_FALSE(panel_->notebook_collapsed());
  EXPECT_EQ(nb->GetSize().y, 350);
  nb->SetSelection(0);
  Redraw(panel_);
  EXPECT_TRUE(panel_->notebook_collapsed());
  EXPECT_EQ(nb->GetSize().y, 30);
}

TEST_F(MonitorPanel, EachItemShowsExactlyItsControls) {
  std::memset(nelvo::g_busTables.portSeen, 0, sizeof nelvo::g_busTables.portSeen);
  frame_->top_labels()->ShowViewPage5();
  ASSERT_TRUE(nelvo::gui_test::PumpUntil([&] { return panel_->IsShownOnScreen(); }));
  auto shown = [&] {
    const std::vector<int> ids = panel_->ShownControlIds();
    return std::set<int>(ids.begin(), ids.end());
  };
  auto range = [](std::set<int>& s, int a, int b) {
    for (int i = a; i <= b; ++i) s.insert(i);
  };
  EXPECT_EQ(shown(), (std::set<int>{8896, 9064}));  // the list item

  panel_->SelectItem(views::kItemHardware);
  EXPECT_EQ(shown(), (std::set<int>{8898, 8899, 8900, 8914, 8915, 8916, 8920, 9156, 9157, 9158}));

  panel_->SelectItem(views::kItemTrigger);
  std::set<int> trig;
  for (int k = 0; k < 26; ++k)
    if (k != 3 && (k < 10 || k > 13)) trig.insert(9234 + k), trig.insert(9260 + k);
  range(trig, 9181, 9198);
  range(trig, 9200, 9217);
  range(trig, 9219, 9233);
  range(trig, 9286, 9292);
  EXPECT_EQ(shown(), trig);
  EXPECT_FALSE(panel_->controls(9257)[0]->IsEnabled());

  panel_->SelectItem(views::kItemPcmMonitor);
  std::set<int> pcm = {8802, 8804, 8805, 8807, 8808, 8809, 8810, 8811, 8812, 9159, 9160, 9161,
                       9162, 9163, 9165, 9166, 9167, 9168, 9177};
  range(pcm, 9169, 9176);
  // The stream buttons show the active data ports, none here.
  EXPECT_EQ(shown(), pcm);
  for (wxWindow* w : panel_->controls(8805)) EXPECT_TRUE(w->IsShownOnScreen());
  EXPECT_EQ(panel_->controls(8805).size(), 3u);

  panel_->SelectItem(views::kItemPlatform);
  EXPECT_EQ(shown(), (std::set<int>{8897}));

  panel_->SelectItem(views::kItemGpiConfig);
  std::set<int> gpi;
  range(gpi, 8831, 8837);
  range(gpi, 8839, 8845);
  range(gpi, 8847, 8853);
  range(gpi, 8855, 8861);
  range(gpi, 8863, 8869);
  range(gpi, 8871, 8877);
  range(gpi, 8879, 8885);
  range(gpi, 8887, 8893);
  EXPECT_EQ(shown(), gpi);

  EXPECT_EQ(panel_->SelectItem(0x400), 0x400);
  std::set<int> ports = {5105};
  range(ports, 8767, 8778);
  range(ports, 8784, 8799);
  EXPECT_EQ(shown(), ports);
  // The register map keeps the device row only; its "Port" label goes too.
  EXPECT_EQ(panel_->SelectItem(0x401), 0x401);
  std::set<int> devices = {5105};
  range(devices, 8767, 8778);
  EXPECT_EQ(shown(), devices);
  EXPECT_FALSE(panel_->controls(5105)[1]->IsShown());
  EXPECT_EQ(panel_->SelectItem(0x400), 0x400);
  EXPECT_EQ(shown(), ports);

  EXPECT_EQ(panel_->SelectItem(0x402), 0x402);
  EXPECT_EQ(shown(), (std::set<int>{0}));  // the overview grid

  panel_->SelectItem(views::kItemStatistics);
  std::set<int> criteria;  // thirteen rows of criteria controls
  range(criteria, 9303, 9315);
  range(criteria, 9319, 9331);
  range(criteria, 9335, 9347);
  EXPECT_EQ(shown(), criteria);
  panel_->SelectItem(views::kItemPortDetail);
  EXPECT_EQ(shown(), (std::set<int>{8896, 9064, 9144, 9145, 9155}));
  panel_->SelectItem(views::kItemFrameView);
  EXPECT_EQ(shown(), (std::set<int>{8896, 9064}));
  panel_->SelectItem(views::kItemScript);
  EXPECT_EQ(shown(), (std::set<int>{9064}));
}

// "Registers" on the strip, then its third sub-item button: the labelled
// overview grid of every device's ports.
TEST_F(MonitorPanel, ThirdRegistersButtonShowsTheOverviewGrid) {
  frame_->ShowView(9);
  ASSERT_TRUE(nelvo::gui_test::PumpUntil(
      [&] { return frame_->top_labels()->control(views::kIdItemGroup1 + 3)->IsShownOnScreen(); }));
  // Real clicks: "Registers", "Total map", then "Overview".
  auto click = [&](int id) {
    wxWindow* button = frame_->top_labels()->control(id);
    ASSERT_TRUE(button->IsEnabled()) << id;
    qvo::test::Input sim;
    const wxRect r = button->GetScreenRect();
    ASSERT_TRUE(sim.MouseMove(r.x + r.width / 2, r.y + r.height / 2));
    ASSERT_TRUE(sim.MouseClick());
  };
  click(views::kIdItemGroup1 + 3);
  ASSERT_TRUE(nelvo::gui_test::PumpUntil([&] { return panel_->current_item() == 0x400; }));
  click(views::kIdItemSub0 + 1);
  ASSERT_TRUE(nelvo::gui_test::PumpUntil([&] { return panel_->current_item() == 0x401; }));
  EXPECT_EQ(frame_->top_labels()->control(views::kIdItemSub0 + 2)->GetLabel(), "Overview");
  click(views::kIdItemSub0 + 2);
  ASSERT_TRUE(nelvo::gui_test::PumpUntil([&] { return panel_->current_item() == 0x402; }));
  nelvo::gui_test::Redraw(panel_);
  wxGrid* grid = panel_->info_grid();
  EXPECT_TRUE(grid->IsShownOnScreen());
  EXPECT_EQ(grid->GetSize(), wxSize(1220, 353));
  ASSERT_EQ(grid->GetNumberCols(), 16);
  ASSERT_EQ(grid->GetNumberRows(), 17);
  EXPECT_EQ(grid->GetRowLabelSize(), 100);
  EXPECT_EQ(grid->GetColLabelSize(), 30);
  EXPECT_EQ(grid->GetColSize(15), 70);
  EXPECT_EQ(grid->GetRowLabelValue(0), "Control Port");
  EXPECT_EQ(grid->GetRowLabelValue(1), "Data port 0");
  EXPECT_EQ(grid->GetRowLabelValue(16), "Data port 15");
  EXPECT_EQ(grid->GetColLabelValue(0), "Device 0");
  EXPECT_EQ(grid->GetColLabelValue(11), "Device 11");
  EXPECT_EQ(grid->GetColLabelValue(12), "Group 12");
  EXPECT_EQ(grid->GetColLabelValue(13), "Group 13");
  EXPECT_EQ(grid->GetColLabelValue(14), "Monitor");
  EXPECT_EQ(grid->GetColLabelValue(15), "Broadcast");
  EXPECT_EQ(grid->GetCellValue(5, 5), "");
  // Read from the window: the screen context may return an older picture.
    EXPECT_TRUE(nelvo::gui_test::Screenshot(panel_).SaveFile("monitor_overview_grid.png", wxBITMAP_TYPE_PNG));
  // Back to the register list: the grid goes.
  ChooseOnStrip(views::kIdItemSub0);
  EXPECT_EQ(panel_->current_item(), 0x400);
  EXPECT_FALSE(grid->IsShownOnScreen());
}

// Waits, bounded, until the filter or search result has reached the lists,
// then repaints.
bool SettleJobs(MyFrame* frame, MyMonitorPanel* panel) {
  const bool settled = nelvo::gui_test::PumpUntil([frame] { return !frame->canvas()->index_jobs_busy(); });
  nelvo::gui_test::Redraw(panel);
  return settled;
}

// Pixels of the notice's background where the list area shows it.
int NoticePixels(MyMonitorPanel* panel) {
  const wxImage shot = nelvo::gui_test::Screenshot(panel);
  int n = 0;
  for (int y = MyMonitorPanel::kListNoticeY; y < MyMonitorPanel::kListNoticeY + 16; ++y)
    for (int x = MyMonitorPanel::kListNoticeX; x < MyMonitorPanel::kListNoticeX + 150; ++x)
      if (nelvo::gui_test::Near(shot, x, y, wxColour(255, 255, 220), 6)) ++n;
  return n;
}

// Include with a device and no message kind keeps no message: the empty
// list says why.
TEST_F(MonitorPanel, IncludeWithoutAMessageKindSaysSoInTheList) {
  Decode();
  ShowList();
  ChooseOnStrip(views::kIdFilter);
  MyRightLabels* right = frame_->right_labels();
  auto press = [&](int id) {
    wxCommandEvent e(wxEVT_BUTTON, id);
    e.SetEventObject(right->FindWindow(id));
    right->GetEventHandler()->ProcessEvent(e);
  };
  press(views::kIdFilterDevice0 + 5);
  press(views::kIdFilterInclude);
  ASSERT_TRUE(SettleJobs(frame_, panel_));
  ASSERT_TRUE(views::g_listState.filterOn);
  EXPECT_TRUE(Heads().empty());
  EXPECT_EQ(panel_->list_notice(), "no message kind selected");
  EXPECT_GT(NoticePixels(panel_), 100);
  // Read from the window: the screen context may return an older picture.
    EXPECT_TRUE(nelvo::gui_test::Screenshot(panel_).SaveFile("list_no_message_kind.png", wxBITMAP_TYPE_PNG));
  // "Read" ticked: device 5's reads, and nothing to explain.
  auto* read = dynamic_cast<wxCheckBox*>(right->filter_page().control(6069));
  ASSERT_NE(read, nullptr);
  read->SetValue(true);
  wxCommandEvent ticked(wxEVT_CHECKBOX, 6069);
  ticked.SetEventObject(read);
  ticked.SetInt(1);
  read->GetEventHandler()->ProcessEvent(ticked);
  ASSERT_TRUE(SettleJobs(frame_, panel_));
  EXPECT_FALSE(Heads().empty());
  EXPECT_EQ(panel_->list_notice(), "");
  EXPECT_EQ(NoticePixels(panel_), 0);
}

// A list whose index file was cut short says that its file could not be
// read, for every list kind, instead of staying blank.
TEST_F(MonitorPanel, ACutListFileIsSaidInTheListArea) {
  using namespace nelvo;
  for (auto& device : g_busTables.devices) device = DeviceEntry{};
  const std::filesystem::path tmp = platform::Folder("tmp");
  {
    test::TraceBuilder t(tmp / "events.ktr");
    t.Frame(test::Ping({1}));                      // enumeration
    t.Frame(test::Ping({1}, true));                // SSP
    t.Frame(test::Access(kOpWrite, 0, 0x46, 0x15));
    t.Frame(test::Ping({1, 2}, false, true));      // interrupt
    t.Frame(test::Ping({1}), {}, kTraceFlagParity);  // error
    t.Frame(test::Access(kOpRead, 0, 0x40, 1));
    t.End();
    t.Close();
    Bin2Message decoder;
    ASSERT_EQ(decoder.ParseRec(tmp / "events.ktr"), 0);
  }
  ShowList();
  // The search list's file, from the strip's search field.
  auto* field = dynamic_cast<wxTextCtrl*>(frame_->top_labels()->control(views::kIdSearchField));
  ASSERT_NE(field, nullptr);
  field->SetValue("read");
  wxCommandEvent enter(wxEVT_TEXT_ENTER, views::kIdSearchField);
  enter.SetEventObject(field);
  frame_->top_labels()->GetEventHandler()->ProcessEvent(enter);
  ASSERT_TRUE(SettleJobs(frame_, panel_));
  const struct {
    int button;
    const char* file;
  } kinds[] = {{views::kIdExploded, "sf.idx"},      {views::kIdDetailed, "sf.idx"},
               {views::kIdSynthetic, "sf_nolost.idx"}, {views::kIdApplication, "sf_nolost.idx"},
               {views::kIdSearch, "search_sfsmc.idx"}, {views::kIdBankSsp, "ssp.idx"},
               {views::kIdEnumeration, "enum.idx"},  {views::kIdInterrupt, "int.idx"},
               {views::kIdErrors, "errors.idx"}};
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.file);
    ChooseOnStrip(k.button);
    EXPECT_EQ(panel_->list_notice(), "");
    const std::filesystem::path file = tmp / k.file;
    const std::string whole = platform::ReadFile(file).value_or("");
    ASSERT_GE(whole.size(), 136u);
    ASSERT_TRUE(platform::AtomicWrite(file, whole.substr(0, whole.size() - 100)));
    ChooseOnStrip(k.button);
    EXPECT_EQ(panel_->list_notice(), std::string("The list file ") + k.file + " could not be read");
    EXPECT_GT(NoticePixels(panel_), 100);
    if (k.button == views::kIdSynthetic) {
      // Read from the window: the screen context may return an older picture.
    EXPECT_TRUE(nelvo::gui_test::Screenshot(panel_).SaveFile("list_file_cut.png", wxBITMAP_TYPE_PNG));
    }
    ASSERT_TRUE(platform::AtomicWrite(file, whole));
  }
}

TEST_F(MonitorPanel, SetShownFalseLeavesNoWidth) {
  ShowList();
  EXPECT_GT(panel_->GetSize().x, 0);
  panel_->SetShown(false);
  Redraw(frame_);
  EXPECT_FALSE(panel_->shown());
  EXPECT_EQ(panel_->GetSize().x, 0);
  EXPECT_EQ(panel_->GetMaxSize().x, 0);
}

template <typename T>
T* GpiControl(MyMonitorPanel* panel, int id) {
  return dynamic_cast<T*>(panel->controls(id).front());
}

void SendToPanel(MyMonitorPanel* panel, wxEventType type, int id) {
  wxCommandEvent e(type, id);
  e.SetEventObject(panel->controls(id).front());
  panel->GetEventHandler()->ProcessEvent(e);
}

TEST_F(MonitorPanel, WiresCoverTheNextColumns) {
  panel_->SetShown(true);
  panel_->SelectItem(views::kItemGpiConfig);
  ASSERT_TRUE(nelvo::gui_test::PumpUntil([&] { return GpiControl<wxCheckBox>(panel_, 8832)->IsShownOnScreen(); }));
  // Only the "Enable" boxes can be used at first.
  EXPECT_TRUE(GpiControl<wxCheckBox>(panel_, 8832)->IsEnabled());
  EXPECT_FALSE(GpiControl<wxComboBox>(panel_, 8856)->IsEnabled());
  EXPECT_EQ(GpiControl<wxGrid>(panel_, 8863)->GetCellValue(1, 1), "On");

  GpiControl<wxCheckBox>(panel_, 8832)->SetValue(true);
  SendToPanel(panel_, wxEVT_CHECKBOX, 8832);
  ASSERT_TRUE(GpiControl<wxComboBox>(panel_, 8856)->IsEnabled());
  GpiControl<wxComboBox>(panel_, 8856)->SetSelection(2);
  SendToPanel(panel_, wxEVT_COMBOBOX, 8856);
  EXPECT_FALSE(GpiControl<wxCheckBox>(panel_, 8833)->IsEnabled());
  EXPECT_FALSE(GpiControl<wxCheckBox>(panel_, 8834)->IsEnabled());
  EXPECT_TRUE(GpiControl<wxCheckBox>(panel_, 8835)->IsEnabled());
  EXPECT_EQ(GpiControl<wxGrid>(panel_, 8864)->GetNumberRows(), 8);
  EXPECT_EQ(GpiControl<wxGrid>(panel_, 8864)->GetCellValue(7, 0), "0x07");
  EXPECT_EQ(panel_->gpi_tables().column(1).lineMask, 0x0E);
}

// The name field and the state cells take no ';' (it would end the value in
// the state file): what they show is what the column keeps.
TEST_F(MonitorPanel, GpiNamesTakeNoSemicolon) {
  panel_->SetShown(true);
  panel_->SelectItem(views::kItemGpiConfig);
  ASSERT_TRUE(nelvo::gui_test::PumpUntil([&] { return GpiControl<wxCheckBox>(panel_, 8832)->IsShownOnScreen(); }));
  GpiControl<wxCheckBox>(panel_, 8832)->SetValue(true);
  SendToPanel(panel_, wxEVT_CHECKBOX, 8832);
  GpiControl<wxTextCtrl>(panel_, 8848)->SetValue("Mode;A");  // sends its text event
  EXPECT_EQ(GpiControl<wxTextCtrl>(panel_, 8848)->GetValue(), "ModeA");
  EXPECT_EQ(panel_->gpi_tables().column(1).name, "ModeA");

  auto* grid = GpiControl<wxGrid>(panel_, 8864);
  grid->SetCellValue(1, 1, "Busy;now");
  wxGridEvent changed(8864, wxEVT_GRID_CELL_CHANGED, grid, 1, 1);
  panel_->GetEventHandler()->ProcessEvent(changed);
  EXPECT_EQ(grid->GetCellValue(1, 1), "Busynow");
  EXPECT_EQ(panel_->gpi_tables().column(1).stateNames[1], "Busynow");
}

// A name longer than its column keeps is cut between two characters: the
// field and the cell show what the column keeps, never an empty text, and
// the saved file loads back into the fields.
TEST_F(MonitorPanel, LongGpiNamesAreCutBetweenCharacters) {
  panel_->SetShown(true);
  panel_->SelectItem(views::kItemGpiConfig);
  auto* name = GpiControl<wxTextCtrl>(panel_, 8848);
  ASSERT_TRUE(nelvo::gui_test::PumpUntil([&] { return name->IsShownOnScreen(); }));
  GpiControl<wxCheckBox>(panel_, 8832)->SetValue(true);
  SendToPanel(panel_, wxEVT_CHECKBOX, 8832);
  const wxString u(wxUniChar(0xFC));  // "ü", two bytes in UTF-8
  const auto repeat = [&](int n) {
    wxString s;
    for (int i = 0; i < n; ++i) s += u;
    return s;
  };
  name->SetValue(repeat(64));  // sends its text event
  EXPECT_EQ(name->GetValue(), repeat(63));
  EXPECT_EQ(panel_->gpi_tables().column(1).name, repeat(63).utf8_string());
  // Typed on at the end: the field keeps its 63.
  name->SetInsertionPointEnd();
  name->WriteText(u);
  EXPECT_EQ(name->GetValue(), repeat(63));

  auto* grid = GpiControl<wxGrid>(panel_, 8864);
  grid->SetCellValue(1, 1, repeat(40));
  wxGridEvent changed(8864, wxEVT_GRID_CELL_CHANGED, grid, 1, 1);
  panel_->GetEventHandler()->ProcessEvent(changed);
  EXPECT_EQ(grid->GetCellValue(1, 1), repeat(39));

  const std::filesystem::path file = platform::Folder("tmp") / "long.csv";
  ASSERT_TRUE(panel_->SaveGpiStates(1, file));
  name->ChangeValue("other");
  ASSERT_TRUE(panel_->LoadGpiStates(1, file));
  EXPECT_EQ(name->GetValue(), repeat(63));
  EXPECT_EQ(grid->GetCellValue(1, 1), repeat(39));
}

TEST_F(MonitorPanel, ListShowsStateNamesOfALoadedFile) {
  using namespace nelvo;
  for (auto& device : g_busTables.devices) device = DeviceEntry{};
  const std::filesystem::path trace = platform::Folder("tmp") / "gpi.ktr";
  {
    test::TraceBuilder t(trace);
    t.Frame(test::Ping({1}));
    t.gpi = 0x0A;
    t.Frame(test::Ping({1}));
    t.End();
    t.Close();
    Bin2Message decoder;
    ASSERT_EQ(decoder.ParseRec(trace), 0);
  }
  const std::filesystem::path file = platform::Folder("tmp") / "bus.csv";
  ASSERT_TRUE(platform::AtomicWrite(file, "name,Mode;\r\nwires,3;\r\n0, Idle;\r\n5, Busy;\r\n"));
  ASSERT_TRUE(panel_->LoadGpiStates(1, file));
  EXPECT_EQ(GpiControl<wxTextCtrl>(panel_, 8848)->GetValue(), "Mode");
  EXPECT_EQ(GpiControl<wxComboBox>(panel_, 8856)->GetSelection(), 2);
  GpiControl<wxCheckBox>(panel_, 8832)->SetValue(true);
  SendToPanel(panel_, wxEVT_CHECKBOX, 8832);

  views::g_listState.showGpi = true;
  frame_->top_labels()->ShowViewPage5();
  nelvo::gui_test::Redraw(panel_);
  std::vector<std::string> values;
  for (const views::Item& i : panel_->last_screen().items)
    if (i.label.rfind("Mode", 0) == 0) values.push_back(i.value);
  ASSERT_GE(values.size(), 2u);
  EXPECT_EQ(values[0], "Idle (0x00)");
  EXPECT_EQ(values[1], "Idle -> Busy (0x05)");
}

// The strip's Detailed and Application buttons switch the monitor panel to
// those lists.
TEST_F(MonitorPanel, StripButtonsShowTheDetailedAndApplicationLists) {
  Decode();
  ShowList();
  ChooseOnStrip(views::kIdDetailed);
  ASSERT_EQ(views::g_listState.listKind, views::kListDetailed);
  const views::Screen& s = panel_->last_screen();
  ASSERT_NE(s.FindLabel("Frame shape"), nullptr);
  EXPECT_NE(s.FindLabel("Control Word"), nullptr);
  std::vector<int> headYs;
  for (const views::Item& i : s.items)
    if (i.shape == views::Shape::kRowHead && i.label == "Frame") headYs.push_back(i.y);
  ASSERT_GE(headYs.size(), 2u);
  EXPECT_GE(headYs[1] - headYs[0], 2 * views::MetricsForSize(0).rowPitch());  // two rows a frame
  // The parity frame is red on both rows.
  int red = 0;
  for (const views::Item& i : s.items) red += i.shape == views::Shape::kBand && i.colours[0] == views::Bgr(255, 100, 100);
  EXPECT_GE(red, 4);  // the NAK frame and the parity frame, two rows each

  ChooseOnStrip(views::kIdApplication);
  ASSERT_EQ(views::g_listState.listKind, views::kListApplication);
  const views::Screen& a = panel_->last_screen();
  EXPECT_EQ(a.FindLabel("Control Word"), nullptr);
  ASSERT_NE(a.FindLabel("ENUMERATION"), nullptr);
  ASSERT_NE(a.FindLabel("DA"), nullptr);
  EXPECT_EQ(a.FindLabel("DA")->value, "0");
  ASSERT_NE(a.FindLabel("Parity Error"), nullptr);
  EXPECT_EQ(a.FindLabel("Parity Error")->style, 54);
}

// The strip's Errors, Enumeration, Interrupt and Bank/SSP buttons show their
// lists in the panel, read from the decoder's event files.
TEST_F(MonitorPanel, EventListKindsChosenOnTheStrip) {
  Decode();
  ShowList();
  ChooseOnStrip(views::kIdErrors);
  ASSERT_EQ(views::g_listState.listKind, views::kListErrors);
  // The parity error is the trace's one error record (the NAK is an answer).
  EXPECT_EQ(Heads(), (std::vector<std::string>{"Frame 5"}));
  const views::Screen& errors = panel_->last_screen();
  ASSERT_NE(errors.FindLabel("Parity Error"), nullptr);
  EXPECT_EQ(errors.FindLabel("HStart"), nullptr);  // no register cells here
  EXPECT_EQ(panel_->scroll_bar()->GetRange(), 1);

  ChooseOnStrip(views::kIdEnumeration);
  ASSERT_EQ(views::g_listState.listKind, views::kListEnumeration);
  const std::vector<std::string> enumHeads = Heads();
  EXPECT_NE(std::find(enumHeads.begin(), enumHeads.end(), "RESET ----"), enumHeads.end());
  EXPECT_NE(panel_->last_screen().FindLabel("BUS RESET"), nullptr);

  // The reads of the status registers are interrupt traffic, described as
  // in the Application list.
  ChooseOnStrip(views::kIdInterrupt);
  ASSERT_EQ(views::g_listState.listKind, views::kListInterrupt);
  const std::vector<std::string> intHeads = Heads();
  ASSERT_FALSE(intHeads.empty());
  EXPECT_EQ(intHeads[0], "Frame 6");
  ASSERT_NE(panel_->last_screen().FindLabel("Read"), nullptr);
  EXPECT_EQ(panel_->last_screen().FindLabel("Read")->x, 5 + 355);  // text size 0

  ChooseOnStrip(views::kIdBankSsp);
  ASSERT_EQ(views::g_listState.listKind, views::kListBankSsp);
  const std::vector<std::string> sspHeads = Heads();
  EXPECT_NE(std::find(sspHeads.begin(), sspHeads.end(), "RESET ----"), sspHeads.end());
  const views::Screen& ssp = panel_->last_screen();
  ASSERT_NE(ssp.FindLabel("BANK SWITCH"), nullptr);
  EXPECT_EQ(ssp.FindLabel("BANK SWITCH")->value, "--> 1");
  ASSERT_NE(ssp.FindLabel("Slaves"), nullptr);
  EXPECT_EQ(ssp.FindLabel("Slaves")->x, 5 + 265);
  // What the panel painted: the reset band across the width, and the lime
  // value box of the device the bank switch addressed.
  const wxImage shot = nelvo::gui_test::Screenshot(panel_);
  const views::Item* resetBand = nullptr;
  const views::Item* device5 = nullptr;
  for (const views::Item& i : ssp.items) {
    if (i.shape == views::Shape::kBand && i.colours[0] == views::Bgr(255, 255, 100)) resetBand = &i;
    // The first "5" of the row is the bank cell, the second the SSP counter.
    if (device5 == nullptr && i.shape == views::Shape::kCell && i.label == "5" &&
        i.y == ssp.FindLabel("BANK SWITCH")->y)
      device5 = &i;
  }
  ASSERT_NE(resetBand, nullptr);
  ASSERT_NE(device5, nullptr);
  const auto rgb = [&](int x, int y) {
    return std::vector<int>{shot.GetRed(x, y), shot.GetGreen(x, y), shot.GetBlue(x, y)};
  };
  const char* dir = std::getenv("QVO_SHOT_DIR");
  if (dir != nullptr) { EXPECT_TRUE(shot.SaveFile(std::string(dir) + "/monitor_bank_ssp.png", wxBITMAP_TYPE_PNG)); }
  EXPECT_EQ(device5->value, "1");
  EXPECT_EQ(device5->style, 92);  // addressed, not enumerated
  EXPECT_EQ(rgb(shot.GetWidth() - 40, resetBand->y + 4), (std::vector<int>{255, 255, 100}));
  EXPECT_EQ(rgb(device5->x + 2, device5->y + device5->h - 3), (std::vector<int>{200, 255, 0}));
}


// The strip's Exploded button: the first message with its control word as
// boxes of bit fields. A clock stop, then a write to device 2, register
// 0x60, data 0x5A whose static sync byte is 0x31 (an error row).
TEST_F(MonitorPanel, ExplodedListDrawsTheBitFieldBoxes) {
  nelvo::IndexRecord write = nelvo::test::Rec(nelvo::kIdxFrame, 7, 3, 0);
  const uint8_t bytes[6] = {0xB2, 0x00, 0x60, 0x31, 0x2D, 0x01};
  std::memcpy(write.controlBytes, bytes, 6);
  nelvo::test::WriteIndex(platform::Folder("tmp") / "sf.idx", {nelvo::test::Rec(nelvo::kIdxClockStop, 0, 2, 0), write});
  nelvo::g_indexCounts.messages = 2;
  ShowList();
  wxCommandEvent click(wxEVT_BUTTON, views::kIdExploded);
  click.SetEventObject(frame_->top_labels()->control(views::kIdExploded));
  frame_->top_labels()->GetEventHandler()->ProcessEvent(click);
  ShowList();
  ASSERT_EQ(views::g_listState.listKind, views::kListExploded);

  const views::Screen& s = panel_->last_screen();
  EXPECT_EQ(Heads(), (std::vector<std::string>{"CLOCK STOPPED", "Frame 7"}));
  EXPECT_NE(s.FindLabel("BANK SWITCH"), nullptr);
  EXPECT_EQ(panel_->scroll_bar()->GetRange(), 2);
  EXPECT_EQ(panel_->scroll_bar()->GetThumbSize(), 1);
  EXPECT_EQ(views::g_listState.firstFrame, 7);

  const int pitch = views::MetricsForSize(0).rowPitch();
  const wxImage shot = nelvo::gui_test::Screenshot(panel_);
  auto at = [&](int x, int y) { return wxColour(shot.GetRed(x, y), shot.GetGreen(x, y), shot.GetBlue(x, y)); };
  // Left of the cells: the clock row's yellow band, the message's red one.
  EXPECT_EQ(at(2, 20), wxColour(255, 255, 100));
  EXPECT_EQ(at(2, 20 + pitch), wxColour(255, 100, 100));
  // Boxes from y 160, 44 high: PREQ green, Static Sync grey, ACK white;
  // the panel's grey below them.
  EXPECT_EQ(at(38, 201), wxColour(98, 240, 98));
  EXPECT_EQ(at(438, 201), wxColour(190, 190, 190));
  EXPECT_EQ(at(888, 201), wxColour(255, 255, 255));
  EXPECT_EQ(at(38, 210), wxColour(220, 220, 220));
  // The register address digits are drawn in (60, 60, 60).
  int digitPixels = 0;
  for (int y = 174; y < 200; ++y)
    for (int x = 240; x < 420; ++x) digitPixels += at(x, y) == wxColour(60, 60, 60);
  EXPECT_GT(digitPixels, 16);
  EXPECT_TRUE(nelvo::gui_test::SaveScreenshot(panel_, "nelvo_exploded_list.png"));

  // The list leaves the page size as it found it.
  views::g_listState.listPageRows = 123;
  ShowList();
  EXPECT_EQ(views::g_listState.listPageRows, 123);
  nelvo::g_indexCounts.messages = 0;
}

// A ping at text size L in a 1,200 px window with a right-hand page open:
// the diagram narrows to end left of the scroll bar, its last boxes seen,
// every label and digit inside its box and clear of the next digit.
TEST_F(MonitorPanel, ExplodedDiagramNarrowsToTheListLeftOfTheScrollBar) {
  frame_->SetClientSize(1200, 1058);
  Redraw(frame_);
  nelvo::IndexRecord ping = nelvo::test::Rec(nelvo::kIdxFrame, 7, 3, 0);
  const uint8_t bytes[6] = {0x00, 0x00, 0x00, 0xB1, 0x00, 0x09};
  std::memcpy(ping.controlBytes, bytes, 6);
  nelvo::test::WriteIndex(platform::Folder("tmp") / "sf.idx", {ping});
  nelvo::g_indexCounts.messages = 1;
  ShowList();
  ChooseOnStrip(views::kIdFilter);
  ChooseOnStrip(views::kIdExploded);
  ASSERT_EQ(views::g_listState.listKind, views::kListExploded);
  ASSERT_TRUE(frame_->right_labels()->IsShownOnScreen());
  ASSERT_TRUE(panel_->scroll_bar()->IsShownOnScreen());
  const int scrollX = panel_->scroll_bar()->GetPosition().x;
  ASSERT_LT(scrollX, 1085) << "the panel is wide enough for the whole diagram";

  const views::BitDiagram& diagram = panel_->last_bit_diagram();
  ASSERT_EQ(diagram.boxes.size(), 14u);
  EXPECT_EQ(diagram.boxes.back().label, "ACK");
  wxBitmap bitmap(10, 10);
  wxMemoryDC dc(bitmap);
  nelvo::gui::TextWidthCache widths;
  for (size_t n = 0; n < diagram.boxes.size(); ++n) {
    const views::BitFieldBox& b = diagram.boxes[n];
    EXPECT_LE(b.x + b.width, scrollX) << b.label;
    EXPECT_LE(4 + widths.Get(dc, b.label, b.points, false), b.width) << b.label;
    if (n > 0) EXPECT_EQ(b.x, diagram.boxes[n - 1].x + diagram.boxes[n - 1].width) << b.label;
  }
  // The digits of one box in one size.
  std::map<int, std::set<int>> sizes;
  for (const views::BitDigits& d : diagram.digits) {
    int end = 0;
    for (const views::BitFieldBox& b : diagram.boxes)
      if (d.x >= b.x && d.x < b.x + b.width) {
        end = b.x + b.width;
        sizes[b.x].insert(d.points);
      }
    for (const views::BitDigits& e : diagram.digits)
      if (e.x > d.x && e.x < end) end = std::min(end, e.x);
    EXPECT_LE(d.x + widths.Get(dc, d.text, d.points, false), end) << "\"" << d.text << "\" at " << d.x;
  }
  for (const auto& [x, points] : sizes) EXPECT_EQ(points.size(), 1u) << "digits of the box at " << x;
  // On screen: NAK grey and ACK green, left of the scroll bar.
  const wxImage shot = nelvo::gui_test::Screenshot(panel_);
  EXPECT_TRUE(wxBitmap(shot).SaveFile("nelvo_exploded_narrow.png", wxBITMAP_TYPE_PNG));
  const views::BitFieldBox& nak = diagram.boxes[diagram.boxes.size() - 2];
  const views::BitFieldBox& ack = diagram.boxes.back();
  auto at = [&](int x, int y) { return wxColour(shot.GetRed(x, y), shot.GetGreen(x, y), shot.GetBlue(x, y)); };
  EXPECT_EQ(at(nak.x + nak.width / 2, 201), wxColour(190, 190, 190));
  EXPECT_EQ(at(ack.x + ack.width / 2, 201), wxColour(98, 240, 98));
  nelvo::g_indexCounts.messages = 0;
}

}  // namespace
