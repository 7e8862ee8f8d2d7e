/*
 * Supplies the finalized-script window with its script, size line, XML page, row texts and
 * colours. Publishing swaps a shared pointer under a lock, so a reader keeps the script it fetched
 * even after a later run publishes another. ScriptRows presents operations as rows, with the
 * parameters and frames of expanded ones inserted below them. At translates a visible row into an
 * operation and item, and the texts, colours, Expand and Collapse all rely on it.
 */
#include "plomar/generation/finalized_script_rows.h"

#include <algorithm>
#include <limits>
#include <mutex>

#include "platform/numbers.h"
#include "plomar/model/module1.h"

namespace plomar::generation {

namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

std::mutex& PublishLock() {
  static std::mutex lock;
  return lock;
}

// Starts with an empty script, so a reader gets a valid pointer before any run has finished.
// Callers must hold PublishLock while they use the reference.
FinalizedScriptPtr& Published() {
  static FinalizedScriptPtr script = std::make_shared<const FinalizedScript>();
  return script;
}

int64_t SaturatingAdd(int64_t a, int64_t b) {
  int64_t r = 0;
  // A sum overflows only when both operands have the same sign, so the sign of b alone tells which
  // limit was passed.
  if (__builtin_add_overflow(a, b, &r)) return b > 0 ? kMax : kMin;
  return r;
}

int64_t SaturatingMul(int64_t a, int64_t b) {
  int64_t r = 0;
  // Neither factor can be zero when a product overflows, so equal signs mean the upper limit and
  // different signs the lower.
  if (__builtin_mul_overflow(a, b, &r)) return (a < 0) == (b < 0) ? kMax : kMin;
  return r;
}

// Entries in use, never past what the operation holds.
int64_t Parameters(const MsgEvent& e) {
  return std::clamp<int64_t>(e.ParameterCount, 0, MsgEvent::kParameterSlots);
}
int64_t Frames(const MsgEvent& e) {
  return std::clamp<int64_t>(e.FrameCount, 0, static_cast<int64_t>(e.Frames.size()));
}

}  // namespace

void PublishFinalizedScript(FinalizedScriptPtr script) {
  // Null is replaced by an empty script, which keeps LastFinalizedScript from ever returning null.
  if (!script) script = std::make_shared<const FinalizedScript>();
  std::lock_guard hold(PublishLock());
  Published() = std::move(script);
}

FinalizedScriptPtr LastFinalizedScript() {
  std::lock_guard hold(PublishLock());
  return Published();
}

int64_t LeadingInteger(std::string_view text) {
  // As the script builder's fields read a number: a too long one wraps.
  return platform::LeadingDecimal(text, platform::Overflow::kWrap).value_or(0);
}

// Only code 2 operations add to the size. A repeat of 100, a row count of 48 from GetRows and a
// third parameter of 1 give 2 * (1 + 1) = 4 columns, so 100 frames and 100 * 48 * 4 = 19200 slots.
// Text that holds no number counts as 0.
ScriptSize CountScriptSize(const std::vector<MsgEvent>& operations) {
  ScriptSize size;
  for (const MsgEvent& e : operations) {
    if (LeadingInteger(e.Code) != 2) continue;
    const int64_t repeat = LeadingInteger(e.ParameterValue[0]);
    const int64_t rows = Module1::GetRows(LeadingInteger(e.ParameterValue[1]));
    const int64_t columns = SaturatingMul(2, SaturatingAdd(LeadingInteger(e.ParameterValue[2]), 1));
    size.frames = SaturatingAdd(size.frames, repeat);
    // Saturating keeps a huge positive product at the maximum, where it still reads as over the
    // limit instead of wrapping to a small or negative size.
    size.bitSlots = SaturatingAdd(size.bitSlots, SaturatingMul(SaturatingMul(repeat, rows), columns));
  }
  return size;
}

SizeLine BuildSizeLine(const ScriptSize& size) {
  SizeLine line;
  line.text = "The script contains " + std::to_string(size.frames) + " frames." + " Its size is " +
              std::to_string(size.bitSlots) + " ZiravOvor BitSlots.";
  // A script of exactly the limit gets no warning.
  if (size.bitSlots > kScriptSlotLimit) {
    line.text += " It is over the limit of 128 Mbits.";
    line.colour = kSizeLineOverColour;
  }
  return line;
}

