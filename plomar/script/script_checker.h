#pragma once
// The script checker: after every edit it walks the event list from top to
// bottom against a bus model built row by row (checker_state.h), marks each
// operation row "E", "W" or nothing in column 1, and gives the marked rows'
// messages and the block number of every operation.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plomar/model/msg_event.h"
#include "plomar/model/stream_collection.h"
#include "plomar/script/checker_messages.h"
#include "plomar/script/checker_state.h"
#include "plomar/script/script_store_view.h"

namespace plomar::checker {

// What the analyzer's traffic compiler and generator hold.
inline constexpr int64_t kAnalyzerMaxLoops = 31;
inline constexpr int64_t kAnalyzerLoopCountMax = 0x7FFFFFFF;     // a count with bit 31 plays for ever
inline constexpr int64_t kAnalyzerFrameRepeatMax = 0xFFFFFFFF;  // the frame element's repeat field

// A loop count the analyzer plays as written: "Infinite" (any case), "-1",
// or decimal digits worth 1 to kAnalyzerLoopCountMax.
bool LoopCountPlayable(std::string_view text);

// The main window's settings that the checks read.
struct CheckerSettings {
  int64_t iPDMSetup = 0;             // connector mode: 0 GPI, 1 and above PDM or PCM
  int64_t flgEnableAutoRestart = 0;  // traffic restarts by itself after a clock stop
  int64_t iBootRows = 0;             // row-control index of the boot frame shape
  int64_t iBootCols = 0;             // column-control index of the boot frame shape
  bool scriptVariables = false;      // script variables may still replace texts at generation
  // Puts the script variables into an operation's parameters as generation
  // does outside blocks; empty when the script has none.
  std::function<void(MsgEvent&)> substituteVariables;
};

// Two parallel lists: the messages of each marked row (each message followed
// by CR LF) and the index of its operation, in row order; the loop-length
// entry of a Loop Begin comes when its Loop End is reached.
struct CheckResult {
  std::vector<std::string> strEventError;
  std::vector<int64_t> iEventErrorID;
};

// One complete check of `events` as `rows` shows them. Column 0 of a row
// holds its operation's index, child rows an empty text; column 1 receives
// the marks, written only where they change and inside one Freeze/Thaw of
// the rows; child rows are left alone. Each operation's InBlock is set. A
// value the bus model has no place for marks its row "E" with a message
// naming it, and the walk goes on. At the end, refreshCriterions runs when
// the test-criteria window is open (Module1::flgShowCriterionOpen) and the
// run was not started by that window's own refresh (Module1::flgNoReentry).
CheckResult SpotErrors(ListRows& rows, std::vector<MsgEvent>& events, const CheckerSettings& settings,
                       const std::function<void()>& refreshCriterions = {});

// The walk and its check families; one object per run.
class ScriptChecker {
 public:
  ScriptChecker(ListRows& rows, std::vector<MsgEvent>& events, const CheckerSettings& settings);
  CheckResult Run();

  const CheckerState& State() const { return state_; }

 private:
  enum Mark : uint8_t { kUntouched = 0, kClear = 1, kWarning = 2, kError = 3 };

  void CheckRow();
  void RunFamilies(MsgEvent& e);
  void Add(Msg id, std::initializer_list<int64_t> values = {});
  void AddText(Msg id, std::initializer_list<std::string_view> values);

  // Families, in walk order.
  void FrameStart(const MsgEvent& e);
  void StreamPlacement(const MsgEvent& e);
  void SetSsp(const MsgEvent& e);
  void BusReset(const MsgEvent& e);
  void Macro(const MsgEvent& e);
  void BusCommand(const MsgEvent& e);
  void Blocks(const MsgEvent& e);
  void Loops(const MsgEvent& e);

  // The macros with device addresses.
  void SetFrameShape(const MsgEvent& e);
  void ConfigureDataPort(const MsgEvent& e);
  void ConfigureChannels(const MsgEvent& e);
  void DeviceEnumeration(const MsgEvent& e);
  // The steps of a WRITE, by register.
  void Write(const MsgEvent& e);
  void WriteDeviceNumber(int64_t address, uint64_t data);
  void WriteFrameControl(int64_t address, int64_t bank, int64_t shape);
  void WritePortRegister(uint64_t reg, uint64_t data);
  void WriteBankedRegister(int64_t s, int64_t p, int64_t bank, uint64_t portRegister, uint64_t data);

  // Shared steps.
  void SlaveTargets(int64_t address);
  void SwitchBank(int64_t slave, int64_t bank, int64_t shape);
  void SameFrameShapes();
  void SspPass(int64_t period, bool warnWithoutPeriod, Msg warning);
  void StartInSwitchFrame(const StreamReference& ref);
  bool PingHasForcedAck(int64_t event);
  void WriteMarks();

  ListRows& rows_;
  std::vector<MsgEvent>& events_;
  const CheckerSettings& settings_;
  CheckerState state_;
  CheckResult result_;

  // The row at hand.
  int64_t iRow_ = 0;
  int64_t iEvent_ = 0;
  int64_t iCode_ = 0;
  int64_t iRowMark_ = 0;
  std::string strRowError_;

  // The bus frame last played, when it switched banks: each slave it
  // reached, with the frame shape in force before the switch.
  std::vector<std::pair<int64_t, int64_t>> switch_frame_;
  std::vector<uint8_t> marks_;        // per row, written back at the end
  std::vector<uint8_t> ping_search_;  // per operation: 0 unknown, 1 forced ACK found, 2 stopped
  int64_t block_entries_ = 1;         // times block expansion plays the open block
  int64_t loops_played_ = 0;          // loop table entries the analyzer would fill
  bool loop_playable_ = false;        // the open loop's count makes a table entry
};

}  // namespace plomar::checker
