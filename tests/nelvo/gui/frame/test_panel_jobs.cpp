// The right-hand panel's data-configuration page and the imports that run as
// file jobs, in the real program on the simulated unit.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "nelvo/backend/app/library_import.h"
#include "nelvo/backend/decode/decoder_globals.h"
#include "nelvo/backend/session/board_capture.h"
#include "nelvo/backend/views/frame/data_config_page.h"
#include "nelvo/backend/views/frame/right_panel.h"
#include "nelvo/backend/views/frame/top_strip.h"
#include "nelvo/gui/frame/data_config_page.h"
#include "nelvo/gui/frame/import_commands.h"
#include "nelvo/gui/frame/my_panels.h"
#include "platform/files.h"
#include "tests/nelvo/backend/convert/test_raw_records.h"
#include "tests/nelvo/backend/decode/test_user_port_trace.h"
#include "tests/nelvo/gui/frame/file_menu_fixture.h"
#include "tests/support/wx_input.h"

namespace fs = std::filesystem;
using Page = nelvo::gui::DataConfigPage;
using Samples = std::vector<std::pair<uint32_t, uint32_t>>;

namespace {

class PanelJobsOnUnit : public nelvo::gui_test::FileMenuOnUnit {
 protected:
  void TearDown() override {
    {
      std::lock_guard<std::mutex> lock(nelvo::ChannelDefinitionsMutex);
      nelvo::g_channelDefinitions[nelvo::kUserChannel] = nelvo::ChannelDefinition{};
    }
    FileMenuOnUnit::TearDown();
  }
  MyRightLabels* Panel() { return frame_->right_labels(); }
  wxWindow* Control(int id) { return Panel()->data_config_page().control(id); }
  void Send(wxWindow* control, wxEventType type, int value) {
    wxCommandEvent event(type, control->GetId());
    event.SetEventObject(control);
    event.SetInt(value);
    control->GetEventHandler()->ProcessEvent(event);
  }
  void Select(int id, int index) {
    auto* combo = dynamic_cast<wxComboBox*>(Control(id));
    ASSERT_NE(combo, nullptr);
    combo->SetSelection(index);
    Send(combo, wxEVT_COMBOBOX, index);
  }
  void Tick(int id) {
    auto* box = dynamic_cast<wxCheckBox*>(Control(id));
    ASSERT_NE(box, nullptr);
    box->SetValue(!box->GetValue());
    Send(box, wxEVT_CHECKBOX, box->GetValue());
  }
  void Enter(int id, const char* text) {
    auto* field = dynamic_cast<wxTextCtrl*>(Control(id));
    ASSERT_NE(field, nullptr);
    field->ChangeValue(text);
    Send(field, wxEVT_TEXT_ENTER, 0);
  }
  void Apply() {
    wxCommandEvent click(wxEVT_BUTTON, Page::kIdApply);
    click.SetEventObject(Control(Page::kIdApply));
    Panel()->GetEventHandler()->ProcessEvent(click);
  }
  bool JobsDone(int finished) { return Files().Finished() > finished && Files().Pending() == 0; }
  // The recorded-style trace with the user port pattern, opened as the
  // current trace.
  fs::path OpenUserPortTrace() {
    const fs::path trace = Base("user.ktr");
    first_ = nelvo::test::WriteUserPortTrace(trace, 3);
    prompts_.answers = {trace.string()};
    MenuAndWait(kIdOpenTrace);
    return trace;
  }
  // The page set up, control by control, for one 16-bit channel in column 1
  // with an interval of one frame, for the frames first_ .. first_ + 1.
  void SetUpUserPort() {
    Panel()->SetPanelMode(nelvo::views::kPanelDataConfig);
    Select(Page::kIdPacking, 0);
    Select(Page::kIdGroupCount, 0);
    Select(Page::kIdFlow, 0);
    Tick(Page::kIdChannel1);
    Enter(Page::kIdSampleLength, "16");
    Enter(Page::kIdInterval, std::to_string(nelvo::test::kUserPortColumns * nelvo::test::kUserPortRows).c_str());
    Select(Page::kIdHStart, 1);
    Select(Page::kIdHStop, 1);
    Enter(Page::kIdBeginFrame, std::to_string(first_).c_str());
    Enter(Page::kIdEndFrame, std::to_string(first_ + 1).c_str());
    Tick(Page::kIdEnable);
  }

  uint32_t first_ = 0;
};

}  // namespace

