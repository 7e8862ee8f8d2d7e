// The right-hand panel's preset page, its play-button editor and the
// preset-file creation dialog, in the real program on the simulated unit.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <vector>

#include "nelvo/backend/app/settings_file.h"
#include "nelvo/backend/views/frame/preset_file.h"
#include "nelvo/backend/views/frame/right_panel.h"
#include "nelvo/backend/unit/board_config.h"
#include "nelvo/gui/frame/my_panels.h"
#include "nelvo/gui/frame/preset_dialogs.h"
#include "platform/files.h"
#include "tests/nelvo/gui/frame/file_menu_fixture.h"

namespace fs = std::filesystem;
namespace v = nelvo::views;

namespace {

// Adds the right panel's tests a way to press buttons without a mouse. Dialogs opened by such a
// press are answered by the function in prompts_.modal, which has to be set before the press that
// opens them.
class RightPanelOnUnit : public nelvo::gui_test::FileMenuOnUnit {
 protected:
  MyRightLabels* Panel() { return frame_->right_labels(); }
  void Click(wxWindow* window, int id) {
    // The event goes straight to the window's handler and is handled before Click returns, so a
    // test can check the result on its next line. No pointer is involved, so a press says nothing
    // about whether a user could reach the button.
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(window->FindWindow(id));
    window->GetEventHandler()->ProcessEvent(event);
  }
  // A preset file of `pages` pages made through the creation dialog.
  void CreateThroughDialog(const fs::path& file, const std::string& pages) {
    // The cast to a reference throws if some other dialog comes up. The answer is wxID_OK even
    // when the page count is refused, so callers learn the outcome from the file, not from the
    // dialog.
    prompts_.modal = [&](wxDialog& dialog) {
      auto& create = dynamic_cast<CreatePresetFileDlg&>(dialog);
      create.file_field()->SetValue(file.string());
      create.pages_field()->SetValue(pages);
      Click(&dialog, CreatePresetFileDlg::kIdCreate);
      return wxID_OK;
    };
    Menu(nelvo::gui::kIdCreatePresetFile);
    // The function above holds references to this call's arguments, so it must not outlive the
    // call.
    prompts_.modal = nullptr;
  }
};

}  // namespace

TEST_F(RightPanelOnUnit, PageWidths) {
  for (const auto& [page, width] : {std::pair{0, 5}, {1, 110}, {2, 130}, {3, 110}}) {
    // Width 0 has no page of its own: the mode is set to what it already is, and only the width
    // changes, to 5.
    Panel()->SetPanelMode(page == 0 ? Panel()->mode() : page);
    Panel()->SetPanelWidth(page);
    EXPECT_EQ(Panel()->GetMinSize().x, width) << page;
  }
}

// A recent trace shows on the History page by name; one click opens it.
TEST_F(RightPanelOnUnit, HistoryButtonOpensItsTrace) {
  const fs::path trace = ImportVcdFixture();
  prompts_.answers = {Base("hist.ktr").string()};
  Menu(kIdSaveTrace);
  prompts_.answers = {Base("hist.ktr").string()};
  MenuAndWait(kIdOpenTrace);
  ImportVcdFixture();  // another trace is current now
  Panel()->SetPanelMode(v::kPanelPresets);
  EXPECT_EQ(Panel()->current_set(), v::kSetHistory);
  wxButton* first = Panel()->preset_button(0);
  // The label is padded with trailing blanks, and the comparison includes them.
  EXPECT_EQ(first->GetLabel(), "hist           ");
  EXPECT_EQ(Panel()->slot_path(0), Base("hist.ktr").string());
  EXPECT_EQ(Panel()->control(MyRightLabels::kIdEdit)->GetLabel(), "Clear");
  // Read before the click, so that the wait below ends with the job this click starts and not with
  // one of the earlier opens.
  const int finished = Files().Finished();
  Click(Panel(), MyRightLabels::kIdPreset0);
  ASSERT_TRUE(TickUntilJobDone(finished));
  EXPECT_TRUE(TitleEndsWith("hist.ktr"));
  EXPECT_EQ(frame_->canvas()->GetView(), 5);
}

TEST_F(RightPanelOnUnit, CreationDialogWritesOnlyOneToNineteenPages) {
  // 0 and 20 lie just outside the accepted range, and "two" is not a number.
  for (const char* pages : {"0", "20", "two"}) {
    CreateThroughDialog(Base("none.tgp"), pages);
    EXPECT_FALSE(platform::Exists(Base("none.tgp"))) << pages;
  }
  CreateThroughDialog(Base("two.tgp"), "2");
  std::vector<std::string> lines;
  ASSERT_TRUE(platform::Exists(Base("two.tgp")));
  v::PresetPage page;
  // ReadPresetPage counts pages from 0, so index 1 is the second and last page of this file.
  ASSERT_TRUE(v::ReadPresetPage(Base("two.tgp"), 1, page));
  EXPECT_EQ(page.filePages, 2);
  EXPECT_EQ(page.slotsPerPage, 30);
}

