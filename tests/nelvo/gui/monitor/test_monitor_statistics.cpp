// The configuration page's "Statistics": the decoder's counters against
// their references, with the three display modes of the strip.
#include <gtest/gtest.h>
#include <wx/wx.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "nelvo/backend/app/program_export.h"
#include "nelvo/backend/decode/bin2message.h"
#include "nelvo/backend/export/export_settings.h"
#include "nelvo/backend/export/my_export.h"
#include "nelvo/backend/views/frame/list_state.h"
#include "nelvo/backend/views/monitor/monitor_items.h"
#include "nelvo/backend/views/frame/top_strip.h"
#include "nelvo/gui/frame/my_app.h"
#include "nelvo/gui/frame/my_frame.h"
#include "nelvo/gui/frame/my_status_bar.h"
#include "nelvo/gui/frame/my_top_labels.h"
#include "nelvo/gui/frame/my_panels.h"
#include "nelvo/gui/monitor/my_monitor_panel.h"
#include "nelvo/gui/monitor/statistics_cell_fit.h"
#include "platform/base.h"
#include "platform/files.h"
#include "tests/nelvo/backend/decode/test_decoder_support.h"
#include "tests/nelvo/gui/gui_fixture.h"
#include "tests/nelvo/gui/main_frame_on_fake.h"

namespace views = nelvo::views;
using nelvo::gui_test::Pump;
using nelvo::gui_test::Redraw;

namespace {

class MonitorStatistics : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = nelvo::gui_test::ShowMainFrameOnFake();
    panel_ = frame_->monitor_panel();
  }
  void TearDown() override { nelvo::gui_test::CloseMainFrameOnFake(frame_); }
  void Press(int id) {
    MyTopLabels* strip = frame_->top_labels();
    wxCommandEvent click(wxEVT_BUTTON, id);
    ASSERT_TRUE(nelvo::gui_test::PumpUntil([&] { return strip->control(id)->IsShownOnScreen(); })) << id;
    click.SetEventObject(strip->control(id));
    strip->GetEventHandler()->ProcessEvent(click);
    nelvo::gui_test::Redraw(panel_);
  }
  int ShownCriteriaRows() const {
    const std::vector<int> ids = panel_->ShownControlIds();
    return static_cast<int>(std::count_if(ids.begin(), ids.end(), [](int id) { return id >= 9303 && id <= 9318; }));
  }
  wxColour At(int x, int y) {
    const wxImage shot = nelvo::gui_test::Screenshot(panel_);
    return wxColour(shot.GetRed(x, y), shot.GetGreen(x, y), shot.GetBlue(x, y));
  }

  qvo::test::TempBase base_;
  MyFrame* frame_ = nullptr;
  MyMonitorPanel* panel_ = nullptr;
};

TEST_F(MonitorStatistics, LostFramesReadNokAndModesTwoAndThreeShowNothing) {
  const auto trace = platform::Folder("tmp") / "lost.ktr";
  {
    nelvo::test::TraceBuilder t(trace);
    t.Frame(nelvo::test::Ping());
    t.Event(nelvo::kIdxLostFrame, 7);
    t.Frame(nelvo::test::Ping());
    t.End();
    t.Close();
  }
  nelvo::Bin2Message decoder;
  ASSERT_EQ(decoder.ParseRec(trace), 0);

  frame_->top_labels()->ShowViewPage9();
  Press(views::kIdStatistics);
  ASSERT_TRUE(panel_->shown());
  ASSERT_EQ(panel_->current_item(), views::kItemStatistics);
  const auto& cells = panel_->last_statistics();
  const int lostRow = 50 + 22 * 3;
  auto cell = std::find_if(cells.begin(), cells.end(), [&](const auto& c) { return c.x == 650 && c.y == lostRow; });
  ASSERT_NE(cell, cells.end());
  EXPECT_EQ(cell->text, "NOK");
  EXPECT_EQ(At(652, lostRow + 2), wxColour(255, 0, 0));
  EXPECT_EQ(At(652, 50 + 22 * 6 + 2), wxColour(0, 140, 0));  // no parity errors
  // Thirteen rows of criteria controls, three controls each.
  EXPECT_EQ(ShownCriteriaRows(), 13);

  // Mode 2 draws nothing; entering the item again shows no criteria.
  Press(views::kIdStatisticsMode1 + 1);
  EXPECT_EQ(panel_->statistics_mode(), 2);
  EXPECT_TRUE(panel_->last_statistics().empty());
  EXPECT_NE(At(652, lostRow + 2), wxColour(255, 0, 0));
  Press(views::kIdPlatform);
  Press(views::kIdStatistics);
  EXPECT_EQ(ShownCriteriaRows(), 0);
  Press(views::kIdStatisticsMode1 + 2);
  EXPECT_TRUE(panel_->last_statistics().empty());
  // Back to mode 1: the table again, the criteria at the next entry.
  Press(views::kIdStatisticsMode1);
  EXPECT_FALSE(panel_->last_statistics().empty());
  Press(views::kIdPlatform);
  Press(views::kIdStatistics);
  EXPECT_EQ(ShownCriteriaRows(), 13);
}

