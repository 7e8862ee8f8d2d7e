// The Traffic Initialization page with its real handlers: the page refresh,
// the edited mark, the stream list's menus and the Channel Feed Selector,
// driven by calls and by real input under Xvfb.
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <wx/choice.h>
#include <wx/image.h>
#include <wx/notebook.h>

#include <dlfcn.h>

#include <filesystem>

#include "plomar/files/script_file.h"
#include "plomar/mainwindow/feed_selector.h"
#include "plomar/mainwindow/window1.h"
#include "plomar/model/module1.h"
#include "plomar/script/catalogue.h"
#include "plomar/script/script_store.h"
#include "plomar/ui/core/dialogs.h"
#include "plomar/ui/core/menu_item.h"
#include "plomar/workspace/command_line.h"
#include "plomar/workspace/workspace_files.h"
#include "tests/plomar/script/library_streams.h"
#include "tests/plomar/ui/gui_env.h"
#include "tests/support/temp_base.h"
#include "tests/support/wx_input.h"

namespace plomar::mainwindow::test {
namespace {

namespace fs = std::filesystem;
using ui::test::Pump;
using ui::test::PumpUntil;

// Sets three fields; the rest of the stream keeps the defaults of its type. The channel count
// matters to the row numbers used below, as a stream's operation gets one feed parameter per
// channel.
Stream Named(const std::string& name, int64_t channels, int64_t sampleLength) {
  Stream s;
  s.Name = name;
  s.iNbrOfChannels = channels;
  s.iSampleLength = sampleLength;
  return s;
}

// A window's picture read from the X server now. The screen device context
// gives the same picture again for every later grab in the process, so the
// second picture of a test would show the first one's moment.
wxBitmap FreshPicture(wxWindow* w) {
  using WindowOf = GdkWindow* (*)(GtkWidget*);
  using PictureOf = GdkPixbuf* (*)(GdkWindow*, int, int, int, int);
  // The two functions are looked up in the running process by name, so a lookup that finds nothing
  // gives null and the picture falls back to Grab instead of failing the test.
  auto window_of = reinterpret_cast<WindowOf>(dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
  auto picture_of = reinterpret_cast<PictureOf>(dlsym(RTLD_DEFAULT, "gdk_pixbuf_get_from_window"));
  if (!window_of || !picture_of) return ui::test::Grab(w);
  // The window is drawn before its pixels are read; a read made earlier could catch texts from
  // before the last change.
  EXPECT_TRUE(ui::test::Drawn(w));
  GdkWindow* window = window_of(w->GetHandle());
  // Both steps can give null: the window if the widget is not realized, the picture if GDK cannot
  // read it. Grab then takes over. A picture that was read passes into the bitmap, which owns it
  // from then on, so there is no unref here.
  GdkPixbuf* picture = window ? picture_of(window, 0, 0, w->GetSize().x, w->GetSize().y) : nullptr;
  return picture ? wxBitmap(picture) : ui::test::Grab(w);
}

// Runs the one main window of the process against a temporary folder, with scripted answers in
// place of real dialogs and menus. Module1 and Messages hold process-wide state, so they are reset
// on both sides of a test: before, against what an earlier test left, and after, for the next one.
class TrafficPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Module1::ResetGlobals();
    Messages::ResetStore();
    fs::create_directories(base_ / "program");
    workspace::SetProgramFolder(base_ / "program");
    Module1::SetResourcesFolder(QVO_PLOMAR_RESOURCES);
    // The tests work on a copy, so the shared test data stays as it is. The name holds a space,
    // which takes such a path through loading as well.
    script_ = base_ / "a script.lst";
    fs::copy_file(fs::path(QVO_TEST_DATA) / "plomar_script/files/rev_1_2_27.lst", script_);
    ui::SetDialogs(&dialogs_);
    ui::SetMenuPresenter(&menus_);
  }
  void TearDown() override {
    // The selector is closed before the main window whose stream list it writes to.
    if (FeedSelector* s = FeedSelectorWindow()) s->Close();
    if (MainWindowExists()) {
      // The mark is cleared first, so the window closes as one with an unchanged script, whatever
      // the test did to it.
      MainWindow().Props().flgScriptWasEdited = 0;
      MainWindow().Close();
      // Close does not end the window at once; events must run until it is gone, before the
      // presenters and the model it uses are taken away below.
      PumpUntil([] { return !MainWindowExists(); });
    }
    Pump(20);
    // The presenters are members of this fixture and were handed over by address. They are
    // withdrawn here because that address is dead once the fixture is destroyed.
    ui::SetMenuPresenter(nullptr);
    ui::SetDialogs(nullptr);
    workspace::SetProgramFolder({});
    // The view is detached before the store is emptied, so the reset has no view to reach.
    Messages::SetView(nullptr);
    Messages::ResetStore();
    Module1::ResetGlobals();
  }
  // The library: set A at 12.288 MHz, 64 x 8 (48000 frames a second).
  static void Library() {
    StreamCollection& a = plomar::test::LibrarySet(0);
    // Rows and columns are list positions, not counts: 3 stands for 64 rows and 3 for 8 columns,
    // as the menu's heading "Set A - 12.288 MHz, 64 x 8" shows. The frame rate counts two bits per
    // clock period: 2 x 12288000 / (64 x 8) = 48000.
    a.iBusFrequency = 12288000;
    a.iFrameRows = 3;
    a.iFrameColumns = 3;
    plomar::test::AddLibraryStream(0, Named("Quad", 4, 16));
    plomar::test::AddLibraryStream(0, Named("Pair", 2, 1));
  }
  // Opens the window with a command line that names only the program, so no script is loaded, and
  // then fills the library. Tests that use the mouse need the traffic page in front, since they
  // click at screen positions; those that only call handlers pass false.
  Window1& Start(bool trafficPage = true) {
    Window1& w = MainWindow();
    if (trafficPage) dynamic_cast<wxNotebook*>(w.Find("TabPanel2")->Widget())->SetSelection(1);
    w.OpenCommandLineScript(workspace::QuotedCommandLine({"/opt/Plomar"}));
    EXPECT_TRUE(PumpUntil([&w] { return ui::test::ShownOnScreen(&w); }));
    Library();
    return w;
  }
  ui::ListBox& List(Window1& w) { return *w.FindAs<ui::ListBox>("StreamListBox"); }
  // The index equals the stream's top-level row while nothing above it is expanded: 0 and 1 are
  // the two ports, 2 is the first stream added with B_AddStream.
  Content& content(size_t k) { return Messages::ChannelContent[k]; }
  // The assertions end this helper, not the test that calls it, so a picture that fails is
  // reported and the test goes on.
  void Shot(ui::Window& w, const std::string& name) {
    wxBitmap bmp = FreshPicture(w.Frame());
    ASSERT_TRUE(bmp.IsOk());
    ASSERT_TRUE(bmp.ConvertToImage().SaveFile(ui::test::ShotPath(name), wxBITMAP_TYPE_PNG));
  }
  // A contextual menu choice on a row, as the list makes it: the row is
  // selected, the menu built for it, the choice applied.
  std::vector<std::string> Choose(Window1& w, int row, const std::string& entry) {
    ui::ListBox& list = List(w);
    // Column 2 holds the value. With stream 2 expanded, its parameter n stands at row 3 + n: row 3
    // is the definition, row 4 the lane, and row 5 the first channel's feed.
    list.Rows().SetListIndex(row);
    int x, y, width, height;
    EXPECT_TRUE(list.CellBounds(row, 2, x, y, width, height));
    ui::MenuItem base;
    // The menu is built for a point, so the point must lie inside the cell: 5 px in from its left
    // edge and at half its height.
    w.Page().ConstructStreamMenu(base, x + 5, y + height / 2);
    // The names are gathered before the choice is applied, so the caller gets the menu as it was
    // offered. They cover the top level only.
    std::vector<std::string> names;
    for (const auto& c : base.children) names.push_back(c->name);
    ui::MenuItem* hit = base.Find(entry);
    EXPECT_NE(hit, nullptr) << entry;
    // An entry that was not offered is reported above and nothing is applied; the names still go
    // back to the caller.
    if (hit) w.Page().StreamMenuAction(*hit);
    return names;
  }

