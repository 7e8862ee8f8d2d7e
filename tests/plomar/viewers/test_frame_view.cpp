// The trace parser's "Frame Content" page under Xvfb: the frame pictures
// probed by pixel, the labels and lamps, the lane choice, the command lists'
// keys and clicks with real input, drag scrolling, the hover outline, the
// wheel and the owners menu.
#include <gtest/gtest.h>

#include <wx/image.h>
#include <wx/stattext.h>

#include <cstring>

#include "plomar/model/module1.h"
#include "plomar/ui/core/dialogs.h"
#include "plomar/ui/core/menu_item.h"
#include "plomar/viewers/frame_view.h"
#include "plomar/viewers/ktr_parser.h"
#include "tests/plomar/mainwindow/screen_grab.h"
#include "tests/plomar/trace/frame_view_fixture.h"
#include "tests/plomar/ui/gui_env.h"
#include "tests/plomar/ui/text_fit.h"
#include "tests/plomar/viewers/parser_load.h"
#include "tests/plomar/viewers/parser_teardown.h"
#include "tests/support/temp_base.h"
#include "tests/support/wx_input.h"

namespace plomar::viewers {
namespace {

using plomar::test::AddDevice;
using plomar::test::AddFrames;
using plomar::test::MakeStream;
using plomar::test::SlotCode;
using ui::test::Drawn;
using ui::test::PumpUntil;

uint32_t Rgb(const wxImage& img, int x, int y) {
  return MakeColor(img.GetRed(x, y), img.GetGreen(x, y), img.GetBlue(x, y));
}

// Saves a picture as PNG and reads it back, as a viewer of the file would.
wxImage Saved(const ui::Picture& picture, const std::string& name) {
  const std::string path = ui::test::ShotPath(name);
  EXPECT_TRUE(picture.Bitmap().ConvertToImage().SaveFile(path, wxBITMAP_TYPE_PNG));
  wxImage img;
  EXPECT_TRUE(img.LoadFile(path, wxBITMAP_TYPE_PNG));
  return img;
}

// Whether some pixel of the value text area of a slot is red.
bool RedText(const wxImage& img, int64_t row, int64_t col, int64_t pitch = 17) {
  for (int y = static_cast<int>(SlotTop(row)); y < SlotTop(row) + 15; ++y)
    for (int x = static_cast<int>(SlotLeft(col, pitch)) + 2; x < SlotLeft(col, pitch) + pitch - 3; ++x)
      if (img.GetRed(x, y) > 200 && img.GetGreen(x, y) < 90 && img.GetBlue(x, y) < 90) return true;
  return false;
}

class FrameViewWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::SetDialogs(&dialogs_);
    ui::SetMenuPresenter(&menus_);
    Hooks() = {};
    InstallFrameView();
    w_ = &KtrParserWindow();
    EXPECT_TRUE(PumpUntil([this] { return ui::test::ShownOnScreen(w_); }));
    view_ = FrameViewOf(*w_);
    ASSERT_NE(view_, nullptr);
  }
  void TearDown() override { test::CloseParserAndReset(); }
  TraceModel& M() { return w_->Model(); }
  // A trace built in place, listed as a finished load lists it.
  void Trace(size_t frames, uint16_t rows = 48, uint8_t cols = 2, size_t lanes = 1) {
    AddFrames(M(), frames, rows, cols, lanes);
    for (size_t i = 0; i < frames; ++i) M().Frames[i].GPI = static_cast<uint8_t>(i & 0x7F);
    M().iNbrOfLanes = static_cast<int64_t>(lanes);
    M().flgFileDecoded = 1;
    M().flgResultsPending = 0;
  }
  void List() {
    w_->InitFullList();
    w_->ScrollBarFull().SetRange(0, static_cast<int>(M().Frames.LastIndex()));
    w_->ShowFiltered(false);
    if (Hooks().RefreshPages) Hooks().RefreshPages(*w_);
  }
  std::string LabelText(const char* name) { return w_->FindAs<ui::Label>(name)->Text(); }
  uint32_t LabelColor(const char* name) {
    const wxColour c = w_->Find(name)->Widget()->GetForegroundColour();
    return MakeColor(c.Red(), c.Green(), c.Blue());
  }
  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const auto& r : dialogs_.requests())
      if (r.kind == "message") texts.push_back(r.text);
    return texts;
  }
  wxPoint CanvasScreen(int x, int y) { return w_->C_FramePicture().Widget()->ClientToScreen(wxPoint(x, y)); }
  void Key(int key) {
    qvo::test::Input sim;
    EXPECT_TRUE(sim.Char(key));
  }
  // The list on the page shown, where real input reaches it.
  void OnScreen(ui::VirtualListBox& list) {
    EXPECT_TRUE(PumpUntil([&] { return list.Body()->IsShownOnScreen(); }));
  }
  void Focus(ui::VirtualListBox& list) {
    list.SetFocus();
    EXPECT_TRUE(PumpUntil([&] { return list.HasFocus(); }));
  }
  void Click(ui::VirtualListBox& list, int64_t row) {
    qvo::test::Input sim;
    sim.MouseMove(list.Body()->ClientToScreen(wxPoint(30, static_cast<int>(row) * list.RowHeight() + 6)));
    EXPECT_TRUE(sim.MouseClick());
  }

  ui::ScriptedDialogs dialogs_;
  ui::ScriptedMenus menus_;
  KtrParser* w_ = nullptr;
  FrameView* view_ = nullptr;
};

