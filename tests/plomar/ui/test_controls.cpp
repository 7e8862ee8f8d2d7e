/*
 * Tests the controls, windows, menus, timers, tasks, clipboard and pictures of the UI layer with a
 * live wx event loop. SetupWindow carries one set of controls with counting handlers, and
 * ControlsTest shows a fresh one for each of its cases, so the counters start at zero. Effects of
 * calls from code are mostly checked at once. Whatever passes through the event loop, such as
 * simulated input, a resize or a timer tick, is waited for with PumpUntil before it is checked.
 */
#include "plomar/ui/controls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/settings.h>
#include <wx/uiaction.h>

#include "gui_env.h"
#include "text_fit.h"
#include "plomar/ui/app.h"
#include "plomar/ui/clipboard.h"
#include "plomar/ui/core/task.h"
#include "plomar/ui/menu_bar.h"
#include "tests/support/wx_input.h"
#include "plomar/ui/style.h"

namespace plomar::ui {
namespace {

using test::Pump;
using test::PumpUntil;

// A window whose build sets values, as the RAD form does before it opens.
class SetupWindow : public Window {
 public:
  SetupWindow() : Window("Setup", 400, 300) {
    // Handlers are attached before their controls get values, so the zero counts in
    // NothingRunsDuringTheBuild show that nothing is notified between BeginBuild and EndBuild.
    // Attached after the values, they would stay at zero in any case.
    BeginBuild();
    pop = &Add<PopupMenu>("PopPDMSetup", 10, 10, 150, 26);
    pop->Change = [this] { ++pop_changes; };
    pop->AddRows({"0 - Off", "1 - On", "2 - Auto"});
    pop->SetListIndex(1);
    check = &Add<CheckBox>("CB_Force", 10, 50, 150, 22, "Force");
    check->Action = [this] { ++check_actions; };
    check->SetValue(true);
    text = &Add<TextField>("T_Name", 10, 80, 150, 24);
    text->TextChange = [this] { ++text_changes; };
    text->SetText("abc");
    bar = &Add<ScrollBar>("ScrollBar1", 10, 120, 200, 16, false);
    bar->ValueChanged = [this] { ++bar_changes; };
    // The range comes first because SetValue clamps to the range in force.
    bar->SetRange(0, 100);
    bar->SetValue(10);
    ok = &Add<BevelButton>("B_OK", 300, 250, 80, 30, "OK");
    // The button ends at 300 + 80 = 380 of 400 and at 250 + 30 = 280 of 300, so both locked
    // distances are 20 px. EdgeLocksKeepDistancesAfterResize has these numbers written into it.
    ok->SetLocks(kLockRight | kLockBottom);
    area = &Add<TextArea>("T_Log", 10, 160, 280, 120);
    // Locked on all four sides, the area stretches: it keeps 10 px on the left, 160 above, 400 -
    // 290 = 110 on the right and 300 - 280 = 20 below.
    area->SetLocks(kLockLeft | kLockTop | kLockRight | kLockBottom);
    tabs = &Add<TabPanel>("TabPanel1", 170, 10, 220, 140, std::vector<std::string>{"One", "Two"});
    tabs->Change = [this] { ++tab_changes; };
    // Controls added up to EndTab become children of the second page (index 1), while their
    // positions still count from the window's content.
    BeginTab(*tabs, 1);
    on_tab = &Add<Label>("L_OnTab", 200, 80, 100, 20, "on tab");
    EndTab();
    EndBuild();
  }
  PopupMenu* pop;
  CheckBox* check;
  TextField* text;
  ScrollBar* bar;
  BevelButton* ok;
  TextArea* area;
  TabPanel* tabs;
  Label* on_tab;
  int pop_changes = 0, check_actions = 0, text_changes = 0, bar_changes = 0, tab_changes = 0;
};

class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win = std::make_unique<SetupWindow>();
    win->Show();
    // A fatal failure in SetUp makes gtest skip the test body, so no case aims input at a window
    // that is not on the screen.
    ASSERT_TRUE(PumpUntil([&] { return win->Frame()->IsShownOnScreen(); }));
  }
  void TearDown() override {
    win.reset();
    // Gives the event loop time to handle what the closed window left pending before the next case
    // opens its own.
    Pump(20);
  }
  std::unique_ptr<SetupWindow> win;
};

