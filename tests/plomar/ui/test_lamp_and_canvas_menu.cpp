// The lamp control's colours and picture, and the canvas's contextual menu
// from a right click and from code.
#include <gtest/gtest.h>

#include "gui_env.h"
#include "plomar/ui/core/menu_item.h"
#include "plomar/ui/lamp.h"
#include "tests/support/wx_input.h"

namespace plomar::ui {
namespace {

using test::Pump;
using test::PumpUntil;

class LampWindow : public Window {
 public:
  LampWindow() : Window("Lamps", 300, 200) {
    BeginBuild();
    lamp = &Add<Lamp>("O_Lamp", 10, 10, 12, 12);
    canvas = &Add<Canvas>("C_Area", 40, 10, 200, 150);
    EndBuild();
  }
  Lamp* lamp;
  Canvas* canvas;
};

class LampAndCanvasMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    // The presenter is in place before the window exists and is taken back in TearDown only after
    // the window is gone, so no menu of this window can reach the real one.
    SetMenuPresenter(&menus);
    win = std::make_unique<LampWindow>();
    win->Show();
    ASSERT_TRUE(PumpUntil([&] { return win->Frame()->IsShownOnScreen(); }));
    EXPECT_TRUE(test::Drawn(win->Frame()));
  }
  void TearDown() override {
    win.reset();
    Pump(20);
    SetMenuPresenter(nullptr);
  }
  ScriptedMenus menus;
  std::unique_ptr<LampWindow> win;
};

TEST_F(LampAndCanvasMenu, LampPaintsItsFillInsideItsBorder) {
  Lamp& lamp = *win->lamp;
  EXPECT_EQ(lamp.Fill(), 0xFFFFFFu);
  EXPECT_EQ(lamp.Border(), 0xC0C0C0u);
  lamp.SetColors(0x00FF00, 0x00C000);
  EXPECT_EQ(lamp.Fill(), 0x00FF00u);
  EXPECT_EQ(lamp.Border(), 0x00C000u);
  Picture picture(12, 12);
  // Painting into a picture of the lamp's own size needs no screen. The border colour must reach x
  // = 1, and the fill must cover the middle at (6, 6).
  lamp.Paint(picture.GetGraphics());
  EXPECT_EQ(picture.Pixel(6, 6), Color::RGB(0x00FF00));
  EXPECT_EQ(picture.Pixel(1, 6), Color::RGB(0x00C000));
}

TEST_F(LampAndCanvasMenu, ContextMenuFromARightClickAndFromCode) {
  Canvas& canvas = *win->canvas;
  std::vector<std::pair<int, int>> asked;
  std::vector<std::string> chosen;
  bool show = true;
  canvas.ConstructContextualMenu = [&](MenuItem& base, int x, int y) {
    // The position counts from the canvas's corner: the click at (30, 40) of the canvas arrives as
    // (30, 40), wherever the window stands.
    asked.emplace_back(x, y);
    base.Append("A", "First");
    base.AppendSeparator();
    base.Append("B", "Second");
    return show;
  };
  canvas.ContextualMenuAction = [&](MenuItem& hit) {
    chosen.push_back(hit.name);
    return true;
  };
  // The choice is queued before the click, since the scripted presenter answers as soon as the
  // menu is offered.
  menus.QueueChoice("B");
  qvo::test::Input sim;
  sim.MouseMove(canvas.Widget()->ClientToScreen(wxPoint(30, 40)));
  sim.MouseClick(wxMOUSE_BTN_RIGHT);
  PumpUntil([&] { return !chosen.empty(); });
  ASSERT_EQ(menus.offered.size(), 1u);
  // The scripted presenter records captions, not names, and writes a separator as a dash.
  EXPECT_EQ(menus.offered[0], (std::vector<std::string>{"First", "-", "Second"}));
  EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{30, 40}}));
  EXPECT_EQ(chosen, std::vector<std::string>{"B"});
  // A handler that declines shows nothing.
  show = false;
  canvas.ContextMenuAt(5, 6);
  // The handler was asked again, now with (5, 6), but its false result kept the menu from the
  // presenter, so the count stays at 1.
  EXPECT_EQ(menus.offered.size(), 1u);
  EXPECT_EQ(asked.back(), std::make_pair(5, 6));
}

}  // namespace
}  // namespace plomar::ui
