// The stream library editor under Xvfb: opening, its size, the frame
// picture and its counter, "Test", and a picture of a conflict.
#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/image.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plomar/model/module1.h"
#include "plomar/tools/stream_library_editor.h"
#include "tests/plomar/tools/x_screen.h"
#include "tests/plomar/ui/gui_env.h"
#include "tests/plomar/ui/popup_menus.h"
#include "tests/plomar/ui/text_fit.h"
#include "tests/support/wx_input.h"

namespace plomar::tools::test {
namespace {

using ui::test::PumpUntil;

class NoMainWindow : public streameditor::EditorHost {
 public:
  std::vector<MsgEvent>& Operations() override { return operations; }
  std::vector<Content>& GeneratorContents() override { return contents; }
  void StreamListRefresh() override {}
  void UpdateEventList() override {}
  void EventListRefresh() override {}
  void SetMacroParameters(MsgEvent&) override {}
  bool ConfirmDeletion(const std::string&) override { return true; }
  void SetFrameViewerOpen(bool open) override { viewer_open = open; }
  std::vector<MsgEvent> operations;
  std::vector<Content> contents;
  bool viewer_open = false;
};

class StreamLibraryEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Module1::Streams.clear();
    Module1::Streams.resize(5);
    for (int s = 0; s < 4; ++s) Module1::Streams[static_cast<size_t>(s)] = std::make_unique<StreamCollection>();
    Module1::ColorSet.assign(257, 0);
    Module1::ColorSet[0] = MakeColor(166, 237, 167);
    Module1::ColorSet[1] = MakeColor(255, 255, 135);
    FrameView::host = &host_;
  }
  void TearDown() override {
    FrameView::CloseIfOpen();
    PumpUntil([] { return FrameView::IfOpen() == nullptr; });
    FrameView::host = nullptr;
  }
  static void AddStream(int64_t interval, int64_t length, Color color) {
    StreamCollection& set = *Module1::Streams[0];
    Stream s;
    s.iSampleInterval = interval;
    s.iSampleLength = length;
    s.ID = static_cast<uint8_t>(set.DataStream.size());
    s.Enable = 1;
    s.SlotColor = color;
    set.DataStream.push_back(s);
    set.iNumberOfStream = static_cast<int64_t>(set.DataStream.size());
  }
  static wxImage Image(const ui::Picture& p) { return p.Bitmap().ConvertToImage(); }
  // The cross is drawn smoothed: its pixels are red, not all pure red.
  static bool HasRed(const wxImage& image, int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (image.GetRed(x, y) > 200 && image.GetGreen(x, y) < 80 && image.GetBlue(x, y) < 80) return true;
    return false;
  }
  static bool HasPixel(const wxImage& image, int x0, int y0, int x1, int y1, uint8_t r, uint8_t g, uint8_t b) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (image.GetRed(x, y) == r && image.GetGreen(x, y) == g && image.GetBlue(x, y) == b) return true;
    return false;
  }

  NoMainWindow host_;
};

TEST_F(StreamLibraryEditorTest, OpensOnceWithTheDefaultClockInEverySet) {
  Module1::Streams[2]->iBusFrequency = 24576000;
  FrameView& w = FrameView::Instance();
  EXPECT_TRUE(PumpUntil([&w] { return ui::test::ShownOnScreen(&w); }));
  EXPECT_EQ(&FrameView::Instance(), &w);
  EXPECT_EQ(w.Title(), "ZiravOvor Data Stream Library Editor");
  for (int s : {0, 1, 3}) EXPECT_EQ(Module1::Streams[static_cast<size_t>(s)]->iBusFrequency, 12288000);
  EXPECT_EQ(Module1::Streams[2]->iBusFrequency, 24576000);
  EXPECT_TRUE(host_.viewer_open);
  EXPECT_FALSE(w.ScrollOverFrames().Visible());
  EXPECT_FALSE(w.L_FrameCounter().Visible());
  // The window cannot be made smaller than its design size.
  w.Frame()->SetSize(wxSize(300, 300));
  PumpUntil([&w] { return w.ContentWidth() >= 780 && w.ContentHeight() >= 711; });
  EXPECT_GE(w.ContentWidth(), 780);
  EXPECT_GE(w.ContentHeight(), 711);
  w.Close();
  PumpUntil([] { return FrameView::IfOpen() == nullptr; });
  EXPECT_FALSE(host_.viewer_open);
  // Closing-only callers make no editor.
  FrameView::CloseIfOpen();
  EXPECT_EQ(FrameView::IfOpen(), nullptr);
}

