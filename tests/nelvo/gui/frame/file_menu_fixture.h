/*
 * Scripts the answers to file dialogs, confirmations, messages and modal dialogs, so a test can
 * run menu commands on the real frame without a person. SetUp installs the prompts object once the
 * base fixture has built the frame; from then on the program's questions land in it, and it
 * records what was asked. Handlers run inside Menu and PressStrip, so answers must be set before
 * the call. Work queued for the file thread needs MenuAndWait.
 */
#pragma once
// The real program on the simulated unit with the file dialogs and messages
// answered by the test.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "nelvo/backend/app/settings_file.h"
#include "nelvo/backend/core/data_profile.h"
#include "nelvo/backend/decode/decoder_globals.h"
#include "nelvo/backend/session/board_capture.h"
#include "nelvo/backend/session/current_trace.h"
#include "nelvo/backend/views/frame/list_state.h"
#include "nelvo/gui/dialogs/export_dialogs.h"
#include "nelvo/gui/dialogs/vcd_label_sel.h"
#include "nelvo/gui/frame/file_menu.h"
#include "nelvo/gui/frame/my_top_labels.h"
#include "platform/files.h"
#include "tests/nelvo/gui/frame/simulated_unit_fixture.h"
namespace nelvo::gui_test {

struct ScriptedPrompts : nelvo::gui::UserPrompts {
  std::deque<std::string> answers;  // one per file dialog; "" cancels
  std::vector<FileRequest> asked;
  std::vector<std::string> told;
  std::vector<std::string> told_captions;  // one per message told
  std::vector<std::string> confirms;
  bool yes = true;
  // Stands in for showing a dialog: it may fill in the controls, and its result is the dialog's
  // return code. While empty, each dialog counts as accepted with wxID_OK.
  std::function<int(wxDialog&)> modal;

  std::string ChooseFile(wxWindow*, const FileRequest& request) override {
    asked.push_back(request);
    // The request is already recorded here, so a dialog beyond the scripted answers still shows in
    // asked and then acts as cancelled.
    if (answers.empty()) return {};
    std::string answer = answers.front();
    answers.pop_front();
    return answer;
  }
  bool Confirm(wxWindow*, const std::string& message, const std::string&) override {
    confirms.push_back(message);
    return yes;
  }
  void Tell(wxWindow*, const std::string& message, const std::string& caption) override {
    told.push_back(message);
    told_captions.push_back(caption);
  }
  int ShowModal(wxDialog& dialog) override { return modal ? modal(dialog) : wxID_OK; }
};

// Picks the combo entry whose text holds `part`.
inline void Pick(wxDialog& dialog, int id, const std::string& part) {
  auto* box = dynamic_cast<wxComboBox*>(dialog.FindWindow(id));
  ASSERT_NE(box, nullptr);
  for (unsigned i = 0; i < box->GetCount(); ++i) {
    // The loop runs on after a match, so with several matches the last one stays selected; with
    // none the selection is unchanged.
    if (box->GetString(i).utf8_string().find(part) != std::string::npos) box->SetSelection(static_cast<int>(i));
  }
}

class FileMenuOnUnit : public nelvo::gui_test::ProgramOnSimulatedUnit {
 protected:
  void SetUp() override {
    ProgramOnSimulatedUnit::SetUp();
    nelvo::gui::SetUserPrompts(&prompts_);
  }
  void TearDown() override {
    // The global pointer must not outlast prompts_, a member that dies with the test.
    nelvo::gui::SetUserPrompts(nullptr);
    nelvo::canvas::AnalyzerMode = 0;
    ProgramOnSimulatedUnit::TearDown();
    // The traces of this test's base folder are gone with it.
    nelvo::SetCurrentTracePath({});
  }
  void Menu(int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    frame_->GetEventHandler()->ProcessEvent(event);
  }
  // Runs a menu command that queues a file job and waits for the job.
  void MenuAndWait(int id) {
    // Read before the command, since a quick job could finish before a later read. With 3 jobs
    // finished, the wait ends once the count passes 3 and none is pending.
    const int finished = Files().Finished();
    Menu(id);
    ASSERT_TRUE(TickUntilJobDone(finished));
  }
  // Presses a button of the top strip as a click does.
  void PressStrip(int id) {
    wxWindow* button = frame_->top_labels()->control(id);
    ASSERT_NE(button, nullptr);
    wxCommandEvent press(wxEVT_BUTTON, id);
    // An event built by hand carries no source object, so the button is set as a real click would.
    press.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(press);
  }
  std::filesystem::path Base(const std::string& name) { return base_.path() / name; }
  bool TitleEndsWith(const std::string& end) { return frame_->GetTitle().utf8_string().ends_with(end); }
  std::filesystem::path ImportVcdFixture() {
    const std::filesystem::path vcd = Base("frames.vcd");
    std::filesystem::copy_file(std::filesystem::path(QVO_TEST_DATA) / "nelvo_backend/imports/sigrok_frames.vcd", vcd,
                               std::filesystem::copy_options::overwrite_existing);
    // Replaces the whole queue, dropping answers left from earlier steps.
    prompts_.answers = {vcd.string()};
    prompts_.modal = [](wxDialog& dialog) {
      Pick(dialog, nelvo::MyVcdLabelSel::kIdDataChoice, "sw_data");
      Pick(dialog, nelvo::MyVcdLabelSel::kIdClockChoice, "sw_clock");
      return wxID_OK;
    };
    Menu(kIdImportVcd);
    return Base("frames.ktr");
  }

  ScriptedPrompts prompts_;
};

}  // namespace nelvo::gui_test