// "Apply" on a trace whose data frames carry a known word in the user's port
// layout writes that word for each frame of the range; the page stays
// disabled while the file thread extracts. After a new decode the entry is
// cleared, so "Apply" extracts nothing until a control changes again.
TEST_F(PanelJobsOnUnit, ApplyWritesTheUserPortSamples) {
  OpenUserPortTrace();
  SetUpUserPort();
  const nelvo::ChannelDefinition entry = nelvo::views::UserDataConfig();
  const nelvo::ChannelDefinition expected = nelvo::test::UserPortEntry();
  EXPECT_EQ(entry.enable, 1);
  EXPECT_EQ(entry.groupCount, expected.groupCount);
  EXPECT_EQ(entry.channelMask, expected.channelMask);
  EXPECT_EQ(entry.sampleLength, expected.sampleLength);
  EXPECT_EQ(entry.interval, expected.interval);
  EXPECT_EQ(entry.hStart, 1);
  EXPECT_EQ(entry.hStop, 1);
  EXPECT_EQ(Panel()->data_config_page().frames().begin, first_);

  const int finished = Files().Finished();
  Apply();
  EXPECT_FALSE(Control(Page::kIdApply)->IsEnabled());
  ASSERT_TRUE(TickUntil([&] { return JobsDone(finished); }));
  // The job's end reaches the page through the window's queue.
  EXPECT_TRUE(nelvo::gui_test::PumpUntil([&] { return Control(Page::kIdApply)->IsEnabled(); }));
  EXPECT_EQ(Files().LastResult(), 0);
  const uint32_t word = nelvo::test::kUserPortWord;
  const fs::path tmp = platform::Folder("tmp");
  EXPECT_EQ(nelvo::test::UserPortSamples(tmp), (Samples{{first_, word}, {first_ + 1, word}}));
  EXPECT_TRUE(prompts_.told.empty());

  OpenUserPortTrace();
  const int again = Files().Finished();
  Apply();
  ASSERT_TRUE(TickUntil([&] { return JobsDone(again); }));
  EXPECT_TRUE(nelvo::test::UserPortSamples(tmp).empty());
  Enter(Page::kIdSampleLength, "16");
  const int third = Files().Finished();
  Apply();
  ASSERT_TRUE(TickUntil([&] { return JobsDone(third); }));
  EXPECT_EQ(nelvo::test::UserPortSamples(tmp), (Samples{{first_, word}, {first_ + 1, word}}));
}

// What the packing, group-count and flow combos show is what the user entry
// holds: a combo that selects nothing shows nothing. "Apply" that stores no
// sample says so on the page; the values chosen again extract the samples.
TEST_F(PanelJobsOnUnit, TheCombosShowWhatIsStoredAndAnEmptyApplySaysSo) {
  OpenUserPortTrace();
  {
    // "Data Cfg" on the strip, as a user opens the page.
    wxWindow* button = frame_->top_labels()->control(nelvo::views::kIdDataCfg);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(nelvo::gui_test::PumpUntil([button] { return button->IsShownOnScreen(); }));
    qvo::test::Input sim;
    const wxRect r = button->GetScreenRect();
    ASSERT_TRUE(sim.MouseMove(r.x + r.width / 2, r.y + r.height / 2));
    ASSERT_TRUE(sim.MouseClick());
    ASSERT_TRUE(nelvo::gui_test::PumpUntil([&] { return Panel()->GetSize().x > 100; })) << Panel()->GetSize().x;
  }
  const int combos[] = {Page::kIdPacking, Page::kIdGroupCount, Page::kIdFlow};
  for (int id : combos) {
    auto* combo = dynamic_cast<wxComboBox*>(Control(id));
    ASSERT_NE(combo, nullptr);
    ASSERT_TRUE(nelvo::gui_test::PumpUntil([combo] { return combo->IsShownOnScreen(); }));
    const int sel = combo->GetSelection();
    EXPECT_EQ(combo->GetValue(), sel < 0 ? wxString() : combo->GetString(static_cast<unsigned>(sel)))
        << id << " selects " << sel;
  }
  // The rest of the layout set, the three combos left as they show.
  Tick(Page::kIdChannel1);
  Enter(Page::kIdSampleLength, "16");
  Enter(Page::kIdInterval, std::to_string(nelvo::test::kUserPortColumns * nelvo::test::kUserPortRows).c_str());
  Select(Page::kIdHStart, 1);
  Select(Page::kIdHStop, 1);
  Enter(Page::kIdBeginFrame, std::to_string(first_).c_str());
  Enter(Page::kIdEndFrame, std::to_string(first_ + 1).c_str());
  Tick(Page::kIdEnable);
  const nelvo::ChannelDefinition entry = nelvo::views::UserDataConfig();
  for (int id : combos) {
    auto* combo = dynamic_cast<wxComboBox*>(Control(id));
    const int stored = id == Page::kIdGroupCount ? entry.groupCount - 1
                       : id == Page::kIdPacking  ? (entry.packingMode == 255 ? -1 : entry.packingMode)
                                                 : (entry.flowMode == 255 ? -1 : entry.flowMode);
    EXPECT_EQ(combo->GetValue(), stored < 0 ? wxString() : combo->GetString(static_cast<unsigned>(stored))) << id;
  }

  auto apply = [&] {
    const int finished = Files().Finished();
    Apply();
    ASSERT_TRUE(TickUntil([&] { return JobsDone(finished); }));
    ASSERT_TRUE(nelvo::gui_test::PumpUntil([&] { return Control(Page::kIdApply)->IsEnabled(); }));
  };
  const fs::path tmp = platform::Folder("tmp");
  if (entry.groupCount == 0) {
    apply();
    EXPECT_TRUE(nelvo::test::UserPortSamples(tmp).empty());
    EXPECT_EQ(Panel()->data_config_page().notice(), "No sample extracted");
    if (const char* dir = std::getenv("QVO_SHOT_DIR")) {
      EXPECT_TRUE(nelvo::gui_test::SaveScreenshot(frame_, (std::string(dir) + "/data_config_no_sample.png").c_str()));
    }
  }
  Select(Page::kIdPacking, 0);
  Select(Page::kIdGroupCount, 0);
  Select(Page::kIdFlow, 0);
  apply();
  const uint32_t word = nelvo::test::kUserPortWord;
  EXPECT_EQ(nelvo::test::UserPortSamples(tmp), (Samples{{first_, word}, {first_ + 1, word}}));
  EXPECT_EQ(Panel()->data_config_page().notice(), "");
}