TEST_F(FrameViewWindow, DefaultGridBeforeAnyTrace) {
  const ui::Picture* p = view_->FramePicture();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Height(), 836);
  EXPECT_EQ(M().HSize, 17);
  EXPECT_EQ(M().flgFrameScrollable, 1);
  EXPECT_EQ(w_->ScrollFrame().Maximum(), 209);
  const wxImage img = Saved(*p, "frame_view_default.png");
  EXPECT_EQ(Rgb(img, 20, static_cast<int>(SlotTop(0))), frame_colors::kControl);
  EXPECT_EQ(Rgb(img, 37, static_cast<int>(SlotTop(0))), frame_colors::kFree);
  EXPECT_EQ(Rgb(img, 2, 2), frame_colors::kBackground);
  // A taller window: the default grid's scroll range follows the canvas.
  w_->SetContentSize(1034, 903);
  PumpUntil([this] { return w_->ScrollFrame().Maximum() == 109; });
  EXPECT_EQ(w_->ScrollFrame().Maximum(), 109);
  EXPECT_EQ(M().YScroll, 0);
  // Moving over the canvas with no trace changes nothing.
  view_->MouseMove(30, 30);
  EXPECT_EQ(LabelText("L_BitSlot"), "-");
  EXPECT_EQ(M().flgShowBitSlot, 0);
}

TEST_F(FrameViewWindow, PicturesOfAFrameProbedByPixel) {
  Trace(3, 48, 2, 2);
  M().Frames[1].SSP = 0x0004;
  for (uint16_t r = 0; r < 48; ++r) M().Frames[1].Bits.Set(r, 0x3);        // lane 0: every value 1
  for (uint16_t r = 0; r < 48; ++r) M().Frames[1].Bits.Set(48 + r, 0x1);   // lane 1: column 0 is 1
  // A stream coloured like a free slot still owns (3, 1) and (4, 0) on lane 1.
  AddDevice(M(), 2, 1, {MakeStream(48, 2, {{{3, 1, SlotCode(0)}}}, frame_colors::kFree),
                        MakeStream(48, 2, {{{4, 0, SlotCode(0)}}}, 0x3080C0, 0, 1000, 1)});
  view_->Redraw(1);
  wxImage img = Saved(*view_->FramePicture(), "frame_view_48x2.png");
  EXPECT_EQ(img.GetHeight(), 836);
  for (int row = 0; row < 48; ++row) {
    const bool dark = (row >= 24 && row <= 32) || (row >= 41 && row <= 44);
    EXPECT_EQ(Rgb(img, 20, static_cast<int>(SlotTop(row))), dark ? 0x00BF00u : 0x00DF00u) << row;
    EXPECT_FALSE(RedText(img, row, 0)) << row;  // control word in white
  }
  // The SSP marker, a red 1 only where no stream owns the slot.
  EXPECT_EQ(Rgb(img, 6, 14), frame_colors::kMarker);
  EXPECT_FALSE(RedText(img, 3, 1));
  EXPECT_TRUE(RedText(img, 2, 1));
  EXPECT_TRUE(RedText(img, 47, 1));
  // Lane 1: no green, column 0 is data space.
  w_->PopupLaneSelect().DeleteAllRows();
  w_->PopupLaneSelect().AddRows({"0", "1"});
  M().iFrameID = 1;
  w_->PopupLaneSelect().SetListIndex(1);
  EXPECT_EQ(M().iSelectedDataLane, 1);
  img = Saved(*view_->FramePicture(), "frame_view_48x2_lane1.png");
  EXPECT_EQ(Rgb(img, 20, static_cast<int>(SlotTop(24))), frame_colors::kFree);
  EXPECT_EQ(Rgb(img, 20, static_cast<int>(SlotTop(4))), 0x3080C0u);
  EXPECT_TRUE(RedText(img, 5, 0));
  EXPECT_FALSE(RedText(img, 4, 0));
  // Frame 0 has no SSP: no marker.
  view_->Redraw(0);
  img = Saved(*view_->FramePicture(), "frame_view_no_ssp.png");
  EXPECT_EQ(Rgb(img, 6, 14), frame_colors::kBackground);
}

