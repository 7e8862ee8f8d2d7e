// The "BRA Blocks" page of the finalized script window under Xvfb: the frame
// picture's grid, stream slots and digits on the screen, the wheel and the
// block scroll bar, the corruption boxes, and a build's progress.
#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <wx/image.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "plomar/generation/generation_busy.h"
#include "plomar/generation/finalized_script_rows.h"
#include "plomar/model/module1.h"
#include "plomar/script/script_store.h"
#include "plomar/tools/bra_blocks_page.h"
#include "plomar/tools/finalized_script_window.h"
#include "plomar/ui/core/dialogs.h"
#include "tests/plomar/generation/bra_fixture.h"
#include "tests/plomar/tools/x_screen.h"
#include "tests/plomar/ui/gui_env.h"
#include "tests/plomar/ui/text_fit.h"
#include "tests/support/temp_base.h"
#include "tests/support/wx_input.h"

// Last: the X headers define names such as None.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace plomar::tools {
namespace {

using generation::ScriptView;
using ui::test::Pump;
using ui::test::PumpUntil;

BRABlock Block(uint8_t h0, std::vector<uint8_t> data, uint8_t last = 0x34) {
  BRABlock b;
  const auto n = static_cast<uint8_t>(data.size());
  b.Header = {h0, n, 0x00, 0x00, 0x12, last};
  b.HeaderCRC = Module1::GetCRC(b.Header);
  b.DataBytes = std::move(data);
  b.DataCRC = Module1::GetCRC(b.DataBytes);
  return b;
}

class BraBlocksPageWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::SetDialogs(&dialogs_);
    // Set A: 48 rows and 2 columns; A0 owns column 1, A1 column 0.
    plomar::test::SetUpBraStream(96, 0, 1, 1, 48);
    Stream second = Module1::Streams[0]->DataStream[0];
    second.iHStart = 0;
    second.iHStop = 0;
    second.SlotColor = MakeColor(160, 160, 255);
    Module1::Streams[0]->DataStream.push_back(second);
    Module1::Streams[0]->iNumberOfStream = 2;
    txn_ = (base_.path() / "regs.xml").string();
    plomar::test::AddBraContent(txn_, "A1 - Other");
    plomar::test::AddBraContent(txn_, "A0 - BRA");
    ScriptView::main_props = &props_;
    InstallBRABlocksPage(150);
  }
  void TearDown() override {
    ScriptView::bra_page = {};
    if (ScriptView* open = ScriptView::IfOpen()) open->Close();
    PumpUntil([] { return ScriptView::IfOpen() == nullptr; });
    Pump(20);
    ScriptView::main_props = nullptr;
    generation::PublishFinalizedScript(nullptr);
    Messages::ChannelContent.clear();
    Module1::ResetGlobals();
    ui::SetDialogs(nullptr);
  }
  ScriptView& Open() {
    generation::PublishFinalizedScript(std::make_shared<generation::FinalizedScript>());
    ScriptView& w = ScriptView::Reopen();
    EXPECT_TRUE(PumpUntil([&w] { return w.Frame()->IsShownOnScreen(); }));
    w.TabPanel1->SetValue(2);
    EXPECT_TRUE(PumpUntil([&w] { return w.C_FramePicture->Widget()->IsShownOnScreen(); }));
    EXPECT_TRUE(ui::test::Drawn(w.Frame()));
    return w;
  }
  BRABlocksPage& Page(ScriptView& w) {
    BRABlocksPage* p = BRABlocksPage::Of(w);
    EXPECT_NE(p, nullptr);
    return *p;
  }
  wxImage Shot(ScriptView& w, const std::string& name) {
    const std::string path = ui::test::ShotPath(name);
    EXPECT_TRUE(test::SaveWindowShot(w.Frame(), path));
    wxImage image;
    image.LoadFile(path, wxBITMAP_TYPE_PNG);
    return image;
  }
  // A pixel of the shot at a point of the canvas.
  static uint32_t CanvasPixel(ScriptView& w, const wxImage& image, int x, int y) {
    const wxPoint at = w.C_FramePicture->Widget()->GetScreenPosition() - w.Frame()->GetScreenPosition();
    return (uint32_t{image.GetRed(at.x + x, at.y + y)} << 16) | (uint32_t{image.GetGreen(at.x + x, at.y + y)} << 8) |
           image.GetBlue(at.x + x, at.y + y);
  }
  void Click(ui::Control& c) {
    qvo::test::Input sim;
    EXPECT_TRUE(sim.MouseMove(c.Widget()->GetScreenPosition() + wxPoint(6, c.Height() / 2)));
    EXPECT_TRUE(sim.MouseClick());
  }
  // Wheel notches over the canvas through the X server: button 4 up, 5 down.
  void TurnWheel(ScriptView& w, int notches) {
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    const wxPoint at = w.C_FramePicture->Widget()->GetScreenPosition() + wxPoint(100, 200);
    // The X server keeps the order: the notches come over the canvas. The
    // program has them all once it has read as many presses.
    const long before = qvo::test::InputSeen::Get().presses;
    XTestFakeMotionEvent(d, -1, at.x, at.y, CurrentTime);
    const unsigned button = notches < 0 ? 4 : 5;
    for (int k = 0; k < std::abs(notches); ++k) {
      XTestFakeButtonEvent(d, button, True, CurrentTime);
      XTestFakeButtonEvent(d, button, False, CurrentTime);
    }
    XCloseDisplay(d);
    EXPECT_TRUE(PumpUntil([&] { return qvo::test::InputSeen::Get().presses >= before + std::abs(notches); }));
    // A frame drawn since: every notch read has been handled.
    EXPECT_TRUE(ui::test::Drawn(w.C_FramePicture->Widget()));
  }

  qvo::test::TempBase base_;
  std::string txn_;
  workspace::MainProperties props_;
  ui::ScriptedDialogs dialogs_;
};

