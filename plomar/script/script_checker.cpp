#include "plomar/script/script_checker.h"

#include <algorithm>
#include <limits>
#include <string_view>

#include "platform/numbers.h"
#include "plomar/model/module1.h"

namespace plomar::checker {

namespace {

constexpr const char* kEndOfLine = "\r\n";

// The whole number a parameter text begins with; 0 for none.
int64_t Int(const std::string& text) { return platform::LeadingDecimal(text, platform::Overflow::kWrap).value_or(0); }

bool Is(const std::string& name, const char* what) { return platform::EqualsNoCase(name, what); }

bool ContainsInvalid(const std::string& text) {
  static constexpr std::string_view kWord = "INVALID";
  if (text.size() < kWord.size()) return false;
  for (size_t i = 0; i + kWord.size() <= text.size(); ++i) {
    size_t k = 0;
    while (k < kWord.size()) {
      char c = text[i + k];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (c != kWord[k]) break;
      ++k;
    }
    if (k == kWord.size()) return true;
  }
  return false;
}

// Frame counts come from user texts; absurd ones wrap instead of overflowing.
int64_t Plus(int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b)); }

// Holds the list's repaints back for the whole run.
class Frozen {
 public:
  explicit Frozen(ListRows& rows) : rows_(rows) { rows_.Freeze(); }
  ~Frozen() { rows_.Thaw(); }
  Frozen(const Frozen&) = delete;
  Frozen& operator=(const Frozen&) = delete;

 private:
  ListRows& rows_;
};

}  // namespace

CheckResult SpotErrors(ListRows& rows, std::vector<MsgEvent>& events, const CheckerSettings& settings,
                       const std::function<void()>& refreshCriterions) {
  CheckResult result = ScriptChecker(rows, events, settings).Run();
  if (Module1::flgShowCriterionOpen == 1 && Module1::flgNoReentry == 0 && refreshCriterions) refreshCriterions();
  return result;
}

ScriptChecker::ScriptChecker(ListRows& rows, std::vector<MsgEvent>& events, const CheckerSettings& settings)
    : rows_(rows), events_(events), settings_(settings) {}

CheckResult ScriptChecker::Run(const std::function<void(CheckerState&)>& seed) {
  Frozen frozen(rows_);
  state_.Reset(settings_.iBootRows * 8 + settings_.iBootCols, settings_.iPDMSetup >= 1 ? 1 : 0);
  if (seed) seed(state_);
  result_ = CheckResult{};
  marks_.clear();
  marks_.reserve(static_cast<size_t>(rows_.RowCount()));
  ping_search_.clear();
  strRowError_.clear();

  for (iRow_ = 0; iRow_ < rows_.RowCount(); ++iRow_) {
    marks_.push_back(kUntouched);
    CheckRow();
  }
  WriteMarks();
  return std::move(result_);
}

void ScriptChecker::CheckRow() {
  iRowMark_ = 0;
  strRowError_.clear();
  const std::string column0 = rows_.CellText(iRow_, 0);
  if (column0.empty()) return;  // a child row of an expanded operation

  iEvent_ = Int(column0);
  if (iEvent_ < 0 || iEvent_ >= static_cast<int64_t>(events_.size())) {
    Add(Msg::kEventOutOfList, {iEvent_});
  } else {
    MsgEvent& e = events_[static_cast<size_t>(iEvent_)];
    iCode_ = Int(e.Code);
    RunFamilies(e);
  }

  const size_t row = static_cast<size_t>(iRow_);
  marks_[row] = iRowMark_ == 0 ? kClear : iRowMark_ == 1 ? kWarning : kError;
  if (iRowMark_ != 0) {
    result_.iEventErrorID.push_back(iEvent_);
    result_.strEventError.push_back(strRowError_);
  }
}

void ScriptChecker::RunFamilies(MsgEvent& e) {
  try {
    if (iCode_ == 2) FrameStart(e);
    if (iCode_ == 3) StreamPlacement();
    if (iCode_ == 7) SetSsp(e);
    if (iCode_ == 6) BusReset(e);
    if (iCode_ == 5) Macro(e);
    if (iCode_ == 1) BusCommand(e);
  } catch (const ModelFault& fault) {
    // The family cannot finish on this value; the structure of the script
    // is still followed below.
    Add(fault.message, {fault.value});
  }
  Blocks(e);
  e.InBlock = Is(e.Name, "Block Begin") ? 0 : state_.iBlockNumber * state_.flgInBlock;
  Loops(e);
}

