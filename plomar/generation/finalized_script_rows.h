#pragma once
// What the finalized-script window shows, without the window: the run's flat
// list and XML lines as one immutable snapshot, the list's rows with their
// detail rows on expand and their colours, the size line and the XML page.
// The window reads only its snapshot, so a later run that rebuilds the
// store's lists never changes (or shortens) what it indexes.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "plomar/model/msg_event.h"

namespace plomar::generation {

struct FinalizedScript {
  std::vector<MsgEvent> operations;  // the flat list, index 0 first
  std::vector<std::string> xml;      // the XML lines, without line ends
};
using FinalizedScriptPtr = std::shared_ptr<const FinalizedScript>;

// The result of the last finalize run for the window; the run publishes it
// before it asks for the window. Never null (an empty script at start).
void PublishFinalizedScript(FinalizedScriptPtr script);
FinalizedScriptPtr LastFinalizedScript();

// ---- Size line ----

// Bit slots past which the line turns red (the text says "128 Mbits").
inline constexpr int64_t kScriptSlotLimit = 131'000'000;
inline constexpr uint32_t kSizeLineColour = 0x000000;
inline constexpr uint32_t kSizeLineOverColour = 0xFF0000;

// The integer a parameter text begins with ("0 - 48 Rows" is 0); 0 when it
// begins with none.
int64_t LeadingInteger(std::string_view text);

struct ScriptSize {
  int64_t frames = 0;
  int64_t bitSlots = 0;
};
// Over the Frame Start operations (code 2): repeats, and repeat x rows x
// 2 x (column code + 1). Totals saturate at the int64 limit.
ScriptSize CountScriptSize(const std::vector<MsgEvent>& operations);

struct SizeLine {
  std::string text;
  uint32_t colour = kSizeLineColour;  // &hRRGGBB
};
SizeLine BuildSizeLine(const ScriptSize& size);

// ---- XML page ----

inline constexpr size_t kXmlPageLines = 1000;

struct XmlPage {
  std::string text;     // the lines shown, each ended by a line end
  std::string warning;  // empty unless lines were left out
};
XmlPage BuildXmlPage(const std::vector<std::string>& lines);

// ---- Row colours ----

inline constexpr double kRowTextSize = 13;

// Background of every cell of a row from its column 2 text; `criteria` is
// whether the row's operation carries test criteria.
uint32_t RowBackground(std::string_view column2, bool criteria);
// Text colour of a cell: columns 0 and 1 black, 2 and 3 by the column 2 text.
uint32_t RowTextColour(int column, std::string_view column2);

// ---- Rows ----

// The list's rows over a snapshot: one folder row per operation, and below an
// expanded one its parameter rows, then its frame rows. Rows are computed
// when asked for, so the list costs nothing per operation.
class ScriptRows {
 public:
  static constexpr int kColumns = 4;
  enum class Kind { kOperation, kParameter, kFrame, kNone };
  struct Ref {
    Kind kind = Kind::kNone;
    int64_t operation = -1;  // index in the snapshot
    int64_t item = -1;       // parameter or frame index of a detail row
  };

  explicit ScriptRows(FinalizedScriptPtr script);

  const FinalizedScript& Script() const { return *script_; }
  int64_t RowCount() const;
  Ref At(int64_t row) const;
  // The texts of the four cells (fewer entries leave the rest empty).
  void Texts(int64_t row, std::vector<std::string>& cells) const;
  std::string Cell(int64_t row, int column) const;
  bool Bold(int64_t row, int column) const;
  bool IsFolder(int64_t row) const { return At(row).kind == Kind::kOperation; }
  bool Expanded(int64_t row) const;

  // An operation row only; false for any other row or one already in that
  // state. Expanding an operation with no details adds no row.
  bool Expand(int64_t row);
  bool Collapse(int64_t row);
  bool Toggle(int64_t row) { return Expanded(row) ? Collapse(row) : Expand(row); }
  // The row of an operation (as the list stands now).
  int64_t RowOf(int64_t operation) const;

  // Colours of a cell; nothing past the rows (returns false).
  bool Background(int64_t row, uint32_t& colour) const;
  bool TextColour(int64_t row, int column, uint32_t& colour) const;

 private:
  int64_t DetailCount(int64_t operation) const;
  std::string Column2(const Ref& ref) const;

  FinalizedScriptPtr script_;
  // Expanded operations and their detail rows, in operation order.
  std::map<int64_t, int64_t> expanded_;
  int64_t detail_rows_ = 0;
};

}  // namespace plomar::generation