// Whether some pixel of the digit box of (r, c) passes `test`.
template <class Test>
bool DigitBoxHas(const wxImage& p, int r, int c, Test test) {
  const generation::BRAPoint at = generation::BRADigitPlace(17, r, c);
  for (int y = at.y - 11; y <= at.y; ++y)
    for (int x = at.x; x < at.x + 9; ++x)
      if (test(ui::Color{p.GetRed(x, y), p.GetGreen(x, y), p.GetBlue(x, y)})) return true;
  return false;
}
wxImage ImageOf(const ui::Picture& p) { return p.Bitmap().ConvertToImage(); }

TEST_F(BraBlocksPageWindow, FramePictureGridSlotsDigitsAndHighlight) {
  Module1::BRABlocks = {Block(0xCE, {0xA5, 0x3C}), BRABlock{}, Block(0xCE, {1, 2})};
  ScriptView& w = Open();
  BRABlocksPage& page = Page(w);
  // The last entry is chosen and shown without a build.
  EXPECT_EQ(w.PopBRATransaction->ListCount(), 2);
  EXPECT_EQ(w.PopBRATransaction->ListIndex(), 1);
  EXPECT_FALSE(page.Logic().Building());
  EXPECT_EQ(w.iSet, 0);
  EXPECT_EQ(w.iStream, 0);
  ASSERT_TRUE(w.pFrame);
  EXPECT_EQ(w.HSize, 17);
  EXPECT_EQ(w.pFrame->Width(), 350);
  EXPECT_EQ(w.pFrame->Height(), 836);
  EXPECT_EQ(w.ScrollFrame->Maximum(), 129);
  EXPECT_EQ(w.flgFrameScrollable, 1);
  EXPECT_EQ(w.L_BlockCounter->Text(), "Block 1 / 3");
  EXPECT_TRUE(w.GroupBoxBRAData->Enabled());

  const wxImage p = ImageOf(*w.pFrame);
  const auto at = [&p](int x, int y) { return ui::Color{p.GetRed(x, y), p.GetGreen(x, y), p.GetBlue(x, y)}; };
  // Column 0: light green, darker in rows 24-32 and 41-44.
  for (int r : {0, 23, 24, 32, 33, 40, 41, 44, 45, 47}) {
    const bool dark = (r >= 24 && r <= 32) || (r >= 41 && r <= 44);
    EXPECT_EQ(at(22, 17 * r + 24).Value(), dark ? 0x00BF00u : 0x00DF00u) << r;
  }
  // Column 1 is the stream's, in its colour, bracketed at the run's ends.
  EXPECT_EQ(at(49, 17 * 2 + 23).Value(), 0xFFA0A0u);
  EXPECT_EQ(at(37, 17 + 16).Value(), 0xFFA0A0u);       // inside the run: no bracket
  EXPECT_EQ(at(37, 16).Value(), 0xE7857Bu);            // opening bracket of row 0
  EXPECT_EQ(at(50, 17 * 47 + 16).Value(), 0xE7857Bu);  // closing bracket of row 47
  // Grey digits, plain: at the control font a stroke may cover no pixel
  // whole, so a grey one is blended over the slot's colour (green and blue
  // stay equal, red drops below the pink's).
  const auto grey = [](ui::Color c) { return c.g == c.b && c.r < 0xC0 && c.r >= c.g; };
  EXPECT_TRUE(DigitBoxHas(p, 0, 1, grey));
  EXPECT_TRUE(DigitBoxHas(p, 47, 1, grey));  // position 47 of 96: the address

  // On the screen as in the picture.
  const wxImage shot = Shot(w, "bra_page_frame.png");
  EXPECT_EQ(CanvasPixel(w, shot, 22, 24), 0x00DF00u);
  EXPECT_EQ(CanvasPixel(w, shot, 22, 17 * 24 + 24), 0x00BF00u);
  EXPECT_EQ(CanvasPixel(w, shot, 49, 17 * 2 + 23), 0xFFA0A0u);

  // Ticking "Header Type :" writes the two type digits bold in its colour
  // and its label bold; the next digits stay grey. One layer is drawn.
  const BRABlocksPage::LayerCounts before = page.Counts();
  Click(*w.CB_HeaderType);
  ASSERT_TRUE(w.CB_HeaderType->Value());
  EXPECT_EQ(w.flgShowHeaderType, 1);
  EXPECT_EQ(page.Counts().grid, before.grid);
  EXPECT_EQ(page.Counts().channel, before.channel);
  EXPECT_EQ(page.Counts().value, before.value + 1);
  const auto blue = [](ui::Color c) { return c.b > 0xC0 && c.r < 0x60; };
  EXPECT_TRUE(DigitBoxHas(ImageOf(*w.pFrame), 0, 1, blue));
  EXPECT_TRUE(DigitBoxHas(ImageOf(*w.pFrame), 1, 1, blue));
  EXPECT_FALSE(DigitBoxHas(ImageOf(*w.pFrame), 2, 1, blue));
  Shot(w, "bra_page_highlight.png");
  Click(*w.CB_HeaderType);
  EXPECT_FALSE(DigitBoxHas(ImageOf(*w.pFrame), 0, 1, blue));
}

