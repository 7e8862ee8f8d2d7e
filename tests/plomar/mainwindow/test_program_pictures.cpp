// The pictures shipped in the program's resources are the ones on screen:
// the steps window's marks and the About box's logo. What stands at a
// picture's name and is no regular file is no picture, and no window waits
// on it.
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <wx/image.h>

#include "plomar/devices/device_editor.h"
#include "plomar/tools/about.h"
#include "plomar/tools/finalize_window.h"
#include "plomar/tools/search_panel.h"
#include "plomar/tools/show_script_criterions.h"
#include "plomar/ui/core/menu_item.h"
#include "plomar/ui/image_well.h"
#include "tests/plomar/mainwindow/main_window_fixture.h"
#include "tests/plomar/tools/x_screen.h"
#include "tests/support/pipe_writer.h"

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
    if (auto* c = tools::ShowScriptCriterions::IfOpen()) c->Close();
    if (auto* s = tools::SearchPanel::IfOpen()) s->Close();
    if (auto* d = devices::DeviceEditor::IfOpen()) d->Close();
    PumpUntil([] {
      return !tools::Finalize::IfOpen() && !tools::About::IfOpen() && !tools::ShowScriptCriterions::IfOpen() &&
             !tools::SearchPanel::IfOpen() && !devices::DeviceEditor::IfOpen();
    });
    MainWindowTest::TearDown();
    ui::SetMenuPresenter(nullptr);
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

// What may stand at a picture's name: a FIFO (a plain open waits for a
// writer for good), a device node (the zero device) or a link to a FIFO.
enum class NoPicture { kFifo, kDevice, kLinkToFifo };

void PrintTo(NoPicture kind, std::ostream* os) {
  *os << (kind == NoPicture::kFifo ? "FIFO" : kind == NoPicture::kDevice ? "device" : "link to a FIFO");
}

class NoPictureFiles : public ProgramPictures, public ::testing::WithParamInterface<NoPicture> {
 protected:
  // Puts the kind at `name`; a FIFO gets a writer that lets a reader still
  // waiting in its open go once the bound is over, so the old wait fails the
  // test instead of holding it.
  void Place(const fs::path& name) {
    fs::path fifo = name;
    switch (GetParam()) {
      case NoPicture::kDevice:
        ASSERT_EQ(::mknod(name.c_str(), S_IFCHR | 0666, ::makedev(1, 5)), 0) << name;
        return;
      case NoPicture::kLinkToFifo:
        fifo = name.parent_path() / "fifos" / name.filename();
        fs::create_directories(fifo.parent_path());
        fs::create_symlink(fifo, name);
        break;
      case NoPicture::kFifo:
        break;
    }
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << fifo;
    writers_.push_back(std::make_unique<qvo::test::PipeWriter>(fifo, std::chrono::seconds(20)));
  }
  // True when some load waited in the open of a FIFO.
  bool Waited() {
    bool waited = false;
    for (const auto& w : writers_) waited = waited || w->Wrote();
    return waited;
  }

  ui::ScriptedMenus menus_;
  std::vector<std::unique_ptr<qvo::test::PipeWriter>> writers_;
};

// Every picture of the program's resources given as the kind: the main
// window's buttons, list and icon, the steps window's marks, the About box's
// logo, the test criteria's value marker, the search window's buttons and
// the device library editor's icon, and a device icon loaded from the kind.
// Each window opens at once without the picture.
TEST_P(NoPictureFiles, AreNoPictureAndNoWindowWaitsOnThem) {
  const fs::path resources = base_ / "resources";
  fs::create_directories(resources);
  for (const auto& e : fs::directory_iterator(QVO_PLOMAR_RESOURCES)) {
    const fs::path at = resources / e.path().filename();
    if (e.path().extension() == ".csv") {
      fs::copy_file(e.path(), at);
    } else {
      Place(at);
    }
    ASSERT_FALSE(HasFatalFailure());
  }
  Module1::SetResourcesFolder(resources);
  ui::SetMenuPresenter(&menus_);

  Window1& w = Start({"/opt/Plomar"});
  ASSERT_TRUE(ui::test::ShownOnScreen(&w));
  EXPECT_TRUE(ui::test::Drawn(w.Frame()));

  tools::Finalize& steps = tools::Finalize::Instance();
  EXPECT_TRUE(PumpUntil([&steps] { return ui::test::ShownOnScreen(&steps); }));
  EXPECT_TRUE(ui::test::Drawn(steps.Frame()));
  steps.Close();

  tools::About& about = tools::About::Instance();
  about.Show();
  EXPECT_TRUE(PumpUntil([&about] { return ui::test::ShownOnScreen(&about); }));
  EXPECT_TRUE(ui::test::Drawn(about.Frame()));
  about.Close();

  // A PING with two criteria: their rows draw the value marker.
  Messages::F_Ping();
  Messages::EventList[0].TestCriterions.resize(2);
  const int id = w.MenuBar1().Bar()->FindMenuItem("Edit", "Edit Test Criterions");
  ASSERT_NE(id, wxNOT_FOUND);
  wxCommandEvent pick(wxEVT_MENU, id);
  w.Frame()->GetEventHandler()->ProcessEvent(pick);
  EXPECT_TRUE(PumpUntil([] { return ui::test::ShownOnScreen(tools::ShowScriptCriterions::IfOpen()); }));
  if (auto* criteria = tools::ShowScriptCriterions::IfOpen()) {
    EXPECT_GT(criteria->ListboxCriterions().Rows().RowCount(), 2);
    EXPECT_TRUE(ui::test::Drawn(criteria->Frame()));
    criteria->Close();
  }

  EXPECT_TRUE(w.MenuBar1().Dispatch("EditSearch"));
  EXPECT_TRUE(PumpUntil([] { return ui::test::ShownOnScreen(tools::SearchPanel::IfOpen()); }));
  if (auto* search = tools::SearchPanel::IfOpen()) {
    EXPECT_TRUE(ui::test::Drawn(search->Frame()));
    search->Close();
  }

  Module1::Devices = {Device("Amp")};
  EXPECT_TRUE(w.MenuBar1().Dispatch("ToolsDeviceLibraryEditor"));
  EXPECT_TRUE(PumpUntil([] { return ui::test::ShownOnScreen(devices::DeviceEditor::IfOpen()); }));
  if (auto* editor = devices::DeviceEditor::IfOpen()) {
    EXPECT_TRUE(ui::test::Drawn(editor->Frame()));
    editor->ListboxDevice().Rows().SetListIndex(0);
    ui::ImageWell& well = editor->Well(devices::Well::Device);
    menus_.QueueChoice("Load Icon");
    dialogs_.QueuePath((resources / "OK.png").string());
    well.OpenContextualMenu(10, 10);
    EXPECT_EQ(Module1::Devices[0].Logo, (resources / "OK.png").string());
    EXPECT_FALSE(well.HasImage());
  }

  EXPECT_FALSE(Waited()) << "a picture's load waited in the open of a FIFO";
}

INSTANTIATE_TEST_SUITE_P(Kinds, NoPictureFiles,
                         ::testing::Values(NoPicture::kFifo, NoPicture::kDevice, NoPicture::kLinkToFifo),
                         [](const ::testing::TestParamInfo<NoPicture>& info) {
                           switch (info.param) {
                             case NoPicture::kFifo: return std::string("Fifo");
                             case NoPicture::kDevice: return std::string("Device");
                             case NoPicture::kLinkToFifo: return std::string("LinkToFifo");
                           }
                           return std::string("?");
                         });

}  // namespace
}  // namespace plomar::mainwindow::test
