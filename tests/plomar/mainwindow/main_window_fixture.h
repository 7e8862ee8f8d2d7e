#pragma once
// The main window made and opened as the program does, in a fresh base
// folder, with scripted dialogs and a copy of a script whose path has blanks.
#include <gtest/gtest.h>

#include <wx/image.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/files.h"
#include "plomar/generation/own_command_file.h"
#include "plomar/mainwindow/window1.h"
#include "plomar/model/module1.h"
#include "plomar/script/script_store.h"
#include "plomar/ui/core/dialogs.h"
#include "plomar/workspace/command_line.h"
#include "plomar/workspace/workspace_files.h"
#include "tests/plomar/mainwindow/screen_grab.h"
#include "tests/plomar/ui/gui_env.h"
#include "tests/support/temp_base.h"
#include "tests/support/wx_drawn.h"
#include "tests/support/wx_input.h"

namespace plomar::mainwindow::test {

namespace fs = std::filesystem;
using ui::test::Pump;
using ui::test::PumpUntil;

// A click at the middle of a control of the main window, raised and drawn
// on top first, so the click reaches that control.
inline void PressMainWindowButton(qvo::test::Input& sim, Window1& w, const char* name) {
  wxWindow* widget = w.Find(name)->Widget();
  w.Frame()->Raise();
  EXPECT_TRUE(ui::test::Drawn(widget));
  const wxSize size = widget->GetSize();
  EXPECT_TRUE(sim.MouseMove(widget->ClientToScreen(wxPoint(size.GetWidth() / 2, size.GetHeight() / 2))));
  EXPECT_TRUE(sim.MouseClick());
}

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Module1::ResetGlobals();
    Messages::ResetStore();
    fs::create_directories(base_ / "program");
    workspace::SetProgramFolder(base_ / "program");
    Module1::SetResourcesFolder(QVO_PLOMAR_RESOURCES);
    fs::create_directories(base_ / "my scripts");
    script_ = base_ / "my scripts" / "a script.lst";
    fs::copy_file(fs::path(QVO_TEST_DATA) / "plomar_script/files/rev_1_2_27.lst", script_);
    ui::SetDialogs(&dialogs_);
  }
  void TearDown() override {
    Window1::on_handler = nullptr;
    if (MainWindowExists()) {
      MainWindow().Props().flgScriptWasEdited = 0;
      MainWindow().Close();
      PumpUntil([] { return !MainWindowExists(); });
      Pump(20);
    }
    ui::SetDialogs(nullptr);
    workspace::SetProgramFolder({});
    Messages::SetView(nullptr);
    Messages::ResetStore();
    Module1::ResetGlobals();
  }
  Window1& Start(const std::vector<std::string>& args) {
    Window1& w = MainWindow();
    w.OpenCommandLineScript(workspace::QuotedCommandLine(args));
    EXPECT_TRUE(PumpUntil([&w] { return ui::test::ShownOnScreen(&w); }));
    return w;
  }
  // The own command file as a client writes it, answered on the window's
  // timer: the status it wrote.
  int64_t SendOwnCommand(const std::string& line) {
    platform::Remove(generation::OwnStatusFile());
    std::ofstream(generation::OwnCommandFile(), std::ios::binary) << line;
    EXPECT_TRUE(PumpUntil([] {
      return platform::Exists(generation::OwnStatusFile()) && !platform::Exists(generation::OwnCommandFile());
    })) << line;
    return std::stoll(platform::ReadFile(generation::OwnStatusFile()).value_or("999999"));
  }
  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const auto& r : dialogs_.requests())
      if (r.kind == "message") texts.push_back(r.text);
    return texts;
  }
  // The window as the screen shows it, saved under the name; content
  // coordinates start `MenuHeight` pixels down.
  wxImage Shot(Window1& w, const std::string& name) {
    EXPECT_TRUE(ui::test::Drawn(w.Frame()));
    const wxPoint at = w.Frame()->GetScreenPosition();
    const wxSize size = w.Frame()->GetSize();
    wxImage image = GrabScreen(at.x, at.y, size.GetWidth(), size.GetHeight());
    EXPECT_TRUE(image.IsOk());
    if (!image.IsOk()) return image;
    const std::string path = ui::test::ShotPath(name);
    EXPECT_TRUE(image.SaveFile(path, wxBITMAP_TYPE_PNG)) << path;
    return image;
  }
  static int MenuHeight(const wxImage& image) { return image.GetHeight() - 726; }
  // Distinct colours in a rectangle of content coordinates.
  static size_t Colours(const wxImage& image, int x, int y, int w, int h) {
    std::set<uint32_t> seen;
    y += MenuHeight(image);
    for (int j = y; j < y + h && j < image.GetHeight(); ++j)
      for (int i = x; i < x + w && i < image.GetWidth(); ++i)
        seen.insert(image.GetRed(i, j) << 16 | image.GetGreen(i, j) << 8 | image.GetBlue(i, j));
    return seen.size();
  }
  // Pixels of a rectangle that differ between two pictures.
  static int Changed(const wxImage& a, const wxImage& b, int x, int y, int w, int h) {
    int n = 0;
    y += MenuHeight(a);
    for (int j = y; j < y + h && j < a.GetHeight() && j < b.GetHeight(); ++j)
      for (int i = x; i < x + w && i < a.GetWidth() && i < b.GetWidth(); ++i)
        if (a.GetRed(i, j) != b.GetRed(i, j) || a.GetGreen(i, j) != b.GetGreen(i, j) ||
            a.GetBlue(i, j) != b.GetBlue(i, j))
          ++n;
    return n;
  }

  qvo::test::TempBase base_;
  fs::path script_;
  ui::ScriptedDialogs dialogs_;
};

}  // namespace plomar::mainwindow::test
