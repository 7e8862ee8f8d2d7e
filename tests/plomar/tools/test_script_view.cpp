// The "Finalize Script" window under Xvfb: its form at the design size and
// after growing, its minimum size, the list's rows and colours (paint hooks
// and screen pixels), the XML page, the menus, and the window's own copy of
// the run's result.
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <wx/dcmemory.h>
#include <wx/image.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "plomar/generation/finalized_script_rows.h"
#include "plomar/model/module1.h"
#include "plomar/script/script_store.h"
#include "plomar/tools/finalized_script_window.h"
#include "plomar/ui/keys.h"
#include "plomar/workspace/main_actions.h"
#include "tests/plomar/generation/script_view_demo.h"
#include "tests/plomar/tools/x_screen.h"
#include "tests/plomar/ui/gui_env.h"

namespace plomar::generation {
namespace {

using ui::test::Pump;
using ui::test::PumpUntil;

MsgEvent Op(const std::string& name, const std::string& code = "1") { return test::ScriptViewOp(name, code); }

// xml_lines sets how many lines the XML text has; reads adds READ operations, which makes the list
// long enough to scroll.
FinalizedScriptPtr DemoScript(size_t xml_lines = 3, int reads = 0) { return test::ScriptViewDemo(xml_lines, reads); }

// The hooks, main_props and the published script are static or global, so they would carry over
// from one test to the next. The fixture sets them up and takes them down around a single window
// at a time.
class ScriptViewWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    Module1::ResetGlobals();
    // The window records that it is open through this pointer, in flgScriptViewOpen. It points at
    // a member of the fixture and is therefore taken back before the fixture goes away.
    ScriptView::main_props = &props_;
  }
  // The order matters: the hooks go first, so that no event during closing calls into a finished
  // test, then the window is closed and waited for. Only after that is main_props cleared, since
  // closing the window writes its flag through it.
  void TearDown() override {
    // The hooks may hold a finished test's locals.
    ScriptView::actions = {};
    ScriptView::bra_page = {};
    if (ScriptView* open = ScriptView::IfOpen()) open->Close();
    PumpUntil([] { return ScriptView::IfOpen() == nullptr; });
    Pump(20);
    ScriptView::main_props = nullptr;
    PublishFinalizedScript(nullptr);
    Module1::ResetGlobals();
  }
  // Publishing comes before Reopen, because the window takes the script that is published when it
  // opens. Callers use the reference from the latest call and leave an earlier window's reference
  // alone after that.
  ScriptView& Open(FinalizedScriptPtr script) {
    PublishFinalizedScript(std::move(script));
    ScriptView& w = ScriptView::Reopen();
    EXPECT_TRUE(PumpUntil([&w] { return w.Frame()->IsShownOnScreen(); }));
    EXPECT_TRUE(ui::test::Drawn(w.Frame()));
    return w;
  }
  // Saves the picture of the whole frame as a file that can be looked at, then loads it back so
  // the pixels checked are those of the saved picture.
  wxImage Shot(ScriptView& w, const std::string& name) {
    const std::string path = ui::test::ShotPath(name);
    EXPECT_TRUE(tools::test::SaveWindowShot(w.Frame(), path));
    wxImage image;
    image.LoadFile(path, wxBITMAP_TYPE_PNG);
    return image;
  }
  // A pixel of the shot at content coordinates.
  static uint32_t Pixel(ScriptView& w, const wxImage& image, int x, int y) {
    // The picture covers the frame while the callers count from the content's corner, so the
    // distance between the two is added to each position.
    const wxPoint inset = w.Content()->GetScreenPosition() - w.Frame()->GetScreenPosition();
    const int px = x + inset.x, py = y + inset.y;
    // Packs the pixel as 0xRRGGBB, the form in which the expected colours are written: red A0,
    // green 78 and blue 14 give 0xA07814.
    return (uint32_t{image.GetRed(px, py)} << 16) | (uint32_t{image.GetGreen(px, py)} << 8) | image.GetBlue(px, py);
  }