// A frame chosen in one trace, then a second trace loaded: the picture and
// its labels both describe frame 0 of the new trace, also when a lane
// change redraws the picture.
TEST_F(FrameViewWindow, LoadResetsTheShownFrame) {
  qvo::test::TempBase base;
  std::vector<plomar::test::KtrRecord> records(300);
  for (size_t i = 0; i < records.size(); ++i) {
    records[i].ns = static_cast<uint32_t>(7813 * (i + 1));
    records[i].slots.assign(96, 0);
  }
  ASSERT_TRUE(plomar::test::LoadThroughMenu(*w_, dialogs_, base.path() / "first.ktr", records));
  w_->ShowFrame(177);
  ASSERT_EQ(M().iFrameID, 177u);
  // The second trace's frame 177 has every slot of lane 0 set, frame 0 none.
  records[177].slots.assign(96, 1);
  records[177].gpi = 0x55;
  ASSERT_TRUE(plomar::test::LoadThroughMenu(*w_, dialogs_, base.path() / "second.ktr", records));
  EXPECT_EQ(M().iFrameID, 0u);
  EXPECT_EQ(LabelText("L_GPIValue"), "GPI = 0b0000000 (0x00)");
  w_->PopupLaneSelect().SetListIndex(0);
  ASSERT_NE(view_->FramePicture(), nullptr);
  const wxImage shown = Saved(*view_->FramePicture(), "frame_view_after_second_load.png");
  view_->Redraw(0);
  const wxImage zero = Saved(*view_->FramePicture(), "frame_view_second_frame0.png");
  ASSERT_EQ(shown.GetSize(), zero.GetSize());
  EXPECT_EQ(0, std::memcmp(shown.GetData(), zero.GetData(), static_cast<size_t>(zero.GetWidth()) * zero.GetHeight() * 3));
  EXPECT_TRUE(Messages().empty());
}

TEST_F(FrameViewWindow, PitchFollowsThePictureWidth) {
  Trace(1);
  for (auto [width, pitch] : {std::pair{350, 17}, {1000, 57}, {1076, 62}, {300, 14}, {70, 0}}) {
    ui::Picture grid(width, 836);
    (void)view_->DrawChannels(grid, 0);
    EXPECT_EQ(M().HSize, pitch) << width;
  }
}

