// Message boxes come up over the window that raised them, not over the main
// window behind it: a trace that fails to load says so over the trace parser.
#include <fstream>
#include <string>

#include "plomar/viewers/ktr_parser.h"
#include "tests/plomar/mainwindow/main_window_fixture.h"
#include "tests/plomar/ui/shown_box.h"

namespace plomar::mainwindow::test {
namespace {

class BoxOwners : public MainWindowTest {
 protected:
  void TearDown() override {
    if (viewers::KtrParserOpen()) {
      viewers::CloseKtrParser();
      PumpUntil([] { return !viewers::KtrParserOpen(); });
    }
    MainWindowTest::TearDown();
  }
};

TEST_F(BoxOwners, TraceLoadErrorComesUpOverTheParser) {
  Start({"Plomar"});
  viewers::KtrParser& parser = viewers::KtrParserWindow();
  ASSERT_TRUE(PumpUntil([&parser] { return ui::test::ShownOnScreen(&parser); }));
  const fs::path text = base_ / "notes.ktr";
  std::ofstream(text) << "These are notes about a trace, not a trace of the bus.\n";
  ui::test::ShownBoxes boxes;
  boxes.QueuePath(text.string());
  ui::SetDialogs(&boxes);
  EXPECT_TRUE(parser.Menu().Dispatch("FileOpenKTRCapture"));
  EXPECT_TRUE(PumpUntil([&boxes] { return !boxes.boxes().empty(); }));
  ui::SetDialogs(&dialogs_);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  const ui::test::ShownBox& box = boxes.boxes()[0];
  EXPECT_EQ(box.text, "Error in file load: record 1 at byte offset 0 is of type 84, not a trace frame record (type 2)");
  ASSERT_TRUE(box.mapped);
  EXPECT_EQ(box.owner, parser.Frame()) << "the box belongs to "
                                       << (box.owner ? box.owner->GetLabel().utf8_string() : "no window");
}

}  // namespace
}  // namespace plomar::mainwindow::test
