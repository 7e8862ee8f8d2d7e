// The main window's Tools entry of the stream library editor, the two
// callers that only close it (a new script and the main window's closing),
// and the callers that drive it: the File menu's stream library commands,
// a stream filed from a register configuration and the trace parser's
// "Add definition to Stream Library".
#include <wx/toplevel.h>

#include <fstream>
#include <iterator>

#include "platform/base.h"
#include "plomar/mainwindow/register_generation_host.h"
#include "plomar/mainwindow/stream_editor_host.h"
#include "plomar/tools/stream_library_editor.h"
#include "plomar/trace/stream_definition.h"
#include "plomar/ui/core/menu_item.h"
#include "plomar/viewers/frame_view.h"
#include "plomar/viewers/ktr_parser.h"
#include "plomar/viewers/streams_page.h"
#include "plomar/workspace/event_list.h"
#include "tests/plomar/mainwindow/main_window_fixture.h"

namespace plomar::mainwindow::test {
namespace {

using tools::FrameView;

int StreamLibraryEditorMenuEditorFrames() {
  int n = 0;
  for (wxWindow* w : wxTopLevelWindows)
    if (w->GetLabel() == FrameView::kWindowTitle && !w->IsBeingDeleted()) ++n;
  return n;
}

class StreamLibraryEditorMenuTest : public MainWindowTest {
 protected:
  void TearDown() override {
    FrameView::CloseIfOpen();
    PumpUntil([] { return FrameView::IfOpen() == nullptr; });
    if (viewers::KtrParserOpen()) {
      viewers::CloseKtrParser();
      PumpUntil([] { return !viewers::KtrParserOpen(); });
    }
    viewers::Hooks() = {};
    MainWindowTest::TearDown();
  }
  // Set A holds one enabled stream whose pattern lasts two frames.
  static void OneStreamInSetA(const std::string& name) {
    Stream s;
    s.Name = name;
    s.Enable = 1;
    s.iSampleInterval = 64;
    Module1::Streams[0]->DataStream = {s};
    Module1::Streams[0]->iNumberOfStream = 1;
  }
  static std::string Title(const std::string& file) { return std::string(FrameView::kWindowTitle) + " - " + file; }
  static std::vector<std::string> Names(FrameView& editor) {
    std::vector<std::string> names;
    ui::RowModel& rows = editor.ListDataStream().Rows();
    for (int r = 0; r < rows.RowCount(); ++r) names.push_back(rows.Cell(r, 3));
    return names;
  }
};

TEST_F(StreamLibraryEditorMenuTest, ToolsOpensOneEditorAndANewScriptClosesIt) {
  Window1& w = Start({"/opt/Plomar"});
  ASSERT_TRUE(w.MenuBar1().Find("ToolsStreamLibraryEditor")->enabled);
  EXPECT_TRUE(w.MenuBar1().Dispatch("ToolsStreamLibraryEditor"));
  FrameView* editor = FrameView::IfOpen();
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(PumpUntil([editor] { return editor->Frame()->IsShownOnScreen(); }));
  EXPECT_EQ(w.Props().flgFrameViewerOpen, 1);
  EXPECT_EQ(Module1::Streams[0]->iBusFrequency, 12288000);
  EXPECT_TRUE(w.MenuBar1().Dispatch("ToolsStreamLibraryEditor"));
  EXPECT_EQ(FrameView::IfOpen(), editor);
  EXPECT_EQ(StreamLibraryEditorMenuEditorFrames(), 1);

  w.EventEditor().NewEventList();
  EXPECT_TRUE(PumpUntil([] { return FrameView::IfOpen() == nullptr; }));
  EXPECT_EQ(w.Props().flgFrameViewerOpen, 0);
  // A new script while the editor is closed makes none.
  w.EventEditor().NewEventList();
  EXPECT_EQ(FrameView::IfOpen(), nullptr);
  EXPECT_EQ(StreamLibraryEditorMenuEditorFrames(), 0);
}

TEST_F(StreamLibraryEditorMenuTest, ClosingTheMainWindowClosesTheEditor) {
  Window1& w = Start({"/opt/Plomar"});
  EXPECT_TRUE(w.MenuBar1().Dispatch("ToolsStreamLibraryEditor"));
  ASSERT_TRUE(ui::test::ShownOnScreen(FrameView::IfOpen()));
  w.Props().flgScriptWasEdited = 0;
  w.Close();
  EXPECT_TRUE(PumpUntil([] { return !MainWindowExists(); }));
  EXPECT_TRUE(PumpUntil([] { return FrameView::IfOpen() == nullptr; }));
}

// Update from the editor rebuilds the script's operations through the main
// window: a stream reference takes the library's new name.
TEST_F(StreamLibraryEditorMenuTest, UpdateRenamesTheScriptsReference) {
  Window1& w = Start({"/opt/Plomar"});
  Stream s;
  s.Name = "Old";
  s.iSampleInterval = 32;
  Module1::Streams[0]->DataStream.push_back(s);
  Module1::Streams[0]->iNumberOfStream = 1;
  MsgEvent start("Start Stream");
  start.ParameterValue[0] = "A0 - Old";
  Messages::EventList.push_back(start);
  EXPECT_TRUE(w.MenuBar1().Dispatch("ToolsStreamLibraryEditor"));
  FrameView* editor = FrameView::IfOpen();
  ASSERT_NE(editor, nullptr);
  editor->Editor().ClickStream(0);
  editor->Editor().DumStream.Name = "New";
  ASSERT_TRUE(editor->Editor().AddOrUpdate());
  EXPECT_EQ(Messages::EventList.back().ParameterValue[0], "A0 - New");
}

// Save As, a failed Save and Open from the File menu, with the editor open
// and then closed: the title names the file, a save clears the edited flag
// only when it wrote, and a load shows the file's sets from frame 1.
TEST_F(StreamLibraryEditorMenuTest, LibraryFilesDriveTheEditor) {
  Window1& w = Start({"/opt/Plomar"});
  OneStreamInSetA("Alpha");
  ASSERT_TRUE(w.MenuBar1().Dispatch("ToolsStreamLibraryEditor"));
  FrameView* editor = FrameView::IfOpen();
  ASSERT_NE(editor, nullptr);
  editor->Editor().flgLibraryWasEdited = 1;

  const fs::path library = base_.path() / "my libraries" / "bench lib.ssl";
  fs::create_directories(library.parent_path());
  dialogs_.QueuePath(library.string());
  EXPECT_TRUE(w.MenuBar1().Dispatch("FileSaveAsStreamLibrary"));
  ASSERT_TRUE(fs::exists(library));
  // The file holds the sets as the editor left them in the model.
  std::ifstream in(library);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("Alpha"), std::string::npos);
  EXPECT_EQ(FrameView::IfOpen(), editor);
  EXPECT_EQ(editor->Title(), Title("bench lib.ssl"));
  EXPECT_EQ(editor->Editor().flgLibraryWasEdited, 0);