TEST_F(FrameViewWindow, HighlightedBlockFadesOtherSlots) {
  Trace(8, 48, 4);
  AddDevice(M(), 1, 1,
            {MakeStream(48, 4, {{{10, 1, SlotCode(0, 0, 2)}, {11, 1, SlotCode(0, 0, 3)}}}, 0x0000FF),
             MakeStream(48, 4, {{{10, 1, SlotCode(0, 0, 2, plomar::test::kRunFirst)}, {12, 2, SlotCode(1)}}}, 0xFFFF00)});
  M().iAxSlaveID = 0;
  M().iAxPortID = 0;
  M().iAxStreamID = 0;
  M().flgShowBlockInFrame = 1;
  M().iShowFrameID = 2;
  M().iShowEndFrameID = 4;
  M().iShowBlockID = 3;
  M().iShowChannelID = -1;
  M().iFrameID = 3;
  view_->Redraw(3);
  const wxImage img = Saved(*view_->FramePicture(), "frame_view_highlight.png");
  EXPECT_EQ(M().iShowMask[11][1], 1);
  EXPECT_EQ(M().iShowMask[10][1], 0);
  EXPECT_EQ(Rgb(img, static_cast<int>(SlotLeft(1, 17)), static_cast<int>(SlotTop(11))), 0x0000FFu);
  EXPECT_EQ(Rgb(img, static_cast<int>(SlotLeft(2, 17)), static_cast<int>(SlotTop(12))),
            Blend(0xFFFF00, frame_colors::kFreeHighlighted, kFadedOpacity));
  EXPECT_EQ(Rgb(img, static_cast<int>(SlotLeft(3, 17)), static_cast<int>(SlotTop(12))), frame_colors::kFreeHighlighted);
  // Outside the block's frames nothing is faded.
  view_->Redraw(5);
  const wxImage plain = Saved(*view_->FramePicture(), "frame_view_no_highlight.png");
  EXPECT_EQ(Rgb(plain, static_cast<int>(SlotLeft(2, 17)), static_cast<int>(SlotTop(12))), 0xFFFF00u);
  EXPECT_EQ(Rgb(plain, static_cast<int>(SlotLeft(3, 17)), static_cast<int>(SlotTop(12))), frame_colors::kFree);
}

TEST_F(FrameViewWindow, DrawingKeepsTheBraShapeGlobals) {
  Trace(2, 50, 8);
  Module1::iFrameRows = 64;
  Module1::iFrameCols = 4;
  view_->Redraw(1);
  EXPECT_EQ(Module1::iFrameRows, 64);
  EXPECT_EQ(Module1::iFrameCols, 4);
  EXPECT_EQ(view_->ShownRows(), 50);
  EXPECT_EQ(view_->ShownColumns(), 8);
  EXPECT_EQ(view_->FramePicture()->Height(), 50 * 17 + 20);
  Module1::ResetGlobals();
}

TEST_F(FrameViewWindow, LabelsAndLamps) {
  Trace(4);
  FrameContent& f = M().Frames[1];
  f.GPI = 0x80;
  f.TimeStamp = 70000000000000ULL;
  f.BusFrequency = 12288000;
  f.DSyncCheck = 1;
  f.Command->ParameterData[3] = 0x1;
  M().Frames[2].Command->ParameterData[3] = 0x800000;
  M().Frames[3].Command->ParameterData[3] = 0xC00;
  view_->RefreshFrameInfo(1);
  EXPECT_EQ(LabelText("L_GPIValue"), "GPI = 0b0000000 (0x80)");
  EXPECT_EQ(LabelText("L_TimeStamp"), "T = 70000.000.000.000 ns");
  EXPECT_EQ(LabelText("L_BusFreq"), "Freq = 12.288 MHz");
  EXPECT_EQ(LabelColor("L_DynamicSync"), 0xFF0000u);
  EXPECT_EQ(w_->O_Dev(0).Fill(), 0x00FF00u);
  EXPECT_EQ(w_->O_Dev(0).Border(), 0x00C000u);
  view_->RefreshFrameInfo(2);
  EXPECT_EQ(LabelColor("L_DynamicSync"), 0x000000u);
  EXPECT_EQ(w_->O_Dev(11).Fill(), 0xFF0000u);
  EXPECT_EQ(w_->O_Dev(0).Fill(), 0xFFFFFFu);
  w_->O_Dev(5).SetColors(0x123456, 0x654321);
  view_->RefreshFrameInfo(3);
  EXPECT_EQ(w_->O_Dev(5).Fill(), 0x123456u);
  EXPECT_EQ(w_->O_Dev(11).Fill(), 0xFFFFFFu);
  // A frame outside the trace: the message, nothing changed.
  view_->RefreshFrameInfo(4);
  view_->RefreshSlaveStatus(9);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Error in RefreshFrameInfo", "Error in RefreshSlaveStatus"}));
  EXPECT_EQ(LabelText("L_GPIValue"), "GPI = 0b0000011 (0x03)");
  EXPECT_EQ(w_->O_Dev(5).Fill(), 0x123456u);
}