TEST_F(ControlsTest, NothingRunsDuringTheBuild) {
  EXPECT_EQ(win->pop_changes, 0);
  EXPECT_EQ(win->check_actions, 0);
  EXPECT_EQ(win->text_changes, 0);
  EXPECT_EQ(win->bar_changes, 0);
  EXPECT_EQ(win->pop->ListIndex(), 1);
  EXPECT_TRUE(win->check->Value());
  EXPECT_EQ(win->text->Text(), "abc");
  EXPECT_EQ(win->bar->Value(), 10);
  EXPECT_EQ(win->Find("PopPDMSetup"), win->pop);
  EXPECT_EQ(win->FindAs<CheckBox>("CB_Force"), win->check);
  EXPECT_EQ(win->Find("nothing"), nullptr);
}

TEST_F(ControlsTest, SettingValuesFromCodeRunsChangeHandlers) {
  win->pop->SetListIndex(2);
  EXPECT_EQ(win->pop_changes, 1);
  win->pop->SetListIndex(2);  // unchanged: still runs, once
  EXPECT_EQ(win->pop_changes, 2);
  win->pop->SetListIndex(7);  // out of range: ignored
  EXPECT_EQ(win->pop_changes, 2);
  EXPECT_EQ(win->pop->Text(), "2 - Auto");

  win->check->SetValue(true);  // unchanged: nothing
  EXPECT_EQ(win->check_actions, 0);
  win->check->SetValue(false);
  EXPECT_EQ(win->check_actions, 1);

  win->text->SetText("abc");
  EXPECT_EQ(win->text_changes, 0);
  win->text->SetText("def");
  EXPECT_EQ(win->text_changes, 1);

  win->bar->SetValue(500);  // clamped to the maximum
  EXPECT_EQ(win->bar->Value(), 100);
  EXPECT_EQ(win->bar_changes, 1);
  win->bar->SetRange(0, 50);  // the value follows the range without notifying
  EXPECT_EQ(win->bar->Value(), 50);
  EXPECT_EQ(win->bar_changes, 1);

  win->tabs->SetValue(1);
  EXPECT_EQ(win->tab_changes, 1);
  // The page shown: the wx event of the change has come and gone.
  EXPECT_TRUE(PumpUntil([&] { return win->tabs->Page(1)->IsShownOnScreen(); }));
  EXPECT_TRUE(test::Drawn(win->tabs->Page(1)));
  EXPECT_EQ(win->tab_changes, 1);  // no second run from the wx event
}

TEST_F(ControlsTest, UserInputRunsHandlersToo) {
  qvo::test::Input sim;
  wxWindow* box = win->check->Widget();
  sim.MouseMove(box->ClientToScreen(wxPoint(8, box->GetSize().GetHeight() / 2)));
  // The build left the box checked, so a single click has to run Action once and leave the value
  // false.
  sim.MouseClick();
  ASSERT_TRUE(PumpUntil([&] { return win->check_actions == 1; }));
  EXPECT_FALSE(win->check->Value());
  int pushed = 0;
  win->ok->Action = [&] { ++pushed; };
  wxWindow* b = win->ok->Widget();
  sim.MouseMove(b->ClientToScreen(wxPoint(b->GetSize().GetWidth() / 2, b->GetSize().GetHeight() / 2)));
  sim.MouseClick();
  ASSERT_TRUE(PumpUntil([&] { return pushed == 1; }));
}

