#include "plomar/script/script_checker.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string_view>

#include "platform/numbers.h"
#include "plomar/model/module1.h"
#include "plomar/model/stream_collection.h"
#include "plomar/script/macro_expansion.h"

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

// Frame-shape code of a row-control and a column-control code, wrapping alike.
int64_t Shape(int64_t rowCode, int64_t columnCode) {
  return static_cast<int64_t>(static_cast<uint64_t>(rowCode) * 8u + static_cast<uint64_t>(columnCode));
}

// The last column index of a frame shape.
int64_t LastColumn(int64_t shape) { return 2 * (shape & 7) + 1; }

// Whether an SSP period fails to be a whole multiple of N; N = 0 never fails.
bool Unsuited(int64_t period, int64_t n) { return period >= 1 && n != 0 && period % n != 0; }

// The stream library set at index 0 to 3, or null.
const StreamCollection* LibrarySet(int64_t set) {
  if (set < 0 || set > 3 || static_cast<size_t>(set) >= Module1::Streams.size()) return nullptr;
  return Module1::Streams[static_cast<size_t>(set)].get();
}

// The stream a reference names in its library set, or null when the set
// holds none there.
const Stream* LibraryStream(const StreamReference& ref) {
  const StreamCollection* library = LibrarySet(ref.Set);
  if (library == nullptr) return nullptr;
  const int64_t held =
      std::clamp<int64_t>(library->iNumberOfStream, 0, static_cast<int64_t>(library->DataStream.size()));
  return ref.Stream >= 0 && ref.Stream < held ? &library->DataStream[static_cast<size_t>(ref.Stream)] : nullptr;
}

// Holds the list's repaints back for the whole run.
class ScriptCheckerFrozen {
 public:
  explicit ScriptCheckerFrozen(ListRows& rows) : rows_(rows) { rows_.Freeze(); }
  ~ScriptCheckerFrozen() { rows_.Thaw(); }
  ScriptCheckerFrozen(const ScriptCheckerFrozen&) = delete;
  ScriptCheckerFrozen& operator=(const ScriptCheckerFrozen&) = delete;

 private:
  ListRows& rows_;
};

// Whether block or script-variable substitution could still make the text
// another one: it holds a letter.
bool MayBeSubstituted(std::string_view text) {
  for (char c : text)
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  return false;
}

}  // namespace

bool LoopCountPlayable(std::string_view text) {
  if (platform::EqualsNoCase(text, "Infinite") || text == "-1") return true;
  if (text.empty() || text.size() > 12) return false;
  int64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  return n >= 1 && n <= kAnalyzerLoopCountMax;
}

CheckResult SpotErrors(ListRows& rows, std::vector<MsgEvent>& events, const CheckerSettings& settings,
                       const std::function<void()>& refreshCriterions) {
  CheckResult result = ScriptChecker(rows, events, settings).Run();
  if (Module1::flgShowCriterionOpen == 1 && Module1::flgNoReentry == 0 && refreshCriterions) refreshCriterions();
  return result;
}

ScriptChecker::ScriptChecker(ListRows& rows, std::vector<MsgEvent>& events, const CheckerSettings& settings)
    : rows_(rows), events_(events), settings_(settings) {}