TEST_F(FrameViewWindow, LaneChoiceReadsTheRowText) {
  Trace(3, 48, 2, 8);
  List();
  ui::PopupMenu& lanes = w_->PopupLaneSelect();
  lanes.DeleteAllRows();
  lanes.AddRows({"0", "2", "5"});
  M().Frames[0].Bits.Set(5 * 48 + 7, 0x2);
  M().YScroll = -34;
  lanes.SetListIndex(2);
  EXPECT_EQ(M().iSelectedDataLane, 5);
  EXPECT_EQ(M().YScroll, -34);
  EXPECT_TRUE(RedText(Saved(*view_->FramePicture(), "frame_view_lane5.png"), 7, 1));
  // A lane or a frame left from an earlier trace draws nothing and reads nothing.
  M().Frames.clear();
  AddFrames(M(), 2);
  M().iNbrOfLanes = 1;
  M().iFrameID = 40;
  lanes.SetListIndex(2);
  EXPECT_EQ(M().iSelectedDataLane, 5);
  if (Hooks().RefreshPages) Hooks().RefreshPages(*w_);
  EXPECT_EQ(M().iSelectedDataLane, 0);
  // Before any frame, a choice only stores the lane.
  M().Frames.clear();
  lanes.SetListIndex(1);
  EXPECT_EQ(M().iSelectedDataLane, 2);
}

TEST_F(FrameViewWindow, FullListKeysAndClicksWithRealInput) {
  Trace(40);
  List();
  ui::VirtualListBox& full = w_->ListboxFull();
  const int64_t rows = full.Rows().RowCount();
  ASSERT_GT(rows, 5);
  ASSERT_LT(rows, 40);
  w_->TabPanelCmd().SetValue(1);
  OnScreen(full);
  Click(full, 3);
  EXPECT_EQ(M().iFrameID, 3u);
  EXPECT_EQ(M().iFullSelected, 3);
  EXPECT_EQ(LabelText("L_GPIValue"), "GPI = 0b0000011 (0x03)");
  Focus(full);
  M().flgShowBitSlot = 1;
  Key(WXK_DOWN);
  EXPECT_EQ(M().iFrameID, 4u);
  EXPECT_EQ(M().flgShowBitSlot, 0);
  EXPECT_TRUE(full.Rows().Selected(4));
  for (int i = 0; i < 5; ++i) Key(WXK_UP);
  // The first row of frame 0 stays, and frame 0 is shown again.
  EXPECT_EQ(M().iFrameID, 0u);
  EXPECT_EQ(M().iFullFrameIndex, 0);
  EXPECT_TRUE(full.Rows().Selected(0));
  // Down from the last row scrolls by one frame.
  Click(full, rows - 1);
  Key(WXK_DOWN);
  EXPECT_EQ(M().iFullFrameIndex, 1);
  EXPECT_EQ(w_->ScrollBarFull().Value(), 1);
  EXPECT_EQ(M().iFrameID, static_cast<uint32_t>(rows));
  EXPECT_TRUE(full.Rows().Selected(rows - 1));
}

TEST_F(FrameViewWindow, FullListBlankRowsAndEscapeWithRealInput) {
  Trace(40);
  List();
  ui::VirtualListBox& full = w_->ListboxFull();
  w_->TabPanelCmd().SetValue(1);
  OnScreen(full);
  // Blank rows below the last frame show nothing.
  w_->ScrollBarFull().SetValue(39);
  Click(full, 0);
  EXPECT_EQ(M().iFrameID, 39u);
  Key(WXK_DOWN);
  EXPECT_EQ(M().iFrameID, 39u);
  EXPECT_EQ(M().iFullSelected, 39);
  Click(full, 5);
  EXPECT_EQ(M().iFrameID, 39u);
  // Escape: nothing selected, the frame stays.
  Focus(full);
  Key(WXK_ESCAPE);
  EXPECT_EQ(M().iFullSelected, -1);
  EXPECT_EQ(full.Rows().SelCount(), 0);
  EXPECT_EQ(M().iFrameID, 39u);
  // With no row selected, up scrolls by one frame and shows the first row.
  Key(WXK_UP);
  EXPECT_EQ(M().iFullFrameIndex, 38);
  EXPECT_EQ(w_->ScrollBarFull().Value(), 38);
  EXPECT_EQ(M().iFrameID, 38u);
  EXPECT_TRUE(full.Rows().Selected(0));
}