XmlPage BuildXmlPage(const std::vector<std::string>& lines) {
  XmlPage page;
  const size_t shown = std::min(lines.size(), kXmlPageLines);
  // The message spells out 1000, so it has to be changed together with kXmlPageLines.
  if (lines.size() > kXmlPageLines) {
    page.warning = "Warning: the XML file contains " + std::to_string(lines.size()) +
                   " lines.  Only the first 1000 lines are shown.";
  }
  size_t bytes = 0;
  // The extra one is the line break added to each line, so the reserve matches the final length
  // exactly.
  for (size_t i = 0; i < shown; ++i) bytes += lines[i].size() + 1;
  page.text.reserve(bytes);
  for (size_t i = 0; i < shown; ++i) {
    page.text += lines[i];
    page.text += '\n';
  }
  return page;
}

uint32_t RowBackground(std::string_view column2, bool criteria) {
  // Later tests override earlier ones: criteria win over a loop, and a loop wins over a comment.
  // "Loop" may stand anywhere in the name, while "Comment" must be the whole name.
  uint32_t colour = 0xFFFFFF;
  if (platform::EqualsNoCase(column2, "Comment")) colour = 0xA07814;
  if (platform::FindNoCase(column2, "Loop") != std::string_view::npos) colour = 0xA01478;
  if (criteria) colour = 0xF0F0F0;
  return colour;
}

uint32_t RowTextColour(int column, std::string_view column2) {
  if (column != 2 && column != 3) return 0x000000;
  struct Entry {
    std::string_view name;
    uint32_t colour;
  };
  static constexpr Entry kTable[] = {
      {"Comment", 0xFFFFFF},      {"READ", 0x000080},         {"WRITE", 0x000080},
      {"PING", 0x006400},         {"USER DEFINED", 0x006400}, {"Data Line Error", 0xAB380F},
      {"Loop Begin", 0xFFFFFF},   {"Loop End", 0xFFFFFF},     {"Start Stream", 0x0000FF},
      {"Stop Stream", 0x0000FF},  {"Log Begin", 0x0000FF},    {"Log End", 0x0000FF},
      {"PDM Enable", 0x0000FF},   {"Set SSP", 0xCF00CF},      {"Clock Pause", 0x0000FF},
      {"Set Clock Gear", 0x0000FF},
  };
  // Names must match in full, ignoring case. One that is not in the table falls through to black.
  for (const Entry& e : kTable) {
    if (platform::EqualsNoCase(column2, e.name)) return e.colour;
  }
  return 0x000000;
}

// A null script becomes an empty one, so the other methods can use script_ without a check.
ScriptRows::ScriptRows(FinalizedScriptPtr script)
    : script_(script ? std::move(script) : std::make_shared<const FinalizedScript>()) {}

// detail_rows_ is a running total kept by Expand and Collapse, which spares a walk over the
// expanded operations here.
int64_t ScriptRows::RowCount() const { return static_cast<int64_t>(script_->operations.size()) + detail_rows_; }

// The operation is not range-checked; callers must pass a valid index.
int64_t ScriptRows::DetailCount(int64_t operation) const {
  const MsgEvent& e = script_->operations[static_cast<size_t>(operation)];
  return Parameters(e) + Frames(e);
}

ScriptRows::Ref ScriptRows::At(int64_t row) const {
  Ref ref;
  if (row < 0 || row >= RowCount()) return ref;
  // Walk the expanded operations above the row: few are open at a time.
  int64_t before = 0;  // detail rows above the operation being looked at
  // This needs expanded_ in ascending operation order. With operation 1 open with 3 details and
  // operation 4 with 2, row 6 lies past the first block and before row 7, where operation 4
  // stands, so it is operation 6 - 3 = 3. Row 8 is the first detail of operation 4.
  for (const auto& [op, details] : expanded_) {
    const int64_t op_row = op + before;
    if (row <= op_row) break;
    if (row <= op_row + details) {
      const int64_t k = row - op_row - 1;
      const int64_t params = Parameters(script_->operations[static_cast<size_t>(op)]);
      ref.operation = op;
      // Parameters are listed before frames: with 2 parameters, detail 3 is frame 1.
      ref.kind = k < params ? Kind::kParameter : Kind::kFrame;
      ref.item = k < params ? k : k - params;
      return ref;
    }
    before += details;
  }
  ref.kind = Kind::kOperation;
  ref.operation = row - before;
  return ref;
}

