// Every window of the script builder read as a person sees it at the
// toolkit's real sizes: each shown label, caption, pop-up, combo and list
// cell holds its whole text (a label too narrow ends in an ellipsis with its
// text as tooltip), and texts drawn into pictures fit their picture.
#include <wx/toplevel.h>

#include <fstream>

#include "platform/base.h"
#include "plomar/model/module1.h"
#include "plomar/devices/device_editor.h"
#include "plomar/tools/about.h"
#include "plomar/tools/automator_window.h"
#include "plomar/tools/check_update.h"
#include "plomar/tools/data_file_generator.h"
#include "plomar/tools/finalize_window.h"
#include "plomar/tools/register_command.h"
#include "plomar/tools/search_panel.h"
#include "plomar/tools/show_script_criterions.h"
#include "plomar/tools/stream_library_editor.h"
#include "plomar/tools/support_files.h"
#include "tests/plomar/mainwindow/main_window_fixture.h"
#include "tests/plomar/ui/text_fit.h"

namespace plomar::mainwindow::test {
namespace {

using ui::test::CutTextsOfShownWindows;
using ui::test::Joined;

class ReadableWindows : public MainWindowTest {
 protected:
  void TearDown() override {
    tools::FrameView::CloseIfOpen();
    PumpUntil([] { return tools::FrameView::IfOpen() == nullptr; });
    for (wxWindow* top : wxTopLevelWindows)
      if (top->IsShown() && (!MainWindowExists() || top != MainWindow().Frame())) top->Close(true);
    Pump(50);
    MainWindowTest::TearDown();
  }
  // The window on top, as the screen shows it.
  void ShotOf(ui::Window& win, const std::string& name) {
    win.Frame()->Raise();
    EXPECT_TRUE(ui::test::Drawn(win.Frame())) << name;
    const wxPoint at = win.Frame()->GetScreenPosition();
    const wxSize size = win.Frame()->GetSize();
    const wxImage image = GrabScreen(at.x, at.y, size.GetWidth(), size.GetHeight());
    EXPECT_TRUE(image.IsOk() && image.SaveFile(ui::test::ShotPath(name), wxBITMAP_TYPE_PNG)) << name;
  }
  static bool Shown(ui::Window* w) { return w != nullptr && w->Frame() != nullptr && w->Frame()->IsShownOnScreen(); }
  void Expect(const char* what) {
    const std::vector<std::string> cut = ui::test::CutAfterRepaint(drawn_);
    EXPECT_TRUE(cut.empty()) << what << ": " << cut.size() << " texts cut\n" << Joined(cut);
  }