CheckResult ScriptChecker::Run() {
  ScriptCheckerFrozen frozen(rows_);
  state_.Reset(settings_.iBootRows * 8 + settings_.iBootCols, settings_.iPDMSetup >= 1 ? 1 : 0);
  result_ = CheckResult{};
  marks_.clear();
  marks_.reserve(static_cast<size_t>(rows_.RowCount()));
  ping_search_.clear();
  strRowError_.clear();
  block_entries_ = 1;
  loops_played_ = 0;
  loop_playable_ = false;

  for (iRow_ = 0; iRow_ < rows_.RowCount(); ++iRow_) {
    marks_.push_back(kUntouched);
    CheckRow();
  }
  // The analyzer never closes a loop that the script leaves open.
  if (state_.flgInLoop == 1) {
    result_.iEventErrorID.push_back(state_.iLoopEvent);
    result_.strEventError.push_back(Format(Msg::kMissingLoopEnd) + kEndOfLine);
    marks_[static_cast<size_t>(state_.iLoopRow)] = kError;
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
  // Streams, comments and SSP settings join the bus frame before them; any
  // other row plays or opens another one.
  if (iCode_ != 3 && iCode_ != 4 && iCode_ != 7) switch_frame_.clear();
  try {
    if (iCode_ == 2) FrameStart(e);
    if (iCode_ == 3) StreamPlacement(e);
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

void ScriptChecker::AddText(Msg id, std::initializer_list<std::string_view> values) {
  iRowMark_ |= static_cast<int64_t>(Message(id).severity);
  strRowError_ += FormatText(id, values);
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

void ScriptChecker::StreamPlacement(const MsgEvent& e) {
  if (state_.iFrameRepeat >= 2) Add(Msg::kStreamRepeat);
  if (state_.flgInLoop == 1) Add(Msg::kStreamInLoop);
  // "None" would play stream A0; the traffic XML writer refuses it.
  if (Is(e.Name, "Start Stream") || Is(e.Name, "Stop Stream")) {
    const StreamReference ref = ReadStreamReference(e.ParameterValue[0]);
    if (ref.Set < 0 || ref.Set > 3 || !ref.HasIndex) {
      Add(Msg::kStreamNotSelected);
    } else if (Is(e.Name, "Start Stream")) {
      StartInSwitchFrame(ref);
    }
  }
}

// The generator starts a stream at slot 0 of its frame, while a port that a
// bank switch put in force begins its sample grid one frame later: unless
// the interval divides that frame's slots, the two grids never meet.
void ScriptChecker::StartInSwitchFrame(const StreamReference& ref) {
  if (switch_frame_.empty()) return;
  const Stream* stream = LibraryStream(ref);
  if (stream == nullptr || stream->iSampleInterval < 1) return;
  const int64_t interval = stream->iSampleInterval;
  for (const auto& [s, before] : switch_frame_) {
    const int64_t slots = Module1::GetRows(before / 8) * Module1::GetColumns(before & 7);
    if (slots % interval == 0) continue;
    const auto& channels = state_.iPortChannelEn[static_cast<size_t>(s)];
    const auto& intervals = state_.iPortInterval[static_cast<size_t>(s)];
    for (int64_t p = 0; p < kPorts; ++p) {
      if (channels[static_cast<size_t>(p)] >= 1 && intervals[static_cast<size_t>(p)] == interval) {
        Add(Msg::kStreamBeforeSsp, {s, p});
      }
    }
  }
}

void ScriptChecker::SetSsp(const MsgEvent& e) {
  if (!Is(e.Name, "SET SSP")) return;
  state_.iSSPPeriod = Int(e.ParameterValue[0]);
  SspPass(state_.iSSPPeriod, true, Msg::kSspBitsMissing);
}

// Every active port of every slave, slave-major, against an SSP period; with
// no period, one warning at the first active port when asked for.
void ScriptChecker::SspPass(int64_t period, bool warnWithoutPeriod, Msg warning) {
  bool warned = false;
  for (int64_t s = 0; s < kSlaves; ++s) {
    const auto& channels = state_.iPortChannelEn[static_cast<size_t>(s)];
    const auto& intervals = state_.iPortInterval[static_cast<size_t>(s)];
    for (int64_t p = 0; p < kPorts; ++p) {
      const int64_t interval = intervals[static_cast<size_t>(p)];
      if (channels[static_cast<size_t>(p)] < 1 || interval < 1) continue;
      const int64_t n = GetPortSSP(interval, state_.iSlaveFrameShape[static_cast<size_t>(s)]);
      if (Unsuited(period, n)) Add(Msg::kSspIncompatible, {s, p, n});
      if (period == 0 && warnWithoutPeriod && !warned) {
        warned = true;
        Add(warning);
      }
    }
  }
}

void ScriptChecker::BusReset(const MsgEvent& e) {
  if (Is(e.Name, "RESET") && Int(e.ParameterValue[0]) < 2048) Add(Msg::kShortBusReset);
}

void ScriptChecker::Macro(const MsgEvent& e) {
  // Such an operation is not expanded and stops every generation.
  if (const int64_t k = OutOfRangeParameter(e); k >= 0) {
    AddText(Msg::kNumberOutOfRange, {e.ParameterName[static_cast<size_t>(k)], e.ParameterValue[static_cast<size_t>(k)]});
  }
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
  if (Is(e.Name, "SET FRAME SHAPE")) SetFrameShape(e);
  if (Is(e.Name, "CONFIGURE DATA PORT")) ConfigureDataPort(e);
  if (Is(e.Name, "CONFIGURE CHANNELS")) ConfigureChannels(e);
  if (Is(e.Name, "DEVICE ENUMERATION")) DeviceEnumeration(e);
  // These two only need their address to reach a device.
  if (Is(e.Name, "SET PAGE ADDRESS")) SlaveTargets(Int(e.ParameterValue[0]));
  if (Is(e.Name, "PREPARE CHANNELS")) SlaveTargets(Int(e.ParameterValue[0]));
}

// Rebuilds the slave targets of an address and says when it reaches none: an
// unassigned device is an error, an empty group a warning, the master and the
// broadcast nothing.
void ScriptChecker::SlaveTargets(int64_t address) {
  BuildSlaveTargets(address, state_.iSlaveTable, state_.iSlaveTargets);
  if (!state_.iSlaveTargets.empty()) return;
  if (address < 12) {
    Add(Msg::kSlaveNotAssigned, {address});
  } else if (address == 12 || address == 13) {
    Add(Msg::kGroupEmpty, {address - 11});
  }
}

// A bank switch of one slave: its shape and bank change, and each port puts
// in force the settings of the bank it now uses.
void ScriptChecker::SwitchBank(int64_t slave, int64_t bank, int64_t shape) {
  CheckerState& st = state_;
  CheckerState::At(st.iSlaveBank, slave) = bank;
  switch_frame_.emplace_back(slave, st.iSlaveFrameShape[static_cast<size_t>(slave)]);
  st.iSlaveFrameShape[static_cast<size_t>(slave)] = shape;
  for (int64_t p = 0; p < kPorts; ++p) {
    const int64_t b = bank ^ st.iPortInvertBank[static_cast<size_t>(slave)][static_cast<size_t>(p)];
    CheckBank(b);
    CheckerState::At(st.iPortBank, slave, p) = b;
    st.iPortChannelEn[slave][p] = CheckerState::At(st.iBankChannelEn, slave, p, b);
    st.iPortInterval[slave][p] = Plus(st.iBankSampleCtrl[slave][p][b], 1);
    st.iPortHStart[slave][p] = st.iBankHStart[slave][p][b];
    st.iPortHStop[slave][p] = st.iBankHStop[slave][p][b];
  }
}

// After one slave was shaped alone: every assigned slave must share the
// shape of the first assigned one.
void ScriptChecker::SameFrameShapes() {
  bool any = false;
  int64_t first = 0;
  for (size_t k = 0; k < static_cast<size_t>(kSlaves); ++k) {
    if (state_.iSlaveTable[0][k] <= 0) continue;
    if (!any) {
      any = true;
      first = state_.iSlaveFrameShape[k];
    } else if (state_.iSlaveFrameShape[k] != first) {
      Add(Msg::kDifferentShapes);
      return;
    }
  }
}

void ScriptChecker::SetFrameShape(const MsgEvent& e) {
  const auto& v = e.ParameterValue;
  CheckerState& st = state_;
  if (st.flgInLoop == 1) st.iLoopFrames = Plus(st.iLoopFrames, -1);
  const int64_t address = Int(v[0]);
  const int64_t bank = Int(v[1]);
  const int64_t period = Int(v[4]);
  st.iSSPPeriod = period;
  SlaveTargets(address);
  const int64_t shape = Shape(Int(v[2]), Int(v[3]));
  for (const int64_t s : st.iSlaveTargets) {
    SwitchBank(s, bank, shape);
    for (int64_t p = 0; p < kPorts; ++p) {
      const int64_t b = st.iPortBank[s][p];
      const int64_t set = st.iBankStreamSet[s][p][b];
      if (set >= 0) {
        const StreamCollection* library = LibrarySet(set);
        if (library != nullptr && Shape(library->iFrameRows, library->iFrameColumns) != shape) {
          Add(Msg::kStreamShape, {s, p});
        }
      } else if (st.iPortHStop[s][p] > LastColumn(shape)) {
        Add(Msg::kSubframeNewShape, {s, p});
      }
    }
  }
  if (st.iSlaveTargets.size() == 1) SameFrameShapes();
  SspPass(period, true, Msg::kSspBitsNotBeingSet);
}

void ScriptChecker::ConfigureDataPort(const MsgEvent& e) {
  const auto& v = e.ParameterValue;
  CheckerState& st = state_;
  // Only a definition that begins with a set letter is looked at at all.
  const StreamReference ref = ReadStreamReference(v[4]);
  if (ref.Set < 0 || ref.Set > 3) return;
  const int64_t address = Int(v[0]);
  const int64_t port = Int(v[1]);
  const int64_t bank = Int(v[2]);
  const int64_t invert = Int(v[5]);
  SlaveTargets(address);

  const Stream* found = LibraryStream(ref);
  if (found == nullptr) {
    AddText(Msg::kStreamNotInSet, {std::string_view(v[4]).substr(0, ref.Length)});
    return;
  }
  const Stream& stream = *found;

  for (const int64_t s : st.iSlaveTargets) {
    CheckerState::At(st.iPortUsed, s, port) = 1;
    BuildPortTargets(s, port, st.iPortUsed, st.iPortTargets);
    for (const int64_t p : st.iPortTargets) {
      st.iPortUsed[s][p] = 1;
      st.iPortInvertBank[s][p] = invert;
      CheckerState::At(st.iBankStreamSet, s, p, bank) = ref.Set;
      st.iBankSampleCtrl[s][p][bank] = Plus(stream.iSampleInterval, -1);
      st.iBankHStart[s][p][bank] = stream.iHStart;
      st.iBankHStop[s][p][bank] = stream.iHStop;
      if (st.iPortBank[s][p] != bank || st.iPortChannelEn[s][p] < 1) continue;
      st.iPortInterval[s][p] = Plus(st.iBankSampleCtrl[s][p][bank], 1);
      st.iPortHStart[s][p] = st.iBankHStart[s][p][bank];
      st.iPortHStop[s][p] = st.iBankHStop[s][p][bank];
      if (st.iPortInterval[s][p] < 1) continue;
      const int64_t n = GetPortSSP(st.iPortInterval[s][p], st.iSlaveFrameShape[s]);
      if (Unsuited(st.iSSPPeriod, n)) Add(Msg::kSspIncompatible, {s, p, n});
    }
  }
}

void ScriptChecker::ConfigureChannels(const MsgEvent& e) {
  const auto& v = e.ParameterValue;
  CheckerState& st = state_;
  const int64_t port = Int(v[1]);
  const int64_t bank = Int(v[2]);
  SlaveTargets(Int(v[0]));
  int64_t activated = 0;
  for (size_t slot = 3; slot <= 10; ++slot) activated = Plus(activated, Int(v[slot]));
  for (const int64_t s : st.iSlaveTargets) {
    CheckerState::At(st.iPortUsed, s, port) = 1;
    BuildPortTargets(s, port, st.iPortUsed, st.iPortTargets);
    for (const int64_t p : st.iPortTargets) {
      st.iPortUsed[s][p] = 1;
      CheckerState::At(st.iBankChannelEn, s, p, bank) = activated;
      if (st.iPortBank[s][p] != bank) continue;
      st.iPortChannelEn[s][p] = activated;
      if (activated >= 1) Add(Msg::kChannelsActivated, {s, p});
    }
  }
}

void ScriptChecker::DeviceEnumeration(const MsgEvent& e) {
  const int64_t address = Int(e.ParameterValue[0]);
  const int64_t group = Int(e.ParameterValue[1]);
  SlaveTable& t = state_.iSlaveTable;
  if (address > 11) {
    Add(Msg::kSlaveAddressIllegal);
  } else {
    if (CheckerState::At(t, 0, address) == 1) Add(Msg::kSlaveAddressAssigned, {address});
    t[0][static_cast<size_t>(address)] = 1;
    CheckerState::At(t, group, address) = 1;
  }
  if (group > 2) Add(Msg::kSlaveGroupIllegal);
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
  // Generation reads such a text as 0 or as the number it starts with; it
  // reads a row outside a block with the script variables put in.
  const MsgEvent* read = &e;
  std::optional<MsgEvent> substituted;
  int64_t k = NotANumberParameter(e);
  if (k >= 0 && settings_.substituteVariables && state_.flgInBlock == 0) {
    substituted.emplace().CopyFrom(e);
    settings_.substituteVariables(*substituted);
    read = &*substituted;
    k = NotANumberParameter(*substituted);
  }
  if (k >= 0) {
    AddText(Msg::kNotANumber,
            {read->ParameterName[static_cast<size_t>(k)], read->ParameterValue[static_cast<size_t>(k)]});
  }
  if (Is(e.Name, "WRITE")) Write(e);
}

void ScriptChecker::Write(const MsgEvent& e) {
  const auto& v = e.ParameterValue;
  const int64_t address = Int(v[0]);
  const uint64_t reg = Module1::StringValue(v[1]);
  const uint64_t data = Module1::StringValue(v[2]);
  if (address >= 1) {
    SlaveTargets(address);
  } else {
    // Address 0 reaches device 0 once some device took that number, and no
    // address check is made for it; the list of an earlier row never stays.
    BuildSlaveTargets(address, state_.iSlaveTable, state_.iSlaveTargets);
  }
  if (reg == 0x46) {
    WriteDeviceNumber(address, data);
  } else if (reg == 0x60 || reg == 0x70) {
    WriteFrameControl(address, reg == 0x70 ? 1 : 0, static_cast<int64_t>(data));
  } else if (reg == 0x44) {
    if ((data & 0x02) != 0 && settings_.flgEnableAutoRestart == 0) Add(Msg::kClockStopPause);
  } else if (reg > 0xFF && reg < 0xFFF) {
    WritePortRegister(reg, data);
  }
}

// SCP_DevNumber: the device number in bits 3 to 0, the group in bits 5 and 4.
void ScriptChecker::WriteDeviceNumber(int64_t address, uint64_t data) {
  const int64_t n = static_cast<int64_t>(data & 15);
  const int64_t group = static_cast<int64_t>((data >> 4) & 3);
  if (group == 3) Add(Msg::kSlaveGroupIllegal);
  if (n > 11) {
    Add(Msg::kSlaveAddressIllegal);
    return;
  }
  SlaveTable& t = state_.iSlaveTable;
  const size_t to = static_cast<size_t>(n);
  const size_t g = static_cast<size_t>(group);
  if (address == 0) {
    // A device not yet enumerated takes the number.
    if (t[0][to] == 0) {
      t[0][to] = 1;
      t[g][to] = 1;
    } else {
      Add(Msg::kSlaveAddressAssigned, {n});
    }
    return;
  }
  // A group, the master or every device names no single device to renumber.
  if (address > 11) return;
  const size_t from = static_cast<size_t>(address);
  size_t at = from;  // where the device stands after the write
  if (t[0][to] == 0) {
    if (to != from) {
      // The device moves, and its group memberships go with it.
      for (size_t r = 1; r < static_cast<size_t>(kSlaveTableRows); ++r) {
        t[r][to] = t[r][from];
        t[r][from] = 0;
      }
      t[0][to] = 1;
      t[0][from] = 0;
      at = to;
    } else {
      // Its own, free number: the clearing entries win.
      t[0][from] = 0;
      t[g][from] = 0;
    }
  } else if (to != from) {
    Add(Msg::kSlaveAddressAssigned, {n});
  }
  // The written group, for the device at its number.
  if (group == 0) {
    t[1][at] = 0;
    t[2][at] = 0;
  } else if (group == 3) {
    t[3][at] = 1;  // the reserved group has no other group to leave
  } else if (t[g][at] == 0) {
    t[g][at] = 1;
    t[3 - g][at] = 0;
  }
}

void ScriptChecker::WriteFrameControl(int64_t address, int64_t bank, int64_t shape) {
  for (const int64_t s : state_.iSlaveTargets) SwitchBank(s, bank, shape);
  if (state_.iSlaveTargets.size() == 1) {
    if (address != 15) Add(Msg::kFrameCtrlOneSlave, {state_.iSlaveTargets.front()});
    SameFrameShapes();
  }
  SspPass(state_.iSSPPeriod, false, Msg::kSspBitsMissing);
}

// A data-port register: port in the page number, bank 1 above offset 0x2F,
// the bank-1 offsets folded onto those of bank 0.
void ScriptChecker::WritePortRegister(uint64_t reg, uint64_t data) {
  CheckerState& st = state_;
  const int64_t port = static_cast<int64_t>(reg >> 8);
  const int64_t bank = (reg & 0xFF) > 0x2F ? 1 : 0;
  const uint64_t portRegister = reg & 0x2F;
  for (const int64_t s : st.iSlaveTargets) st.iPortUsed[s][port] = 1;
  if (portRegister == 0x02) {
    for (const int64_t s : st.iSlaveTargets) {
      BuildPortTargets(s, port, st.iPortUsed, st.iPortTargets);
      for (const int64_t p : st.iPortTargets) {
        st.iPortUsed[s][p] = 1;
        st.iPortInvertBank[s][p] = static_cast<int64_t>((data & 0x10) >> 4);
      }
    }
    return;
  }
  if (portRegister != 0x20 && portRegister != 0x22 && portRegister != 0x23 && portRegister != 0x26) return;
  for (const int64_t s : st.iSlaveTargets) {
    BuildPortTargets(s, port, st.iPortUsed, st.iPortTargets);
    for (const int64_t p : st.iPortTargets) {
      st.iPortUsed[s][p] = 1;
      WriteBankedRegister(s, p, bank, portRegister, data);
    }
  }
}

// Channel enable, sample control or HCtrl of one port: recorded in the bank
// written, and when that bank is in force, in force at once and checked.
void ScriptChecker::WriteBankedRegister(int64_t s, int64_t p, int64_t bank, uint64_t portRegister, uint64_t data) {
  CheckerState& st = state_;
  const bool inForce = st.iPortBank[s][p] == bank;
  bool sspCheck = false;
  if (portRegister == 0x20) {
    st.iBankChannelEn[s][p][bank] = static_cast<int64_t>(data);
    if (!inForce) return;
    Add(Msg::kPortActivatedOutside, {s, p});
    st.iPortChannelEn[s][p] = static_cast<int64_t>(data);
    sspCheck = true;
  } else if (portRegister == 0x22 || portRegister == 0x23) {
    // Each register holds one byte of the 16-bit value.
    int64_t& value = st.iBankSampleCtrl[s][p][bank];
    const int64_t byte = static_cast<int64_t>(data & 0xFF);
    value = portRegister == 0x22 ? (value & 0xFF00) + byte : (value & 0xFF) + byte * 256;
    if (!inForce) return;
    if (st.iPortChannelEn[s][p] > 0) Add(Msg::kIntervalModified, {s, p});
    st.iPortInterval[s][p] = Plus(value, 1);
    sspCheck = true;
  } else {
    st.iBankHStart[s][p][bank] = static_cast<int64_t>(data / 16);
    st.iBankHStop[s][p][bank] = static_cast<int64_t>(data & 0x0F);
    if (!inForce) return;
    if (st.iPortChannelEn[s][p] > 0) Add(Msg::kHCtrlModified, {s, p});
    st.iPortHStart[s][p] = st.iBankHStart[s][p][bank];
    st.iPortHStop[s][p] = st.iBankHStop[s][p][bank];
    if (st.iPortHStop[s][p] > LastColumn(st.iSlaveFrameShape[s])) Add(Msg::kSubframeShape, {s, p});
  }
  if (!sspCheck || st.iPortInterval[s][p] < 1) return;
  const int64_t n = GetPortSSP(st.iPortInterval[s][p], st.iSlaveFrameShape[s]);
  if (Unsuited(st.iSSPPeriod, n)) Add(Msg::kSspIncompatibleSlave, {s, p, n});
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
    block_entries_ = static_cast<int64_t>(e.strBlockData.size());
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
    const std::string& count = e.ParameterValue[0];
    loop_playable_ = LoopCountPlayable(count);
    // A word may be a block's or the script variables' name, replaced at
    // generation, which refuses it if it is still no count.
    const bool substituted = (state_.flgInBlock == 1 || settings_.scriptVariables) && MayBeSubstituted(count);
    if (!loop_playable_ && !substituted) Add(Msg::kLoopCountIllegal);
    if (substituted) loop_playable_ = true;
  }
  if (Is(e.Name, "Loop End")) {
    if (state_.flgInLoop == 0) {
      Add(Msg::kMissingLoopBegin);
    } else if (loop_playable_) {
      // Each entry of an open block plays the loop once more.
      loops_played_ = Plus(loops_played_, state_.flgInBlock == 1 ? block_entries_ : 1);
      if (loops_played_ > kAnalyzerMaxLoops) Add(Msg::kTooManyLoops, {kAnalyzerMaxLoops});
    }
    loop_playable_ = false;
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