TEST_F(FrameViewWindow, FilteredListKeysAndClicksWithRealInput) {
  Trace(40);
  M().iFilteredID = {2, 17, 30};
  List();
  ui::VirtualListBox& filtered = w_->ListboxFiltered();
  w_->TabPanelCmd().SetValue(0);
  OnScreen(filtered);
  Click(filtered, 1);
  EXPECT_EQ(M().iFrameID, 17u);
  EXPECT_EQ(M().iFullFrameIndex, 17);
  EXPECT_EQ(w_->ScrollBarFull().Value(), 17);
  EXPECT_TRUE(w_->ListboxFull().Rows().Selected(0));
  EXPECT_EQ(LabelText("L_GPIValue"), "GPI = 0b0010001 (0x11)");
  Focus(filtered);
  Key(WXK_DOWN);
  EXPECT_EQ(M().iFrameID, 30u);
  Key(WXK_DOWN);
  EXPECT_EQ(M().iFrameID, 30u);
  EXPECT_EQ(M().iFullFrameIndex, 30);
  Key(WXK_UP);
  Key(WXK_UP);
  Key(WXK_UP);
  EXPECT_EQ(M().iFrameID, 2u);
  EXPECT_EQ(M().iFullSelected, 2);
  Key(WXK_ESCAPE);
  EXPECT_EQ(filtered.Rows().SelCount(), 0);
  EXPECT_EQ(M().iFullSelected, 2);
  EXPECT_EQ(M().iFrameID, 2u);
}

TEST_F(FrameViewWindow, DragScrollingHoverOutlineAndWheel) {
  Trace(3);
  List();
  w_->ShowFrame(1);
  // The bar takes its range from the picture's drawing.
  EXPECT_TRUE(Drawn(w_->C_FramePicture().Widget()));
  ASSERT_EQ(w_->ScrollFrame().Maximum(), 209);
  qvo::test::Input sim;
  // GTK may keep the pointer's last motion back until more input comes (it
  // merges motions); on a busy machine it kept it for minutes, and the check
  // saw the move before it (150 pixels). A second move, one pixel along the
  // row, which neither the drag nor the hovered slot heeds, brings it in.
  const auto moveTo = [&](int x, int y) {
    sim.MouseMove(CanvasScreen(x, y));
    sim.MouseMove(CanvasScreen(x + 1, y));
  };
  sim.MouseMove(CanvasScreen(200, 400));
  sim.MouseDown();
  sim.MouseMove(CanvasScreen(200, 250));
  moveTo(200, 100);
  PumpUntil([&] { return M().YScroll == -209; });
  EXPECT_EQ(M().YScroll, -209);
  EXPECT_EQ(w_->ScrollFrame().Value(), 209);
  moveTo(200, 150);
  PumpUntil([&] { return M().YScroll == -159; });
  EXPECT_EQ(M().YScroll, -159);
  EXPECT_EQ(w_->ScrollFrame().Value(), 159);
  sim.MouseUp();
  PumpUntil([&] { return M().flgScrollFrame == 0; });
  EXPECT_EQ(M().flgScrollFrame, 0);
  // The hovered slot: row 2, column 1 of the picture shown 159 pixels up.
  w_->ScrollFrame().SetValue(0);
  moveTo(40, 50);
  PumpUntil([&] { return M().flgShowBitSlot == 1; });
  EXPECT_EQ(LabelText("L_BitSlot"), "BitSlot(2,1) belongs to the data space and is not used");
  EXPECT_EQ(M().flgShowBitSlot, 1);
  // The outline as the screen shows it, once the canvas has repainted.
  const wxPoint corner = CanvasScreen(0, 0);
  wxImage shot;
  PumpUntil([&] {
    shot = mainwindow::test::GrabScreen(corner.x, corner.y, 120, 120);
    return Rgb(shot, 36, 52) == frame_colors::kHoverOutline;
  });
  EXPECT_EQ(Rgb(shot, 36, 52), frame_colors::kHoverOutline);
  EXPECT_EQ(Rgb(shot, 44, 43), frame_colors::kHoverOutline);
  EXPECT_NE(Rgb(shot, 36, 80), frame_colors::kHoverOutline);
  // One notch of the wheel: one row, the same way as the command lists.
  ui::Canvas& canvas = w_->C_FramePicture();
  EXPECT_FALSE(canvas.MouseWheel(40, 50, 0, 1));
  EXPECT_EQ(M().YScroll, -17);
  EXPECT_EQ(w_->ScrollFrame().Value(), 17);
  EXPECT_EQ(LabelText("L_BitSlot"), "BitSlot(3,1) belongs to the data space and is not used");
  canvas.MouseWheel(40, 50, 0, -5);
  EXPECT_EQ(M().YScroll, 0);
  canvas.MouseWheel(40, 50, 0, 100);
  EXPECT_EQ(M().YScroll, -209);
  // Another frame shown from a list: no outline until the pointer moves on.
  w_->ShowFrame(2);
  EXPECT_EQ(M().flgShowBitSlot, 0);
}