// Edit mode, a click on an empty slot and OK in the editor link the slot and
// rewrite its page of the set's file; the other page stays as it was.
TEST_F(RightPanelOnUnit, EditedSlotIsWrittenBack) {
  const fs::path file = Base("tg.tgp");
  CreateThroughDialog(file, "2");
  // A failed read gives an empty string, which the check for page 1's first line further down then
  // catches.
  const std::string before = platform::ReadFile(file).value_or("");
  Panel()->SetPanelMode(v::kPanelPresets);
  prompts_.answers = {file.string()};
  Menu(nelvo::gui::kIdOpenTgPresets);
  EXPECT_EQ(nelvo::settings::Program().tg_play_file, file.string());
  EXPECT_EQ(Panel()->current_set(), v::kSetTg);
  EXPECT_EQ(Panel()->PageText(), "1/2");
  Click(Panel(), MyRightLabels::kIdNextPage);
  EXPECT_EQ(Panel()->PageText(), "2/2");
  // Next on the last page stays there and does not wrap round to the first.
  Click(Panel(), MyRightLabels::kIdNextPage);
  EXPECT_EQ(Panel()->PageText(), "2/2");
  Click(Panel(), MyRightLabels::kIdPrevPage);
  EXPECT_EQ(Panel()->PageText(), "1/2");

  Click(Panel(), MyRightLabels::kIdEdit);
  ASSERT_TRUE(Panel()->edit_mode());
  // A page has 30 slots, so edit mode shows buttons 0 to 29, empty ones included, and button 30
  // stays hidden.
  EXPECT_TRUE(Panel()->preset_button(29)->IsShownOnScreen());
  EXPECT_FALSE(Panel()->preset_button(30)->IsShown());
  EXPECT_FALSE(Panel()->control(MyRightLabels::kIdHistory)->IsEnabled());
  // The source for "Add last loaded file": the TG set turns default.xml into default.tg in the
  // same folder and labels the slot with the bare name.
  nelvo::settings::Program().recent_files = {Base("default.xml").string()};
  prompts_.modal = [&](wxDialog& dialog) {
    auto& editor = dynamic_cast<TGPlayDlg&>(dialog);
    EXPECT_EQ(editor.file_field()->GetValue(), "");
    Click(&dialog, TGPlayDlg::kIdAddLast);
    return wxID_OK;
  };
  // Preset button ids run on from kIdPreset0, so adding 3 gives the button of slot 3, the fourth
  // on the page.
  Click(Panel(), MyRightLabels::kIdPreset0 + 3);
  EXPECT_TRUE(Panel()->linked(3));
  EXPECT_EQ(PresetLabel(Panel()->preset_button(3)), "default");
  v::PresetPage page;
  ASSERT_TRUE(v::ReadPresetPage(file, 0, page));
  EXPECT_EQ(page.slots[3].label, "default");
  EXPECT_EQ(page.slots[3].path, Base("default.tg").string());
  EXPECT_TRUE(page.slots[3].linked);
  // Page 1's lines are the created ones, byte for byte.
  const std::string after = platform::ReadFile(file).value_or("");
  const size_t page1 = before.find("\r\r\n1,0,");
  ASSERT_NE(page1, std::string::npos);
  // The position is searched for in each text separately, because the label and path written to
  // page 0 move page 1 further down the file.
  EXPECT_EQ(after.substr(after.find("\r\r\n1,0,")), before.substr(page1));

  // "Delete preset" then OK unlinks the slot.
  prompts_.modal = [&](wxDialog& dialog) {
    Click(&dialog, TGPlayDlg::kIdDelete);
    return wxID_OK;
  };
  Click(Panel(), MyRightLabels::kIdPreset0 + 3);
  EXPECT_FALSE(Panel()->linked(3));
  EXPECT_EQ(PresetLabel(Panel()->preset_button(3)), "");
  // An unlinked slot loses its colour as well as its label, but its button stays visible until
  // edit mode ends.
  EXPECT_EQ(Panel()->preset_button(3)->GetBackgroundColour(), *wxWHITE);
  ASSERT_TRUE(v::ReadPresetPage(file, 0, page));
  EXPECT_FALSE(page.slots[3].linked);
  EXPECT_EQ(page.slots[3].path, "");
  Click(Panel(), MyRightLabels::kIdEdit);
  EXPECT_FALSE(Panel()->preset_button(3)->IsShown());
  EXPECT_TRUE(Panel()->control(MyRightLabels::kIdHistory)->IsEnabled());
}

