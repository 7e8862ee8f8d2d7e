// The main window's Tools entry of the device library editor, and the
// script reader closing the editor when a script brings its own devices.
#include <wx/toplevel.h>

#include "plomar/devices/device_editor.h"
#include "platform/base.h"
#include "tests/plomar/mainwindow/main_window_fixture.h"
#include "tests/plomar/ui/shown_box.h"

namespace plomar::mainwindow::test {
namespace {

using devices::DeviceEditor;

int EditorFrames() {
  int n = 0;
  for (wxWindow* w : wxTopLevelWindows)
    if (w->GetLabel() == "Device Library Editor" && !w->IsBeingDeleted()) ++n;
  return n;
}

class DeviceEditorMenuTest : public MainWindowTest {
 protected:
  void TearDown() override {
    if (DeviceEditor* e = DeviceEditor::IfOpen()) e->Close();
    PumpUntil([] { return DeviceEditor::IfOpen() == nullptr; });
    MainWindowTest::TearDown();
  }
};

TEST_F(DeviceEditorMenuTest, ToolsOpensOneWindowAndAScriptWithDevicesClosesIt) {
  Window1& w = Start({"/opt/Plomar"});
  Module1::Devices = {Device("Amp"), Device("Mic")};
  ASSERT_TRUE(w.MenuBar1().Find("ToolsDeviceLibraryEditor")->enabled);
  EXPECT_TRUE(w.MenuBar1().Dispatch("ToolsDeviceLibraryEditor"));
  DeviceEditor* editor = DeviceEditor::IfOpen();
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(PumpUntil([editor] { return editor->Frame()->IsShownOnScreen(); }));
  editor->Logic().ListboxDevice_CellClick(1, 0);
  EXPECT_TRUE(w.MenuBar1().Dispatch("ToolsDeviceLibraryEditor"));
  EXPECT_EQ(DeviceEditor::IfOpen(), editor);
  EXPECT_EQ(EditorFrames(), 1);
  EXPECT_EQ(editor->Logic().iCurrentDevice, 1) << "the selection stays";
  EXPECT_TRUE(w.IsVisible()) << "not modal: the main window stays";

  // A script with a device section closes the open editor.
  const fs::path with = base_ / "with devices.lst";
  ASSERT_EQ(w.FileSave(&with), 0);
  EXPECT_EQ(w.LoadScript(with), 0);
  EXPECT_TRUE(PumpUntil([] { return DeviceEditor::IfOpen() == nullptr; }));
  EXPECT_EQ(Module1::Devices.size(), 2u);
  // Loaded while the editor is closed: it stays closed.
  EXPECT_EQ(w.LoadScript(with), 0);
  EXPECT_EQ(DeviceEditor::IfOpen(), nullptr);

  // Without devices the script has no device section: the editor stays.
  Module1::Devices.clear();
  const fs::path without = base_ / "without devices.lst";
  ASSERT_EQ(w.FileSave(&without), 0);
  EXPECT_TRUE(w.MenuBar1().Dispatch("ToolsDeviceLibraryEditor"));
  EXPECT_EQ(w.LoadScript(without), 0);
  EXPECT_TRUE(PumpUntil([] { return ui::test::ShownOnScreen(DeviceEditor::IfOpen()); }));
}


// The export's box comes up over the editor the user exported from, not
// over the main window behind it.
TEST_F(DeviceEditorMenuTest, ExportBoxBelongsToTheEditor) {
  Window1& w = Start({"/opt/Plomar"});
  Module1::Devices = {Device("Amp"), Device("Mic")};  // one manufacturer and part ID: one file
  fs::create_directories(platform::Folder("libs"));
  ASSERT_TRUE(w.MenuBar1().Dispatch("ToolsDeviceLibraryEditor"));
  DeviceEditor* editor = DeviceEditor::IfOpen();
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(PumpUntil([editor] { return editor->Frame()->IsShownOnScreen(); }));
  ui::test::ShownBoxes boxes;
  ui::SetDialogs(&boxes);
  editor->MenuBar3().Dispatch("FileExportDevice");
  ui::SetDialogs(&dialogs_);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  const ui::test::ShownBox& box = boxes.boxes()[0];
  EXPECT_NE(box.text.find("share one file"), std::string::npos) << box.text;
  ASSERT_TRUE(box.mapped);
  EXPECT_EQ(box.owner, editor->Frame()) << "the box belongs to "
                                        << (box.owner ? box.owner->GetLabel().utf8_string() : "no window");
}


// Without the library folder the export asks for one: GTK's folder dialog
// shows the title, and cancelled it exports nothing.
TEST_F(DeviceEditorMenuTest, ExportFolderDialogShowsItsTitle) {
  Window1& w = Start({"/opt/Plomar"});
  Module1::Devices = {Device("Amp")};
  fs::remove_all(platform::Folder("libs"));
  ASSERT_TRUE(w.MenuBar1().Dispatch("ToolsDeviceLibraryEditor"));
  DeviceEditor* editor = DeviceEditor::IfOpen();
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(PumpUntil([editor] { return editor->Frame()->IsShownOnScreen(); }));
  ui::test::ShownBoxes boxes;
  ui::SetDialogs(&boxes);
  editor->MenuBar3().Dispatch("FileExportDevice");
  ui::SetDialogs(&dialogs_);
  EXPECT_EQ(boxes.folder_titles(), std::vector<std::string>{"Save Device XML files"});
  EXPECT_TRUE(boxes.boxes().empty());
}

}  // namespace
}  // namespace plomar::mainwindow::test