  workspace::MainProperties props_;
};

// One control of the form: the page it is on, its rectangle at the design size and how that
// changes with growth. Page -1 is the tab panel, which belongs to no page.
struct FormRow {
  const char* name;
  int page;
  int x, y, w, h;
  int dx, dy, dw, dh;  // per pixel of growth: moves and stretches
};

// The form; the last four columns say what 100 x 100 more does.
const FormRow kForm[] = {
    {"TabPanel1", -1, 20, 14, 926, 732, 0, 0, 1, 1},
    {"ScriptListbox", 0, 32, 65, 902, 635, 0, 0, 1, 1},
    {"B_SaveScriptFile", 0, 32, 712, 140, 24, 0, 1, 0, 0},
    {"L_Warning", 0, 184, 712, 750, 20, 0, 0, 0, 0},
    {"B_SaveXML", 1, 32, 712, 140, 24, 0, 1, 0, 0},
    {"XMLTextArea", 1, 32, 65, 902, 635, 0, 0, 1, 1},
    {"B_SendXML", 1, 184, 712, 140, 24, 0, 1, 0, 0},
    {"L_XMLWarning", 1, 336, 712, 598, 20, 0, 0, 0, 0},
    {"C_FramePicture", 2, 21, 37, 350, 707, 0, 0, 0, 1},
    {"ScrollFrame", 2, 371, 38, 16, 706, 0, 0, 0, 1},
    {"GroupBoxBRAData", 2, 399, 126, 531, 575, 0, 0, 0, 1},
    {"GroupBox2", 2, 399, 52, 531, 62, 0, 0, 0, 0},
    {"B_Regenerate", 2, 790, 713, 140, 22, 0, 1, 0, 0},
    {"Label2", 2, 410, 77, 70, 20, 0, 0, 0, 0},
    {"PopBRATransaction", 2, 483, 76, 435, 22, 0, 0, 0, 0},
    {"CB_HeaderType", 2, 419, 152, 96, 20, 0, 0, 0, 0},
    {"L_HeaderType", 2, 519, 152, 70, 20, 0, 0, 0, 0},
    {"CB_TargetDevice", 2, 596, 152, 102, 20, 0, 0, 0, 0},
    {"L_TargetDevice", 2, 704, 152, 22, 20, 0, 0, 0, 0},
    {"CB_BRAOpcode", 2, 749, 152, 97, 20, 0, 0, 0, 0},
    {"L_BRA_Opcode", 2, 849, 152, 41, 20, 0, 0, 0, 0},
    {"CB_NbrOfByte", 2, 419, 174, 120, 20, 0, 0, 0, 0},
    {"L_NbrOfBytes", 2, 543, 174, 41, 20, 0, 0, 0, 0},
    {"CB_StartAddress", 2, 596, 174, 102, 20, 0, 0, 0, 0},
    {"L_StartAddress", 2, 702, 174, 70, 20, 0, 0, 0, 0},
    {"CB_HeaderCRC", 2, 419, 196, 96, 20, 0, 0, 0, 0},
    {"L_HeaderCRC", 2, 519, 196, 65, 20, 0, 0, 0, 0},
    {"CB_CorruptHeaderCRC", 2, 595, 196, 137, 20, 0, 0, 0, 0},
    {"Separator1", 2, 419, 218, 471, 10, 0, 0, 0, 0},
    {"CB_DataBytes", 2, 419, 228, 102, 20, 0, 0, 0, 0},
    {"ListboxData", 2, 419, 253, 471, 360, 0, 0, 0, 1},
    {"CB_DataCRC", 2, 419, 625, 84, 20, 0, 1, 0, 0},
    {"L_DataCRC", 2, 507, 625, 72, 20, 0, 1, 0, 0},
    {"CB_CorruptDataCRC", 2, 591, 625, 137, 20, 0, 1, 0, 0},
    {"Separator2", 2, 419, 648, 471, 10, 0, 1, 0, 0},
    {"CB_FooterResponse", 2, 419, 663, 114, 20, 0, 1, 0, 0},
    {"PopFooterResponse", 2, 537, 662, 88, 22, 0, 1, 0, 0},
    {"L_BlockCounter", 2, 790, 662, 100, 20, 0, 1, 0, 0},
    {"ScrollOverFrame", 2, 902, 152, 16, 529, 0, 0, 0, 1},
};
// Hidden at first, so not on the screen: checked by their bounds.
const FormRow kHidden[] = {
    {"L_BRAProgress", 2, 399, 713, 151, 20, 0, 1, 0, 0},
    {"ProgressBarBRA", 2, 554, 714, 224, 20, 0, 1, 0, 0},
};