TEST_F(BraBlocksPageWindow, WheelStopsAtBothEndsAndSteppingKeepsTheScroll) {
  Module1::BRABlocks = {Block(0xCE, {1, 2}), BRABlock{}, Block(0xC8, {3})};
  ScriptView& w = Open();
  BRABlocksPage& page = Page(w);
  const BRABlocksPage::LayerCounts start = page.Counts();
  TurnWheel(w, 60);  // towards the top: stays there
  EXPECT_EQ(w.YScroll, 0);
  TurnWheel(w, -200);  // past the bottom
  EXPECT_EQ(w.YScroll, -129);
  EXPECT_EQ(w.ScrollFrame->Value(), 129);
  TurnWheel(w, 40);
  EXPECT_GT(w.YScroll, -129);
  EXPECT_LT(w.YScroll, 0);
  EXPECT_EQ(w.ScrollFrame->Value(), -w.YScroll);
  // Scrolling draws no layer.
  EXPECT_EQ(page.Counts().grid, start.grid);
  EXPECT_EQ(page.Counts().channel, start.channel);
  EXPECT_EQ(page.Counts().value, start.value);
  Shot(w, "bra_page_scrolled.png");

  // Block 2 at the same place: two layers drawn, the grid kept.
  const int y = w.YScroll;
  // A press low in the block scroll bar's trough takes it to its end, 2.
  qvo::test::Input sim;
  sim.MouseMove(w.ScrollOverFrame->Widget()->GetScreenPosition() +
                wxPoint(w.ScrollOverFrame->Width() / 2, w.ScrollOverFrame->Height() - 40));
  sim.MouseClick();
  ASSERT_TRUE(PumpUntil([&] { return w.ScrollOverFrame->Value() == 2; }));
  EXPECT_EQ(w.L_BlockCounter->Text(), "Block 3 / 3");
  EXPECT_EQ(w.iBlockID, 2);
  EXPECT_EQ(w.YScroll, y);
  EXPECT_EQ(page.Counts().grid, start.grid);
  EXPECT_EQ(page.Counts().channel, start.channel + 1);
  EXPECT_EQ(page.Counts().value, start.value + 1);
  EXPECT_EQ(w.L_BRA_Opcode->Text(), "Read");
  EXPECT_FALSE(w.CB_CorruptDataCRC->Enabled());
  EXPECT_TRUE(w.PopFooterResponse->Enabled());
  Shot(w, "bra_page_block3.png");
}

