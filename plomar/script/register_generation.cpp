/*
 * Turns a table of register commands into script operations and sets up the streams those commands
 * describe. GenerateMessageList locks the store, swaps in a view that hides row work from the
 * operation builders, and lets Generation::Run do the rest. Run appends the operations row by row,
 * then applies the queued control changes, then fills port and generator streams, whose start
 * operations are inserted among the existing ones. Stream and control rows are therefore only
 * recorded while the rows are read. Scope guards restore the view, the check flag and the frozen
 * lists however the run ends.
 */
#include "plomar/script/register_generation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <functional>
#include <iterator>
#include <limits>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/numbers.h"
#include "plomar/model/module1.h"
#include "plomar/script/catalogue.h"
#include "plomar/script/macro_expansion.h"
#include "plomar/script/script_checker.h"
#include "plomar/script/script_store.h"
#include "plomar/script/stream_library_upkeep.h"

namespace plomar {

namespace {

constexpr const char* kFeed = "Sine: 1kHz; -10dBFs";
constexpr int64_t kPortChannels = 8;     // Ch1 to Ch8 of a port content or a Start Stream
// Two slots of a content are taken by the stream definition and the value after it, which leaves
// the rest for channel feeds.
constexpr int64_t kGeneratorFeeds = Content::kParameterSlots - 2;

std::string RegisterGenerationTrim(std::string_view s) {
  const size_t first = s.find_first_not_of(" \t\r\n");
  // A text of blanks only has no first character to keep and gives an empty string, which Row
  // passes over in silence.
  if (first == std::string_view::npos) return std::string();
  const size_t last = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(first, last - first + 1));
}

std::string RegisterGenerationUpper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// The integer a cell holds (0 when it holds none).
int64_t IntegerOf(std::string_view text) { return static_cast<int64_t>(Module1::LeadingDecimal(text)); }

// Reads through StringValue, which takes hexadecimal texts too, whereas IntegerOf takes decimal
// ones.
int64_t RegisterGenerationValueOf(std::string_view text) { return static_cast<int64_t>(Module1::StringValue(text)); }

double FramePeriod(int64_t rows, int64_t columns, int64_t busHz) {
  // The result is in microseconds, with two bits per clock cycle: 48 rows by 2 columns at
  // 12,288,000 Hz give 96 / 24,576,000 s, or 3.90625. A frequency of 0 gives infinity or NaN,
  // which DelayFrames turns into one frame.
  return static_cast<double>(rows * columns) / (2.0 * static_cast<double>(busHz)) * 1'000'000.0;
}

// Rows that ignore everything: the builders' own row work is put off while
// the generation appends, and done for all new operations at once.
class NoRows final : public ListRows {
 public:
  // The answers agree with each other as those of an empty list: no rows, nothing selected,
  // nothing expanded.
  void AddFolderRow(const std::string&) override {}
  void AddPlainRow(const std::string&) override {}
  int64_t LastAddedRow() const override { return -1; }
  void SetCellText(int64_t, int, const std::string&) override {}
  std::string CellText(int64_t, int) const override { return std::string(); }
  void SetCellBold(int64_t, int, bool) override {}
  int64_t RowCount() const override { return 0; }
  int64_t FirstSelectedRow() const override { return -1; }
  void SetSelected(int64_t, bool) override {}
  bool IsExpanded(int64_t) const override { return false; }
  void SetExpanded(int64_t, bool) override {}
  void InsertFolderRow(int64_t, const std::string&) override {}
  void RemoveRow(int64_t) override {}
  void SetTopRow(int64_t) override {}
  void RenumberFrom(int64_t, int64_t) override {}
};

// The view the builders see while generation runs: the real stream rows and
// settings, no event rows, no check per operation.
class DeferredView final : public ScriptView {
 public:
  // Holds only a reference, so the real view has to outlive this one.
  explicit DeferredView(ScriptView& real) : real_(real) {}
  ListRows& EventRows() override { return none_; }
  ListRows& StreamRows() override { return real_.StreamRows(); }
  // The edited mark is held back for each operation; Run sets it once at the end, and only if
  // something changed.
  void SetScriptEdited() override {}
  bool SpotErrorsOn() const override { return false; }
  void SpotErrors() override {}
  const MacroSettings& Settings() const override { return real_.Settings(); }

 private:
  ScriptView& real_;
  NoRows none_;
};

class ViewSwap {
 public:
  // The old view is stored before the new one is set, so the destructor can put it back even when
  // an exception ends the run.
  explicit ViewSwap(ScriptView* view) : previous_(Messages::View()) { Messages::SetView(view); }
  ~ViewSwap() { Messages::SetView(previous_); }
  ViewSwap(const ViewSwap&) = delete;
  ViewSwap& operator=(const ViewSwap&) = delete;

 private:
  ScriptView* previous_;
};

class Frozen {
 public:
  // Freeze and Thaw are paired by scope, so a failed run cannot leave the list without repainting.
  explicit Frozen(ListRows& rows) : rows_(rows) { rows_.Freeze(); }
  ~Frozen() { rows_.Thaw(); }
  Frozen(const Frozen&) = delete;
  Frozen& operator=(const Frozen&) = delete;

