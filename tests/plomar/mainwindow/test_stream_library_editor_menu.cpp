// The main window's Tools entry of the stream library editor, and the two
// callers that only close it: a new script and the main window's closing.
#include <wx/toplevel.h>

#include "plomar/tools/stream_library_editor.h"
#include "plomar/workspace/event_list.h"
#include "tests/plomar/mainwindow/main_window_fixture.h"

namespace plomar::mainwindow::test {
namespace {

using tools::FrameView;

int EditorFrames() {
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
    MainWindowTest::TearDown();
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
  Pump(50);
  EXPECT_EQ(FrameView::IfOpen(), editor);
  EXPECT_EQ(EditorFrames(), 1);

  w.EventEditor().NewEventList();
  EXPECT_TRUE(PumpUntil([] { return FrameView::IfOpen() == nullptr; }));
  EXPECT_EQ(w.Props().flgFrameViewerOpen, 0);
  // A new script while the editor is closed makes none.
  w.EventEditor().NewEventList();
  Pump(50);
  EXPECT_EQ(FrameView::IfOpen(), nullptr);
  EXPECT_EQ(EditorFrames(), 0);
}

TEST_F(StreamLibraryEditorMenuTest, ClosingTheMainWindowClosesTheEditor) {
  Window1& w = Start({"/opt/Plomar"});
  EXPECT_TRUE(w.MenuBar1().Dispatch("ToolsStreamLibraryEditor"));
  ASSERT_NE(FrameView::IfOpen(), nullptr);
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

}  // namespace
}  // namespace plomar::mainwindow::test