  ui::test::DrawnTextLog drawn_;
};

TEST_F(ReadableWindows, MainWindowEventListAndTrafficPage) {
  Window1& w = Start({"/opt/Plomar", script_.string()});
  ASSERT_GT(w.FindAs<ui::ListBox>("EventListbox")->Rows().RowCount(), 0);
  // The strip's insert buttons: icon beside a bold caption.
  for (const char* name : {"B_LoopBegin", "B_FrameStart", "B_COMMENT", "B_LoopEnd", "B_AddStream"})
    EXPECT_EQ(w.Find(name)->Widget()->GetFont().GetWeight(), wxFONTWEIGHT_BOLD) << name;
  drawn_.SetContext("event list page");
  Expect("event list page");
  w.FindAs<ui::TabPanel>("TabPanel2")->SetValue(1);
  drawn_.SetContext("traffic page");
  Expect("traffic page");
  // The clock combos show their chosen values whole, not scrolled.
  for (const char* name : {"PopBootFrequency", "PopBCKI"})
    EXPECT_EQ(ui::test::WholeTextCut(w.Find(name)->Widget()), "")
        << name << " \"" << w.FindAs<ui::ComboBox>(name)->Text() << "\"";
  // The track combos as the user sees them once tracking is on.
  auto* track = w.FindAs<ui::CheckBox>("CB_PCMOTrack");
  track->SetEnabled(true);
  track->SetValue(true);
  for (const char* name : {"ComboTrackAddress", "ComboTrackPort"}) w.Find(name)->SetEnabled(true);
  Expect("traffic page, tracking on");
  ShotOf(w, "readable_traffic_page.png");
}

TEST_F(ReadableWindows, ToolWindows) {
  Window1& w = Start({"/opt/Plomar", script_.string()});
  struct Entry {
    const char* menu;
    std::function<ui::Window*()> window;
  };
  const std::vector<Entry> entries = {
      {"ToolsDataFileGenerator",
       [] { return static_cast<ui::Window*>(ui::SingleInstance<tools::DataFileGenerator>::Peek()); }},
      {"FileSupportFiles", [] { return static_cast<ui::Window*>(tools::SupportFiles::IfOpen()); }},
      {"menuHelpAbout", [] { return static_cast<ui::Window*>(tools::About::IfOpen()); }},
      {"HelpCheckForUpdate", [] { return static_cast<ui::Window*>(tools::CheckUpdate::IfOpen()); }},
      {"EditSearch", [] { return static_cast<ui::Window*>(tools::SearchPanel::IfOpen()); }},
      {"EditTestCriterions", [] { return static_cast<ui::Window*>(tools::ShowScriptCriterions::IfOpen()); }},
      {"ToolsStreamLibraryEditor", [] { return static_cast<ui::Window*>(tools::FrameView::IfOpen()); }},
      {"ToolsDeviceLibraryEditor", [] { return static_cast<ui::Window*>(devices::DeviceEditor::IfOpen()); }},
      {"ToolsAutomator", [] { return static_cast<ui::Window*>(tools::AutomatorWindow::IfOpen()); }},
  };
  // The stream library editor shows a stream of set A, with its values.
  StreamCollection& set = *Module1::Streams[0];
  Stream stream;
  stream.Name = "Reduced rate stream";
  stream.iSampleInterval = 512;
  stream.iSampleLength = 24;
  stream.Enable = 1;
  stream.SlotColor = Module1::ColorSet[0];
  set.DataStream.push_back(stream);
  set.iNumberOfStream = static_cast<int64_t>(set.DataStream.size());
  for (const Entry& e : entries) {
    SCOPED_TRACE(e.menu);
    drawn_.SetContext(e.menu);
    ASSERT_TRUE(w.MenuBar1().Dispatch(e.menu));
    ASSERT_TRUE(PumpUntil([&] { return Shown(e.window()); }));
    if (std::string(e.menu) == "ToolsStreamLibraryEditor") {
      tools::FrameView& editor = *tools::FrameView::IfOpen();
      // As a click on its row: the editor's controls show the stream's values.
      editor.ListDataStream().CellClick(static_cast<int>(set.DataStream.size()) - 1, 1, 0, 0);
      ASSERT_TRUE(PumpUntil([&] {
        return editor.FindAs<ui::Label>("L_SampleWarning")->Text().find("DataBlocks span over") != std::string::npos;
      })) << "the stream's values never shown";
    }
    Expect(e.menu);
    if (std::string(e.menu) == "ToolsStreamLibraryEditor") {
      // "320 DataBlocks span over 1 frames" on its lines, none cut.
      ui::Control* warning = tools::FrameView::IfOpen()->Find("L_SampleWarning");
      EXPECT_NE(warning->Owner().FindAs<ui::Label>("L_SampleWarning")->Text().find("DataBlocks span over"),
                std::string::npos);
      EXPECT_EQ(ui::test::WholeTextCut(warning->Widget()), "");
    }
    if (std::string(e.menu) == "ToolsStreamLibraryEditor") ShotOf(*e.window(), "readable_stream_library_editor.png");
    e.window()->Close();
    PumpUntil([&] { return !Shown(e.window()); });
  }
  // The register configuration list, from an imported file.
  const fs::path regs = base_ / "regs.txt";
  std::ofstream(regs, std::ios::binary) << "; amp\r\nREG_WRITE, 0x40, 0x01, , 3\r\nREG_READ, 0x41, 0x02, , 3\r\n";
  dialogs_.QueuePath(regs.string());
  drawn_.SetContext("register configuration list");
  ASSERT_TRUE(w.MenuBar1().Dispatch("FileImportRegisterConfiguration"));
  ASSERT_TRUE(PumpUntil([] { return Shown(tools::OpenRegisterCommand()); }));
  Expect("register configuration list");
  tools::OpenRegisterCommand()->Close();
  // The finalize window, as a run shows it.
  drawn_.SetContext("finalize window");
  tools::Finalize::Instance().Show();
  ASSERT_TRUE(PumpUntil([] { return Shown(tools::Finalize::IfOpen()); }));
  Expect("finalize window");
}

}  // namespace
}  // namespace plomar::mainwindow::test