TEST_F(ControlsTest, EdgeLocksKeepDistancesAfterResize) {
  int resized = 0;
  win->on_resized = [&] { ++resized; };
  win->SetContentSize(600, 500);
  ASSERT_TRUE(PumpUntil([&] { return win->ContentWidth() == 600 && win->ContentHeight() == 500; }));
  // The controls follow the new size once the window has heard of it.
  PumpUntil([&] { return win->ok->Widget()->GetRect().GetRight() == 600 - (400 - 380) - 1; });
  wxRect ok = win->ok->Widget()->GetRect();
  // GetRight is the last pixel inside the rectangle, hence the - 1. In a width of 600 the button
  // covers 500 to 579, and 600 - 579 - 1 = 20.
  EXPECT_EQ(600 - ok.GetRight() - 1, 400 - 380);  // right distance
  EXPECT_EQ(500 - ok.GetBottom() - 1, 300 - 280);  // bottom distance
  EXPECT_EQ(ok.GetWidth(), 80);
  wxRect area = win->area->Widget()->GetRect();
  EXPECT_EQ(area.GetLeft(), 10);
  EXPECT_EQ(area.GetTop(), 160);
  // With both sides locked the width grows from 280 to 480: the area covers 10 to 489, and 600 -
  // 489 - 1 = 110 as before.
  EXPECT_EQ(600 - area.GetRight() - 1, 400 - 290);
  EXPECT_EQ(500 - area.GetBottom() - 1, 300 - 280);
  // A left/top control stays put.
  EXPECT_EQ(win->pop->Widget()->GetPosition(), wxPoint(10, 10));
  // Only a lower bound, since the number of size events on the way to the new size is up to the
  // toolkit.
  EXPECT_GT(resized, 0);
}

TEST_F(ControlsTest, TabPageControlsUseWindowCoordinates) {
  wxWindow* label = win->on_tab->Widget();
  EXPECT_EQ(label->GetParent(), win->tabs->Page(1));
  // Placed at (200, 80) of the window's content, wherever GTK puts the page.
  win->tabs->SetValue(1);
  EXPECT_TRUE(PumpUntil([&] { return label->IsShownOnScreen(); }));
  EXPECT_TRUE(test::Drawn(label));
  // The difference of two screen positions leaves out where the page sits inside the tab panel,
  // which varies with the theme's tab height.
  wxPoint at = label->GetScreenPosition() - win->Content()->GetScreenPosition();
  EXPECT_EQ(at, wxPoint(200, 80));
}

TEST(Timer, SingleFiresOnceAndRepeatingKeepsGoing) {
  Timer single;
  int fired = 0;
  single.Action = [&] { ++fired; };
  single.SetPeriod(10);
  // Handler and period are in place before the mode sets the timer going.
  single.SetMode(Timer::Mode::Single);
  ASSERT_TRUE(PumpUntil([&] { return fired == 1; }));
  // A timer of the same period that goes on: once it has ticked several
  // times, the single one had as many chances to fire again.
  Timer witness;
  int witnessed = 0;
  witness.Action = [&] { ++witnessed; };
  witness.SetPeriod(10);
  witness.SetMode(Timer::Mode::Multiple);
  ASSERT_TRUE(PumpUntil([&] { return witnessed >= 6; }));
  EXPECT_EQ(fired, 1);
  // A single timer puts itself back to Off after firing.
  EXPECT_EQ(single.GetMode(), Timer::Mode::Off);
  Timer repeating;
  int ticks = 0;
  repeating.Action = [&] { ++ticks; };
  repeating.SetPeriod(5);
  repeating.SetMode(Timer::Mode::Multiple);
  ASSERT_TRUE(PumpUntil([&] { return ticks >= 3; }));
  repeating.SetMode(Timer::Mode::Off);
  // The count is read after the timer is off, since it may have passed 3 by then. The witness then
  // starts again from zero: six of its 10 ms ticks span about 60 ms, in which a 5 ms timer still
  // running would have fired about twelve times.
  int stopped_at = ticks;
  witnessed = 0;
  ASSERT_TRUE(PumpUntil([&] { return witnessed >= 6; }));
  EXPECT_EQ(ticks, stopped_at);
  witness.SetMode(Timer::Mode::Off);
}