  qvo::test::TempBase base_;
  fs::path script_;
  // Answers are queued before the action that asks for them. With no path queued, a file dialog
  // counts as cancelled.
  ui::ScriptedDialogs dialogs_;
  // Records the entries of each menu shown in offered, and picks the one queued with QueueChoice.
  ui::ScriptedMenus menus_;
};

// Properties are written directly and then pushed into the controls by RefreshInitControls.
// Filling a control can run its handler, so the refresh must correct values without setting the
// edited mark, which is for the user's own changes.
TEST_F(TrafficPageTest, RefreshAndLoadsLeaveTheScriptUnmarked) {
  Window1& w = Start(false);
  auto& p = w.Props();
  EXPECT_EQ(p.flgScriptWasEdited, 0);
  ASSERT_EQ(List(w).Rows().RowCount(), 2) << "the two ports";
  EXPECT_FALSE(List(w).Rows().IsFolder(0)) << "general-purpose inputs";

  // These two do not survive the refresh: a gear of 5 comes back as 1, and the period of 64 gives
  // way to the field's text, 32.
  p.iClockGear = 5;
  p.iInsertPing = 64;
  w.FindAs<ui::TextField>("T_PingFrame")->SetText("32");
  // Cleared after the field was filled, because setting a text counts as a user's change.
  p.flgScriptWasEdited = 0;
  p.iSWLevel = 1001;
  p.iAuxFreq = 2400000;
  p.iPDMSetup = 4;
  p.iPCMClockMode = 1;
  // A position counted from 0, so 17 is the last of the 18 rates, 352.8 kHz. The clock follows
  // from it: 352800 x 64 = 22579200.
  p.iPCMSampleRate = 17;
  w.RefreshInitControls();
  EXPECT_EQ(p.iClockGear, 1);
  EXPECT_EQ(p.iInsertPing, 32);
  EXPECT_TRUE(w.FindAs<ui::CheckBox>("CB_PingInsert")->Value());
  EXPECT_EQ(p.iSWLevel, 1001) << "a level passes through its text unchanged";
  EXPECT_EQ(p.iAuxFreq, 2400000u);
  auto* rates = w.FindAs<ui::PopupMenu>("PopSampleRate");
  EXPECT_EQ(rates->ListCount(), 18);
  EXPECT_EQ(rates->Text(), "352.8");
  EXPECT_EQ(Module1::iPCMFreq, 22579200);
  EXPECT_TRUE(rates->Visible());
  EXPECT_TRUE(w.Find("PopPCMClock")->Enabled());
  EXPECT_EQ(content(0).Name, "Set PCM Input Port");
  EXPECT_EQ(content(1).ParameterCount, 10);
  EXPECT_TRUE(List(w).Rows().IsFolder(0));
  // The second port has ten parameters by its count and is still no folder, so the count alone
  // does not decide whether a row can be expanded.
  EXPECT_FALSE(List(w).Rows().IsFolder(1));
  EXPECT_EQ(p.flgScriptWasEdited, 0);

  // In clock mode 2 the same pop-up lists dividers: 16 entries, of which position 9 is a divider
  // of 25. The label changes with it, the unit is hidden, and the frequency stays the one the last
  // rate gave.
  p.iPCMClockMode = 2;
  p.iPCMClockDiv = 9;
  w.RefreshInitControls();
  EXPECT_EQ(rates->ListCount(), 16);
  EXPECT_EQ(p.iPCMDivider, 25);
  EXPECT_EQ(w.FindAs<ui::Label>("L_Clock")->Text(), "MCLK Divider");
  EXPECT_FALSE(w.Find("L_ClkUnit")->Visible());
  EXPECT_EQ(Module1::iPCMFreq, 22579200) << "kept";

  // A hand-edited index outside its list chooses nothing.
  p.iPCMClockMode = 1;
  // The property keeps its 40 although nothing is selected, so showing a script does not alter a
  // value the list cannot represent.
  p.iPCMSampleRate = 40;
  w.RefreshInitControls();
  EXPECT_EQ(rates->ListCount(), 18);
  EXPECT_EQ(rates->ListIndex(), -1);
  EXPECT_EQ(p.iPCMSampleRate, 40);
  EXPECT_EQ(p.flgScriptWasEdited, 0);

  // A result of 0 means the script was loaded. Loading refills the page too and must leave the
  // mark alone.
  EXPECT_EQ(w.LoadScript(script_), 0);
  EXPECT_EQ(p.flgScriptWasEdited, 0);

  // The user's changes mark it.
  w.FindAs<ui::TextField>("T_SWLevel")->SetText("1,005");
  EXPECT_EQ(p.iSWLevel, 1005);
  EXPECT_EQ(p.flgScriptWasEdited, 1);
  p.flgScriptWasEdited = 0;
  // Both "\n" and "\r\n" end a line and neither stays in the stored text; the last line needs no
  // ending.
  w.FindAs<ui::TextArea>("T_ScriptDef")->SetText("one\ntwo\r\nthree");
  EXPECT_EQ(p.strScriptDefArray, (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_EQ(p.flgScriptWasEdited, 1);
}

TEST_F(TrafficPageTest, PageHandlersStoreTheirValues) {
  Window1& w = Start(false);
  auto& p = w.Props();
  // Typed in MHz with a decimal comma, stored in Hz: 11.2896 becomes 11289600.
  w.FindAs<ui::ComboBox>("PopBootFrequency")->SetText("11,2896");
  EXPECT_EQ(p.iBootFrequency, 11289600);
  w.FindAs<ui::ComboBox>("PopBCKI")->SetListIndex(2);
  EXPECT_EQ(p.iAuxFreq, 2882400u);
  // Some properties hold the value behind the entry and some the position itself. Gear position 5
  // gives 16 and rows position 15 gives 16, while the columns keep position 7 and the clock source
  // position 1.
  w.FindAs<ui::PopupMenu>("PopClockGear")->SetListIndex(5);
  EXPECT_EQ(p.iClockGear, 16);
  w.FindAs<ui::PopupMenu>("PopBootRows")->SetListIndex(15);
  EXPECT_EQ(p.iBootRows, 16);
  w.FindAs<ui::PopupMenu>("PopBootColumns")->SetListIndex(7);
  EXPECT_EQ(p.iBootCols, 7);
  w.FindAs<ui::PopupMenu>("PopClkSource")->SetListIndex(1);
  EXPECT_EQ(p.iClockSource, 1);
  auto* ping = w.FindAs<ui::CheckBox>("CB_PingInsert");
  auto* frames = w.FindAs<ui::TextField>("T_PingFrame");
  // A period of 0 means insertion is off, so a text typed while the box is unchecked sets nothing.
  // Checking the box puts the text in force, raised to the floor of 2, and here the field is
  // rewritten at once.
  frames->SetText("1");
  EXPECT_EQ(p.iInsertPing, 0);
  ping->SetValue(true);
  EXPECT_EQ(p.iInsertPing, 2);
  EXPECT_EQ(frames->Text(), "2");
  ping->SetValue(false);
  EXPECT_EQ(p.iInsertPing, 0);
  auto* restart = w.FindAs<ui::CheckBox>("CB_EnableAutoRestart");
  restart->SetValue(true);
  EXPECT_EQ(p.flgEnableAutoRestart, 1);
  EXPECT_TRUE(w.Find("T_RestartDelay")->Enabled());
  auto* track = w.FindAs<ui::CheckBox>("CB_PCMOTrack");
  // Chosen while tracking is off and read once it is on. Entry 13 of the address list stands for
  // 15, entry 2 of the port list for port 3.
  w.FindAs<ui::ComboBox>("ComboTrackAddress")->SetListIndex(13);
  w.FindAs<ui::ComboBox>("ComboTrackPort")->SetListIndex(2);
  track->SetValue(true);
  EXPECT_EQ(p.iTrackAddress, 15);
  EXPECT_EQ(p.iTrackPort, 3);
  EXPECT_TRUE(w.Find("ComboTrackAddress")->Enabled());
  track->SetValue(false);
  EXPECT_FALSE(w.Find("ComboTrackPort")->Enabled());
  // Switching tracking off disables the two lists but keeps the address for the next time.
  EXPECT_EQ(p.iTrackAddress, 15);
  w.FindAs<ui::PopupMenu>("PopPDMSetup")->SetListIndex(2);
  EXPECT_EQ(p.iPDMSetup, 2);
  EXPECT_TRUE(w.Find("PopPCMClock")->Visible());
  EXPECT_FALSE(w.Find("PopPCMClock")->Enabled());
  EXPECT_TRUE(List(w).Rows().IsFolder(0) && List(w).Rows().IsFolder(1));
}

// The PING period is kept as typed while the user types; the floor of 2
// reaches the field when it loses the focus ("16" once became "62").
TEST_F(TrafficPageTest, PingPeriodIsKeptAsTypedAndFlooredOnLeaving) {
  // Real typing is needed here, because what happens to the field depends on whether it has the
  // focus.
  Window1& w = Start();
  auto& p = w.Props();
  w.FindAs<ui::CheckBox>("CB_PingInsert")->SetValue(true);
  auto* frames = w.FindAs<ui::TextField>("T_PingFrame");
  auto* field = static_cast<wxTextCtrl*>(frames->Widget());
  wxUIActionSimulator sim;
  sim.MouseMove(field->ClientToScreen(wxPoint(field->GetSize().x / 2, field->GetSize().y / 2)));
  sim.MouseClick();
  ASSERT_TRUE(PumpUntil([&] { return field->HasFocus(); }));
  auto type = [&](const char* text) {
    // The old text is selected so that the first character replaces it. On the way to "16" the
    // field reads "1" for a moment; a floor written back at that point would mix a 2 into the
    // digits still coming.
    field->SelectAll();
    sim.Text(text);
    return PumpUntil([&] { return frames->Text() == text; });
  };
  ASSERT_TRUE(type("16")) << frames->Text();
  EXPECT_EQ(p.iInsertPing, 16);
  ASSERT_TRUE(type("1")) << frames->Text();
  EXPECT_EQ(p.iInsertPing, 2) << "the period in force is floored at once";
  EXPECT_TRUE(ui::test::Drawn(field));  // as the field stands once drawn again
  EXPECT_EQ(frames->Text(), "1") << "the field is not rewritten while it has the focus";
  // Moving the focus to another control is what brings the field into line with the period already
  // in force.
  w.Find("CB_EnableVCD")->Widget()->SetFocus();
  EXPECT_TRUE(PumpUntil([&] { return frames->Text() == "2"; })) << frames->Text();
  EXPECT_EQ(p.iInsertPing, 2);
}

// A clock change rebuilds every operation's frames; an expanded operation
// shows the rebuilt frames, not those it was opened with.
TEST_F(TrafficPageTest, ClockChangeRefreshesExpandedOperations) {
  Window1& w = Start(false);
  // Setup 4 with clock entry 2 turns PopSampleRate into the list of dividers, so picking an entry
  // there is the clock change under test.
  w.FindAs<ui::PopupMenu>("PopPDMSetup")->SetListIndex(4);
  w.FindAs<ui::PopupMenu>("PopPCMClock")->SetListIndex(2);
  auto* dividers = w.FindAs<ui::PopupMenu>("PopSampleRate");
  ASSERT_GT(dividers->ListCount(), 3);
  dividers->SetListIndex(0);
  Messages::F_SetPcmoClock();
  ASSERT_EQ(Messages::EventList.size(), 1u);
  // Written straight into the model, so the frames do not know of it until the next divider choice
  // rebuilds them.
  Messages::EventList[0].ParameterValue[0] = "A0 - Quad";
  dividers->SetListIndex(1);
  auto& rows = w.FindAs<ui::ListBox>("EventListbox")->Rows();
  // Expanded after the rebuild, so the rows start out with the frames of divider entry 1.
  rows.SetExpanded(0, true);
  // An expanded operation lists its parameters first and its frames after them: with two
  // parameters, row 0 is the operation, rows 1 and 2 the parameters and row 3 the first frame.
  const int frame0 = 1 + static_cast<int>(Messages::EventList[0].ParameterCount);
  ASSERT_EQ(rows.Cell(frame0, 3), Messages::EventList[0].Frames[0].Summary());
  const std::string before = rows.Cell(frame0, 3);

  dividers->SetListIndex(3);
  // Guards the checks that follow: if the frame read the same with both dividers, a stale row
  // could not be told from a fresh one.
  ASSERT_NE(Messages::EventList[0].Frames[0].Summary(), before) << "the divider is in the first frame";
  EXPECT_TRUE(rows.Expanded(0));
  EXPECT_EQ(rows.Cell(0, 3), Messages::EventList[0].Summary());
  EXPECT_EQ(rows.Cell(frame0, 3), Messages::EventList[0].Frames[0].Summary());
}

// The stream list's menu reaches its open editor too, and a choice made
// without one shows in the parameter's own row.
TEST_F(TrafficPageTest, StreamListMenuChoicesReachTheRowAndTheOpenEditor) {
  Window1& w = Start();
  w.FindAs<ui::BevelButton>("B_AddStream")->Push();
  ui::ListBox& list = List(w);
  list.Rows().SetExpanded(2, true);
  Choose(w, 3, "A0 - Quad");
  // The lane's row, 4, is the second below the stream, so it must be there before the next choice
  // aims at it.
  ASSERT_GE(list.Rows().DescendantCount(2), 2);
  const std::vector<std::string> offered = Choose(w, 4, "9 - All Secondary Data Lanes");
  EXPECT_EQ(content(2).ParameterValue[1], "9 - All Secondary Data Lanes");
  EXPECT_EQ(list.Rows().Cell(4, 2), "9 - All Secondary Data Lanes");

  // Drawn with its new texts before a click aims at a cell.
  EXPECT_TRUE(ui::test::Drawn(list.Widget()));
  auto point = [&](int row) {
    int x, y, width, height;
    EXPECT_TRUE(list.CellBounds(row, 2, x, y, width, height));
    return list.Widget()->ClientToScreen(wxPoint(x + width / 2, y + height / 2));
  };
  wxUIActionSimulator sim;
  sim.MouseMove(point(4));
  sim.MouseClick();
  ASSERT_TRUE(PumpUntil([&] { return list.Editing(); }));
  ASSERT_GE(offered.size(), 2u);
  // A choice other than the one already set, since repeating the same text would pass even if
  // nothing had been written.
  const std::string choice = offered.front() == "9 - All Secondary Data Lanes" ? offered[1] : offered.front();
  menus_.QueueChoice(choice);
  // The count from before the click lets the wait recognise the new menu and not an earlier one.
  const size_t before = menus_.offered.size();
  sim.MouseClick(wxMOUSE_BTN_RIGHT);
  ASSERT_TRUE(PumpUntil([&] { return menus_.offered.size() > before; }));
  ASSERT_TRUE(list.Editing()) << "the editor stays open";
  EXPECT_EQ(list.ActiveCellText(), choice);
  // The choice has gone into the editor's text; Return ends the editing, and after it both the
  // model and the row must hold the choice.
  sim.Char(WXK_RETURN);
  ASSERT_TRUE(PumpUntil([&] { return !list.Editing(); }));
  EXPECT_EQ(content(2).ParameterValue[1], choice);
  EXPECT_EQ(list.Rows().Cell(4, 2), choice);
}

// The GTK label a label control shows its text in.
GtkWidget* GtkLabelOf(wxWindow* w) {
  // Checks the window's own widget first and then its wx children, depth first; null means there
  // is no label among them.
  auto* widget = static_cast<GtkWidget*>(w->GetHandle());
  if (widget != nullptr && GTK_IS_LABEL(widget)) return widget;
  for (wxWindow* child : w->GetChildren())
    if (GtkWidget* label = GtkLabelOf(child)) return label;
  return nullptr;
}

TEST_F(TrafficPageTest, StreamListChoicesAndFinishMarkTheScript) {
  Window1& w = Start(false);
  auto& p = w.Props();
  w.FindAs<ui::BevelButton>("B_AddStream")->Push();
  ASSERT_EQ(List(w).Rows().RowCount(), 3);
  EXPECT_EQ(p.flgScriptWasEdited, 1);
  p.flgScriptWasEdited = 0;
  List(w).Rows().SetExpanded(2, true);
  const auto offered = Choose(w, 3, "A0 - Quad");
  EXPECT_EQ(offered.front(), "Set A - 12.288 MHz, 64 x 8");
  EXPECT_EQ(content(2).ParameterValue[0], "A0 - Quad");
  // One row for the definition, one for the lane and four for the channels of Quad.
  EXPECT_EQ(List(w).Rows().DescendantCount(2), 6);
  EXPECT_EQ(p.flgScriptWasEdited, 1);
  p.flgScriptWasEdited = 0;
  // Row 7 is parameter 7 - 3 = 4. The first two parameters are the definition and the lane, so
  // this is channel position 2, the third channel.
  Choose(w, 7, "Source Selector");  // channel 3 feed
  EXPECT_EQ(p.iSelectedStream, 2);
  EXPECT_EQ(p.iSelectedChannel, 2);
  FeedSelector* s = FeedSelectorWindow();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Title(), "Stream A0 feed selector");
  // The three explanations read whole, wrapped within their areas.
  ASSERT_TRUE(PumpUntil([s] { return s->Frame()->IsShownOnScreen(); }));
  EXPECT_TRUE(ui::test::Drawn(s->Frame()));
  for (const char* name : {"Label1", "Label3", "Label4"}) {
    GtkWidget* label = GtkLabelOf(s->Find(name)->Widget());
    ASSERT_NE(label, nullptr) << name;
    PangoLayout* layout = gtk_label_get_layout(GTK_LABEL(label));
    int lw = 0, lh = 0;
    pango_layout_get_pixel_size(layout, &lw, &lh);
    // The text must not be shortened, must fit the space GTK gave the label, and the label itself
    // must not be taller than the control's area.
    EXPECT_FALSE(pango_layout_is_ellipsized(layout)) << name;
    EXPECT_LE(lw, gtk_widget_get_allocated_width(label)) << name;
    EXPECT_LE(lh, gtk_widget_get_allocated_height(label)) << name;
    EXPECT_LE(gtk_widget_get_allocated_height(label), s->Find(name)->Height()) << name;
  }
  EXPECT_TRUE(ui::test::Grab(s->Frame()).SaveFile(ui::test::ShotPath("plomar_feed_selector.png"), wxBITMAP_TYPE_PNG));
  EXPECT_NE(std::string(gtk_label_get_text(GTK_LABEL(GtkLabelOf(s->Find("Label3")->Widget())))).find(
                "Right click for suggestions"),
            std::string::npos);
  EXPECT_EQ(p.flgScriptWasEdited, 0) << "opening changes no feed text";
  // A default feed: the waveform's controls only, at a size of its own.
  EXPECT_TRUE(s->RB_FeedSelection(2).Value());
  for (const char* name : {"T_FileName", "B_FileBrowse", "PopTestMode", "T_RegFileName", "B_RegFileBrowse", "L_BRAInfo"})
    EXPECT_FALSE(s->Find(name)->Enabled()) << name;
  EXPECT_TRUE(s->Find("T_Frequency")->Enabled());
  EXPECT_TRUE(s->Find("PopWF")->Enabled());
  EXPECT_EQ(s->FindAs<ui::TextField>("T_Amplitude")->Text(), "-10");
  EXPECT_EQ(s->FindAs<ui::Label>("L_NbFr")->Text(), "240");
  EXPECT_FALSE(s->Frame()->GetWindowStyleFlag() & (wxRESIZE_BORDER | wxMAXIMIZE_BOX));
  s->RB_FeedSelection(3).SetValue(true);
  EXPECT_TRUE(s->Find("T_RegFileName")->Enabled());
  EXPECT_FALSE(s->Find("T_Frequency")->Enabled());
  EXPECT_TRUE(s->Find("PopWF")->Enabled());
  s->RB_FeedSelection(2).SetValue(true);
  // A user whose separator is ",": the field shows it, the text keeps ".".
  Module1::strDecimalSeparator = ",";
  s->FindAs<ui::TextField>("T_Frequency")->SetText("1500.5");
  // Finish closes the window, but it lives on until events run. The field can therefore still be
  // read here, and s must not be used after the wait at the end.
  s->FindAs<ui::BevelButton>("B_Finish")->Push();
  EXPECT_EQ(s->FindAs<ui::TextField>("T_Frequency")->Text(), "1500,5");
  // The parameter gives the frequency in kHz with six decimals: 1500.5 Hz is 1.500500kHz.
  EXPECT_EQ(content(2).ParameterValue[4], "Sine: 1.500500kHz; -10dBFs");
  EXPECT_EQ(content(2).Frequency[4], 1500.5);
  EXPECT_EQ(content(2).N[4], 0u) << "the ratio of 1000 Hz no longer fits";
  EXPECT_EQ(List(w).Rows().Cell(7, 2), "Sine: 1.500500kHz; -10dBFs");
  EXPECT_EQ(p.flgScriptWasEdited, 1);
  EXPECT_TRUE(PumpUntil([] { return FeedSelectorWindow() == nullptr; }));
}

// Asked for another channel while open, the selector opens on that one;
// Finish writes the channel it shows and finds its rows from the model.
TEST_F(TrafficPageTest, SelectorStaysBoundToTheChannelItShows) {
  Window1& w = Start(false);
  w.FindAs<ui::BevelButton>("B_AddStream")->Push();
  List(w).Rows().SetExpanded(2, true);
  Choose(w, 3, "A0 - Quad");
  // The feeds of the first two channels are written into the model behind the list's back;
  // collapsing and expanding the stream makes its rows anew from there.
  content(2).ParameterValue[2] = "File: C:\\Library\\x.txt";
  content(2).ParameterValue[3] = "PRBS";
  List(w).Rows().SetExpanded(2, false);
  List(w).Rows().SetExpanded(2, true);
  Choose(w, 5, "Source Selector");
  FeedSelector* s = FeedSelectorWindow();
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->RB_FeedSelection(0).Value()) << "a data file, not a BRA file";
  EXPECT_EQ(s->FindAs<ui::TextField>("T_FileName")->Text(), "C:\\Library\\x.txt");
  Choose(w, 6, "Source Selector");
  ASSERT_EQ(FeedSelectorWindow(), s) << "the same window";
  EXPECT_EQ(s->Channel(), 1);
  EXPECT_TRUE(s->RB_FeedSelection(1).Value());
  EXPECT_TRUE(s->Find("PopTestMode")->Enabled());
  EXPECT_FALSE(s->Find("T_FileName")->Enabled());
  // Browsing: a cancelled dialog leaves the field, a chosen file fills it.
  s->FindAs<ui::BevelButton>("B_RegFileBrowse")->Push();
  EXPECT_EQ(s->FindAs<ui::TextField>("T_RegFileName")->Text(), "");
  dialogs_.QueuePath("/data/bra/t.xml");
  s->FindAs<ui::BevelButton>("B_RegFileBrowse")->Push();
  EXPECT_EQ(s->FindAs<ui::TextField>("T_RegFileName")->Text(), "/data/bra/t.xml");
  dialogs_.QueuePath("/data/x.txt");
  s->FindAs<ui::BevelButton>("B_FileBrowse")->Push();
  EXPECT_EQ(s->FindAs<ui::TextField>("T_FileName")->Text(), "/data/x.txt");
  s->FindAs<ui::PopupMenu>("PopTestMode")->SetListIndex(2);
  // Finish must go by the channel the selector shows. If it used the selected row, it would write
  // into port 0.
  List(w).Rows().SetListIndex(0);  // the selection moved on meanwhile
  s->FindAs<ui::BevelButton>("B_Finish")->Push();
  // The first channel keeps its own file although another path was browsed while the second
  // channel was shown.
  EXPECT_EQ(content(2).ParameterValue[2], "File: C:\\Library\\x.txt");
  EXPECT_EQ(content(2).ParameterValue[3], "Static1");
  EXPECT_EQ(List(w).Rows().Cell(6, 2), "Static1");
  EXPECT_EQ(List(w).Rows().Cell(0, 2), content(0).Summary()) << "the selected row is untouched";
  EXPECT_EQ(List(w).Rows().Cell(2, 2), content(2).Summary());
}

// Real input: a typed level, pop-ups, a new stream with its definition from
// the right-click menu, the selector with Square and a suggestion, Finish.
TEST_F(TrafficPageTest, RealInputOnThePageAndTheSelector) {
  // Covers the path from the mouse and keyboard to the model, so each action is followed by a wait
  // for its effect before the next one builds on it.
  Window1& w = Start(true);
  auto& p = w.Props();
  qvo::test::Input sim;
  auto centre = [](wxWindow* win) { return win->ClientToScreen(wxPoint(win->GetSize().x / 2, win->GetSize().y / 2)); };
  auto click = [&](wxPoint at, int button = wxMOUSE_BTN_LEFT) {
    EXPECT_TRUE(sim.MouseMove(at));
    EXPECT_TRUE(sim.MouseClick(button));
  };
  auto retype = [&](wxWindow* field, const std::string& text) {
    // The click alone might not bring the focus, so it is also set and waited for; the keys would
    // otherwise go to another control. Ctrl+A makes the new text replace the old.
    click(centre(field));
    field->SetFocus();
    EXPECT_TRUE(PumpUntil([field] { return field->HasFocus(); }));
    EXPECT_TRUE(sim.Char('a', wxMOD_CONTROL));
    EXPECT_TRUE(sim.Text(text.c_str()));
  };

  retype(w.Find("T_SWLevel")->Widget(), "2,5");
  EXPECT_TRUE(PumpUntil([&] { return p.iSWLevel == 2500; })) << p.iSWLevel;
  EXPECT_EQ(p.flgScriptWasEdited, 1);
  p.flgScriptWasEdited = 0;

  wxWindow* gear = w.Find("PopClockGear")->Widget();
  // Select is told the entry but no window, so the pop-up must have the focus first.
  gear->SetFocus();
  EXPECT_TRUE(PumpUntil([gear] { return gear->HasFocus(); }));
  sim.Select("/4");
  EXPECT_TRUE(PumpUntil([&] { return p.iClockGear == 4; })) << p.iClockGear;
  EXPECT_EQ(p.flgScriptWasEdited, 1);
  wxWindow* mode = w.Find("PopPDMSetup")->Widget();
  mode->SetFocus();
  EXPECT_TRUE(PumpUntil([mode] { return mode->HasFocus(); }));
  sim.Select("PDM - 8 Channel IN");
  EXPECT_TRUE(PumpUntil([&] { return p.iPDMSetup == 1; })) << p.iPDMSetup;

  click(centre(w.Find("B_AddStream")->Widget()));
  ASSERT_TRUE(PumpUntil([&] { return List(w).Rows().RowCount() == 3; }));
  ui::ListBox& list = List(w);
  list.Rows().SetExpanded(2, true);
  EXPECT_TRUE(ui::test::Drawn(list.Widget()));
  auto cell = [&](int row) {
    int x, y, width, height;
    EXPECT_TRUE(list.CellBounds(row, 2, x, y, width, height));
    return list.Widget()->ClientToScreen(wxPoint(x + 20, y + height / 2));
  };
  // Queued before the right click, because the menu is answered as soon as it is shown.
  menus_.QueueChoice("A0 - Quad");
  click(cell(3), wxMOUSE_BTN_RIGHT);
  ASSERT_TRUE(PumpUntil([&] { return content(2).ParameterValue[0] == "A0 - Quad"; }));
  ASSERT_FALSE(menus_.offered.empty());
  EXPECT_EQ(menus_.offered.back().front(), "Set A - 12.288 MHz, 64 x 8");
  // The channel rows appear once the definition is known, and the next click aims at row 5, the
  // first of them.
  ASSERT_TRUE(PumpUntil([&] { return list.Rows().DescendantCount(2) == 6; }));

  menus_.QueueChoice("Source Selector");
  click(cell(5), wxMOUSE_BTN_RIGHT);
  ASSERT_TRUE(PumpUntil([] { return FeedSelectorWindow() != nullptr; }));
  FeedSelector& s = *FeedSelectorWindow();
  ASSERT_TRUE(PumpUntil([&] { return s.Frame()->IsShownOnScreen(); }));
  s.SetPosition(1000, 40);  // beside the main window, for the two pictures
  EXPECT_TRUE(PumpUntil([&] { return s.Frame()->GetScreenPosition() == wxPoint(1000, 40); }));
  EXPECT_EQ(s.Channel(), 0);
  EXPECT_EQ(s.FindAs<ui::TextField>("T_Frequency")->Text(), "1000");

  wxWindow* wf = s.Find("PopWF")->Widget();
  wf->SetFocus();
  EXPECT_TRUE(PumpUntil([wf] { return wf->HasFocus(); }));
  sim.Select("Square");
  EXPECT_TRUE(PumpUntil([&] { return s.FindAs<ui::PopupMenu>("PopWF")->ListIndex() == 1; }));
  // The suggestions are rates of the form 48000 x M / N near the typed 10000: 48000 x 1 / 5 = 9600
  // below it and 48000 x 2 / 9 = 10666.6667 above.
  retype(s.Find("T_Frequency")->Widget(), "10000");
  EXPECT_TRUE(PumpUntil([&] { return s.FindAs<ui::TextField>("T_Frequency")->Text() == "10000"; }));
  menus_.QueueChoice("9600 (N=5; M=1)");
  click(centre(s.Find("T_Frequency")->Widget()), wxMOUSE_BTN_RIGHT);
  ASSERT_TRUE(PumpUntil([&] { return s.FindAs<ui::Label>("L_N")->Text() == "N=5"; }));
  EXPECT_EQ(menus_.offered.back(), (std::vector<std::string>{"9600 (N=5; M=1)", "10666.6667 (N=9; M=2)"}));
  EXPECT_EQ(s.FindAs<ui::TextField>("T_Frequency")->Text(), "9600");
  EXPECT_EQ(s.FindAs<ui::Label>("L_M")->Text(), "M=1");
  EXPECT_EQ(s.FindAs<ui::Label>("L_NbFr")->Text(), "15");
  Shot(s, "plomar_feed_selector.png");

  p.flgScriptWasEdited = 0;
  click(centre(s.Find("B_Finish")->Widget()));
  ASSERT_TRUE(PumpUntil([] { return FeedSelectorWindow() == nullptr; }));
  EXPECT_EQ(content(2).ParameterValue[2], "Square: 9.600000kHz; -10dBFs");
  // A suggestion taken from the menu stores its ratio along with the frequency, whereas the typed
  // 1500.5 Hz in the earlier test left N at 0.
  EXPECT_EQ(content(2).N[2], 5u);
  EXPECT_EQ(content(2).M[2], 1u);
  EXPECT_EQ(content(2).Frequency[2], 9600);
  EXPECT_EQ(list.Rows().Cell(5, 2), "Square: 9.600000kHz; -10dBFs");
  EXPECT_EQ(list.Rows().Cell(2, 2), content(2).Summary());
  EXPECT_EQ(p.flgScriptWasEdited, 1);
  Shot(w, "plomar_traffic_page.png");
}

// The PING insertion period and field text a saved script holds.
std::pair<int64_t, std::string> SavedPing(const fs::path& file) {
  // Reads the file with the loader and not through the window, so it shows what was written. The
  // two values are separate: with insertion off the period is 0 while the field's text, such as
  // "32", is still kept.
  scriptfile::ScriptDocument doc;
  const fs::path copy = file;
  EXPECT_EQ(scriptfile::LoadScriptFile(&copy, doc).Result, 0) << file;
  return {doc.iInsertPing, doc.PingFrameText};
}

// A script saved without PING insertion, opened while the box is checked
// with another period typed: the box and the period are the script's, and
// saving it again writes insertion off; and one saved with it is opened
// with it.
TEST_F(TrafficPageTest, OpeningAScriptTakesItsOwnPingSetting) {
  Window1& w = Start();
  auto& p = w.Props();
  auto* box = w.FindAs<ui::CheckBox>("CB_PingInsert");
  // The script without PING insertion, saved as the program saves it.
  ASSERT_EQ(w.LoadScript(script_), 0);
  // Unchecking sets the period to 0 but leaves the field's text, so the saved file holds 0 and
  // "32".
  box->SetValue(false);
  const fs::path off = base_ / "no ping.lst";
  ASSERT_EQ(w.FileSave(&off), 0);
  ASSERT_EQ(SavedPing(off), (std::pair<int64_t, std::string>{0, "32"})) << "insertion off";
  auto* frames = w.FindAs<ui::TextField>("T_PingFrame");
  auto* field = static_cast<wxTextCtrl*>(frames->Widget());
  box->SetValue(true);
  wxUIActionSimulator sim;
  sim.MouseMove(field->ClientToScreen(wxPoint(field->GetSize().x / 2, field->GetSize().y / 2)));
  sim.MouseClick();
  ASSERT_TRUE(PumpUntil([&] { return field->HasFocus(); }));
  field->SelectAll();
  sim.Text("40");
  ASSERT_TRUE(PumpUntil([&] { return frames->Text() == "40"; })) << frames->Text();
  // Tab takes the focus away, so the typed period is settled before the other script is opened.
  sim.Char(WXK_TAB);
  ASSERT_TRUE(PumpUntil([&] { return !field->HasFocus(); }));
  ASSERT_EQ(p.iInsertPing, 40);

  dialogs_.QueuePath(off.string());
  ASSERT_TRUE(w.MenuBar1().Dispatch("menuFileLoad"));
  EXPECT_FALSE(box->Value());
  // The 40 typed before must be gone; the field shows the text stored in the opened script.
  EXPECT_EQ(frames->Text(), "32");
  EXPECT_EQ(p.iInsertPing, 0);
  const fs::path saved = base_ / "saved.lst";
  // Saving again shows that the window's state, not just its controls, came from the opened
  // script.
  ASSERT_EQ(w.FileSave(&saved), 0);
  EXPECT_EQ(SavedPing(saved), (std::pair<int64_t, std::string>{0, "32"}));

  // The other way round: a script with insertion on, opened while the box
  // is unchecked, keeps it on.
  ASSERT_EQ(SavedPing(script_), (std::pair<int64_t, std::string>{32, "32"}));
  ASSERT_FALSE(box->Value());
  dialogs_.QueuePath(script_.string());
  ASSERT_TRUE(w.MenuBar1().Dispatch("menuFileLoad"));
  EXPECT_TRUE(box->Value());
  EXPECT_EQ(p.iInsertPing, 32);
}

}  // namespace
}  // namespace plomar::mainwindow::test
