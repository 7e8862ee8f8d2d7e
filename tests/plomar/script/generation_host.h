/*
 * Stands in for the main window while register generation runs, recording the calls it receives so
 * that a test can inspect them afterwards. Generate passes its input and the recorder to
 * GenerateMessageList, which reaches rows and settings through the recorder's view and reports
 * control changes and messages to the recorder. The fixture registers that same view with
 * Messages, so the global store and the recorder must be set up and torn down together.
 */
#pragma once
// A generation host that records what generation asks of the main window:
// rows (with counts of batch calls), control changes and messages.
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "plomar/script/catalogue.h"
#include "plomar/script/register_generation.h"
#include "tests/plomar/script/recording_view.h"

namespace plomar::test {

// Freeze and Thaw are only counted, while RenumberFrom is counted and passed on, so the recorded
// row numbers stay correct.
class BatchRows : public RecordingRows {
 public:
  void Freeze() override { ++freezes; }
  void Thaw() override { ++thaws; }
  void RenumberFrom(int64_t row, int64_t first) override {
    ++renumbers;
    RecordingRows::RenumberFrom(row, first);
  }
  int freezes = 0;
  int thaws = 0;
  int renumbers = 0;
};

class BatchView : public ScriptView {
 public:
  ListRows& EventRows() override { return events; }
  ListRows& StreamRows() override { return streams; }
  void SetScriptEdited() override { edited = true; }
  bool SpotErrorsOn() const override { return spot_error_flag == 1; }
  // Counts the requests without running a check, so a test can tell how often generation asked for
  // one.
  void SpotErrors() override { ++checks; }
  const MacroSettings& Settings() const override { return settings; }

  BatchRows events;
  BatchRows streams;
  bool edited = false;
  int checks = 0;
  int64_t spot_error_flag = 1;
  MacroSettings settings;
};

class GenerationRecorder : public GenerationHost {
 public:
  GenerationRecorder() {
    // The list skips 14, so an entry's index is not always its number less one: "15" is at index
    // 13 here but at index 14 in the port list.
    entries["ComboTrackAddress"] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "15"};
    entries["ComboTrackPort"] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15"};
    entries["PopClkSource"] = {"Internal", "External"};
    entries["PopClkOutput"] = {"Bus Clock", "Auxiliary"};
    entries["PopPDMSetup"] = {"General Purpose Inputs", "PDM - 8 Channel IN", "PDM - 4 Channel IN / 4 Channel OUT",
                              "PDM - 8 Channel OUT", "PCM - 8 Channel IN", "PCM - 8 Channel OUT",
                              "PCM - 4 Channel IN / 4 Channel OUT"};
  }

  ScriptView& Script() override { return view; }
  int64_t BootRowCode() const override { return boot_rows; }
  int64_t BootColumnCode() const override { return boot_columns; }
  int64_t SpotErrorFlag() const override { return view.spot_error_flag; }
  // The flag lives in the view, so a change made through the host is seen at once by the view's
  // SpotErrorsOn, which is true only for the value 1.
  void SetSpotErrorFlag(int64_t flag) override { view.spot_error_flag = flag; }
  std::vector<std::string> ControlEntries(const std::string& control) const override {
    const auto it = entries.find(control);
    return it == entries.end() ? std::vector<std::string>() : it->second;
  }
  void SelectControlEntry(const std::string& control, int64_t index) override {
    // Throwing comes before logging, so a change that fails leaves no entry in the log.
    Fail(control);
    log.push_back(control + " #" + std::to_string(index));
  }
  void SetControlText(const std::string& control, const std::string& text) override {
    Fail(control);
    log.push_back(control + " = " + text);
  }
  void SetControlChecked(const std::string& control, bool checked) override {
    Fail(control);
    log.push_back(control + (checked ? " on" : " off"));
  }
  void StreamFiled(int64_t set, int64_t) override { filed.push_back(set); }
  bool RemoteCommandRunning() const override { return remote; }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }

  BatchView view;
  std::map<std::string, std::vector<std::string>> entries;
  std::vector<std::string> log;
  std::vector<int64_t> filed;
  std::vector<std::string> messages;
  int64_t boot_rows = 0;
  int64_t boot_columns = 0;
  bool remote = false;
  std::string failing_control;  // a change of this control throws

 private:
  void Fail(const std::string& control) const {
    if (control == failing_control) throw std::runtime_error(control + " is gone");
  }
};

// Empty store and globals, the two port contents, the host's view registered.
class RegisterGeneration : public ::testing::Test {
 protected:
  void SetUp() override {
    Messages::ResetStore();
    Module1::ResetGlobals();
    Messages::SetView(&host.view);
    Messages::ResetChannelContents();
  }
  void TearDown() override {
    // Messages holds a pointer into this fixture's host, so it must be cleared before the fixture
    // is destroyed.
    Messages::SetView(nullptr);
    Messages::ResetStore();
    Module1::ResetGlobals();
  }
  // A new start inside a table of cases.
  void Fresh() {
    TearDown();
    // The assignment replaces the recorder's contents in place and drops all earlier records. It
    // sits between TearDown and SetUp so that no view is registered while it happens.
    host = GenerationRecorder();
    SetUp();
  }

  GenerationOutcome Generate(std::vector<RegisterRow> rows, int64_t slave = 1, bool comments = false,
                             int64_t freq = 12'288'000) {
    GenerationInput in;
    in.rows = std::move(rows);
    in.defaultSlave = slave;
    in.addComments = comments;
    in.bootFreq = freq;
    return GenerateMessageList(in, host);
  }

  GenerationRecorder host;
};

}  // namespace plomar::test