TEST_F(FrameViewWindow, OwnersMenuOnARightClick) {
  Trace(2, 48, 16);
  Device& d = AddDevice(M(), 3, 2, {MakeStream(48, 16, {{{5, 4, SlotCode(0)}}}, 0x80FF80),
                                    MakeStream(48, 16, {{{5, 4, SlotCode(1)}}}, 0xFF80FF)});
  d.SCP_DevID_1 = 0x42;
  List();
  w_->ShowFrame(0);
  EXPECT_TRUE(Drawn(w_->C_FramePicture().Widget()));
  qvo::test::Input sim;
  const int x = static_cast<int>(SlotLeft(4, 17)) + 4, y = static_cast<int>(SlotTop(5)) + 4;
  sim.MouseMove(CanvasScreen(x, y));
  sim.MouseClick(wxMOUSE_BTN_RIGHT);
  PumpUntil([&] { return !menus_.offered.empty(); });
  ASSERT_EQ(menus_.offered.size(), 1u);
  EXPECT_EQ(menus_.offered[0], (std::vector<std::string>{"BitSlot(5,4) in frame 0 is used by 2 data ports", "-",
                                                         "Slave 3 (0x004200000000) , Data Port 2, Stream 0",
                                                         "Slave 3 (0x004200000000) , Data Port 2, Stream 1"}));
  // The control column offers no menu.
  qvo::test::EventsHandled presses(wxEVT_RIGHT_DOWN);
  sim.MouseMove(CanvasScreen(22, y));
  sim.MouseClick(wxMOUSE_BTN_RIGHT);
  EXPECT_TRUE(PumpUntil([&] { return presses.count() > 0; }));
  EXPECT_EQ(menus_.offered.size(), 1u);
}

TEST_F(FrameViewWindow, ScreenshotOfA48x16FrameWithOverlappingStreams) {
  Trace(2, 48, 16);
  for (uint16_t r = 0; r < 48; ++r) M().Frames[1].Bits.Set(r, static_cast<uint16_t>(0x5A5A ^ (r * 0x0101)));
  std::vector<plomar::test::Cell> a, b;
  for (uint16_t r = 0; r < 48; r += 2) {
    a.push_back({r, 3, SlotCode(0, 0, 0, plomar::test::kRunFirst)});
    a.push_back({r, 4, SlotCode(0, 0, 0, plomar::test::kRunLast)});
    b.push_back({r, 4, SlotCode(1, 0, 0, plomar::test::kRunFirst | plomar::test::kRunLast)});
    b.push_back({static_cast<uint16_t>(r + 1), 9, SlotCode(1)});
  }
  AddDevice(M(), 1, 1, {MakeStream(48, 16, {a}, 0xA0C0FF)});
  AddDevice(M(), 2, 3, {MakeStream(48, 16, {b}, 0xFFC080)});
  List();
  w_->ShowFrame(1);
  EXPECT_TRUE(Drawn(w_->C_FramePicture().Widget()));
  const wxImage img = Saved(*view_->FramePicture(), "frame_view_48x16_overlap.png");
  EXPECT_EQ(M().iBitUsage[0][4], 2);
  // A red outline round the shared slot only; fills in the owners' colours.
  const auto outlined = [&](int64_t row, int64_t col) {
    for (int x = static_cast<int>(SlotLeft(col, 17)); x < SlotLeft(col, 17) + 4; ++x)
      if (Rgb(img, x, static_cast<int>(SlotTop(row)) + 7) == 0xFF0000u) return true;
    return false;
  };
  EXPECT_TRUE(outlined(0, 4));
  EXPECT_FALSE(outlined(0, 3));
  EXPECT_FALSE(outlined(1, 9));
  EXPECT_EQ(Rgb(img, static_cast<int>(SlotLeft(3, 17)) + 13, static_cast<int>(SlotTop(0)) + 14), 0xA0C0FFu);
  EXPECT_EQ(Rgb(img, static_cast<int>(SlotLeft(9, 17)) + 13, static_cast<int>(SlotTop(1)) + 14), 0xFFC080u);
  EXPECT_EQ(Rgb(img, static_cast<int>(SlotLeft(4, 17)) + 3, static_cast<int>(SlotTop(0)) + 7), 0xFFC080u);
  const wxPoint corner = w_->Frame()->GetScreenPosition();
  const wxSize size = w_->Frame()->GetSize();
  const wxImage shot = mainwindow::test::GrabScreen(corner.x, corner.y, size.x, size.y);
  ASSERT_TRUE(shot.IsOk());
  EXPECT_TRUE(shot.SaveFile(ui::test::ShotPath("frame_view_window_48x16.png"), wxBITMAP_TYPE_PNG));
}

