// Canvas view 1's Bank/SSP, Enumeration and Interrupt lists on a canvas
// alone in a frame: their bands at the 33-pixel pitch, read from the file of
// the kind; and the strip page a paint shows once after a load.
#include <gtest/gtest.h>
#include <wx/wx.h>

#include <vector>

#include "nelvo/backend/core/index_files.h"
#include "nelvo/backend/views/frame/list_state.h"
#include "nelvo/gui/views/my_canvas.h"
#include "platform/base.h"
#include "tests/nelvo/backend/views/views_support.h"
#include "tests/nelvo/gui/gui_fixture.h"
#include "tests/nelvo/gui/views/canvas_fixture.h"

namespace views = nelvo::views;
using nelvo::IndexRecord;
using nelvo::test::Rec;
using nelvo::test::WriteIndex;

namespace {

// The pages the canvas asks of the strip.
class PageStrip : public nelvo::gui::ModeStrip {
 public:
  void ApplyMode() override {}
  void ShowViewPage5() override { pages.push_back(5); }
  void ShowViewPage(int page) override { pages.push_back(page); }
  std::vector<int> pages;
};

class CanvasEventLists : public nelvo::gui_test::ListCanvas {
 protected:
  void SetUp() override {
    ListCanvas::SetUp();
    nelvo::canvas::AnalyzerMode = 2;  // a trace opened
  }
  // A frame with a command and capture flags.
  static IndexRecord Frame(uint32_t n, uint8_t op, uint32_t flags = 0) {
    IndexRecord r = Rec(nelvo::kIdxFrame, n, n, 0);
    nelvo::test::SetCommand(r, op, 1, op == nelvo::kOpWrite ? 0x70 : 0, op == nelvo::kOpPing);
    r.captureFlags = flags;
    return r;
  }
  void Paint(MyCanvas* canvas) {
    nelvo::gui_test::Redraw(canvas);
  }
};

// Error, reset and missing-acknowledge bands fall on rows 2, 3 and 5 of
// the canvas (10 + 33 k - 2): the boot record takes no row; the ping, pause
// and read rows have no band.
TEST_F(CanvasEventLists, EachKindDrawsTheBandsOfItsOwnFile) {
  const std::vector<IndexRecord> records = {
      Frame(1, nelvo::kOpPing), Frame(2, nelvo::kOpWrite, 0x1), Rec(nelvo::kIdxReset, 0, 3, 0),
      Rec(nelvo::kIdxPause, 0, 4, 0), Rec(nelvo::kIdxBoot, 0, 5, 0), Frame(6, nelvo::kOpWrite, 0x8),
      Frame(7, nelvo::kOpRead)};
  struct Case {
    int kind;
    const char* file;
    int64_t views::ListState::*start;
  } cases[] = {{views::kListBankSsp, "ssp.idx", &views::ListState::sspListStart},
               {views::kListEnumeration, "enum.idx", &views::ListState::enumListStart},
               {views::kListInterrupt, "int.idx", &views::ListState::intListStart}};
  views::ListState& s = views::g_listState;
  canvas_->SetView(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::filesystem::remove_all(Tmp());
    std::filesystem::create_directories(Tmp());
    WriteIndex(Tmp() / c.file, records);
    nelvo::g_indexCounts.ssp = nelvo::g_indexCounts.enumeration = nelvo::g_indexCounts.interrupt = 7;
    s.listKind = c.kind;
    s.firstFrame = -1;
    canvas_->list_start = 0;
    canvas_->ScrollPosition = 99;
    const wxImage shot = nelvo::gui_test::Screenshot(canvas_);
    EXPECT_EQ(canvas_->list_bands(), 3);
    auto at = [&](int y) { return wxColour(shot.GetRed(450, y), shot.GetGreen(450, y), shot.GetBlue(450, y)); };
    EXPECT_EQ(at(41 + 17), wxColour(255, 100, 100));
    EXPECT_EQ(at(74 + 17), wxColour(255, 255, 100));
    EXPECT_EQ(at(140 + 17), wxColour(255, 100, 100));
    for (int y : {10 + 17, 107 + 17, 173 + 17, 206 + 17}) EXPECT_EQ(at(y), wxColour(220, 220, 220)) << y;
    // The scroll bar ranges over the kind's file; the top row sets the
    // position, the time shown and the kind's own start.
    EXPECT_EQ(canvas_->ScrollRange, 7);
    EXPECT_EQ(canvas_->ScrollThumb, canvas_->GetClientSize().y / 200);
    EXPECT_EQ(canvas_->ScrollPage, canvas_->ScrollThumb);
    EXPECT_EQ(canvas_->ScrollPosition, 0);
    EXPECT_EQ(s.firstFrame, 1);
    EXPECT_EQ(s.topMs, 1u);
    EXPECT_EQ(s.listPageRows, (canvas_->GetClientSize().y / 70) * 70 / 100);
    // Further down the list the kind remembers where it stood.
    canvas_->list_start = 5;
    Paint(canvas_);
    EXPECT_EQ(canvas_->list_bands(), 1);  // the unacknowledged write only
    EXPECT_EQ(s.*c.start, 5);
    EXPECT_EQ(s.topMs, 6u);
    // Past the end: no rows, the position stays where it was.
    canvas_->list_start = 40;
    Paint(canvas_);
    EXPECT_EQ(canvas_->list_bands(), 0);
    EXPECT_EQ(canvas_->ScrollPosition, 5);
  }
}

TEST_F(CanvasEventLists, WithTheFilterOnTheListReadsItsFilterFile) {
  WriteIndex(Tmp() / "ssp.idx", {Frame(1, nelvo::kOpWrite, 0x1)});
  WriteIndex(Tmp() / "filter_ssp.idx", {Frame(1, nelvo::kOpPing), Frame(2, nelvo::kOpPing)});
  nelvo::g_indexCounts.ssp = 1;
  nelvo::g_indexCounts.filterSsp = 2;
  views::ListState& s = views::g_listState;
  s.listKind = views::kListBankSsp;
  s.filterOn = true;
  canvas_->SetView(1);
  canvas_->list_start = 0;
  Paint(canvas_);
  EXPECT_EQ(canvas_->list_bands(), 0);
  EXPECT_EQ(canvas_->ScrollRange, 2);
  s.filterOn = false;
  Paint(canvas_);
  EXPECT_EQ(canvas_->list_bands(), 1);
  EXPECT_EQ(canvas_->ScrollRange, 1);
}

// The Errors list and the Exploded list are the monitor panel's alone.
TEST_F(CanvasEventLists, TheErrorsListDrawsNothingOnTheCanvas) {
  WriteIndex(Tmp() / "errors.idx", {Frame(1, nelvo::kOpWrite, 0x1), Frame(2, nelvo::kOpWrite, 0x10)});
  nelvo::g_indexCounts.errors = 2;
  views::ListState& s = views::g_listState;
  s.listKind = views::kListErrors;
  canvas_->SetView(1);
  canvas_->ScrollRange = 123;
  const wxImage shot = nelvo::gui_test::Screenshot(canvas_);
  EXPECT_EQ(canvas_->list_bands(), 0);
  EXPECT_EQ(canvas_->ScrollRange, 123);
  for (int y : {27, 60}) EXPECT_EQ(wxColour(shot.GetRed(450, y), shot.GetGreen(450, y), shot.GetBlue(450, y)),
                                   wxColour(220, 220, 220));
}

// Without a trace (modes 0 and 11) a paint shows the background alone and
// leaves the due page due; with one, the first paint of a view with a page
// shows it once. View 4 takes the due page without one; views 1 and 8 leave
// it due.
TEST_F(CanvasEventLists, TheFirstPaintAfterALoadShowsTheStripPageOfItsView) {
  PageStrip strip;
  auto* canvas = new MyCanvas(frame_, &strip, nullptr, wxID_ANY, wxPoint(0, 0), wxSize(600, 800));
  WriteIndex(Tmp() / "ssp.idx", {Frame(1, nelvo::kOpWrite, 0x1)});
  nelvo::g_indexCounts.ssp = 1;
  views::g_listState.listKind = views::kListBankSsp;
  canvas_->Hide();
  EXPECT_TRUE(canvas->view_page_pending());  // from the start
  for (int mode : {0, 11}) {
    nelvo::canvas::AnalyzerMode = mode;
    canvas->SetView(3);
    canvas->SetView(1);
    Paint(canvas);
    EXPECT_EQ(canvas->list_bands(), 0) << mode;
  }
  canvas->SetView(3);
  Paint(canvas);
  EXPECT_TRUE(strip.pages.empty());
  EXPECT_TRUE(canvas->view_page_pending());

  nelvo::canvas::AnalyzerMode = 2;
  canvas->SetView(1);
  Paint(canvas);
  EXPECT_EQ(canvas->list_bands(), 1);
  canvas->SetView(8);
  Paint(canvas);
  EXPECT_TRUE(strip.pages.empty());
  canvas->SetView(7);
  Paint(canvas);
  Paint(canvas);
  EXPECT_EQ(strip.pages, std::vector<int>{8});
  EXPECT_FALSE(canvas->view_page_pending());
  canvas->MarkViewPagePending();
  canvas->SetView(4);
  Paint(canvas);
  canvas->SetView(9);
  Paint(canvas);
  EXPECT_EQ(strip.pages, std::vector<int>{8});
  for (int view : {3, 5, 6, 9, 10}) {
    strip.pages.clear();
    canvas->MarkViewPagePending();
    canvas->SetView(view);
    Paint(canvas);
    Paint(canvas);
    EXPECT_EQ(strip.pages, std::vector<int>{view});
  }
  canvas->Destroy();
  nelvo::gui_test::Pump();
}

}  // namespace
