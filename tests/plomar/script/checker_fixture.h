#pragma once
// Scripts for the script checker's tests: operations built with the catalogue
// and their slots, rows that count the checker's writes, and a fixture that
// runs the checker and splits its entries into messages.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "plomar/model/module1.h"
#include "plomar/script/catalogue.h"
#include "plomar/script/checker_messages.h"
#include "plomar/script/script_checker.h"
#include "recording_view.h"

namespace plomar::test {

using checker::CheckerSettings;
using checker::CheckerState;
using checker::CheckResult;
using Slots = std::vector<std::pair<int, std::string>>;

// One operation of a test script: a catalogue builder and the slots to set.
struct Op {
  void (*build)();
  Slots slots{};
  int criteria = 0;       // test criteria of the operation itself
  int frameCriteria = 0;  // frames (from the first) that carry a criterion
  int frames = -1;        // frames of a macro, when not the catalogue's
};

inline Op FS(Slots s = {}) { return {Messages::F_FrameBegin, std::move(s)}; }
inline Op Repeat(const char* n) { return FS({{0, n}}); }
inline Op Ack() { return FS({{9, "1 - Yes"}}); }
inline Op W() { return {Messages::F_Write}; }
inline Op R(int criteria = 0) { return {Messages::F_Read, {}, criteria}; }
inline Op Ping(int criteria = 0) { return {Messages::F_Ping, {}, criteria}; }
inline Op Cmt() { return {Messages::F_AddComment}; }
// Names a stream: left at "None" it is an error of its own.
inline Op Start() { return {Messages::F_StartStream, {{0, "A0"}}}; }
inline Op Stop(const char* stream) { return {Messages::F_StopStream, {{0, stream}}}; }
inline Op LB(const char* count) { return {Messages::F_LoopBegin, {{0, count}}}; }
inline Op LogEnd() { return {Messages::F_LogEnd}; }
inline Op Ssp(const char* p) { return {Messages::F_SetSSP, {{0, p}}}; }
inline Op Reset(const char* n) { return {Messages::F_BusReset, {{0, n}}}; }
inline Op LB() { return {Messages::F_LoopBegin}; }
inline Op LE() { return {Messages::F_LoopEnd}; }
inline Op BB() { return {Messages::F_BlockBegin}; }
inline Op BE() { return {Messages::F_BlockEnd}; }
// A macro that no check of its own looks at, with ten frames.
inline Op Macro(int frameCriteria = 0) { return {Messages::F_SendMessage, {}, 0, frameCriteria, 10}; }
inline Op ClockStop(int frameCriteria = 0) { return {Messages::F_ActivateClockStop, {}, 0, frameCriteria}; }

inline const std::string kCriteria = "Error: Do not use test criterions in Hardware Loops.  Use Frame Repeat instead.";
inline const std::string kPingAck = "Error: The PING command has a forced ACK response. ";
inline const std::string kStreamRepeat =
    "Error: PDM Enable, Start Stream and Stop Stream must be in a Frame Start with Repeat=1. ";
inline const std::string kStreamLoop =
    "Error: PDM Enable, Start Stream and Stop Stream must not be located in a LOOP. ";
inline const std::string kPause = "Warning: The script will be paused until an external event resumes operation. ";
inline const std::string kNoSspBits = "Warning: without SSP bits set, the analyzer data ports will not operate. ";

inline std::string Loop(int n, int add, int frames) {
  return "Error: this loop must have a multiple of " + std::to_string(n) + " frames. Add " + std::to_string(add) +
         " Frame(s) to the existing " + std::to_string(frames) + " ones.";
}
inline std::string Ssp(int slave, int port, int n) {
  return "Error: The SSP Period is incompatible with Device " + std::to_string(slave) + "/Port " +
         std::to_string(port) + " configuration (should be N x " + std::to_string(n) + "). ";
}

// An entry of the result lists: the operation and its messages.
struct Entry {
  int64_t id;
  std::vector<std::string> messages;
};

// Rows that count what the checker does to them.
class CountingRows : public RecordingRows {
 public:
  void SetCellText(int64_t row, int column, const std::string& text) override {
    if (column == 1) ++writes;
    RecordingRows::SetCellText(row, column, text);
  }
  void Freeze() override { ++freezes, ++depth; }
  void Thaw() override { ++thaws, --depth; }
  int writes = 0, freezes = 0, thaws = 0, depth = 0;
};

class ScriptChecker : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    Messages::SetView(nullptr);  // the builders leave every operation last
  }

  void Build(const std::vector<Op>& script) {
    Messages::ResetStore();
    rows = CountingRows();
    for (const Op& op : script) {
      op.build();
      MsgEvent& e = Messages::EventList.back();
      for (const auto& [slot, value] : op.slots) e.ParameterValue[static_cast<size_t>(slot)] = value;
      e.TestCriterions.resize(static_cast<size_t>(op.criteria));
      if (op.frames >= 0) {
        e.Frames.resize(static_cast<size_t>(op.frames));
        e.FrameCount = op.frames;
      }
      for (int f = 0; f < op.frameCriteria; ++f) e.Frames.at(static_cast<size_t>(f)).TestCriterions.resize(1);
      rows.AddFolderRow(std::to_string(Messages::EventList.size() - 1));
      rows.SetCellText(rows.LastAddedRow(), 2, e.Name);
    }
    rows.writes = 0;
  }

  CheckResult Check() {
    checker::ScriptChecker run(rows, Messages::EventList, settings);
    CheckResult result = run.Run();
    state = run.State();
    return result;
  }

  std::vector<std::string> Marks() const {
    std::vector<std::string> out;
    for (const auto& r : rows.rows) out.push_back(r.cells[1]);
    return out;
  }

  static std::vector<Entry> Entries(const CheckResult& r) {
    std::vector<Entry> out;
    EXPECT_EQ(r.iEventErrorID.size(), r.strEventError.size());
    for (size_t i = 0; i < r.iEventErrorID.size() && i < r.strEventError.size(); ++i) {
      Entry e{r.iEventErrorID[i], {}};
      const std::string& text = r.strEventError[i];
      size_t from = 0;
      for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", from)) {
        e.messages.push_back(text.substr(from, at - from));
        from = at + 2;
      }
      EXPECT_EQ(from, text.size()) << "every message ends with CR LF: " << text;
      out.push_back(std::move(e));
    }
    return out;
  }

  // One script: the marks of its rows and its entries.
  struct Case {
    const char* name;
    std::vector<Op> script;
    std::vector<std::string> marks;
    std::vector<Entry> entries;
    CheckerSettings settings{};
  };

  void RunCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      settings = c.settings;
      Build(c.script);
      const CheckResult result = Check();
      EXPECT_EQ(Marks(), c.marks);
      const std::vector<Entry> got = Entries(result);
      ASSERT_EQ(got.size(), c.entries.size());
      for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].id, c.entries[i].id);
        EXPECT_EQ(got[i].messages, c.entries[i].messages);
      }
    }
  }

  CountingRows rows;
  CheckerSettings settings;
  CheckerState state;
};

}  // namespace plomar::test