TEST_F(StreamLibraryEditorTest, A48RowFrameFillsTheCanvasWithoutScrollBar) {
  FrameView& w = FrameView::Instance();
  EXPECT_TRUE(PumpUntil([&w] { return ui::test::ShownOnScreen(&w); }));
  ASSERT_TRUE(w.FramePicture());
  EXPECT_EQ(w.FramePicture()->Height(), 644);
  EXPECT_EQ(w.C_FramePicture().Height(), 644);
  EXPECT_FALSE(w.ScrollFrame().Visible());
}

TEST_F(StreamLibraryEditorTest, FrameCounterStepsThroughThePattern) {
  AddStream(64, 4, Module1::ColorSet[0]);
  AddStream(40, 4, Module1::ColorSet[1]);
  FrameView& w = FrameView::Instance();
  EXPECT_TRUE(PumpUntil([&w] { return ui::test::ShownOnScreen(&w); }));
  EXPECT_TRUE(w.ScrollOverFrames().Visible());
  EXPECT_EQ(w.L_FrameCounter().Text(), "Frame 1/5");
  EXPECT_EQ(w.ScrollOverFrames().Maximum(), 4);
  w.ScrollOverFrames().SetValue(2);
  EXPECT_EQ(w.L_FrameCounter().Text(), "Frame 3/5");
  EXPECT_EQ(w.Editor().iFrameID, 2);
}

// Two streams on the same slots: the later one's colour with red crosses;
// "Test" lays the stream under edit over them in its pink.
TEST_F(StreamLibraryEditorTest, PictureOfTwoStreamsWithAConflict) {
  AddStream(96, 3, Module1::ColorSet[0]);
  AddStream(96, 6, Module1::ColorSet[1]);
  FrameView& w = FrameView::Instance();
  EXPECT_TRUE(PumpUntil([&w] { return ui::test::ShownOnScreen(&w); }));
  ASSERT_TRUE(w.FramePicture());
  wxImage image = Image(*w.FramePicture());
  const int hsize = (w.C_FramePicture().Width() - 76) / 16;
  const int x0 = 20 + hsize;  // column 1
  // Rows 0-2 are shared (red crosses), rows 3-5 are the second stream's alone.
  EXPECT_TRUE(HasRed(image, x0, 10, x0 + hsize, 10 + 11));
  EXPECT_FALSE(HasRed(image, x0, 10 + 13 * 4, x0 + hsize, 10 + 13 * 4 + 11));
  EXPECT_TRUE(HasPixel(image, x0, 10 + 13 * 4, x0 + hsize, 10 + 13 * 4 + 11, 255, 255, 135));
  EXPECT_TRUE(w.FramePicture()->Save(ui::test::ShotPath("stream_library_editor_conflict.png")));
  SaveWindowShot(w.Frame(), ui::test::ShotPath("stream_library_editor_window.png"));

  w.Editor().ClickStream(0);
  ASSERT_TRUE(w.B_Test().MouseDown);
  EXPECT_TRUE(w.B_Test().MouseDown(5, 5));
  image = Image(*w.FramePicture());
  EXPECT_TRUE(HasPixel(image, x0, 10, x0 + hsize, 10 + 11, 255, 160, 160));
  w.B_Test().MouseUp(5, 5);
  image = Image(*w.FramePicture());
  EXPECT_FALSE(HasPixel(image, x0, 10, x0 + hsize, 10 + 11, 255, 160, 160));
}