TEST(CanvasTest, MouseDownCapturesThenDragAndUp) {
  Window win("Canvas", 300, 200);
  Canvas& canvas = win.Add<Canvas>("Canvas1", 0, 0, 300, 200);
  std::vector<std::string> log;
  int paints = 0;
  canvas.Paint = [&](Graphics& g) {
    ++paints;
    g.SetForeColor(Color::RGB(0x0000FF));
    g.FillRect(10, 10, 50, 50);
    EXPECT_GT(g.StringWidth("Frame"), 0);
  };
  canvas.MouseDown = [&](int x, int y) {
    log.push_back("down " + std::to_string(x) + "," + std::to_string(y));
    return true;
  };
  canvas.MouseDrag = [&](int, int) {
    // One movement can arrive as several motion events, so repeated drags collapse into one entry
    // and the final log stays predictable. back() needs a non-empty log, which the entry made by
    // the press provides.
    if (log.back() != "drag") log.push_back("drag");
  };
  canvas.MouseUp = [&](int x, int) { log.push_back("up " + std::to_string(x)); };
  win.Show();
  ASSERT_TRUE(PumpUntil([&] { return paints > 0; }));
  qvo::test::Input sim;
  wxWindow* area = canvas.Widget();
  sim.MouseMove(area->ClientToScreen(wxPoint(20, 30)));
  sim.MouseDown();
  EXPECT_TRUE(sim.MouseDragTo(area->ClientToScreen(wxPoint(100, 60))));
  EXPECT_TRUE(sim.MouseDragTo(area->ClientToScreen(wxPoint(400, 60))));  // outside: still captured
  sim.MouseUp();
  ASSERT_TRUE(PumpUntil([&] { return log.size() >= 3; }));
  // The release is reported at x = 400, beyond the canvas's width of 300: positions are passed on
  // as they are, not clamped.
  EXPECT_EQ(log, (std::vector<std::string>{"down 20,30", "drag", "up 400"}));
}

TEST(PictureTest, PixelsAndDrawing) {
  Picture pic(40, 30);
  EXPECT_EQ(pic.Pixel(5, 5), Color::RGB(0xFFFFFF));
  pic.GetGraphics().SetForeColor(Color::RGB(0xA01478));
  pic.GetGraphics().FillRect(0, 0, 10, 10);
  pic.SetPixel(20, 20, Color::RGB(0x123456));
  EXPECT_EQ(pic.Pixel(5, 5), Color::RGB(0xA01478));
  EXPECT_EQ(pic.Pixel(20, 20), Color::RGB(0x123456));
  EXPECT_EQ(pic.Pixel(15, 15), Color::RGB(0xFFFFFF));
  EXPECT_EQ(pic.Pixel(-1, 99), Color{});  // outside: black, no crash
  // Clipping keeps drawing inside the pushed rectangle.
  Graphics& g = pic.GetGraphics();
  g.PushClip(30, 0, 5, 5);
  g.SetForeColor(Color::RGB(0x00FF00));
  // The fill asks for the whole 40 by 30 picture, but the clip lets through only x 30 to 34 and y
  // 0 to 4. So (32, 2) turns green and (32, 10) stays white.
  g.FillRect(0, 0, 40, 30);
  g.PopClip();
  EXPECT_EQ(pic.Pixel(32, 2), Color::RGB(0x00FF00));
  EXPECT_EQ(pic.Pixel(32, 10), Color::RGB(0xFFFFFF));
}