// The last frame of a 2,000,000-frame capture (62.5 s at 32,000 frames a
// second): every label, pop-up and list cell of the page holds its whole
// value ("T =" with its time, "Dynamic Sync = 12", the frame number).
TEST_F(FrameViewWindow, EveryTextOfThePageReadableAtTheEndOfALongCapture) {
  ui::test::DrawnTextLog drawn;
  constexpr uint32_t kLast = 1999999;
  Trace(kLast + 1);
  FrameContent& f = M().Frames[kLast];
  f.TimeStamp = 62499968750ULL;
  f.BusFrequency = 12288000;
  f.Command->DynamicSync = 12;
  f.GPI = 0x7D;  // the widest bits and hex digits
  List();
  w_->ShowFrame(kLast);
  view_->RefreshFrameInfo(kLast);
  ASSERT_EQ(LabelText("L_TimeStamp"), "T = 62.499.968.750 ns");
  ASSERT_EQ(LabelText("L_GPIValue"), "GPI = 0b1111101 (0x7D)");
  ASSERT_EQ(LabelText("L_DynamicSync"), "Dynamic Sync = 12");
  drawn.SetContext("frame page");
  const std::vector<std::string> cut = ui::test::CutAfterRepaint(drawn);
  EXPECT_TRUE(cut.empty()) << cut.size() << " texts cut\n" << ui::test::Joined(cut);
  // These values read whole, not cut short with the rest in a tooltip.
  for (const char* name : {"L_TimeStamp", "L_GPIValue", "L_DynamicSync"})
    EXPECT_EQ(ui::test::WholeTextCut(w_->Find(name)->Widget()), "") << name;
  // A frame past 1,000 s keeps its digits and "ns".
  for (const uint64_t t : {1012505125001ULL, 9999999999999ULL}) {
    f.TimeStamp = t;
    view_->RefreshFrameInfo(kLast);
    ASSERT_EQ(LabelText("L_TimeStamp"), TimeStampText(t));
    ASSERT_TRUE(PumpUntil([&] { return ui::test::WholeTextCut(w_->Find("L_TimeStamp")->Widget()).empty(); }))
        << ui::test::WholeTextCut(w_->Find("L_TimeStamp")->Widget());
  }
  w_->Frame()->Raise();
  EXPECT_TRUE(Drawn(w_->Frame()));
  const wxPoint corner = w_->Frame()->GetScreenPosition();
  const wxSize size = w_->Frame()->GetSize();
  const wxImage shot = mainwindow::test::GrabScreen(corner.x, corner.y, size.x, size.y);
  ASSERT_TRUE(shot.IsOk());
  EXPECT_TRUE(shot.SaveFile(ui::test::ShotPath("readable_frame_page.png"), wxBITMAP_TYPE_PNG));
}

}  // namespace
}  // namespace plomar::viewers