// Values the program shows run no handler: a set switch with the same shape
// runs only the switch, and loading a stream leaves it as stored.
TEST_F(StreamLibraryEditorTest, ShowingValuesRunsNoHandler) {
  AddStream(7, 4, Module1::ColorSet[0]);
  Module1::Streams[0]->DataStream[0].iBlockGroupCount = 2;
  FrameView& w = FrameView::Instance();
  EXPECT_TRUE(PumpUntil([&w] { return ui::test::ShownOnScreen(&w); }));
  w.Editor().handlersRun.clear();
  w.Segment(1).Push();
  EXPECT_EQ(w.Editor().handlersRun, std::vector<std::string>{"SegCtrlLibrarySet_Action"});
  w.Segment(0).Push();
  w.Editor().handlersRun.clear();
  w.ListDataStream().CellClick(0, 1, 0, 0);
  EXPECT_TRUE(w.Editor().handlersRun.empty());
  EXPECT_EQ(w.Editor().DumStream.iSampleInterval, 7);
  EXPECT_EQ(w.B_Add().Caption(), "Update");
}


// A BTP/BRA stream whose rate is not whole (interval 704 at 12.288 MHz):
// the rate labels read whole at the window's size, the payload rate with a
// few decimals, and "Max BRA net bandwidth" beside them.
TEST_F(StreamLibraryEditorTest, RatesOfABraStreamReadWhole) {
  struct Case {
    int64_t interval;
    const char* payload;
  };
  const Case cases[] = {{704, "34.909 KHz (interval=704)"}, {1300, "18.9 KHz (interval=1300)"}};
  for (const Case& c : cases) {
    AddStream(c.interval, 4, Module1::ColorSet[0]);
    Stream& s = Module1::Streams[0]->DataStream.back();
    s.iDataType = 1;
    s.fSampleRate = 0.002 * 12288000.0 / static_cast<double>(c.interval);
  }
  FrameView& w = FrameView::Instance();
  ASSERT_TRUE(PumpUntil([&w] { return ui::test::ShownOnScreen(&w); }));
  for (int row = 0; row < 2; ++row) {
    SCOPED_TRACE(row);
    w.ListDataStream().CellClick(row, 1, 0, 0);
    EXPECT_EQ(w.FindAs<ui::Label>("L_SR1")->Text(), "Max BRA net bandwidth");
    EXPECT_EQ(w.FindAs<ui::Label>("L_PayloadRate")->Text(), cases[row].payload);
    EXPECT_TRUE(ui::test::Drawn(w.Frame()));
    for (const char* name : {"L_SR1", "L_SR2", "L_SR3", "L_PayloadRate", "L_SampleRate", "L_BRACapacity"})
      EXPECT_EQ(ui::test::WholeTextCut(w.Find(name)->Widget()), "") << name;
    const std::vector<std::string> cut = ui::test::CutControlTexts(w.Frame());
    EXPECT_TRUE(cut.empty()) << ui::test::Joined(cut);
    if (row == 0) {
      EXPECT_TRUE(test::SaveWindowShot(w.Frame(), ui::test::ShotPath("stream_library_editor_bra_rates.png")));
    }
  }
}