 private:
  ListRows& rows_;
};

// The check flag goes back to what it was however the run ends; a finished
// run sets it to 1 itself.
class SpotErrorPause {
 public:
  // The flag is read in the initialiser list, before the body clears it.
  explicit SpotErrorPause(GenerationHost& host) : host_(host), previous_(host.SpotErrorFlag()) {
    host_.SetSpotErrorFlag(0);
  }
  ~SpotErrorPause() {
    if (!done_) host_.SetSpotErrorFlag(previous_);
  }
  void Finish() {
    host_.SetSpotErrorFlag(1);
    // Without this mark the destructor would put the old flag back over the 1 just set.
    done_ = true;
  }
  SpotErrorPause(const SpotErrorPause&) = delete;
  SpotErrorPause& operator=(const SpotErrorPause&) = delete;

 private:
  GenerationHost& host_;
  int64_t previous_;
  bool done_ = false;
};

// The values serve twice: as bit numbers in streamKinds_ and as indexes of the kind arrays.
// Reordering them changes the tests on the two lowest bits, which stand for the PDM kinds.
enum Kind { kPdmIn = 0, kPdmOut = 1, kPcmIn = 2, kPcmOut = 3 };

// How many operations the rows give at most.
size_t OperationsFor(const GenerationInput& in) {
  // The count only sizes a reserve, so too high a number does no harm. The figures follow the
  // builders each row calls: a loop makes a comment, a loop begin, a frame start and a loop end.
  size_t n = 2;  // the port streams' start
  for (const RegisterRow& row : in.rows) {
    const std::string keyword = RegisterGenerationTrim(RegisterGenerationUpper(row.command));
    if (keyword == "LOOP") {
      n += 4;
    } else if (keyword == "DELAY_MS" || keyword == "DELAY_US") {
      n += 3;
    } else if (keyword == "BOOT" || keyword == "TG STREAM") {
      n += 2;
    } else if (keyword == "ENUM" || keyword == "REG_WRITE" || keyword == "REG_READ" ||
               (keyword == "COMMENT" && in.addComments)) {
      n += 1;
    }
  }
  return n;
}

class Generation {
 public:
  // Takes the real view and its rows from the host itself, not from Messages::View(). Its own row
  // work thus reaches the lists while the builders see the deferred view.
  Generation(const GenerationInput& input, GenerationHost& host)
      : in_(input), host_(host), view_(host.Script()), events_(view_.EventRows()) {}

  void Run(SpotErrorPause& pause);
  const std::vector<std::string>& Warnings() const { return warnings_; }
  // Rows for the operations appended so far; also after a failure, so the
  // list shows every operation the script holds.
  void AppendPendingRows();

 private:
  // ---- set-up
  void Deselect();
  void PreScan();
  void SetShape(int64_t rowCode, int64_t columnCode);

  // ---- the row branches
  void Row(const RegisterRow& row);
  void Warn(const RegisterRow& row, const std::string& why);
  // A Frame Start repeat the analyzer's generator holds; warned otherwise.
  void CheckRepeat(const RegisterRow& row, int64_t repeat);
  void StreamRow(const std::string& keyword, const RegisterRow& row);
  void Loop(const RegisterRow& row);
  void Boot(const RegisterRow& row);
  void Enum(const RegisterRow& row);
  void Track(const RegisterRow& row);
  void Init(const RegisterRow& row);
  void Delay(const RegisterRow& row, bool milliseconds);
  void Write(const RegisterRow& row);
  void Read(const RegisterRow& row);
  void Comment(const RegisterRow& row);
  // The operation just appended. The reference may dangle after the next builder call, so values
  // are filled in before another operation is added.
  MsgEvent& Last() { return Messages::EventList.back(); }
  // A row without a device goes to the run's default one.
  std::string DeviceOf(const std::string& slave) const { return slave.empty() ? defaultSlave_ : slave; }

  // ---- controls
  void SelectEntryWithText(const std::string& control, const std::string& text);
  void SelectEntryAt(const std::string& control, int64_t index);

  // ---- after the rows
  void ConnectorMode();
  void PortSetup(Kind kind);
  void GeneratorStreams();
  std::string File(const Stream& stream);
  void MarkChannels(Content& c, int64_t first, int64_t count);
  void StreamRowSummary(int64_t content);
  // The operations that `builders` append, placed just after operation
  // `start` (last when no operation has that index), with their rows.
  void InsertAfter(int64_t start, std::initializer_list<void (*)()> builders);
  int64_t RowOfOperation(int64_t index) const;
  void RowSummary(int64_t index);
  void Finish();

  const GenerationInput& in_;
  GenerationHost& host_;
  ScriptView& view_;
  ListRows& events_;

  size_t rowsShown_ = 0;  // operations of EventList that have their rows
  std::string defaultSlave_;
  int64_t shapeRows_ = 48;
  int64_t shapeColumns_ = 2;
  // In microseconds, for the shape in force at the row at hand; a row that changes the shape
  // changes it for the delays after it.
  double framePeriod_ = 0;
  std::vector<std::function<void()>> controls_;