TEST_F(BraBlocksPageWindow, CorruptionBoxesAndFooterResponse) {
  BRABlock write = Block(0xCE, {0x11, 0x22});
  for (int last = 0; last < 256 && Module1::GetCRC(write.Header) != 0x5A; ++last) {
    write.Header[5] = static_cast<uint8_t>(last);
  }
  ASSERT_EQ(Module1::GetCRC(write.Header), 0x5A);
  write.HeaderCRC = 0x5A;
  BRABlock read = Block(0xC8, {7});
  read.DataCRC = 0;
  read.FooterResponse = 8;
  Module1::BRABlocks = {write, read};
  ScriptView& w = Open();
  EXPECT_EQ(w.L_HeaderCRC->Text(), "0x5A");
  EXPECT_TRUE(w.CB_CorruptDataCRC->Enabled());
  Click(*w.CB_CorruptHeaderCRC);
  EXPECT_EQ(Module1::BRABlocks[0].HeaderCRC, 0xA5);
  EXPECT_EQ(w.L_HeaderCRC->Text(), "(Err)0xA5");
  Shot(w, "bra_page_corrupt.png");
  Click(*w.CB_CorruptHeaderCRC);
  EXPECT_EQ(Module1::BRABlocks[0].HeaderCRC, 0x5A);
  EXPECT_EQ(w.L_HeaderCRC->Text(), "0x5A");

  // The read block: the data-CRC box disabled, the footer pop-up on "ACK".
  w.ScrollOverFrame->SetValue(1);
  EXPECT_FALSE(w.CB_CorruptDataCRC->Enabled());
  EXPECT_EQ(w.PopFooterResponse->ListIndex(), 1);
  w.PopFooterResponse->SetListIndex(3);  // "ACK+NAK"
  EXPECT_EQ(Module1::BRABlocks[1].FooterResponse, 0x18);
  EXPECT_EQ(w.L_DataCRC->Text(), "0x00");

  // Regenerate writes the stream's .bra; a failed write says so.
  Click(*w.B_Regenerate);
  EXPECT_TRUE(std::filesystem::exists(base_.path() / "regs-A0.bra"));
  EXPECT_TRUE(dialogs_.requests().empty());
  std::filesystem::remove(base_.path() / "regs-A0.bra");
  std::filesystem::create_directory(base_.path() / "regs-A0.bra");
  Click(*w.B_Regenerate);
  ASSERT_EQ(dialogs_.requests().size(), 1u);
  EXPECT_NE(dialogs_.requests()[0].text.find("could not be written"), std::string::npos);

  // A read-only .bra is never replaced: its bytes and its mode stay, and the
  // page says why. The write bits decide, whoever runs the program.
  std::filesystem::remove(base_.path() / "regs-A0.bra");
  const std::filesystem::path bra = base_.path() / "regs-A0.bra";
  std::ofstream(bra, std::ios::binary) << "kept" << std::flush;
  namespace fs = std::filesystem;
  const fs::perms readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  fs::permissions(bra, readOnly);
  Click(*w.B_Regenerate);
  ASSERT_TRUE(PumpUntil([&] { return dialogs_.requests().size() == 2; }));
  EXPECT_EQ(dialogs_.requests()[1].text, "The BRA file " + bra.string() + " is read-only: it was not written.");
  std::ifstream in(bra, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept");
  EXPECT_EQ(fs::status(bra).permissions() & fs::perms::all, readOnly);
  EXPECT_FALSE(fs::exists(base_.path() / "regs-A0.bra.part"));
}

TEST_F(BraBlocksPageWindow, BuildProgressAndAChoiceDuringTheBuild) {
  Module1::BRABlocks = {BRABlock{}, BRABlock{}, BRABlock{}, BRABlock{}, BRABlock{}};
  std::ofstream(txn_) << "<Transactions>\n<BRA CMD=\"Idle\" NV=\"2\"></BRA>\n</Transactions>\n" << std::flush;
  ScriptView& w = Open();
  BRABlocksPage& page = Page(w);
  w.ScrollOverFrame->SetValue(4);
  ASSERT_EQ(w.iBlockID, 4);
  // Choosing A1 builds it; choosing A0 meanwhile starts nothing at once.
  w.PopBRATransaction->SetListIndex(0);
  EXPECT_TRUE(page.Logic().Building());
  w.PopBRATransaction->SetListIndex(1);
  std::vector<std::string> labels;
  const auto seen = [&](const std::string& text) {
    return std::find(labels.begin(), labels.end(), text) != labels.end();
  };
  ASSERT_TRUE(PumpUntil([&] {
    if (w.L_BRAProgress->Visible() && (labels.empty() || labels.back() != w.L_BRAProgress->Text())) {
      labels.push_back(w.L_BRAProgress->Text());
    }
    return seen("Finished...") && !page.Logic().Building() && !w.L_BRAProgress->Visible() &&
           page.Logic().Choice().stream == 0;
  }));
  // The second build, of the entry chosen during the first, has ended too.
  EXPECT_FALSE(w.ProgressBarBRA->Visible());
  EXPECT_EQ(w.L_BRAProgress->Text(), "");
  EXPECT_EQ(w.iStream, 0);
  // Two idle blocks now: the counter and the scroll bar follow the new list.
  EXPECT_EQ(Module1::BRABlocks.size(), 2u);
  EXPECT_EQ(w.ScrollOverFrame->Maximum(), 1);
  EXPECT_EQ(w.L_BlockCounter->Text(), "Block 1 / 2");
  EXPECT_EQ(w.iBlockID, 0);
}

// A build that leaves a packet out says so on the page, readable, after the
// build, and Regenerate keeps the .bra finalization wrote.
TEST_F(BraBlocksPageWindow, ABuildThatLeftPacketsOutSaysSoAndRegenerateKeepsTheFile) {
  std::ofstream(txn_) << "<BRA CMD=\"Write\" SID=\"3\" START=\"0x80\" NB=\"2\">\n<ValueList>\n1\n2\n</ValueList>\n"
                      << std::flush;
  const std::filesystem::path bra = base_.path() / "regs-A0.bra";
  std::ofstream(bra, std::ios::binary) << "finalized" << std::flush;
  ScriptView& w = Open();
  BRABlocksPage& page = Page(w);
  w.PopBRATransaction->SetListIndex(1);
  ASSERT_TRUE(PumpUntil([&] { return !page.Logic().Building() && !w.ProgressBarBRA->Visible(); }));
  EXPECT_EQ(w.L_BRAProgress->Text(), "1 packet(s) could not be built");
  ASSERT_TRUE(w.L_BRAProgress->Widget()->IsShownOnScreen());
  EXPECT_TRUE(ui::test::Drawn(w.Frame()));
  EXPECT_EQ(ui::test::WholeTextCut(w.L_BRAProgress->Widget()), "");
  Shot(w, "bra_page_not_built.png");
  Click(*w.B_Regenerate);
  ASSERT_TRUE(PumpUntil([&] { return !dialogs_.requests().empty(); }));
  EXPECT_EQ(dialogs_.requests()[0].text,
            "The BRA file " + (base_.path() / "regs-A0.bra").string() + " was not written: 1 packet(s) could not be built.");
  std::ifstream in(bra, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "finalized");
}

// The window open when the program ends goes with the toolkit's frames and
// is freed by the program's end, not left for a turn that never comes.
TEST_F(BraBlocksPageWindow, AWindowOpenAtTheEndIsFreedByTheEnd) {
  Module1::BRABlocks = {Block(0xC6, {1})};
  ScriptView& w = Open();
  const std::weak_ptr<ui::Picture> picture = w.pFrameSlots;
  ASSERT_FALSE(picture.expired());
  delete w.Frame();
  EXPECT_EQ(ScriptView::IfOpen(), nullptr);
  ui::RunPendingDeletes();
  EXPECT_TRUE(picture.expired());
}

TEST_F(BraBlocksPageWindow, NothingReachesAClosedWindow) {
  ScriptView& w = Open();
  w.PopBRATransaction->SetListIndex(0);
  ASSERT_TRUE(Page(w).Logic().Building());
  w.Close();
  ASSERT_TRUE(PumpUntil([] { return ScriptView::IfOpen() == nullptr; }));
  // The build comes to its end with the window gone, and what it sent on
  // its way out is handled.
  EXPECT_TRUE(PumpUntil([] { return !generation::GenerationActive(); }));
  Pump(0);
}

// A single BRA stream: its entry, picked again from the real pop-up after
// its transaction file was edited, builds its blocks afresh (GTK's pop-up
// says nothing of a pick of the row already chosen).
TEST_F(BraBlocksPageWindow, PickingTheOnlyStreamAgainRebuildsItsBlocks) {
  Messages::ChannelContent.clear();
  plomar::test::AddBraContent(txn_, "A0 - BRA");
  std::ofstream(txn_) << "<Transactions>\n<BRA CMD=\"Idle\" NV=\"1\"></BRA>\n</Transactions>\n" << std::flush;
  // Five blocks left by the last finalization: shown without a build.
  Module1::BRABlocks = {BRABlock{}, BRABlock{}, BRABlock{}, BRABlock{}, BRABlock{}};
  ScriptView& w = Open();
  BRABlocksPage& page = Page(w);
  ASSERT_EQ(w.PopBRATransaction->ListCount(), 1);
  ASSERT_EQ(w.PopBRATransaction->ListIndex(), 0);
  ASSERT_FALSE(page.Logic().Building());
  ASSERT_EQ(w.L_BlockCounter->Text(), "Block 1 / 5");
  // The file edited since: two idle blocks.
  std::ofstream(txn_) << "<Transactions>\n<BRA CMD=\"Idle\" NV=\"2\"></BRA>\n</Transactions>\n" << std::flush;
  // A click opens the pop-up with the chosen row under the pointer; Return
  // picks that row again.
  auto* combo = static_cast<GtkWidget*>(w.PopBRATransaction->Widget()->GetHandle());
  ASSERT_TRUE(GTK_IS_COMBO_BOX(combo));
  const auto popup_shown = [combo] {
    gboolean shown = FALSE;
    g_object_get(combo, "popup-shown", &shown, nullptr);
    return shown == TRUE;
  };
  qvo::test::Input sim;
  const wxWindow* pop = w.PopBRATransaction->Widget();
  ASSERT_TRUE(sim.MouseMove(pop->GetScreenPosition() + wxPoint(pop->GetSize().x / 2, pop->GetSize().y / 2)));
  ASSERT_TRUE(sim.MouseClick());
  ASSERT_TRUE(PumpUntil(popup_shown));
  ASSERT_TRUE(sim.Char(WXK_RETURN));
  EXPECT_TRUE(PumpUntil([&] { return !popup_shown() && Module1::BRABlocks.size() == 2 && !page.Logic().Building(); }))
      << Module1::BRABlocks.size() << " blocks";
  EXPECT_EQ(w.PopBRATransaction->ListIndex(), 0);
  EXPECT_TRUE(PumpUntil([&] { return w.L_BlockCounter->Text() == "Block 1 / 2"; })) << w.L_BlockCounter->Text();
  // Closed without a pick: nothing is built.
  ASSERT_TRUE(sim.MouseClick());
  ASSERT_TRUE(PumpUntil(popup_shown));
  std::ofstream(txn_) << "<Transactions>\n<BRA CMD=\"Idle\" NV=\"3\"></BRA>\n</Transactions>\n" << std::flush;
  ASSERT_TRUE(sim.Char(WXK_ESCAPE));
  // A pick, the chosen row's too, runs its handler before the pop-up is
  // down; what the close queued is handled before the look.
  ASSERT_TRUE(PumpUntil([&] { return !popup_shown(); }));
  Pump(0);
  EXPECT_FALSE(page.Logic().Building());
  EXPECT_EQ(Module1::BRABlocks.size(), 2u);
}

// The finalized script window on every page, the BRA page at a block whose
// header CRC was corrupted: "Header Type", "Number of bytes", "(Err)0xF8" and
// every other text read whole.
TEST_F(BraBlocksPageWindow, EveryPageReadableWithACorruptedCrc) {
  ui::test::DrawnTextLog drawn;
  BRABlock write = Block(0xCE, {0x11, 0x22});
  for (int last = 0; last < 256 && Module1::GetCRC(write.Header) != 0x07; ++last)
    write.Header[5] = static_cast<uint8_t>(last);
  ASSERT_EQ(Module1::GetCRC(write.Header), 0x07);
  write.HeaderCRC = 0x07;
  Module1::BRABlocks = {write, Block(0xC8, {7})};
  ScriptView& w = Open();
  Click(*w.CB_CorruptHeaderCRC);
  ASSERT_EQ(w.L_HeaderCRC->Text(), "(Err)0xF8");
  std::vector<std::string> cut;
  for (int page = 0; page < 3; ++page) {
    w.TabPanel1->SetValue(page);
    drawn.SetContext("finalized script, page " + std::to_string(page));
    for (auto& line : ui::test::CutAfterRepaint(drawn)) cut.push_back(std::move(line));
  }
  EXPECT_TRUE(cut.empty()) << cut.size() << " texts cut\n" << ui::test::Joined(cut);
  Shot(w, "readable_bra_page.png");
}

}  // namespace
}  // namespace plomar::tools
