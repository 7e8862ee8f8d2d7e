#pragma once
// Screenshots of the trace parser's analyzer pages: the tab panel as the X
// server shows it, saved under the tests' output folder, and a count of the
// dark pixels of a part of it.
#include <wx/gdicmn.h>
#include <wx/image.h>
#include <wx/window.h>

#include <string>

#include "plomar/viewers/ktr_parser.h"
#include "tests/plomar/mainwindow/screen_grab.h"
#include "tests/plomar/ui/gui_env.h"

namespace plomar::test {

struct PageShot {
  wxImage image;
  // The panel's top-left corner on the screen.
  wxPoint origin;
  // A point of a control's client area in the image.
  wxPoint At(wxWindow* control, wxPoint client = {0, 0}) const { return control->ClientToScreen(client) - origin; }
};

// Grabs the analyzer tab panel; saves it as `file` when the grab worked.
inline PageShot ShootAnalyzerPages(viewers::KtrParser& parser, const std::string& file) {
  wxWindow* panel = parser.TabPanelAnalyzer().Widget();
  EXPECT_TRUE(ui::test::Drawn(panel));
  PageShot shot;
  shot.origin = panel->GetScreenPosition();
  const wxSize size = panel->GetSize();
  shot.image = mainwindow::test::GrabScreen(shot.origin.x, shot.origin.y, size.GetWidth(), size.GetHeight());
  if (shot.image.IsOk()) shot.image.SaveFile(ui::test::ShotPath(file), wxBITMAP_TYPE_PNG);
  return shot;
}

// Pixels of the rectangle whose channels add up to less than `limit`.
inline int DarkPixels(const wxImage& image, int x0, int y0, int width, int height, int limit = 200) {
  int dark = 0;
  for (int y = y0; y < y0 + height; ++y)
    for (int x = x0; x < x0 + width; ++x)
      if (image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y) < limit) ++dark;
  return dark;
}

}  // namespace plomar::test