  // Bit k is set when a row of Kind k was seen.
  uint64_t streamKinds_ = 0;
  std::array<int64_t, 4> kindSlave_{};
  std::array<int64_t, 4> kindPort_{};
  std::array<std::string, 4> kindDirective_{};
  // These vectors and tgDirective_ run in parallel: the same index in each belongs to one TG
  // STREAM row.
  std::vector<int64_t> tgSlave_, tgPort_;
  std::vector<std::string> tgDirective_;
  bool portStartInserted_ = false;
  bool contentsChanged_ = false;
  int64_t firstInserted_ = -1;  // lowest operation index an insertion took
  // Index of the last operation of the latest insertion; GeneratorStreams uses it to reach the
  // stream start it has just made.
  int64_t selectedOperation_ = -1;
  size_t rowNumber_ = 0;  // of the row at hand, from 1
  std::vector<std::string> warnings_;
};

void Generation::Warn(const RegisterRow& row, const std::string& why) {
  std::string shown = row.command;
  // Empty cells are left out, so a read might show as "Row 3 (REG_READ 0x40): ..." followed by the
  // reason.
  for (const std::string* cell : {&row.address, &row.data, &row.slave})
    if (!cell->empty()) shown += " " + *cell;
  warnings_.push_back("Row " + std::to_string(rowNumber_) + " (" + shown + "): " + why);
}

void Generation::CheckRepeat(const RegisterRow& row, int64_t repeat) {
  // The operation is kept either way; an unplayable repeat only adds a warning.
  if (repeat >= 0 && repeat <= checker::kAnalyzerFrameRepeatMax) return;
  Warn(row, "a Frame Start of " + std::to_string(repeat) + " frames, outside the 0 to " +
                std::to_string(checker::kAnalyzerFrameRepeatMax) + " the analyzer's generator repeats");
}

void Generation::Deselect() {
  // Bounded: a row list that will not deselect cannot hold generation up.
  for (int64_t guard = events_.RowCount(); guard >= 0; --guard) {
    const int64_t r = events_.FirstSelectedRow();
    if (r < 0) break;
    events_.SetSelected(r, false);
  }
}

// Takes codes as the registers hold them, not counts. The period is worked out again here, so it
// cannot lag behind the shape.
void Generation::SetShape(int64_t rowCode, int64_t columnCode) {
  shapeRows_ = Module1::GetRows(rowCode);
  shapeColumns_ = Module1::GetColumns(columnCode);
  framePeriod_ = FramePeriod(shapeRows_, shapeColumns_, in_.bootFreq);
}

void Generation::PreScan() {
  // The boot shape applies unless the script already sets one. The search runs from the end
  // because the last shape written is the one in force when the new rows begin.
  SetShape(host_.BootRowCode(), host_.BootColumnCode());
  for (auto it = Messages::EventList.rbegin(); it != Messages::EventList.rend(); ++it) {
    if (it->Name == "SET FRAME SHAPE") {
      SetShape(RegisterGenerationValueOf(it->ParameterValue[2]), RegisterGenerationValueOf(it->ParameterValue[3]));
      return;
    }
    if (it->Name == "WRITE") {
      const uint64_t address = Module1::StringValue(it->ParameterValue[1]);
      // A plain WRITE to either shape register counts as a shape change too.
      if (address == 0x60 || address == 0x70) {
        const uint64_t data = Module1::StringValue(it->ParameterValue[2]);
        // Data 0x1A splits into row code 3 and column code 2.
        SetShape(static_cast<int64_t>(data >> 3), static_cast<int64_t>(data & 7));
        return;
      }
    }
  }
}

void Generation::Row(const RegisterRow& row) {
  // Case and outer blanks do not matter, so " reg_write" is accepted. OperationsFor normalises the
  // same way.
  const std::string keyword = RegisterGenerationTrim(RegisterGenerationUpper(row.command));
  if (keyword == "PDM IN" || keyword == "PDM OUT" || keyword == "PCM IN" || keyword == "PCM OUT" ||
      keyword == "TG STREAM") {
    StreamRow(keyword, row);
  } else if (keyword == "LOOP") {
    Loop(row);
  } else if (keyword == "BOOT") {
    Boot(row);
  } else if (keyword == "ENUM") {
    Enum(row);
  } else if (keyword == "TRACK") {
    Track(row);
  } else if (keyword == "INIT") {
    Init(row);
  } else if (keyword == "DELAY_MS") {
    Delay(row, true);
  } else if (keyword == "DELAY_US") {
    Delay(row, false);
  } else if (keyword == "REG_WRITE") {
    Write(row);
  } else if (keyword == "REG_READ") {
    Read(row);
  } else if (keyword == "COMMENT") {
    Comment(row);
  } else if (!keyword.empty()) {
    Warn(row, "unknown command, passed over");
  }
}

void Generation::StreamRow(const std::string& keyword, const RegisterRow& row) {
  if (keyword == "TG STREAM") {
    // Stream rows use the cells differently: data holds the port and address the directive.
    tgSlave_.push_back(RegisterGenerationValueOf(row.slave));
    tgPort_.push_back(RegisterGenerationValueOf(row.data));
    tgDirective_.push_back(row.address);
    return;
  }
  const int k = keyword == "PDM IN" ? kPdmIn : keyword == "PDM OUT" ? kPdmOut : keyword == "PCM IN" ? kPcmIn : kPcmOut;
  // A second row of the same kind overwrites the first, so the last one counts. TG STREAM rows are
  // all kept instead.
  streamKinds_ |= uint64_t{1} << k;
  kindSlave_[k] = RegisterGenerationValueOf(row.slave);
  kindPort_[k] = RegisterGenerationValueOf(row.data);
  kindDirective_[k] = row.address;
}

void Generation::Loop(const RegisterRow& row) {
  // Only the exact text "-1" means endless.
  const bool endless = row.data == "-1";
  Messages::F_AddComment();
  if (endless) {
    Last().ParameterValue[0] = "The script will never stop";
  } else {
    // Wraps as the 64-bit product does.
    const uint64_t frames = static_cast<uint64_t>(IntegerOf(row.data)) * 15u;
    Last().ParameterValue[0] = "The script will stop after " + std::to_string(static_cast<int64_t>(frames)) + " frames";
  }
  Messages::F_LoopBegin();
  Last().ParameterValue[0] = endless ? std::string("Infinite") : row.data;
  // The count is written as given and only warned about, so the script still shows what the row
  // said.
  if (!endless && !checker::LoopCountPlayable(row.data)) {
    Warn(row, "the loop count is outside the 1 to " + std::to_string(checker::kAnalyzerLoopCountMax) +
                  " the analyzer plays");
  }
  Messages::F_FrameBegin();
  Last().ParameterValue[0] = "15";
  Messages::F_LoopEnd();
}

void Generation::Boot(const RegisterRow& row) {
  Messages::F_BusReset();
  Messages::F_FrameBegin();
  Last().ParameterValue[0] = row.data;
  // The refusing mode gives no value for a number too large for 64 bits, which gets its own
  // warning because there is no figure to print.
  const std::optional<int64_t> repeat = platform::LeadingDecimal(row.data, platform::Overflow::kRefuse);
  if (!repeat) {
    Warn(row, "a Frame Start of more frames than the analyzer's generator repeats");
  } else {
    CheckRepeat(row, *repeat);
  }
}

void Generation::Enum(const RegisterRow& row) {
  Messages::F_DeviceEnumeration();
  // The address as the slave-name table reads it: "0x0B" is device 11.
  const bool hex = row.slave.find_first_of("xX") != std::string::npos;
  Last().ParameterValue[0] = hex ? std::to_string(Module1::StringValue(row.slave)) : row.slave;
  // The builder made the frames for its default device; they have to be rebuilt once the number is
  // in place.
  SetMacroParameters(Last(), view_.Settings());
}

void Generation::SelectEntryWithText(const std::string& control, const std::string& text) {
  const std::vector<std::string> entries = host_.ControlEntries(control);
  for (size_t i = 0; i < entries.size(); ++i) {
    // The first equal entry wins; without one the control keeps its selection.
    if (entries[i] == text) {
      host_.SelectControlEntry(control, static_cast<int64_t>(i));
      return;
    }
  }
}

void Generation::SelectEntryAt(const std::string& control, int64_t index) {
  // Asks for the entries at the moment of use, so the index is checked against what the control
  // offers then.
  if (index < 0 || static_cast<size_t>(index) >= host_.ControlEntries(control).size()) return;
  host_.SelectControlEntry(control, index);
}

void Generation::Track(const RegisterRow& row) {
  const int64_t slave = IntegerOf(row.slave);
  const int64_t port = IntegerOf(row.data);
  // The numbers are copied into the closure because it runs only after all rows have been read. A
  // value below 1 leaves its menu alone.
  controls_.emplace_back([this, slave, port] {
    // The entry that shows the value: the address list has no "14", so
    // positions and values part from there on.
    if (slave >= 1) SelectEntryWithText("ComboTrackAddress", std::to_string(slave));
    if (port >= 1) SelectEntryWithText("ComboTrackPort", std::to_string(port));
    host_.SetControlChecked("CB_PCMOTrack", true);
  });
}

void Generation::Init(const RegisterRow& row) {
  const std::string decimal = Module1::strDecimalSeparator.empty() ? "." : Module1::strDecimalSeparator;
  // The separator not in local use is the one to replace: where the comma is the decimal sign,
  // "3.3" becomes "3,3". Only the first one in a value is changed.
  const std::string other = decimal == "," ? "." : ",";
  std::vector<std::pair<std::string, std::string>> items;
  size_t from = 0;
  const std::string& text = row.address;
  // A missing semicolon puts the end at the text's size, and the next start one past it, which
  // ends the loop. An empty text passes once and yields nothing.
  while (from <= text.size()) {
    const size_t end = std::min(text.find(';', from), text.size());
    const std::string item = text.substr(from, end - from);
    from = end + 1;
    const size_t split = item.find('=');
    // Pieces without "=" are skipped, a trailing semicolon's empty one included.
    if (split == std::string::npos) continue;
    std::string value = item.substr(split + 1);
    const size_t sep = value.find(other);
    if (sep != std::string::npos) value.replace(sep, other.size(), decimal);
    items.emplace_back(item.substr(0, split), std::move(value));
  }
  controls_.emplace_back([this, items] {
    // Items are applied in their written order, so a repeated key ends with its last value. Keys
    // must match exactly, and unknown ones do nothing.
    for (const auto& [key, value] : items) {
      if (key == "BUSCLK") {
        host_.SetControlText("PopBootFrequency", value);
      } else if (key == "AUXCLK") {
        host_.SetControlText("PopBCKI", value);
      } else if (key == "VBUS") {
        host_.SetControlText("T_SWLevel", value);
      } else if (key == "VCLK") {
        host_.SetControlText("T_ClkLevel", value);
      } else if (key == "VIO") {
        host_.SetControlText("T_GPILevel", value);
      } else if (key == "CLKSRC") {
        // A position the two-entry menu lacks leaves it as it was.
        SelectEntryAt("PopClkSource", IntegerOf(value));
      } else if (key == "CLKOUT") {
        SelectEntryAt("PopClkOutput", IntegerOf(value));
      } else if (key == "PLLBYP") {
        // Only 1 ticks the box; other values clear it.
        host_.SetControlChecked("CB_BypassPLL", IntegerOf(value) == 1);
      } else if (key == "ZIN") {
        host_.SetControlChecked("CB_ClkZin", IntegerOf(value) == 1);
      }
    }
  });
}

void Generation::Delay(const RegisterRow& row, bool milliseconds) {
  const int64_t value = RegisterGenerationValueOf(row.data);
  int64_t delayUs = value;
  // Milliseconds are turned into microseconds; a product past 64 bits is held at the nearest limit
  // instead of wrapping to a wrong sign.
  if (milliseconds && __builtin_mul_overflow(value, int64_t{1000}, &delayUs))
    delayUs = value < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
  Messages::F_AddComment();
  Last().ParameterValue[0] = "Delay of about " + std::to_string(milliseconds ? value : delayUs) +
                             (milliseconds ? " ms." : " us.");
  Messages::F_FrameBegin();
  // One millisecond at a period of 3.90625 us is 256 periods, for which DelayFrames gives 257.
  const int64_t frames = DelayFrames(delayUs, framePeriod_);
  Last().ParameterValue[0] = std::to_string(frames);
  CheckRepeat(row, frames);
  Messages::F_Ping();
}

void Generation::Write(const RegisterRow& row) {
  const uint64_t address = Module1::StringValue(row.address);
  // The two frame shape registers are not written as plain WRITE operations. They become SET FRAME
  // SHAPE so that the script knows the new shape.
  if (address != 0x60 && address != 0x70) {
    Messages::F_Write();
    MsgEvent& e = Last();
    e.ParameterValue[0] = DeviceOf(row.slave);
    // Address and data stay as the texts of the row, so their notation is kept.
    e.ParameterValue[1] = row.address;
    e.ParameterValue[2] = row.data;
    return;
  }
  const uint64_t data = Module1::StringValue(row.data);
  Messages::F_SetFrameShape();
  MsgEvent& e = Last();
  // Goes to device 15 when broadcast use is on, otherwise to the default device.
  e.ParameterValue[0] = Module1::flgUseBroadcastAddress == 1 ? std::string("15") : defaultSlave_;
  e.ParameterValue[1] = address == 0x60 ? "0 - Bank 0" : "1 - Bank 1";
  // The data is split back into its codes: 0x1A gives row code 3 and column code 2, which
  // SetFrameShape joins to 0x1A again.
  e.ParameterValue[2] = std::to_string(data >> 3);
  e.ParameterValue[3] = std::to_string(data & 7);
  e.ParameterValue[4] = "1";
  // The builder filled the frames from its defaults; the traffic must carry
  // the written shape.
  SetMacroParameters(e, view_.Settings());
  // Delay rows after this one are counted in frames of the new shape.
  SetShape(static_cast<int64_t>(data >> 3), static_cast<int64_t>(data & 7));
}

void Generation::Read(const RegisterRow& row) {
  Messages::F_Read();
  MsgEvent& e = Last();
  e.ParameterValue[0] = DeviceOf(row.slave);
  e.ParameterValue[1] = row.address;
  e.ParameterValue[2] = row.data;
}

void Generation::Comment(const RegisterRow& row) {
  if (!in_.addComments) return;
  Messages::F_AddComment();
  Last().ParameterValue[0] = row.data;
}

void Generation::AppendPendingRows() {
  const auto& list = Messages::EventList;
  // The counter moves on only after a row was added, so a call after an exception goes on with the
  // operation that failed.
  for (; rowsShown_ < list.size(); ++rowsShown_) {
    const MsgEvent& e = list[rowsShown_];
    // An operation with parameters or frames gets a folder row that can be expanded.
    AddEntryRow(events_, e.ParameterCount > 0 || e.FrameCount > 0, static_cast<int64_t>(rowsShown_), 2, e.Name,
                e.Summary());
  }
}

void Generation::ConnectorMode() {
  if (streamKinds_ == 0) return;
  int64_t entry = -1;
  // The two lowest bits are the PDM kinds: input alone gives entry 1, output alone 3, both 2.
  if ((streamKinds_ & 3) == 1) entry = 1;
  if ((streamKinds_ & 3) == 2) entry = 3;
  if ((streamKinds_ & 3) == 3) entry = 2;
  // PCM overrides the PDM choice, and PCM output, tested last, overrides PCM input. With both PDM
  // kinds and PCM input present the entry is 4.
  if (Module1::Bit_Test(streamKinds_, 2) == 1) entry = 4;
  if (Module1::Bit_Test(streamKinds_, 3) == 1) entry = 5;
  if (entry >= 0) host_.SelectControlEntry("PopPDMSetup", entry);
}

std::string Generation::File(const Stream& stream) {
  auto& library = Module1::Streams;
  if (library.size() < 4) library.resize(4);
  // The sets are moved into a plain array for the call and moved back afterwards, which avoids
  // copying whole libraries.
  scriptfile::StreamSets sets;
  for (size_t i = 0; i < sets.size(); ++i)
    if (library[i]) sets[i] = std::move(*library[i]);
  // The filing is only noted during the call, since the library holds emptied sets until they are
  // moved back. The host is told after that and finds complete sets.
  int64_t shownSet = -1, shownInterval = 0;
  const std::string reference = scriptfile::AddStreamToLibrary(sets, stream, [&](int64_t set, int64_t interval) {
    shownSet = set;
    shownInterval = interval;
  });
  for (size_t i = 0; i < sets.size(); ++i) {
    if (!library[i]) library[i] = std::make_unique<StreamCollection>();
    *library[i] = std::move(sets[i]);
  }
  if (shownSet >= 0) host_.StreamFiled(shownSet, shownInterval);
  return reference;
}

void Generation::MarkChannels(Content& c, int64_t first, int64_t count) {
  // Only Ch1 to Ch8: the line set-ups follow them.
  for (int64_t i = 0; i < count && first + i < kPortChannels; ++i) {
    if (first + i < 0) continue;
    // Slots 0 and 1 hold the definition and lane, so channel number 4, counted from 0, is slot 6.
    c.ParameterValue[static_cast<size_t>(2 + first + i)] = "1 - Active";
  }
}

void Generation::StreamRowSummary(int64_t content) {
  ListRows& rows = view_.StreamRows();
  // The stream list may show fewer rows than there are contents; such a content is left without a
  // summary.
  if (content < rows.RowCount())
    rows.SetCellText(content, 2, Messages::ChannelContent[static_cast<size_t>(content)].Summary());
}

int64_t Generation::RowOfOperation(int64_t index) const {
  // Child rows of expanded operations have an empty column 0; the numbers
  // may be stale while insertions are pending, so the rows are counted.
  int64_t seen = -1;
  const int64_t count = events_.RowCount();
  for (int64_t r = 0; r < count; ++r) {
    if (events_.CellText(r, 0).empty()) continue;
    if (++seen == index) return r;
  }
  return -1;
}

void Generation::RowSummary(int64_t index) {
  // An operation that has no row yet is passed over.
  const int64_t r = RowOfOperation(index);
  if (r >= 0) events_.SetCellText(r, 3, Messages::EventList[static_cast<size_t>(index)].Summary());
}

void Generation::InsertAfter(int64_t start, std::initializer_list<void (*)()> builders) {
  auto& list = Messages::EventList;
  const bool inside = start >= 0 && start < static_cast<int64_t>(list.size());
  // Looked up before the builders run, while rows and operations still match one to one.
  int64_t afterRow = inside ? RowOfOperation(start) : -1;
  // Collapsing removes the child rows, so the row right after this one is the place for the new
  // operation. Otherwise the insertion would land among the children.
  if (inside && afterRow >= 0 && events_.IsExpanded(afterRow)) events_.SetExpanded(afterRow, false);
  // Without a row to follow, the new ones go to the end; in an empty list this is -1 and the first
  // insertion takes row 0.
  if (afterRow < 0) afterRow = events_.RowCount() - 1;
  const int64_t at = inside ? start + 1 : static_cast<int64_t>(list.size());
  // With 10 operations and a start of 3, two builders fill 10 and 11, and the move below brings
  // them to 4 and 5.
  const size_t before = list.size();
  for (void (*build)() : builders) build();
  // The builders left their operations last; they go behind the place in one
  // step, which moves the operations there once (block numbers go with their
  // operations; the check renumbers).
  std::vector<MsgEvent> made(std::make_move_iterator(list.begin() + static_cast<int64_t>(before)),
                             std::make_move_iterator(list.end()));
  list.erase(list.begin() + static_cast<int64_t>(before), list.end());
  list.insert(list.begin() + at, std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()));
  // The rows are inserted by hand below. Without this the pending-row pass would add rows for
  // operations that already have them.
  rowsShown_ = list.size();