// A control's rectangle in the window's content coordinates, as shown.
wxRect Shown(ScriptView& w, const std::string& name) {
  // Subtracting screen positions gives content coordinates whatever the control's parent is, which
  // a rectangle relative to the parent would not do for controls on a tab page.
  wxWindow* widget = w.Find(name)->Widget();
  const wxPoint at = widget->GetScreenPosition() - w.Content()->GetScreenPosition();
  return wxRect(at, widget->GetSize());
}

// GTK's own sizes of some controls differ a little from the form's.
constexpr int kSlack = 4;

// Walks through the three pages and measures every control while its own page is in front. The
// parameter grow is the number of pixels added in both directions, and when is added to each
// message to tell the two calls apart.
void CheckForm(ScriptView& w, int grow, const std::string& when) {
  for (int page = 0; page < 3; ++page) {
    w.TabPanel1->SetValue(page);
    EXPECT_TRUE(ui::test::Drawn(w.TabPanel1->Widget()));
    for (const FormRow& r : kForm) {
      // The tab panel is visible with every page but is measured once, together with page 0.
      if (r.page != page && !(r.page == -1 && page == 0)) continue;
      const wxRect got = Shown(w, r.name);
      // With grow at 100 the ScriptListbox goes from 902 x 635 to 1002 x 735 in place, while
      // B_SaveXML keeps its size and moves from y 712 to 812.
      const wxRect want(r.x + r.dx * grow, r.y + r.dy * grow, r.w + r.dw * grow, r.h + r.dh * grow);
      EXPECT_NEAR(got.x, want.x, kSlack) << r.name << " " << when;
      EXPECT_NEAR(got.y, want.y, kSlack) << r.name << " " << when;
      EXPECT_NEAR(got.width, want.width, kSlack) << r.name << " " << when;
      EXPECT_NEAR(got.height, want.height, kSlack) << r.name << " " << when;
    }
  }
  // For the hidden controls the check is that they are not shown and have about the right height.
  for (const FormRow& r : kHidden) {
    wxWindow* widget = w.Find(r.name)->Widget();
    EXPECT_FALSE(widget->IsShown()) << r.name;
    EXPECT_NEAR(widget->GetSize().y, r.h, kSlack) << r.name;
  }
  // Page 0 is brought back to the front, so the shot taken after this call shows the script list.
  w.TabPanel1->SetValue(0);
}

// Three sizes are tried on one window: the design size, 100 more each way, and a request below the
// minimum.
TEST_F(ScriptViewWindow, FormAtTheDesignSizeGrowsByItsLocksAndStopsAtTheMinimum) {
  ScriptView& w = Open(DemoScript());
  EXPECT_EQ(w.Title(), "Finalize Script");
  EXPECT_EQ(w.ContentWidth(), 966);
  EXPECT_EQ(w.ContentHeight(), 766);
  EXPECT_EQ(w.TabPanel1->PageCount(), 3);
  EXPECT_EQ(w.TabPanel1->Value(), 0);
  CheckForm(w, 0, "at 966 x 766");
  Shot(w, "script_view_form.png");

  w.SetContentSize(1066, 866);
  // The new size arrives through events. Measuring before it has settled would compare old
  // rectangles with grown ones, so the test stops here if it does not come.
  ASSERT_TRUE(PumpUntil([&w] { return w.ContentWidth() == 1066 && w.ContentHeight() == 866; }));
  EXPECT_TRUE(ui::test::Drawn(w.Frame()));
  CheckForm(w, 100, "grown by 100 x 100");
  Shot(w, "script_view_grown.png");

  // A smaller size asked of the frame itself stops at the minimum.
  w.Frame()->SetClientSize(800, 500);
  PumpUntil([&w] { return w.Frame()->GetClientSize().x >= 966 && w.Frame()->GetClientSize().y >= 640; });
  EXPECT_GE(w.Frame()->GetClientSize().x, 966);
  EXPECT_GE(w.Frame()->GetClientSize().y, 640);
  EXPECT_GE(w.ContentWidth(), 966);
  EXPECT_GE(w.ContentHeight(), 640);
}