// While a file job is pending, opening a trace or traffic (menu, command
// file, preset button alike) is refused with the busy message and leaves the
// job as it was.
TEST_F(PanelJobsOnUnit, OpeningWhileAFileJobIsPendingSaysTheAnalyzerIsBusy) {
  const fs::path trace = OpenUserPortTrace();
  SetUpUserPort();
  const fs::path xml = Base("traffic.xml");
  ASSERT_TRUE(platform::AtomicWrite(xml, "<Generate>\r\n</Generate>\r\n"));
  const std::string title = frame_->GetTitle().utf8_string();
  const int finished = Files().Finished();
  {
    // The extraction waits for the user entry, so its job stays pending.
    std::unique_lock<std::mutex> hold(nelvo::ChannelDefinitionsMutex);
    Apply();
    ASSERT_TRUE(TickUntil([&] { return Files().CurrentJob() == nelvo::kFileJobUserDataConfig; }));
    EXPECT_FALSE(Panel()->IsEnabled());
    prompts_.answers = {trace.string()};
    Menu(kIdOpenTrace);
    prompts_.answers = {xml.string()};
    Menu(kIdOpenTraffic);
    Apply();
    EXPECT_EQ(prompts_.told, (std::vector<std::string>(3, nelvo::gui::kBusyMessage)));
    EXPECT_EQ(Command("OpenKTR,014," + trace.string()), -8);
    EXPECT_EQ(frame_->GetTitle().utf8_string(), title);
    EXPECT_EQ(Files().CurrentJob(), nelvo::kFileJobUserDataConfig);
  }
  ASSERT_TRUE(TickUntil([&] { return JobsDone(finished); }));
  EXPECT_EQ(Files().Finished(), finished + 1);
  EXPECT_TRUE(nelvo::gui_test::PumpUntil([&] { return Panel()->IsEnabled(); }));
  EXPECT_EQ(nelvo::test::UserPortSamples(platform::Folder("tmp")).size(), 2u);
}

// The signal data import converts tmp/grab.raw as stored and decodes the
// trace it wrote; without the file the user is told. The library import
// reads the library files.
TEST_F(PanelJobsOnUnit, SignalDataAndLibraryImports) {
  const fs::path raw = platform::Folder("tmp") / "grab.raw";
  Menu(nelvo::gui::kIdImportSignalData);
  ASSERT_EQ(prompts_.told.size(), 1u);
  EXPECT_NE(prompts_.told[0].find("grab.raw"), std::string::npos);
  EXPECT_EQ(Files().Pending(), 0);

  std::string records(16, '\0');
  for (int n = 1; n <= 5; ++n) {
    uint8_t cw[6] = {0x31, 0, 0, 0, 0, 0};
    records += nelvo::test::RawRecord(n, 10 * n, 48, 2, nelvo::test::FrameBits(48, 2, cw, n), cw);
  }
  ASSERT_TRUE(platform::AtomicWrite(raw, records));
  MenuAndWait(nelvo::gui::kIdImportSignalData);
  EXPECT_EQ(Files().LastResult(), 0);
  EXPECT_TRUE(TitleEndsWith("grab.vmt"));
  EXPECT_EQ(nelvo::canvas::AnalyzerMode.load(), 3);
  EXPECT_EQ(nelvo::g_decoderStats.frameCount.load(), 5);
  EXPECT_EQ(frame_->commands()->CurrentTracePath(), nelvo::RecordTracePath());
  EXPECT_EQ(prompts_.told.size(), 1u);

  fs::create_directories(base_.path() / "vmt" / "libs");
  ASSERT_TRUE(platform::AtomicWrite(base_.path() / "vmt" / "libs" / "one.ie", "ie"));
  Menu(nelvo::gui::kIdImportLibraries);
  EXPECT_EQ(nelvo::ImportedLibraries().ie.size(), 1u);
}