  Deselect();
  for (int64_t k = 0; k < static_cast<int64_t>(list.size() - before); ++k) {
    const MsgEvent& e = list[static_cast<size_t>(at + k)];
    const int64_t row = afterRow + 1;
    // The placeholder must not be empty, since RowOfOperation counts only rows with text in column
    // 0. Finish puts in the numbers.
    events_.InsertFolderRow(row, "*");
    events_.SetCellBold(row, 2, true);
    events_.SetCellText(row, 2, e.Name);
    events_.SetCellText(row, 3, e.Summary());
    // The selection moves along with each insertion and ends on the last new row, which Finish
    // scrolls to.
    if (afterRow >= 0) events_.SetSelected(afterRow, false);
    events_.SetSelected(row, true);
    afterRow = row;
  }
  if (list.size() > before) {
    // The lowest place is kept because every number behind it is stale after several insertions.
    if (firstInserted_ < 0 || at < firstInserted_) firstInserted_ = at;
    selectedOperation_ = at + static_cast<int64_t>(list.size() - before) - 1;
  }
}

void Generation::PortSetup(Kind kind) {
  if (Module1::Bit_Test(streamKinds_, kind) != 1) return;
  const bool pdm = kind == kPdmIn || kind == kPdmOut;
  // Inputs fill the first channel content and outputs the second.
  const int64_t port = kind == kPdmIn || kind == kPcmIn ? 0 : 1;
  if (static_cast<int64_t>(Messages::ChannelContent.size()) <= port) return;
  // The stream is worked out from the operations now in the list, so this can only run once all
  // rows have been turned into operations.
  const Stream stream = scriptfile::GetStreamInfo(Messages::EventList, kindSlave_[kind], kindPort_[kind], kindDirective_[kind]);
  // One bit per sample marks PDM and two or more PCM. A stream that does not fit the kind asked
  // for changes nothing.
  if (pdm ? stream.iSampleLength != 1 : stream.iSampleLength < 2) return;
  const std::string reference = File(stream);
  if (reference.empty()) return;

  Content& c = Messages::ChannelContent[static_cast<size_t>(port)];
  c.ParameterValue[0] = reference + " - " + stream.Name;
  c.ParameterValue[1] = std::to_string(stream.iDataLane);
  const int64_t n = std::max<int64_t>(stream.iNbrOfChannels, 0);
  if (kind == kPdmOut && (streamKinds_ & 3) == 3) {
    // Both PDM ports: the output's channels follow the input's four.
    if (n > 0) MarkChannels(c, 4, ((n - 1) & 3) + 1);
  } else {
    MarkChannels(c, 0, n);
  }
  contentsChanged_ = true;
  StreamRowSummary(port);

  // Each port fills its own content, but one start serves them all; the first port that succeeds
  // places it.
  if (portStartInserted_) return;
  portStartInserted_ = true;
  const int64_t start = stream.iStartFrame;
  auto& list = Messages::EventList;
  if (!pdm && start < static_cast<int64_t>(list.size()) && list[static_cast<size_t>(start)].Name == "SET FRAME SHAPE") {
    // Only a frame-shape operation has an SSP period to write.
    MsgEvent& e = list[static_cast<size_t>(start)];
    // The builder left a default period; the real one depends on the stream, so the frames and the
    // shown summary are renewed with it.
    e.ParameterValue[4] = std::to_string(SspPeriod(stream.iFrameRows, stream.iFrameCols, stream.iSampleInterval));
    SetMacroParameters(e, view_.Settings());
    RowSummary(start);
  }
  InsertAfter(start, {&Messages::F_FrameBegin, &Messages::F_SetPDM});
}