// The demo script offers no transaction for the third page, so the popup is empty and the group
// box and the Regenerate button are disabled. Later changes to the page start from these values.
TEST_F(ScriptViewWindow, InitialStatesOfThePageThreeControls) {
  ScriptView& w = Open(DemoScript());
  EXPECT_EQ(w.PopBRATransaction->ListCount(), 0);
  EXPECT_EQ(w.PopFooterResponse->ListCount(), 4);
  EXPECT_EQ(w.PopFooterResponse->Text(), "None");
  EXPECT_FALSE(w.PopFooterResponse->Enabled());
  EXPECT_FALSE(w.ProgressBarBRA->Visible());
  EXPECT_FALSE(w.L_BRAProgress->Visible());
  EXPECT_EQ(w.ProgressBarBRA->Maximum(), 100);
  EXPECT_EQ(w.ProgressBarBRA->Value(), 50);
  EXPECT_EQ(w.ScrollFrame->Maximum(), 48);
  EXPECT_FALSE(w.GroupBoxBRAData->Enabled());
  EXPECT_FALSE(w.B_Regenerate->Enabled());
  // The label reads block 1 while iBlockID below is 0, and the total after the slash is 0.
  EXPECT_EQ(w.L_BlockCounter->Text(), "Block 1 / 0");
  // The toolkit's scroll bar keeps its maximum at its minimum: no block
  // leaves a range of one position.
  EXPECT_EQ(w.ScrollOverFrame->Maximum(), 0);
  EXPECT_EQ(w.ScrollOverFrame->Value(), 0);
  EXPECT_EQ(w.iBlockID, 0);
  // The flag is back at 0 once the window is open; while the open hook runs it is 1, as the test
  // of the page's handlers checks.
  EXPECT_EQ(w.flgRefreshControls, 0);
  EXPECT_EQ(w.cHeaderType, 0x007FFFu);
  EXPECT_EQ(w.cTargetDevice, 0xC000FFu);
  EXPECT_EQ(w.cFooterResponse, 0x007FFFu);
  for (const char* box : {"CB_HeaderType", "CB_TargetDevice", "CB_BRAOpcode", "CB_NbrOfByte", "CB_StartAddress",
                          "CB_HeaderCRC", "CB_CorruptHeaderCRC", "CB_DataBytes", "CB_DataCRC", "CB_CorruptDataCRC",
                          "CB_FooterResponse"}) {
    // Looking the boxes up by name lets one loop cover them all and puts the name of a wrong one
    // in the message.
    EXPECT_FALSE(w.FindAs<ui::CheckBox>(box)->Value()) << box;
  }
  EXPECT_EQ(w.L_StartAddress->Text(), "0xFFFFFFFF");
  EXPECT_EQ(w.L_NbrOfBytes->Text(), "470");
  EXPECT_EQ(w.ListboxData->Rows().ColumnCount(), 10);
  // Opening the window set this in the fixture's own properties, by way of main_props.
  EXPECT_EQ(props_.flgScriptViewOpen, 1);
}

