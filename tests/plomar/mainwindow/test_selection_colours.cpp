// A selected row of the event list reads whether the list has the focus or
// has lost it to another control of the window.
#include <algorithm>
#include <cmath>

#include <wx/settings.h>

#include "plomar/script/catalogue.h"
#include "plomar/ui/list_box.h"
#include "tests/plomar/mainwindow/main_window_fixture.h"
#include "tests/support/wx_input.h"

namespace plomar::mainwindow::test {
namespace {

// Contrast of two colours as WCAG counts it.
double Contrast(const wxColour& a, const wxColour& b) {
  auto lum = [](const wxColour& c) {
    auto ch = [](unsigned char v) {
      const double s = v / 255.0;
      return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * ch(c.Red()) + 0.7152 * ch(c.Green()) + 0.0722 * ch(c.Blue());
  };
  const double x = lum(a), y = lum(b);
  return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

wxColour At(const wxImage& shot, int x, int y) { return wxColour(shot.GetRed(x, y), shot.GetGreen(x, y), shot.GetBlue(x, y)); }

TEST_F(MainWindowTest, SelectedRowReadsWithAndWithoutTheFocus) {
  Window1& w = Start({"/opt/Plomar"});
  Messages::EventList.clear();
  Messages::F_Write();
  Messages::F_Read();
  Messages::F_Ping();
  auto& list = *w.FindAs<ui::ListBox>("EventListbox");
  ASSERT_GE(list.Rows().RowCount(), 3);
  int x = 0, y = 0, cw = 0, ch = 0;
  ASSERT_TRUE(list.CellBounds(1, 0, x, y, cw, ch));
  const wxPoint cell = list.Widget()->ClientToScreen(wxPoint(x, y));
  qvo::test::Input sim;
  w.Frame()->Raise();
  ASSERT_TRUE(ui::test::Drawn(list.Widget()));
  ASSERT_TRUE(sim.MouseMove(cell + wxPoint(cw / 2, ch / 2)));
  ASSERT_TRUE(sim.MouseClick());
  ASSERT_TRUE(PumpUntil([&] { return list.Rows().ListIndex() == 1 && list.Body()->HasFocus(); }));
  const wxColour focused = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
  // The best contrast a pixel of the cell has with its background (the
  // cell's right end, past its text), read once the screen shows the
  // selection as asked.
  auto contrast = [&](bool with_focus) {
    wxImage shot;
    PumpUntil([&] {
      if (!ui::test::Drawn(list.Body())) return false;
      shot = GrabScreen(cell.x, cell.y, cw, ch);
      return shot.IsOk() && (At(shot, cw - 3, 1) == focused) == with_focus;
    });
    if (!shot.IsOk()) return 0.0;
    const wxColour back = At(shot, cw - 3, 1);
    double best = 1;
    for (int j = 0; j < ch; ++j)
      for (int i = 0; i < cw; ++i) best = std::max(best, Contrast(back, At(shot, i, j)));
    return best;
  };
  EXPECT_GE(contrast(true), 3.0) << "with the focus, the theme's own pair";
  wxWindow* field = w.Find("T_ScriptVar")->Widget();
  field->SetFocus();
  ASSERT_TRUE(PumpUntil([field] { return field->HasFocus(); }));
  EXPECT_GE(contrast(false), 4.5) << "without the focus";
  EXPECT_EQ(list.Rows().ListIndex(), 1);
  GrabScreen(cell.x, cell.y, 600, ch * 3).SaveFile(ui::test::ShotPath("plomar_unfocused_selection.png"), wxBITMAP_TYPE_PNG);
}

}  // namespace
}  // namespace plomar::mainwindow::test