void Generation::GeneratorStreams() {
  for (size_t i = 0; i < tgSlave_.size(); ++i) {
    // Read anew in each round, because the insertion of the round before may have shifted the
    // operations that iStartFrame points to.
    const Stream stream = scriptfile::GetStreamInfo(Messages::EventList, tgSlave_[i], tgPort_[i], tgDirective_[i]);
    if (stream.iSampleInterval < 1) continue;
    const std::string reference = File(stream);
    // A stream no set could take has nothing to name.
    if (reference.empty()) continue;
    const std::string definition = reference + " - " + stream.Name;

    Messages::F_AddStream();
    contentsChanged_ = true;
    const int64_t index = static_cast<int64_t>(Messages::ChannelContent.size()) - 1;
    // The content that the builder has just appended is the last one.
    Content& c = Messages::ChannelContent.back();
    c.ParameterValue[0] = definition;
    const int64_t feeds = std::clamp<int64_t>(stream.iNbrOfChannels, 0, kGeneratorFeeds);
    for (int64_t j = 0; j < feeds; ++j) {
      const std::string n = std::to_string(j + 1);
      c.ParameterName[static_cast<size_t>(2 + j)] = "Channel " + n + " feed (Ch" + n + ")";
      c.ParameterValue[static_cast<size_t>(2 + j)] = kFeed;
    }
    // The two leading slots count as well: two feeds give 4 parameters.
    c.ParameterCount = feeds + 2;
    StreamRowSummary(index);

    InsertAfter(stream.iStartFrame, {&Messages::F_FrameBegin, &Messages::F_StartStream});
    // The stream start is the second builder's operation and so the last one inserted, which is
    // where selectedOperation_ points.
    MsgEvent& start = Messages::EventList[static_cast<size_t>(selectedOperation_)];
    start.ParameterValue[0] = definition;
    // The same count as the expansion rule for this operation gives: the definition and up to
    // eight channels.
    start.ParameterCount = std::clamp<int64_t>(stream.iNbrOfChannels, 0, kPortChannels) + 1;
    RowSummary(selectedOperation_);
  }
}