// Each check box of the BRA page is given at least the room GTK needs for
// its box and caption; less makes GTK complain on every layout.
TEST_F(ScriptViewWindow, CheckBoxesHaveTheirToolkitMinimum) {
  ScriptView& w = Open(DemoScript());
  // The page is brought to the front and drawn first, because the allocated sizes read below exist
  // only after GTK has laid the widgets out.
  w.TabPanel1->SetValue(2);
  EXPECT_TRUE(ui::test::Drawn(w.TabPanel1->Widget()));
  for (const char* name : {"CB_HeaderType", "CB_TargetDevice", "CB_BRAOpcode", "CB_NbrOfByte", "CB_StartAddress",
                           "CB_HeaderCRC", "CB_CorruptHeaderCRC", "CB_DataBytes", "CB_DataCRC", "CB_CorruptDataCRC",
                           "CB_FooterResponse"}) {
    auto* widget = static_cast<GtkWidget*>(w.Find(name)->Widget()->GetHandle());
    int min_w = 0, min_h = 0;
    // The first result is the smallest width GTK accepts for this caption in the current font and
    // theme; the natural width is not needed, hence the null. Asking GTK keeps the test free of
    // fixed numbers that would change with the theme.
    gtk_widget_get_preferred_width(widget, &min_w, nullptr);
    gtk_widget_get_preferred_height(widget, &min_h, nullptr);
    EXPECT_GE(gtk_widget_get_allocated_width(widget), min_w) << name;
    EXPECT_GE(gtk_widget_get_allocated_height(widget), min_h) << name;
  }
  w.TabPanel1->SetValue(0);
}

// Every hook adds a word to seen, and the test then looks for the words. The hooks are set before
// Open because one of them runs while the window is opening.
TEST_F(ScriptViewWindow, PageThreeEventsGoToTheReplaceableHandlers) {
  std::vector<std::string> seen;
  ScriptView::bra_page.open = [&](ScriptView& v) {
    seen.push_back("open " + std::to_string(v.flgRefreshControls));
  };
  ScriptView::bra_page.checkBox = [&](ScriptView&, const std::string& name) { seen.push_back(name); };
  ScriptView::bra_page.regenerate = [&](ScriptView&) { seen.push_back("regenerate"); };
  ScriptView::bra_page.scrollOverFrameChanged = [&](ScriptView&) { seen.push_back("over"); };
  ScriptView::bra_page.framePaint = [&](ScriptView&, ui::Graphics&) { seen.push_back("paint"); };
  ScriptView& w = Open(DemoScript());
  // The open hook comes before any other, and it sees flgRefreshControls at 1.
  EXPECT_EQ(seen.front(), "open 1");
  w.TabPanel1->SetValue(2);
  // The frame picture is painted when its page is in front, so the page is selected first and the
  // paint event waited for.
  ASSERT_TRUE(PumpUntil([&] { return std::find(seen.begin(), seen.end(), "paint") != seen.end(); }));
  w.CB_DataCRC->SetValue(true);
  w.B_Regenerate->Push();
  // The range has to be widened first: with no block the maximum is 0, and the value 2 would lie
  // outside it.
  w.ScrollOverFrame->SetRange(0, 4);
  w.ScrollOverFrame->SetValue(2);
  // The words are searched for and not compared as a sequence, since painting may add its own word
  // any number of times in between.
  EXPECT_NE(std::find(seen.begin(), seen.end(), "CB_DataCRC"), seen.end());
  EXPECT_NE(std::find(seen.begin(), seen.end(), "regenerate"), seen.end());
  EXPECT_NE(std::find(seen.begin(), seen.end(), "over"), seen.end());
}