int64_t ScriptRows::RowOf(int64_t operation) const {
  if (operation < 0 || operation >= static_cast<int64_t>(script_->operations.size())) return -1;
  int64_t before = 0;
  for (const auto& [op, details] : expanded_) {
    // Stops at the operation itself, because its own details lie below its row and must not shift
    // it.
    if (op >= operation) break;
    before += details;
  }
  return operation + before;
}

void ScriptRows::Texts(int64_t row, std::vector<std::string>& cells) const {
  cells.clear();
  const Ref ref = At(row);
  if (ref.kind == Kind::kNone) return;
  const MsgEvent& e = script_->operations[static_cast<size_t>(ref.operation)];
  // Cells not assigned below, such as column 1, stay empty strings. For a row out of range the
  // vector itself is left empty, which Cell catches with its size test.
  cells.resize(kColumns);
  switch (ref.kind) {
    case Kind::kOperation:
      cells[0] = std::to_string(ref.operation);
      cells[2] = e.Name;
      cells[3] = e.Summary();
      break;
    case Kind::kParameter:
      cells[2] = e.ParameterName[static_cast<size_t>(ref.item)];
      cells[3] = e.ParameterValue[static_cast<size_t>(ref.item)];
      break;
    case Kind::kFrame: {
      const Frame& f = e.Frames[static_cast<size_t>(ref.item)];
      cells[2] = f.Name;
      cells[3] = f.Summary();
      break;
    }
    case Kind::kNone:
      break;
  }
}

std::string ScriptRows::Cell(int64_t row, int column) const {
  // Builds the whole row to return one cell, so a caller that needs several columns does better
  // with Texts.
  std::vector<std::string> cells;
  Texts(row, cells);
  return column >= 0 && static_cast<size_t>(column) < cells.size() ? cells[static_cast<size_t>(column)]
                                                                    : std::string();
}

bool ScriptRows::Bold(int64_t row, int column) const {
  const Kind kind = At(row).kind;
  return column == 2 && (kind == Kind::kOperation || kind == Kind::kFrame);
}

bool ScriptRows::Expanded(int64_t row) const {
  const Ref ref = At(row);
  return ref.kind == Kind::kOperation && expanded_.count(ref.operation) != 0;
}

bool ScriptRows::Expand(int64_t row) {
  const Ref ref = At(row);
  // Detail rows cannot be expanded, and an operation already open is refused, as its details would
  // otherwise be added to the total twice.
  if (ref.kind != Kind::kOperation || expanded_.count(ref.operation) != 0) return false;
  const int64_t details = DetailCount(ref.operation);
  // The count is stored with the operation so that Collapse subtracts the very number added here
  // and the total stays exact.
  expanded_.emplace(ref.operation, details);
  detail_rows_ += details;
  return true;
}

bool ScriptRows::Collapse(int64_t row) {
  const Ref ref = At(row);
  if (ref.kind != Kind::kOperation) return false;
  const auto it = expanded_.find(ref.operation);
  if (it == expanded_.end()) return false;
  detail_rows_ -= it->second;
  expanded_.erase(it);
  return true;
}

// Callers must rule out kNone first, since the operation is looked up before the kind is examined.
std::string ScriptRows::Column2(const Ref& ref) const {
  const MsgEvent& e = script_->operations[static_cast<size_t>(ref.operation)];
  switch (ref.kind) {
    case Kind::kOperation:
      return e.Name;
    case Kind::kParameter:
      return e.ParameterName[static_cast<size_t>(ref.item)];
    case Kind::kFrame:
      return e.Frames[static_cast<size_t>(ref.item)].Name;
    case Kind::kNone:
      break;
  }
  return {};
}

bool ScriptRows::Background(int64_t row, uint32_t& colour) const {
  const Ref ref = At(row);
  // On false the caller's colour is left untouched; TextColour does the same.
  if (ref.kind == Kind::kNone) return false;
  const MsgEvent& e = script_->operations[static_cast<size_t>(ref.operation)];
  // A frame row is shaded by its own frame's criteria, a parameter row never.
  bool criteria = false;
  if (ref.kind == Kind::kOperation) criteria = !e.TestCriterions.empty();
  if (ref.kind == Kind::kFrame) criteria = !e.Frames[static_cast<size_t>(ref.item)].TestCriterions.empty();
  colour = RowBackground(Column2(ref), criteria);
  return true;
}

bool ScriptRows::TextColour(int64_t row, int column, uint32_t& colour) const {
  const Ref ref = At(row);
  if (ref.kind == Kind::kNone) return false;
  colour = RowTextColour(column, Column2(ref));
  return true;
}

}  // namespace plomar::generation