void Generation::Finish() {
  if (firstInserted_ >= 0) {
    // One pass over the rows behind the first insertion.
    const int64_t row = RowOfOperation(firstInserted_);
    if (row >= 0) events_.RenumberFrom(row, firstInserted_);
  }
  const int64_t selected = events_.FirstSelectedRow();
  // Leaves two rows of context above the selection, or shows the end of the list when nothing is
  // selected.
  events_.SetTopRow(selected >= 0 ? std::max<int64_t>(selected - 2, 0) : events_.RowCount() - 1);
}

void Generation::Run(SpotErrorPause& pause) {
  const size_t before = Messages::EventList.size();
  rowsShown_ = before;
  Deselect();
  defaultSlave_ = std::to_string(in_.defaultSlave);
  // Has to precede the rows, since a delay needs the frame period in force before it.
  PreScan();

  // The script grows in one step instead of moving its operations again and
  // again as it fills.
  Messages::EventList.reserve(before + OperationsFor(in_));
  // Each row's operations get their rows while they are still in cache; the
  // frozen list repaints once, when the batch ends.
  for (const RegisterRow& row : in_.rows) {
    ++rowNumber_;
    Row(row);
    AppendPendingRows();
  }
  // The traffic page follows the rows in their order, once the event list
  // shows every new operation (a clock change rewrites the rows).
  for (const auto& apply : controls_) apply();

  // Runs after the queued controls and needs the complete set of kinds, as the entry depends on
  // which ones occur together.
  ConnectorMode();
  PortSetup(kPdmIn);
  PortSetup(kPcmIn);
  PortSetup(kPdmOut);
  PortSetup(kPcmOut);
  GeneratorStreams();
  Finish();
  // Contents can change without a new operation, so they are tracked separately from the size of
  // the list.
  if (Messages::EventList.size() != before || contentsChanged_) view_.SetScriptEdited();

  // The flag goes up before the check is asked for. The view here is the real one, so this single
  // check covers the whole generated script.
  pause.Finish();
  view_.SpotErrors();
}

}  // namespace