// An empty script and one just above the limit show both forms of the line and both colours.
TEST_F(ScriptViewWindow, SizeLineInBlackAndRedOverTheLimit) {
  ScriptView& w = Open(std::make_shared<FinalizedScript>());
  EXPECT_EQ(w.L_Warning->Text(), "The script contains 0 frames. Its size is 0 ZiravOvor BitSlots.");
  EXPECT_EQ(w.L_Warning->Widget()->GetForegroundColour(), wxColour(0, 0, 0));
  EXPECT_EQ(w.ScriptListbox->Rows().RowCount(), 0);

  auto big = std::make_shared<FinalizedScript>();
  MsgEvent fs = Op("Frame Start", "2");
  // One frame has 50 rows x 2 columns = 100 BitSlots, so 1310001 frames make 131000100. This is
  // still less than 128 x 1048576 = 134217728, so the warning appears only if a Mbit is not
  // counted in the binary way.
  fs.ParameterValue = {"1310001", "1 - 50 Rows", "0 - 2 Columns"};
  // The count is set by hand and must match the three values above.
  fs.ParameterCount = 3;
  big->operations.push_back(fs);
  ScriptView& again = Open(big);
  EXPECT_EQ(again.L_Warning->Text(),
            "The script contains 1310001 frames. Its size is 131000100 ZiravOvor BitSlots. It is over the limit of "
            "128 Mbits.");
  EXPECT_EQ(again.L_Warning->Widget()->GetForegroundColour(), wxColour(0xFF, 0, 0));
}