void ScriptChecker::Add(Msg id, std::initializer_list<int64_t> values) {
  iRowMark_ |= static_cast<int64_t>(Message(id).severity);
  strRowError_ += Format(id, values);
  strRowError_ += kEndOfLine;
}

void ScriptChecker::FrameStart(const MsgEvent& e) {
  const auto& v = e.ParameterValue;
  state_.flgFrameStartPending = 1;
  state_.iFrameRepeat = Int(v[0]);
  if (state_.flgInLoop == 1) state_.iLoopFrames = Plus(state_.iLoopFrames, state_.iFrameRepeat);

  const bool parityInvalid = ContainsInvalid(v[7]);
  if (Int(v[10]) == 1) Add(Msg::kRowForced);
  if (Int(v[11]) == 1) Add(Msg::kColumnForced);
  if (Int(v[8]) == 1) Add(Msg::kNakResponse);
  if (parityInvalid && state_.flgPDMActive == 0) Add(Msg::kParityError);
  if (ContainsInvalid(v[6])) Add(Msg::kDynamicSyncError);
  if (Module1::StringValue(v[4]) != 177) Add(Msg::kStaticSyncError);
  if (parityInvalid && state_.flgPDMActive == 1) Add(Msg::kParityInsertionPdm);
}

void ScriptChecker::StreamPlacement() {
  if (state_.iFrameRepeat >= 2) Add(Msg::kStreamRepeat);
  if (state_.flgInLoop == 1) Add(Msg::kStreamInLoop);
}

void ScriptChecker::SetSsp(const MsgEvent& e) {
  if (!Is(e.Name, "SET SSP")) return;
  const int64_t period = Int(e.ParameterValue[0]);
  state_.iSSPPeriod = period;
  bool warned = false;
  for (int64_t s = 0; s < kSlaves; ++s) {
    for (int64_t p = 0; p < kPorts; ++p) {
      if (CheckerState::At(state_.iPortChannelEn, s, p) < 1 || CheckerState::At(state_.iPortInterval, s, p) < 1) {
        continue;
      }
      const int64_t n = GetPortSSP(state_.iPortInterval[s][p], CheckerState::At(state_.iSlaveFrameShape, s));
      if (period >= 1 && n != 0 && period % n != 0) Add(Msg::kSspIncompatible, {s, p, n});
      if (period == 0 && !warned) {
        warned = true;
        Add(Msg::kSspBitsMissing);
      }
    }
  }
}

void ScriptChecker::BusReset(const MsgEvent& e) {
  if (Is(e.Name, "RESET") && Int(e.ParameterValue[0]) < 2048) Add(Msg::kShortBusReset);
}

void ScriptChecker::Macro(const MsgEvent& e) {
  if (state_.flgInLoop == 1) {
    state_.iLoopFrames = Plus(state_.iLoopFrames, e.FrameCount);
    for (const Frame& f : e.Frames) {
      if (!f.TestCriterions.empty()) {
        Add(Msg::kCriteriaInLoop);
        break;
      }
    }
  }
  if (Is(e.Name, "ACTIVATE CLOCK STOP")) {
    if (state_.flgInLoop == 1) state_.iLoopFrames = Plus(state_.iLoopFrames, -1);
    if (settings_.flgEnableAutoRestart == 0) Add(Msg::kClockStopPause);
  }
  // The checks of the single macro operations follow from here.
}

void ScriptChecker::BusCommand(const MsgEvent& e) {
  if (state_.flgFrameStartPending == 1) {
    state_.flgFrameStartPending = 0;
  } else {
    state_.iFrameRepeat = 1;
    if (state_.flgInLoop == 1) state_.iLoopFrames = Plus(state_.iLoopFrames, 1);
  }
  if (state_.flgInLoop == 1 && !e.TestCriterions.empty()) Add(Msg::kCriteriaInLoop);
  if (Is(e.Name, "PING") && PingHasForcedAck(iEvent_)) Add(Msg::kPingForcedAck);
  // The checks of a WRITE follow from here.
}