TEST(MenuBarTest, BuiltFromDataFoundByNameAndDispatched) {
  Window win("Menus", 300, 200);
  auto root = std::make_unique<MenuItem>();
  MenuItem& file = root->Append("FileMenu", "&File");
  file.Append("menuFileLoad", "&Open...", "Ctrl+O");
  file.AppendSeparator();
  MenuItem& recent = file.Append("FileOpenRecent", "Open &Recent");
  recent.Append("recent0", "a.plm");
  file.Append("menuFileQuit", "E&xit");
  // The tree moves into the bar here, and items are looked up by name from now on.
  MenuBar bar(win, std::move(root));
  std::vector<std::string> log;
  bar.EnableMenuItems = [&] {
    log.push_back("enable");
    // The hook runs inside Dispatch before the enabled flag is read. That is why the first
    // dispatch of menuFileQuit is already refused, although the item was built enabled.
    bar.Find("menuFileQuit")->enabled = false;
  };
  bar.Bind("menuFileLoad", [&] {
    log.push_back("load");
    return true;
  });
  bar.Find("recent0")->action = [&] {
    log.push_back("recent");
    // The item that holds this lambda is taken out while the lambda runs, so nothing captured is
    // used after this call. Dispatch still has to hand back the true returned below.
    bar.Remove("recent0");  // removed during its own action
    return true;
  };
  EXPECT_EQ(bar.Find("menuFileLoad")->PlainCaption(), "Open...");
  EXPECT_TRUE(bar.Dispatch("menuFileLoad"));
  EXPECT_FALSE(bar.Dispatch("menuFileQuit"));  // disabled by the hook
  EXPECT_TRUE(bar.Dispatch("recent0"));
  EXPECT_EQ(bar.Find("recent0"), nullptr);
  EXPECT_FALSE(bar.Dispatch("recent0"));
  // Four dispatches but three runs of the hook: with recent0 gone, the last one returns false
  // without asking the hook.
  EXPECT_EQ(log, (std::vector<std::string>{"enable", "load", "enable", "enable", "recent"}));
  // The wx bar follows, once rebuilt: the recent submenu is empty, the
  // accelerator is set.
  PumpUntil([&] {
    wxMenuBar* b = win.Frame()->GetMenuBar();
    return b != nullptr && b->FindMenuItem("File", "a.plm") == wxNOT_FOUND;
  });
  wxMenuBar* wx_bar = win.Frame()->GetMenuBar();
  ASSERT_NE(wx_bar, nullptr);
  int id = wx_bar->FindMenuItem("File", "Open...");
  ASSERT_NE(id, wxNOT_FOUND);
  // wx keeps the accelerator in the item's label behind a tab, so the part after the first tab is
  // the key.
  EXPECT_EQ(wx_bar->FindItem(id)->GetItemLabel().AfterFirst('\t'), "Ctrl+O");
  EXPECT_EQ(wx_bar->FindMenuItem("File", "a.plm"), wxNOT_FOUND);
  // A menu command event from wx reaches the handler.
  wxCommandEvent e(wxEVT_MENU, id);
  e.SetEventObject(win.Frame());
  // ProcessEvent runs the handlers before it returns, so the log can be checked without pumping.
  win.Frame()->GetEventHandler()->ProcessEvent(e);
  EXPECT_EQ(log.back(), "load");
}

TEST(SingleInstanceTest, MadeOnFirstUseAndGoneAfterClose) {
  struct About : Window {
    // on_open is set inside the constructor, so opened reaches 1 only because Get runs the hook
    // once the window is built. The second Get returns the same window.
    About() : Window("About", 200, 100) { on_open = [this] { ++opened; }; }
    int opened = 0;
  };
  using Accessor = SingleInstance<About>;
  EXPECT_FALSE(Accessor::IsOpen());
  About& a = Accessor::Get();
  EXPECT_TRUE(Accessor::IsOpen());
  EXPECT_EQ(a.opened, 1);
  EXPECT_EQ(&Accessor::Get(), &a);
  EXPECT_FALSE(a.IsVisible());  // built hidden
  bool refuse = true;
  a.on_cancel_close = [&] { return refuse; };
  // A true result from on_cancel_close refuses the closing: Close returns false and the instance
  // stays.
  EXPECT_FALSE(a.Close());
  EXPECT_TRUE(Accessor::IsOpen());
  refuse = false;
  EXPECT_TRUE(a.Close());
  // The window may outlast the Close call, so its end is waited for. After that the reference a
  // dangles and must not be used.
  ASSERT_TRUE(PumpUntil([] { return !Accessor::IsOpen(); }));
  Pump(30);
}