TEST_F(ScriptViewWindow, XmlPageWithZeroThousandAndThousandOneLines) {
  // The cases are an empty text, exactly the limit and one line past it.
  for (size_t n : {size_t{0}, size_t{1000}, size_t{1001}}) {
    ScriptView& w = Open(DemoScript(n));
    const std::string text = w.XMLTextArea->Text();
    // Each shown line ends with a line break, so counting the breaks counts the lines, with 1000
    // as the most.
    EXPECT_EQ(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')), std::min<size_t>(n, 1000)) << n;
    if (n > 0) {
      EXPECT_EQ(text.substr(0, 14), "<line n=\"0\"/>\n") << n;
      // Lines are numbered from 0, so the thousandth is 999. It is the last one for 1001 lines as
      // well, which shows that the extra line is cut from the end. The 16 characters are the 15 of
      // the line and its break.
      EXPECT_EQ(text.substr(text.size() - 16), "<line n=\"999\"/>\n") << n;
    }
    // Exactly 1000 lines are shown in full and give no warning; the text appears from 1001 on.
    EXPECT_EQ(w.L_XMLWarning->Text(),
              n > 1000 ? "Warning: the XML file contains 1001 lines.  Only the first 1000 lines are shown." : "")
        << n;
    EXPECT_TRUE(w.XMLTextArea->ReadOnly());
  }
}

// The hooks' colours for one cell, drawn into a scratch picture.
struct Painted {
  uint32_t background;
  uint32_t text;
  double size;
};
// Calls the two paint hooks directly for any cell, so the row need not be on the screen. It
// returns the colours as 0xRRGGBB and the text size the hook chose.
Painted PaintCell(ScriptView& w, int64_t row, int column) {
  wxBitmap bitmap(40, 18, 32);
  wxMemoryDC dc(bitmap);
  // Black is not among the expected backgrounds, so a hook that painted nothing would be noticed.
  dc.SetBackground(*wxBLACK_BRUSH);
  dc.Clear();
  Painted p{};
  {
    // The inner block ends the drawing object before the pixel is read back from the same device
    // context.
    ui::Graphics g(dc, 0, 0, 40, 18);
    EXPECT_FALSE(w.ScriptListbox_CellBackgroundPaint(g, row, column));
  }
  wxColour c;
  // The middle of the 40 x 18 picture, away from any line along the cell's edges.
  dc.GetPixel(20, 9, &c);
  p.background = (uint32_t{c.Red()} << 16) | (uint32_t{c.Green()} << 8) | c.Blue();
  ui::Graphics g(dc, 0, 0, 40, 18);
  // The text hook is judged by the colour and size it leaves set on g, not by pixels, so no text
  // has to be drawn.
  EXPECT_FALSE(w.ScriptListbox_CellTextPaint(g, row, column, 2, 12));
  p.text = g.ForeColor().Value();
  p.size = g.TextSize();
  return p;
}

// Row numbers shift as row 1 opens. Once open, row 1 is followed by its parameters in 2 and 3 and
// its frames in 4 to 6, and the former rows 2 to 4 become 7 to 9. The colours further down are
// checked in that state.
TEST_F(ScriptViewWindow, RowsExpandCollapseAndTheirColoursOnHooksAndScreen) {
  ScriptView& w = Open(DemoScript());
  ui::VirtualListBox& list = *w.ScriptListbox;
  ASSERT_EQ(list.Rows().RowCount(), 5);
  EXPECT_EQ(list.Rows().Cell(3, 0), "3");
  EXPECT_EQ(list.Rows().Cell(3, 2), "Loop End");

  // A click on the triangle of row 1 opens it: 2 parameters and 3 frames.
  const int rh = list.RowHeight();
  // The height rh + rh / 2 is the middle of row 1, counted from 0, and 5 pixels from the left
  // falls on the triangle. The list grows from 5 to 5 + 2 + 3 = 10 rows.
  list.ClickAt(5, rh + rh / 2);
  ASSERT_EQ(list.Rows().RowCount(), 10);
  EXPECT_EQ(list.Rows().Cell(2, 2), "Device (DEV)");
  EXPECT_EQ(list.Rows().Cell(6, 2), "Set SSP");
  // Row 6 is a frame row and is bold in its name column, while the parameter in row 2 is not.
  EXPECT_TRUE(w.Rows().Bold(6, 2));
  EXPECT_FALSE(w.Rows().Bold(2, 2));
  // The same click on the open row closes it and takes its five rows away again.
  list.ClickAt(5, rh + rh / 2);
  EXPECT_EQ(list.Rows().RowCount(), 5);
  // The keyboard does the same on the selected row.
  list.Rows().SetListIndex(1);
  list.PressKey(ui::kKeyRight);
  EXPECT_EQ(list.Rows().RowCount(), 10);

  struct Want {
    int64_t row;
    int column;
    uint32_t background, text;
  };
  const Want wants[] = {
      {7, 2, 0xA07814, 0xFFFFFF},  // Comment
      {8, 3, 0xA01478, 0xFFFFFF},  // Loop End
      {8, 0, 0xA01478, 0x000000},  // its index stays black
      {9, 2, 0xF0F0F0, 0x000080},  // WRITE with criteria
      {6, 3, 0xFFFFFF, 0xCF00CF},  // "Set SSP" frame row
  };
  for (const Want& want : wants) {
    const Painted p = PaintCell(w, want.row, want.column);
    EXPECT_EQ(p.background, want.background) << want.row;
    EXPECT_EQ(p.text, want.text) << want.row;
    EXPECT_EQ(p.size, 13.0);
  }

  // On the screen: column 1 is empty, so its middle shows the background.
  list.Rows().ClearSelection();
  list.Invalidate();
  const wxImage shot = Shot(w, "script_view_rows.png");
  ASSERT_TRUE(shot.IsOk());
  const wxPoint body = list.Body()->GetScreenPosition() - w.Content()->GetScreenPosition();
  // Column 1 starts 64 pixels into the list and is 36 wide, so 64 + 18 is its middle. The row is
  // found as its number times the row height, which holds while the list is not scrolled.
  auto cell = [&](int64_t row) { return Pixel(w, shot, body.x + 64 + 18, body.y + static_cast<int>(row) * rh + rh / 2); };
  EXPECT_EQ(cell(7), 0xA07814u);
  EXPECT_EQ(cell(8), 0xA01478u);
  EXPECT_EQ(cell(9), 0xF0F0F0u);
  EXPECT_EQ(cell(0), 0xFFFFFFu);
  // Set SSP's text: some pixel of the row's name column has the text colour.
  bool magenta = false;
  for (int x = body.x + 100; x < body.x + 318 && !magenta; ++x)
    for (int y = body.y + 6 * rh; y < body.y + 7 * rh; ++y) magenta |= Pixel(w, shot, x, y) == 0xCF00CFu;
  EXPECT_TRUE(magenta);
}

// A window must go on showing the script it was opened with, even when the shared store and the
// published result have changed. The window is scrolled, expanded and painted after such a change.
TEST_F(ScriptViewWindow, ExpandingAndPaintingReadTheWindowsCopyAfterARebuild) {
  ScriptView& w = Open(DemoScript(3, 20));
  const int64_t rows = w.ScriptListbox->Rows().RowCount();
  // A later run rebuilds the store's list, shorter, and publishes its own.
  Messages::ScriptList.assign(1, Op("PING"));
  Messages::ScriptListCount = 1;
  PublishFinalizedScript(std::make_shared<FinalizedScript>());
  // Scrolling close to the end makes the list paint rows that were not needed before, so they have
  // to be fetched after the change.
  w.ScriptListbox->SetScrollPosition(rows - 5);
  EXPECT_TRUE(ui::test::Drawn(w.ScriptListbox->Body()));
  EXPECT_EQ(w.ScriptListbox->Rows().Cell(rows - 1, 2), "READ");
  w.ScriptListbox_ExpandRow(1);
  // Opening row 1 adds its 2 parameters and 3 frames, so the last row is now rows + 4, the one
  // painted in the next check.
  EXPECT_EQ(w.ScriptListbox->Rows().RowCount(), rows + 5);
  EXPECT_EQ(PaintCell(w, rows + 4, 2).background, 0xFFFFFFu);
  // This list is shared by the whole process, so it is emptied here for the tests that follow.
  Messages::ScriptList.clear();
  Messages::ScriptListCount = 0;
}

// The menu, the close box and the main window's list each close a window opened for the purpose.
// After every one the flag must be back at 0, so the clearing cannot depend on the way the window
// was closed.
TEST_F(ScriptViewWindow, QuitClosesOnlyThisWindowAndEveryCloseClearsTheFlag) {
  ScriptView& w = Open(DemoScript());
  EXPECT_EQ(props_.flgScriptViewOpen, 1);
  EXPECT_TRUE(w.Menu().Dispatch("FileQuitXml"));
  ASSERT_TRUE(PumpUntil([] { return ScriptView::IfOpen() == nullptr; }));
  EXPECT_EQ(props_.flgScriptViewOpen, 0);

  // The close box, and a close from the main window's list of windows.
  ScriptView& second = Open(DemoScript());
  EXPECT_EQ(props_.flgScriptViewOpen, 1);
  second.Frame()->Close();
  ASSERT_TRUE(PumpUntil([] { return ScriptView::IfOpen() == nullptr; }));
  EXPECT_EQ(props_.flgScriptViewOpen, 0);
  Open(DemoScript());
  // The result lists the windows that were closed. ScriptView alone shows both that it had
  // registered itself and that no other window was left registered.
  EXPECT_EQ(workspace::CloseRegisteredWindows(),
            std::vector<workspace::OtherWindow>{workspace::OtherWindow::ScriptView});
  ASSERT_TRUE(PumpUntil([] { return ScriptView::IfOpen() == nullptr; }));
  EXPECT_EQ(props_.flgScriptViewOpen, 0);
}

// The menu action is a static hook that receives the window it acts on. Recording that window
// shows whether a menu belongs to its own window or is still tied to an earlier one.
TEST_F(ScriptViewWindow, MenusOfANewWindowActOnTheNewWindow) {
  std::vector<ScriptView*> saw;
  ScriptView::actions.menuSaveXml = [&](ScriptView& v) {
    saw.push_back(&v);
    return true;
  };
  ScriptView& first = Open(DemoScript());
  EXPECT_TRUE(first.Menu().Dispatch("FileSaveXMLScript"));
  ScriptView& second = Open(DemoScript());
  EXPECT_TRUE(second.Menu().Dispatch("FileSaveXMLScript"));
  ASSERT_EQ(saw.size(), 2u);
  // A menu that had kept the first window would have passed that one here.
  EXPECT_EQ(saw[1], &second);
  EXPECT_EQ(second.Menu().Find("EditClear")->shortcut, "");
  EXPECT_EQ(second.Menu().Find("FileSaveAsScriptFile")->caption, "Save As Event List");
}

}  // namespace
}  // namespace plomar::generation