// A description edit cancelled with Escape leaves the list's keys to the
// list: Delete, then Backspace, delete the selected stream.
TEST_F(StreamLibraryEditorTest, DeleteKeysWorkAfterACancelledDescriptionEdit) {
  AddStream(64, 16, MakeColor(200, 100, 100));
  AddStream(64, 16, MakeColor(100, 200, 100));
  AddStream(64, 16, MakeColor(100, 100, 200));
  FrameView& w = FrameView::Instance();
  ASSERT_TRUE(PumpUntil([&w] { return ui::test::ShownOnScreen(&w); }));
  ui::ListBox& list = w.ListDataStream();
  ASSERT_EQ(list.Rows().RowCount(), 3);
  qvo::test::Input sim;
  for (int key : {WXK_DELETE, WXK_BACK}) {
    SCOPED_TRACE(key);
    const size_t before = Module1::Streams[0]->DataStream.size();
    int x = 0, y = 0, cw = 0, ch = 0;
    ASSERT_TRUE(list.CellBounds(0, 3, x, y, cw, ch));
    w.Frame()->Raise();
    ASSERT_TRUE(ui::test::Drawn(list.Widget()));
    ASSERT_TRUE(sim.MouseMove(list.Widget()->ClientToScreen(wxPoint(x + cw / 2, y + ch / 2))));
    ASSERT_TRUE(sim.MouseClick());
    ASSERT_TRUE(PumpUntil([&list] { return list.Editing(); }));
    ASSERT_TRUE(sim.Char(WXK_ESCAPE));
    ASSERT_TRUE(PumpUntil([&list] { return !list.Editing(); }));
    EXPECT_EQ(list.Rows().ListIndex(), 0);
    ASSERT_TRUE(sim.Char(key));
    EXPECT_TRUE(PumpUntil([before] { return Module1::Streams[0]->DataStream.size() == before - 1; }))
        << "the stream is still there";
  }
}

// An option of a pop-up of the stream definition group picked with the
// mouse hands the focus to T_Dum, out of sight, which keeps it through the
// arrow keys: two Down presses after the pick change no pop-up of the group.
TEST_F(StreamLibraryEditorTest, APickedPopupHandsTheFocusOn) {
  FrameView& w = FrameView::Instance();
  ASSERT_TRUE(PumpUntil([&w] { return ui::test::ShownOnScreen(&w); }));
  const std::array<const char*, 7> group = {"PopDataType",     "PopBlockPackingMode", "PopupBlockGroupCount",
                                            "PopPortFlowMode", "PopActiveChannels",   "PopHStart",
                                            "PopHStop"};
  const auto indices = [&] {
    std::vector<int> out;
    for (const char* name : group) out.push_back(w.FindAs<ui::PopupMenu>(name)->ListIndex());
    return out;
  };
  wxWindow* dum = w.Find("T_Dum")->Widget();
  EXPECT_FALSE(dum->GetRect().Intersects(wxRect(wxPoint(0, 0), w.Frame()->GetClientSize())))
      << "T_Dum is in view";
  qvo::test::Input sim;
  for (const auto& [name, row] : {std::pair{"PopPortFlowMode", 1}, std::pair{"PopActiveChannels", 2}}) {
    SCOPED_TRACE(name);
    ui::PopupMenu& pop = *w.FindAs<ui::PopupMenu>(name);
    ASSERT_NE(pop.ListIndex(), row);
    wxWindow* widget = pop.Widget();
    ASSERT_TRUE(ui::test::Drawn(widget));
    // The keyboard opens the list with the pointer clear of it (a late
    // release over the opening list would pick its row); the mouse picks.
    const wxRect screen = wxGetClientDisplayRect();
    ASSERT_TRUE(sim.MouseMove(screen.x + 2, screen.y + 2));
    widget->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == widget; }));
    ASSERT_TRUE(sim.Char(WXK_SPACE));
    ASSERT_TRUE(PumpUntil([&] { return ui::test::PopupShown(widget); }));
    std::optional<wxPoint> option;
    ASSERT_TRUE(PumpUntil([&] { return (option = ui::test::OpenPopupRow(row)).has_value(); }));
    ASSERT_TRUE(sim.MouseMove(*option));
    ASSERT_TRUE(sim.MouseClick());
    ASSERT_TRUE(PumpUntil([&] { return !ui::test::PopupShown(widget) && pop.ListIndex() == row; }))
        << pop.ListIndex();
    // The pick's handler has run: the focus went with it.
    EXPECT_EQ(wxWindow::FindFocus(), dum) << "the focus is not on T_Dum";
    const std::vector<int> picked = indices();
    for (int press = 0; press < 2; ++press) ASSERT_TRUE(sim.Char(WXK_DOWN));
    ui::test::Pump(0);
    EXPECT_EQ(indices(), picked);
    EXPECT_EQ(wxWindow::FindFocus(), dum);
  }
}

}  // namespace
}  // namespace plomar::tools::test