// The control style at the layouts' own sizes: 20-24 px pop-ups, combos,
// buttons and fields hold their text; a label stays one line, and only one
// too narrow for its text ends in an ellipsis with the text as its tooltip.
TEST(ControlStyle, CompactControlsAndOneLineLabels) {
  Window w("Style", 420, 120);
  w.BeginBuild();
  Label& fits = w.Add<Label>("L_Fits", 10, 10, 146, 24, "ZiravOvor signaling Level");
  Label& narrow = w.Add<Label>("L_Narrow", 170, 10, 60, 20, "Dynamic Sync = 12");
  PopupMenu& pop = w.Add<PopupMenu>("PopLane", 10, 40, 60, 20);
  pop.AddRows({"0", "15"});
  pop.SetListIndex(1);
  ComboBox& combo = w.Add<ComboBox>("ComboTrackPort", 80, 40, 50, 22);
  combo.AddRow("15");
  combo.SetListIndex(0);
  BevelButton& button = w.Add<BevelButton>("B_LoopBegin", 140, 40, 90, 24, "Loop Begin");
  button.SetBold(true);
  w.Add<TextField>("T_SWLevel", 240, 40, 54, 24).SetText("1.8");
  w.Add<CheckBox>("CB_ShowPoints", 10, 70, 130, 20, "Show sample points");
  // A multi-line label wraps within its width and shows every line.
  Label& lines = w.Add<Label>("Label1", 290, 70, 126, 42, "Directives found in the /libs/RegPref.txt file");
  lines.SetMultiline(true);
  w.EndBuild();
  w.Show();
  ASSERT_TRUE(PumpUntil([&] { return w.Frame()->IsShownOnScreen(); }));
  EXPECT_TRUE(test::Drawn(w.Frame()));
  EXPECT_EQ(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetFaceName(), kControlFontFace);
  EXPECT_FALSE(fits.Ellipsized());
  EXPECT_EQ(fits.Widget()->GetToolTipText(), "");
  EXPECT_TRUE(narrow.Ellipsized());
  EXPECT_EQ(narrow.Widget()->GetToolTipText(), "Dynamic Sync = 12");
  EXPECT_FALSE(lines.Ellipsized());
  // The check counts the ellipsis as a cut text unless the label is listed
  // as cut on purpose, and then asks for its tooltip.
  std::vector<std::string> cut = test::CutControlTexts(w.Frame());
  ASSERT_EQ(cut.size(), 1U) << test::Joined(cut);
  EXPECT_NE(cut[0].find("L_Narrow \"Dynamic Sync = 12\": shown with an ellipsis"), std::string::npos) << cut[0];
  {
    const test::CutsOnPurpose listed(
        std::vector<test::CutOnPurpose>{{"L_Narrow", "60 px for its text: the ellipsis and the tooltip"}});
    cut = test::CutControlTexts(w.Frame());
    // An empty result for the listed label also means that its tooltip was found.
    EXPECT_TRUE(cut.empty()) << test::Joined(cut);
  }
  // Given room, the label shows its text whole and drops the tooltip.
  narrow.SetBounds(170, 10, 200, 20);
  PumpUntil([&] { return !narrow.Ellipsized(); });
  EXPECT_FALSE(narrow.Ellipsized());
  EXPECT_EQ(narrow.Widget()->GetToolTipText(), "");
  w.Close();
  Pump(30);
}

TEST(TaskOnUiThread, ThousandUpdatesInOrderThenFinished) {
  Task task;
  std::vector<int64_t> seen;
  std::vector<std::string> events;
  task.OnBegin = [&] { events.push_back("Begin"); };
  task.OnFinished = [&] { events.push_back("Finished"); };
  task.OnUpdateUI = [&](const Dictionary& args) { seen.push_back(AsInteger(args.at("i"))); };
  task.OnRun = [](Task& t) {
    for (int i = 0; i < 1000; ++i) {
      t.UpdateUI({{"i", int64_t{i}}});
      // Yields at i = 0, 50, up to 950, twenty times in all, so the updates arrive both in bursts
      // and across pauses.
      if (i % 50 == 0) t.Yield();
    }
  };
  task.Start();
  ASSERT_TRUE(PumpUntil([&] { return !events.empty() && events.back() == "Finished"; }));
  // Checked as soon as Finished is seen: by then all the updates must have been delivered, each on
  // its own and none merged with a later one.
  ASSERT_EQ(seen.size(), 1000u);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(seen[static_cast<size_t>(i)], i);
  EXPECT_EQ(events, (std::vector<std::string>{"Begin", "Finished"}));
}