// In a 1,200 x 1,058 window the comparison's sixteen device columns fit the
// panel, each text inside its cell; a mode without the table hides the
// criteria controls at once.
TEST_F(MonitorStatistics, DeviceColumnsFitTheWindowAndModesTwoAndThreeHideTheCriteria) {
  frame_->SetClientSize(1200, 1058);
  Redraw(frame_);
  // A right-hand page open beside the panel.
  frame_->top_labels()->ShowViewPage5();
  Press(views::kIdFilter);
  ASSERT_TRUE(nelvo::gui_test::PumpUntil([&] { return frame_->right_labels()->IsShownOnScreen(); }));
  frame_->top_labels()->ShowViewPage9();
  Press(views::kIdStatistics);
  ASSERT_EQ(panel_->current_item(), views::kItemStatistics);
  const int width = panel_->GetClientSize().x;
  ASSERT_LT(width, 200 + 60 * 16) << "the panel holds the table as designed";
  const auto& cells = panel_->last_statistics();
  ASSERT_FALSE(cells.empty());
  wxClientDC dc(panel_);
  dc.SetFont(wxFont(8, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
  for (const auto& c : cells) {
    EXPECT_LE(c.x + c.width, width) << c.text << " at " << c.x << ", " << c.y;
    EXPECT_LE(10 + dc.GetTextExtent(c.text).x, c.width) << c.text << " at " << c.x << ", " << c.y;
  }
  // Device 15's last result on screen, in its colour up to its right edge.
  const auto& last = cells.back();
  EXPECT_EQ(At(last.x + last.width - 3, last.y + 2), wxColour(last.fill.r, last.fill.g, last.fill.b)) << last.text;
  EXPECT_EQ(ShownCriteriaRows(), 13);

  for (int mode : {2, 3}) {
    Press(views::kIdStatisticsMode1 + mode - 1);
    EXPECT_EQ(ShownCriteriaRows(), 0) << mode;
    EXPECT_FALSE(panel_->controls(9303).front()->IsShownOnScreen()) << mode;
  }
  Press(views::kIdStatisticsMode1);
  EXPECT_EQ(ShownCriteriaRows(), 13);
}

// Counts of 10^7 to 10^10, as a long recording gathers them: at the default
// size and at the narrowest device columns each count reads whole (in the
// condensed face where its cell is narrow) or in its short form, marked by
// its exponent, with the whole count as the cell's tooltip; never cut short
// unseen. The whole counts are the statistics export's.
TEST_F(MonitorStatistics, LargeCountsReadWholeOrInTheirShortForm) {
  nelvo::DecoderStatistics& s = nelvo::g_decoderStats;
  const double large[] = {1e7,        12345678,   99999999,  123456789, 999999999, 1e9,
                          1234567890, 9999999999, 1e10,      10000001,  87654321,  555555555};
  const size_t kinds = sizeof large / sizeof large[0];
  std::atomic<double>* globals[8] = {&s.frameCount,          &s.pingCount,           &s.newBoundaryCount,
                                     &s.lostRecordCount,     &s.lostStaticSyncCount, &s.lostDynamicSyncCount,
                                     &s.parityErrorCount,    &s.invalidOpcodeCount};
  std::atomic<double>* tables[5] = {s.ackCount, s.nakCount, s.noReplyCount, s.readCount, s.writeCount};
  for (int k = 0; k < 8; ++k) globals[k]->store(large[k % kinds]);
  for (int j = 0; j < 5; ++j)
    for (int n = 0; n < 16; ++n) tables[j][n].store(large[(n + 3 * j) % kinds]);

  // The statistics export: one line per counter, the devices' counts after
  // the name.
  nelvo::CurrentExportSettings().path = (base_.path() / "statistics.csv").string();
  ASSERT_EQ(nelvo::ProgramExport().ExportStatistics(), nelvo::kExportDone);
  std::map<std::string, std::vector<std::string>> exported;
  std::istringstream lines(platform::ReadFile(base_.path() / "statistics.csv").value_or(""));
  for (std::string line; std::getline(lines, line);) {
    line = line.substr(0, line.find(';'));
    std::vector<std::string> fields;
    std::istringstream split(line);
    for (std::string field; std::getline(split, field, ',');) fields.push_back(field);
    if (fields.size() >= 2) exported[fields[0]] = {fields.begin() + 1, fields.end()};
  }
  ASSERT_EQ(exported["FrameCounter"], std::vector<std::string>{"10000000"});
  ASSERT_EQ(exported["PACKCounter"].size(), 16u);

  int narrowest = 0, shortened = 0;
  // 868: the panel just holds the device columns at their narrowest.
  for (int width : {1200, 1024, 868}) {
    SCOPED_TRACE("client width " + std::to_string(width));
    frame_->SetClientSize(width, width == 1200 ? 1000 : 740);
    Redraw(frame_);
    frame_->top_labels()->ShowViewPage9();
    Press(views::kIdStatistics);
    ASSERT_EQ(panel_->current_item(), views::kItemStatistics);
    const std::vector<views::StatisticsCell> cells = panel_->last_statistics();
    ASSERT_FALSE(cells.empty());
    const int panelWidth = panel_->GetClientSize().x;
    auto at = [&](int x, int y) {
      auto it = std::find_if(cells.begin(), cells.end(), [&](const auto& c) { return c.x == x && c.y == y; });
      EXPECT_NE(it, cells.end()) << x << ", " << y;
      return it == cells.end() ? views::StatisticsCell{} : *it;
    };
    // Device 1's header gives the column width.
    auto header1 = std::find_if(cells.begin(), cells.end(), [](const auto& c) { return c.y == 230 && c.text == "1"; });
    ASSERT_NE(header1, cells.end());
    const int w = header1->x - 200;
    narrowest = w;
    // The counts are the export's, whole.
    for (int k = 0; k < 8; ++k)
      EXPECT_EQ(at(160, 50 + 22 * k).text, exported[views::GlobalCounterNames()[k]].at(0)) << k;
    for (int j = 0; j < 5; ++j)
      for (int n = 0; n < 16; ++n)
        EXPECT_EQ(at(200 + w * n, 290 + 66 * j - 42).text, exported[views::DeviceCounterNames()[j]].at(n)) << j << ", " << n;

    // Each count as drawn: inside its cell, whole or in its marked short form.
    wxClientDC dc(panel_);
    for (const views::StatisticsCell& c : cells) {
      if (!c.count) continue;
      const std::string drawn = c.shown.empty() ? c.text : c.shown;
      const wxFont font = nelvo::gui::StatisticsCellFont(c.condensed);
      int tw = 0, th = 0;
      dc.GetTextExtent(wxString::FromUTF8(drawn), &tw, &th, nullptr, nullptr, &font);
      EXPECT_LE(tw, nelvo::gui::StatisticsCellTextRoom(c)) << drawn << " at " << c.x << ", " << c.y;
      EXPECT_LE(c.x + c.width, panelWidth) << drawn << " at " << c.x << ", " << c.y;
      if (c.shown.empty()) continue;
      ++shortened;
      const double whole = std::strtod(c.text.c_str(), nullptr);
      EXPECT_NE(c.shown.find('e'), std::string::npos) << c.shown;
      EXPECT_NEAR(std::strtod(c.shown.c_str(), nullptr), whole, whole * 0.05) << c.shown << " for " << c.text;
      // The mouse over it shows the whole count.
      wxMouseEvent move(wxEVT_MOTION);
      move.SetPosition(wxPoint(c.x + c.width / 2, c.y + c.height / 2));
      move.SetEventObject(panel_);
      panel_->GetEventHandler()->ProcessEvent(move);
      EXPECT_EQ(panel_->GetToolTipText().utf8_string(), c.text) << c.shown;
    }
    // Off the shortened cells the panel has no tooltip.
    wxMouseEvent move(wxEVT_MOTION);
    move.SetPosition(wxPoint(20, 25));
    move.SetEventObject(panel_);
    panel_->GetEventHandler()->ProcessEvent(move);
    EXPECT_EQ(panel_->GetToolTip(), nullptr);
    if (const char* shots = std::getenv("QVO_SHOT_DIR"); shots != nullptr)
      nelvo::gui_test::Screenshot(panel_).SaveFile(
          std::string(shots) + "/statistics_large_" + std::to_string(width) + ".png", wxBITMAP_TYPE_PNG);
  }
  EXPECT_EQ(narrowest, 40) << "the narrowest columns were not reached";
  EXPECT_GT(shortened, 0);

  for (int k = 0; k < 8; ++k) globals[k]->store(0);
  for (int j = 0; j < 5; ++j)
    for (int n = 0; n < 16; ++n) tables[j][n].store(0);
}

}  // namespace