// "Add last loaded file" for each set with files, after a traffic XML.
TEST_F(RightPanelOnUnit, AddLastLoadedFileBySet) {
  const struct {
    int set;
    std::string path;
  } cases[] = {{v::kSetTg, Base("run.tg").string()},
               {v::kSetXml, Base("run.xml").string()},
               {v::kSetTrace, Base("run.vmt").string()},
               {v::kSetData, ""}};
  for (const auto& c : cases) {
    nelvo::settings::Program().recent_files = {Base("run.xml").string()};
    // The editor is given a pointer to this button, so the button is declared first and destroyed
    // last. The label "old" shows whether the editor touched it: the data set has no matching file
    // and leaves it alone.
    wxButton button(frame_, wxID_ANY, "old");
    TGPlayDlg editor(nullptr, "Preset Configuration", wxDefaultPosition, wxSize(400, 150));
    editor.SetData(&button, "", c.set);
    Click(&editor, TGPlayDlg::kIdAddLast);
    EXPECT_EQ(editor.GetFileName(), c.path) << c.set;
    EXPECT_EQ(button.GetLabel(), c.path.empty() ? "old" : "run") << c.set;
    // A trace as the last file changes nothing.
    nelvo::settings::Program().recent_files = {Base("t.ktr").string()};
    // Emptied first, so that a path left from the click above cannot be taken for a result of this
    // one.
    editor.file_field()->SetValue("");
    Click(&editor, TGPlayDlg::kIdAddLast);
    EXPECT_EQ(editor.GetFileName(), "");
  }
}

namespace {

// The grabber filter values the unit was given, from its register log.
std::vector<uint32_t> GrabFilterWrites() {
  // The simulator's functions are looked up by name at run time, so the compiler cannot check
  // these casts: each must match the library's own signature.
  void* sim = nelvo::gui_test::Sim().handle;
  auto size = reinterpret_cast<int (*)()>(::dlsym(sim, "qvosim_LogSize"));
  auto entry = reinterpret_cast<int (*)(int, char*, uint32_t*, uint32_t*)>(::dlsym(sim, "qvosim_LogEntry"));
  std::vector<uint32_t> values;
  for (int i = 0; i < size(); ++i) {
    char kind = 0;
    uint32_t address = 0, value = 0;
    entry(i, &kind, &address, &value);
    // Keeps writes to this one register, in the order they were made; reads and other registers
    // are dropped.
    if (kind == 'W' && address == 228) values.push_back(value);
  }
  return values;
}

}  // namespace

// Include with "Read" and devices 1 and 2 programs their selection into the
// unit's grabber; Exclude programs no filter.
TEST_F(RightPanelOnUnit, FilterProgramsTheGrabber) {
  ASSERT_TRUE(TickUntil([&] { return Green(); }));
  void* sim = nelvo::gui_test::Sim().handle;
  reinterpret_cast<void (*)(int)>(::dlsym(sim, "qvosim_SetLogging"))(1);
  reinterpret_cast<void (*)()>(::dlsym(sim, "qvosim_ClearLog"))();
  Panel()->SetPanelMode(v::kPanelFilter);
  nelvo::gui::FilterPage& page = Panel()->filter_page();
  // SetValue sends no checkbox event, so the page has to take the state from the box itself.
  dynamic_cast<wxCheckBox*>(page.control(6069))->SetValue(true);
  Click(Panel(), v::kIdFilterDevice0 + 1);
  // Each click toggles a device: three clicks take device 2 on, off and on again, while device 3
  // is never clicked and keeps the unselected colour.
  Click(Panel(), v::kIdFilterDevice0 + 2);
  Click(Panel(), v::kIdFilterDevice0 + 2);
  Click(Panel(), v::kIdFilterDevice0 + 2);
  EXPECT_EQ(page.control(v::kIdFilterDevice0 + 2)->GetBackgroundColour(), wxColour(200, 200, 100));
  EXPECT_EQ(page.control(v::kIdFilterDevice0 + 3)->GetBackgroundColour(), wxColour(230, 230, 230));
  // Cleared again so that the log holds only what Include itself writes.
  reinterpret_cast<void (*)()>(::dlsym(sim, "qvosim_ClearLog"))();
  Click(Panel(), v::kIdFilterInclude);
  // Exactly one write. Devices 1 and 2 set bits 1 and 2, 0x2 + 0x4 = 0x6, and the remaining
  // 0x20000 comes from "Read".
  EXPECT_EQ(GrabFilterWrites(), (std::vector<uint32_t>{0x20006}));
  EXPECT_EQ(nelvo::Config().MessageFilter().FilterActive, 1);
  reinterpret_cast<void (*)()>(::dlsym(sim, "qvosim_ClearLog"))();
  Click(Panel(), v::kIdFilterExclude);
  // Exclude still writes the register once, with no device or opcode bit set.
  EXPECT_EQ(GrabFilterWrites(), (std::vector<uint32_t>{0}));
  Click(Panel(), v::kIdFilterOff);
  EXPECT_EQ(nelvo::Config().MessageFilter().FilterActive, 0);
  reinterpret_cast<void (*)(int)>(::dlsym(sim, "qvosim_SetLogging"))(0);
}

TEST_F(RightPanelOnUnit, InjectFileMissingIsTold) {
  Panel()->SetPanelMode(v::kPanelInject);
  Click(Panel(), nelvo::gui::InjectPage::kIdInjectFile);
  // Stops the test here when no message came, since the next line reads the first one.
  ASSERT_EQ(prompts_.told.size(), 1u);
  EXPECT_NE(prompts_.told[0].find("inject.txt"), std::string::npos);
}