TEST(ClipboardTest, RowsKeepTheirCellsAndOfferPlainText) {
  // The last cell holds a tab itself. Split at tabs, the plain text would give one cell too many,
  // so the rows can only come back equal if their cells are kept apart in another way.
  std::vector<std::vector<std::string>> rows{{"0", "", "WRITE", "DA=0x48"}, {"", "", "Text", "a\tb"}};
  ASSERT_TRUE(SetClipboardRows(rows));
  std::vector<std::vector<std::string>> back;
  ASSERT_TRUE(GetClipboardRows(back));
  EXPECT_EQ(back, rows);
  std::string text;
  ASSERT_TRUE(GetClipboardText(text));
  // The first line is 17 characters long with its line break; the empty second cell shows as two
  // tabs in a row.
  EXPECT_EQ(text.substr(0, 17), "0\t\tWRITE\tDA=0x48\n");
  ASSERT_TRUE(SetClipboardText("plain"));
  EXPECT_FALSE(GetClipboardRows(back));  // plain text is not rows
  // A failed read also empties the vector, which still held the rows from the call above.
  EXPECT_TRUE(back.empty());
}

TEST_F(ControlsTest, PopupMenuAtAScreenPointOfTheWindow) {
  ScriptedMenus menus;
  SetMenuPresenter(&menus);
  MenuItem menu;
  menu.Append("v0", "0 - No");
  menu.Append("v1", "1 - Yes");
  menus.QueueChoice("v1");
  int x = win->Left() + win->pop->Left() + 306, y = win->Top() + win->pop->Top() + 20 - 5;
  MenuItem* hit = ShowPopupMenu(menu, x, y);
  // The presenter is a pointer to the local menus. It is taken back before the first ASSERT, which
  // would leave the function on failure and let the pointer dangle.
  SetMenuPresenter(nullptr);
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->caption, "1 - Yes");
  ASSERT_EQ(menus.points.size(), 1u);
  EXPECT_EQ(menus.points[0], std::make_pair(x, y));
  EXPECT_EQ(win->Left(), win->Content()->GetScreenPosition().x);
}

TEST_F(ControlsTest, RealPopupMenuWaitsForTheChoice) {
  // The wx presenter: the menu's own loop runs until a key picks an item.
  MenuItem menu;
  menu.Append("v0", "0 - No");
  menu.Append("v1", "1 - Yes");
  // The keys go to the toolkit's own menu, not to a window of the program:
  // the plain simulator, which waits for nothing.
  wxTheApp->CallAfter([] {
    wxUIActionSimulator sim;
    // No item is selected when the menu opens: the first down key reaches v0, the second v1. The
    // keys are queued before ShowPopupMenu because that call returns only after a choice.
    sim.Char(WXK_DOWN);
    sim.Char(WXK_DOWN);
    sim.Char(WXK_RETURN);
  });
  MenuItem* hit = ShowPopupMenu(menu, win->Left() + 50, win->Top() + 50);
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->name, "v1");
}

TEST(DialogsTest, WildcardFromFileTypes) {
  // Extensions of one type are joined with semicolons, both in the label and in the pattern, and
  // bars separate the parts. An empty list falls back to all files.
  EXPECT_EQ(FileDialogWildcard({{"Script", {"plm"}}, {"Text", {"txt", "csv"}}}),
            "Script (*.plm)|*.plm|Text (*.txt;*.csv)|*.txt;*.csv");
  EXPECT_EQ(FileDialogWildcard({}), "All files (*)|*");
  // Each argument is quoted, even one without a space.
  EXPECT_EQ(JoinCommandLine({"/opt/plomar", "/home/u/a b.plm"}), "\"/opt/plomar\" \"/home/u/a b.plm\"");
}

}  // namespace
}  // namespace plomar::ui