int64_t DelayFrames(int64_t delayUs, double framePeriodUs) {
  if (!(framePeriodUs > 0)) return 1;  // NaN and a period of 0 or less
  // A frame is always added to the whole periods: 10 us at 3.90625 us is 2 whole periods and gives
  // 3 frames, or about 11.7 us. The pause is thus not shorter than asked for.
  const double q = std::floor(static_cast<double>(delayUs) / framePeriodUs) + 1;
  // Catches results too large for the cast as well as NaN, which fails both comparisons and gives
  // 1.
  if (!(q < 9.2e18)) return q > 0 ? std::numeric_limits<int64_t>::max() : 1;
  if (q < 1) return 1;
  return static_cast<int64_t>(q);
}

int64_t SspPeriod(int64_t rowCode, int64_t columnCode, int64_t sampleInterval) {
  const int64_t bits = Module1::GetColumns(columnCode) * Module1::GetRows(rowCode);
  const int64_t divisor = Module1::PGCD(bits, sampleInterval);
  if (divisor <= 0) return 1;
  // The number of frames after which frame and sample boundaries meet again. With 96 bits per
  // frame and an interval of 256 the divisor is 32 and the result 8: 8 x 96 = 768 = 3 x 256.
  return sampleInterval / divisor;
}

GenerationOutcome GenerateMessageList(const GenerationInput& input, GenerationHost& host) {
  GenerationOutcome out;
  std::lock_guard<std::recursive_mutex> guard(Messages::StoreLock());
  ScriptView& real = host.Script();
  ListRows& events = real.EventRows();
  ListRows& streams = real.StreamRows();
  Generation generation(input, host);
  bool done = false;
  {
    // The guards end in reverse order: the lists thaw, then the view returns, then the flag is
    // settled. All of that is over before a message box opens below.
    SpotErrorPause pause(host);
    DeferredView deferred(real);
    ViewSwap swap(&deferred);
    Frozen frozenEvents(events);
    Frozen frozenStreams(streams);
    try {
      generation.Run(pause);
      out.warnings = generation.Warnings();
      done = true;
    } catch (const std::exception& e) {
      out.message = e.what();
    } catch (...) {
      out.message = "unknown error";
    }
    if (!done) {
      try {
        // Still inside the guards, so the lists are frozen. Operations made before the failure
        // stay in the script and get their rows here; a second failure is swallowed so that the
        // first message survives.
        generation.AppendPendingRows();
      } catch (...) {
      }
    }
  }
  if (done) {
    // A remote command gets no box to wait on; the warnings still reach the caller in the outcome.
    if (!out.warnings.empty() && !host.RemoteCommandRunning()) {
      // The box must fit the screen with its button: a long list of
      // misspelt rows is named in part, with the count of the rest.
      constexpr size_t kShownRows = 20;
      std::string text = "Some rows were not generated as written:";
      const size_t shown = std::min(out.warnings.size(), kShownRows);
      for (size_t i = 0; i < shown; ++i) text += "\n" + out.warnings[i];
      if (out.warnings.size() > shown)
        text += "\n\u2026 and " + std::to_string(out.warnings.size() - shown) + " more";
      host.ShowMessage(text);
    }
    return out;
  }
  // Nothing is rolled back: the result reports the failure while the operations appended so far
  // remain.
  out.result = GenerationOutcome::kFailed;
  out.message = "The event list could not be generated: " + out.message;
  if (!host.RemoteCommandRunning()) host.ShowMessage(out.message);
  return out;
}

}  // namespace plomar
