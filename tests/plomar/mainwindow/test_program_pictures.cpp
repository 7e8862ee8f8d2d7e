// The pictures shipped in the program's resources are the ones on screen:
// the steps window's marks and the About box's logo.
#include <string>

#include <wx/image.h>

#include "plomar/tools/about.h"
#include "plomar/tools/finalize_window.h"
#include "tests/plomar/mainwindow/main_window_fixture.h"
#include "tests/plomar/tools/x_screen.h"

namespace plomar::mainwindow::test {
namespace {

// Pixels of a window's area on the screen that differ from the shipped file.
int DiffersFromFile(wxWindow* area, const std::string& file) {
  const wxImage shipped(wxString::FromUTF8(std::string(QVO_PLOMAR_RESOURCES) + "/" + file));
  EXPECT_TRUE(shipped.IsOk()) << file;
  if (!shipped.IsOk()) return -1;
  EXPECT_TRUE(ui::test::Drawn(area));
  const wxPoint at = area->GetScreenPosition();
  const wxImage shown = GrabScreen(at.x, at.y, shipped.GetWidth(), shipped.GetHeight());
  EXPECT_TRUE(shown.IsOk());
  if (!shown.IsOk()) return -1;
  int n = 0;
  for (int y = 0; y < shipped.GetHeight(); ++y)
    for (int x = 0; x < shipped.GetWidth(); ++x)
      if (shown.GetRed(x, y) != shipped.GetRed(x, y) || shown.GetGreen(x, y) != shipped.GetGreen(x, y) ||
          shown.GetBlue(x, y) != shipped.GetBlue(x, y))
        ++n;
  return n;
}

class ProgramPictures : public MainWindowTest {
 protected:
  void TearDown() override {
    if (auto* f = tools::Finalize::IfOpen()) f->Close();
    if (auto* a = tools::About::IfOpen()) a->Close();
    PumpUntil([] { return !tools::Finalize::IfOpen() && !tools::About::IfOpen(); });
    MainWindowTest::TearDown();
  }
};

TEST_F(ProgramPictures, StepsWindowShowsTheShippedMarks) {
  Start({"Plomar"});
  tools::Finalize& steps = tools::Finalize::Instance();
  ASSERT_TRUE(PumpUntil([&steps] { return ui::test::ShownOnScreen(&steps); }));
  steps.Frame()->Raise();
  EXPECT_EQ(DiffersFromFile(steps.C_EventList().Widget(), "NotOK.png"), 0);
  steps.Handle("EventListOK", int64_t{0}, 10);
  EXPECT_EQ(DiffersFromFile(steps.C_EventList().Widget(), "OK.png"), 0);
  EXPECT_EQ(DiffersFromFile(steps.C_XMLScript().Widget(), "NotOK.png"), 0);
}

TEST_F(ProgramPictures, AboutBoxShowsTheShippedLogo) {
  Start({"Plomar"});
  tools::About& about = tools::About::Instance();
  about.Show();
  ASSERT_TRUE(PumpUntil([&about] { return ui::test::ShownOnScreen(&about); }));
  about.Frame()->Raise();
  EXPECT_EQ(DiffersFromFile(about.Find("Canvas1")->Widget(), "Logo Very Low Res.jpg"), 0);
}

}  // namespace
}  // namespace plomar::mainwindow::test