// Whether a Frame Start forcing a positive acknowledgment opens the frame of
// the PING at `event`: the search goes back over streams, comments, SSP and
// block rows and non-forcing Frame Starts, and stops at a bus command, a
// macro or a loop or reset row. Each operation's outcome is kept for the
// run, so a long run of comments is gone through once, not once per PING.
bool ScriptChecker::PingHasForcedAck(int64_t event) {
  enum : uint8_t { kUnknown = 0, kFound = 1, kStopped = 2 };
  if (ping_search_.empty()) ping_search_.assign(events_.size(), kUnknown);
  const int64_t first = event - 1;
  uint8_t outcome = kStopped;  // reaching the start finds nothing
  int64_t j = first;
  for (; j >= 0; --j) {
    const uint8_t known = ping_search_[static_cast<size_t>(j)];
    if (known != kUnknown) {
      outcome = known;
      break;
    }
    const MsgEvent& before = events_[static_cast<size_t>(j)];
    const int64_t code = Int(before.Code);
    if (code == 2 && Int(before.ParameterValue[9]) == 1) {
      outcome = kFound;
      break;
    }
    if (code == 1 || code == 5 || code == 6) break;
  }
  for (int64_t k = first; k > j && k >= 0; --k) ping_search_[static_cast<size_t>(k)] = outcome;
  if (j >= 0) ping_search_[static_cast<size_t>(j)] = outcome;
  return outcome == kFound;
}

void ScriptChecker::Blocks(const MsgEvent& e) {
  if (Is(e.Name, "Block Begin")) {
    if (state_.flgInBlock == 1) Add(Msg::kBlocksNested);
    state_.flgFrameStartPending = 0;
    state_.flgInBlock = 1;
    state_.iBlockNumber = Plus(state_.iBlockNumber, 1);
  }
  if (Is(e.Name, "Block End")) {
    if (state_.flgInBlock == 0) Add(Msg::kMissingBlockBegin);
    state_.flgFrameStartPending = 0;
    state_.flgInBlock = 0;
  }
}

void ScriptChecker::Loops(const MsgEvent& e) {
  if (Is(e.Name, "Loop Begin")) {
    if (state_.flgInLoop == 1) Add(Msg::kLoopsNested);
    state_.flgFrameStartPending = 0;
    state_.flgInLoop = 1;
    state_.iLoopEvent = iEvent_;
    state_.iLoopRow = iRow_;
  }
  if (Is(e.Name, "Loop End")) {
    int64_t n = 15;
    bool known = true;
    if (state_.iSSPPeriod > 0) {
      const int64_t q = state_.iSSPPeriod / Module1::PGCD(state_.iSSPPeriod, 15);
      if (q > std::numeric_limits<int64_t>::max() / 15) {
        known = false;
        Add(Msg::kSspPeriodTooLarge, {state_.iSSPPeriod});
      } else {
        n = Module1::PPCM(state_.iSSPPeriod, 15);
      }
    }
    const int64_t frames = state_.iLoopFrames;
    const int64_t r = known ? frames % n : 0;
    if (r != 0) {
      const int64_t missing = static_cast<int64_t>(static_cast<uint64_t>(n) - static_cast<uint64_t>(r));
      result_.iEventErrorID.push_back(state_.iLoopEvent);
      result_.strEventError.push_back(Format(Msg::kLoopLength, {n, missing, frames}) + kEndOfLine);
      marks_[static_cast<size_t>(state_.iLoopRow)] = kError;
    }
    state_.flgInLoop = 0;
    state_.flgFrameStartPending = 0;
    state_.iLoopEvent = 0;
    state_.iLoopFrames = 0;
  }
}

void ScriptChecker::WriteMarks() {
  static const std::string kTexts[] = {"", "", "W", "E"};
  const int64_t count = std::min<int64_t>(rows_.RowCount(), static_cast<int64_t>(marks_.size()));
  for (int64_t row = 0; row < count; ++row) {
    const uint8_t mark = marks_[static_cast<size_t>(row)];
    if (mark == kUntouched) continue;
    const std::string& want = kTexts[mark];
    if (rows_.CellText(row, 1) != want) rows_.SetCellText(row, 1, want);
  }
}

}  // namespace plomar::checker