  // A save that cannot write keeps the flag.
  editor->Editor().flgLibraryWasEdited = 1;
  fs::permissions(library, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  w.MenuBar1().Dispatch("FileSaveStreamLibrary");
  fs::permissions(library, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(editor->Editor().flgLibraryWasEdited, 1);

  // The shown set changes in memory; opening the file brings it back.
  Module1::Streams[0]->DataStream.clear();
  Module1::Streams[0]->iNumberOfStream = 0;
  editor->Editor().RefreshStreamList(0);
  editor->SetTitle(FrameView::kWindowTitle);
  ASSERT_TRUE(Names(*editor).empty());
  dialogs_.QueuePath(library.string());
  EXPECT_TRUE(w.MenuBar1().Dispatch("FileOpenStreamLibrary"));
  EXPECT_EQ(FrameView::IfOpen(), editor);
  EXPECT_EQ(editor->Title(), Title("bench lib.ssl"));
  EXPECT_EQ(Names(*editor), std::vector<std::string>{"Alpha"});
  EXPECT_EQ(editor->Editor().iMaxNbFrames, 2);
  EXPECT_EQ(editor->Editor().iFrameID, 0);
  EXPECT_TRUE(editor->L_FrameCounter().Visible());
  EXPECT_EQ(editor->L_FrameCounter().Text(), "Frame 1/2");
  EXPECT_TRUE(editor->ScrollOverFrames().Visible());
  EXPECT_EQ(editor->ScrollOverFrames().Value(), 0);

  // Loading with the editor closed opens it under the file's name; a new
  // editor later has the plain title.
  editor->Close();
  ASSERT_TRUE(PumpUntil([] { return FrameView::IfOpen() == nullptr; }));
  dialogs_.QueuePath(library.string());
  EXPECT_TRUE(w.MenuBar1().Dispatch("FileOpenStreamLibrary"));
  editor = FrameView::IfOpen();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->Title(), Title("bench lib.ssl"));
  EXPECT_EQ(w.Props().flgFrameViewerOpen, 1);
  editor->Close();
  ASSERT_TRUE(PumpUntil([] { return FrameView::IfOpen() == nullptr; }));
  ASSERT_TRUE(w.MenuBar1().Dispatch("ToolsStreamLibraryEditor"));
  ASSERT_TRUE(ui::test::ShownOnScreen(FrameView::IfOpen()));
  EXPECT_EQ(FrameView::IfOpen()->Title(), FrameView::kWindowTitle);
}

// A stream filed from a register configuration shows its set in the editor,
// which then closes, also when it was open.
TEST_F(StreamLibraryEditorMenuTest, StreamFiledFromRegistersClosesTheEditor) {
  Window1& w = Start({"/opt/Plomar"});
  ASSERT_TRUE(w.MenuBar1().Dispatch("ToolsStreamLibraryEditor"));
  ASSERT_TRUE(ui::test::ShownOnScreen(FrameView::IfOpen()));
  MainGenerationHost(w).StreamFiled(1, 64);
  EXPECT_TRUE(PumpUntil([] { return FrameView::IfOpen() == nullptr; }));
  EXPECT_EQ(w.Props().flgFrameViewerOpen, 0);
}

// The Data Streams page's row menu files a stream and shows the editor on
// the set that took it; a hook set before still runs.
TEST_F(StreamLibraryEditorMenuTest, ParsersAddDefinitionShowsTheEditorOnTheSet) {
  std::ofstream(platform::Folder("libs") / "qvo.bit") << "bits";
  Window1& w = Start({"Plomar.exe"});
  w.EnableMenuItems();
  std::vector<int64_t> earlier;
  viewers::Hooks().ShowStreamLibrary = [&earlier](viewers::KtrParser&, int64_t set) { earlier.push_back(set); };
  // As the program does at start-up.
  viewers::InstallFrameView();
  viewers::InstallStreamsPage();
  InstallStreamEditorHooks();
  // Sets A and B hold streams of another shape: the stream goes to set C.
  for (size_t k : {0U, 1U}) {
    Module1::Streams[k]->iFrameRows = 5;
    Module1::Streams[k]->DataStream = {Stream()};
    Module1::Streams[k]->iNumberOfStream = 1;
  }
  ASSERT_TRUE(w.MenuBar1().Dispatch("ToolsStreamLibraryEditor"));
  FrameView* editor = FrameView::IfOpen();
  ASSERT_NE(editor, nullptr);

  ASSERT_TRUE(w.MenuBar1().Dispatch("ToolsKTRCaptureParsing"));
  viewers::KtrParser& parser = viewers::KtrParserWindow();
  viewers::StreamsPage* page = viewers::StreamsPageOf(parser);
  ASSERT_NE(page, nullptr);
  Stream detected;
  detected.Name = "Detected";
  detected.iFrameRows = 48;
  detected.iFrameCols = 2;
  detected.iSampleInterval = 64;
  TraceModel& model = parser.Model();
  model.CapturedDevices.resize(1);
  model.CapturedDevices[0].Ports.resize(1);
  model.CapturedDevices[0].Ports[0].Streams = {detected};
  SelectStream(model, {0, 0, 0});
  ui::MenuItem item;
  item.name = "AddToStreamLibrary";
  item.caption = "Add definition to Stream Library";
  page->ListboxDataPort_ContextualMenuAction(item);

  EXPECT_EQ(earlier, std::vector<int64_t>{2});
  ASSERT_EQ(FrameView::IfOpen(), editor);
  EXPECT_EQ(editor->Editor().iSetIndex, 2);
  EXPECT_EQ(editor->Editor().c.segment, 2);
  EXPECT_EQ(Names(*editor), std::vector<std::string>{"Detected"});
  EXPECT_EQ(editor->Editor().iMaxNbFrames, 2);
  EXPECT_EQ(editor->L_FrameCounter().Text(), "Frame 1/2");
  // The editor stays open.
  EXPECT_EQ(FrameView::IfOpen(), editor);
  EXPECT_EQ(w.Props().flgFrameViewerOpen, 1);
}

}  // namespace
}  // namespace plomar::mainwindow::test
