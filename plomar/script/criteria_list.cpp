/*
 * Shows the script's events and macro frames with their test criteria as rows, and turns clicks,
 * menu choices and typed values into changes of Messages::EventList. Each event or frame row
 * carries its event and frame index in cell tags, and expanding it copies them to its criterion
 * rows. The mouse and menu handlers read those tags into the iCell fields, which the later editing
 * steps use to find the criterion again. Adding or deleting a criterion rebuilds the whole list,
 * whereas changing a field touches just its cell and the stored value.
 */
#include "plomar/script/criteria_list.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <mutex>
#include <stdexcept>

#include "plomar/model/module1.h"
#include "plomar/script/script_criteria.h"
#include "plomar/script/script_store.h"

namespace plomar {

namespace {

// The cast to unsigned char is needed because std::toupper is undefined for negative values other
// than EOF, which a signed char can hold.
std::string CriteriaListUpper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

bool Contains(std::string_view text, std::string_view word) {
  return CriteriaListUpper(text).find(CriteriaListUpper(word)) != std::string::npos;
}

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

std::string Tag(int64_t value) { return std::to_string(value); }

// Gives access to the stored event itself, not to a copy, so writing through the pointer changes
// the script. An index of -1, or one left over from a longer list, gives nullptr, and callers must
// test for it.
MsgEvent* Event(int64_t index) {
  if (index < 0 || index >= static_cast<int64_t>(Messages::EventList.size())) return nullptr;
  return &Messages::EventList[static_cast<size_t>(index)];
}

// The code is stored as text. Text without leading digits reads as 0, which is neither of the two
// codes handled here, 1 for a single command and 5 for a macro.
int64_t CodeOf(const MsgEvent& e) { return CriteriaNumber(e.Code); }

std::string HexText(int64_t value) { return "0x" + Module1::CHex(value); }

// The kind is the index into the table: 1 add, 2 delete, 3 types, 4 to 6 the parameter choices by
// owner, 7 operations. Kind 0 and anything out of range give the empty list. Both lists are
// static, so the returned reference stays valid after the call.
const std::vector<std::string>& KindEntries(int64_t kind) {
  static const std::vector<std::vector<std::string>> kinds = [] {
    std::vector<std::vector<std::string>> k(8);
    k[1] = {"Add Criterion"};
    k[2] = {"Delete Criterion"};
    for (int64_t t = 0; t <= 4; ++t) k[3].push_back(Module1::GetTypeName(t));
    for (int64_t p = 0; p <= 14; ++p) k[4].push_back(Module1::GetParameterName(p));
    k[5] = {"PREQ", "NAK", "ACK", "DATA"};
    k[6] = {"PREQ", "NAK", "ACK"};
    for (int64_t o = 0; o <= 3; ++o) k[7].push_back(Module1::GetOperationName(o));
    return k;
  }();
  static const std::vector<std::string> none;
  return kind >= 1 && kind <= 7 ? kinds[static_cast<size_t>(kind)] : none;
}

// Holds flgNoReentry at 1 for the rebuild's own check, back to 0 however the
// check ends.
struct NoReentry {
  NoReentry() { Module1::flgNoReentry = 1; }
  ~NoReentry() { Module1::flgNoReentry = 0; }
  NoReentry(const NoReentry&) = delete;
  NoReentry& operator=(const NoReentry&) = delete;
};

}  // namespace

// Reads an optional sign and the digits that follow, and stops at the first other character: " -3
// " gives -3 and "12abc" gives 12. Text with no number gives 0, not an error, so an unset tag
// reads as index 0 and "none" has to be written out as -1.
int64_t CriteriaNumber(std::string_view text) {
  const std::string t = Trim(text);
  size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
  uint64_t v = 0;
  for (; i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])); ++i) {
    v = v * 10 + static_cast<uint64_t>(t[i] - '0');
    if (v > (uint64_t{1} << 62)) break;  // far beyond any index
  }
  const int64_t s = static_cast<int64_t>(v);
  return negative ? -s : s;
}

// Cuts the nine letters of the word out and reads what remains, so "Criterion 3" gives 3. A row
// without the word gives -1, which is how the handlers tell event and frame rows from criterion
// rows.
int64_t CriterionRowNumber(const ui::RowModel& rows, int row) {
  std::string text = rows.Cell(row, kCritCommand);
  const size_t at = CriteriaListUpper(text).find("CRITERION");
  if (at == std::string::npos) return -1;
  return CriteriaNumber(text.erase(at, 9));
}

// An unknown kind yields a menu without children, never a null pointer, so callers may look at the
// children straight away.
std::unique_ptr<ui::MenuItem> BuildCriterionMenu(int64_t kind) {
  auto menu = std::make_unique<ui::MenuItem>();
  for (const std::string& text : KindEntries(kind)) menu->Append(text, text);
  return menu;
}

// The whole name must match, ignoring case. A READ gets the list that includes DATA, a WRITE the
// one without it, and any other owner kind 0, hence an empty menu.
int64_t ParameterMenuKind(std::string_view owner) {
  const std::string o = CriteriaListUpper(owner);
  if (o == "PING") return 4;
  if (o == "READ") return 5;
  if (o == "WRITE" || o == "USER DEFINED") return 6;
  return 0;
}

// Adds the widths up to the left edge of each column. "30,120,80" gives 0, 30 and 150: the last
// width would only give the right border of the table.
std::vector<int> CriteriaColumnEdges(std::string_view widths) {
  std::vector<int> edges{0};
  size_t start = 0;
  for (;;) {
    const size_t comma = widths.find(',', start);
    if (comma == std::string_view::npos) break;  // the last entry is not read
    edges.push_back(edges.back() + static_cast<int>(CriteriaNumber(widths.substr(start, comma - start))));
    start = comma + 1;
  }
  return edges;
}

// Both ends are excluded: an edge at 150 accepts x from 151 to 165.
bool InValueMarker(int x, int edge) { return x > edge && x < edge + 16; }

CriteriaList::CriteriaList(ui::RowModel& rows, CriteriaServices& services) : rows_(rows), services_(services) {}

// Writes the tags the rest of the class relies on: the event index, the frame index or -1 for the
// event itself, 1 in the type column when there are criteria (read by TextColour), and 1 in the
// mark column for the selected row (read by Backgrounds and for scrolling).
void CriteriaList::AddRowCells(int row, int64_t event, int64_t frame, const std::string& text, bool criteria,
                               bool marked) {
  rows_.SetCellTag(row, kCritId, Tag(event));
  rows_.SetCellBold(row, kCritCommand, true);
  rows_.SetCellTag(row, kCritCommand, Tag(frame));
  rows_.SetCell(row, kCritCommand, text);
  rows_.SetCellTag(row, kCritType, criteria ? "1" : "0");
  if (marked) rows_.SetCellTag(row, kCritMarkColumn, "1");
}

void CriteriaList::RefreshCriterions() {
  // Rows are about to be renumbered: an edit left open would land in
  // whatever row takes the editor's place.
  services_.EndEdit();
  rows_.RemoveAllRows();
  {
    // The lock covers the walk over the events and is released before SpotErrors runs.
    std::lock_guard<std::recursive_mutex> guard(Messages::StoreLock());
    const int64_t n = static_cast<int64_t>(Messages::EventList.size());
    for (int64_t i = 0; i < n; ++i) {
      const MsgEvent& ev = Messages::EventList[static_cast<size_t>(i)];
      const int64_t code = CodeOf(ev);
      if (code == 1) {
        const bool has = !ev.TestCriterions.empty();
        // With the filter on, a command without criteria gets no row, so row numbers and event
        // indexes differ. Code must go through the tags to get from one to the other.
        if (!has && flgShowCriterionOnly != 0) continue;
        const int row = has ? rows_.AddFolder(Tag(i)) : rows_.AddRow(Tag(i));
        AddRowCells(row, i, -1, ev.Name + " (" + ev.Summary() + ")", has, i == iCellEvent);
        if (has) rows_.SetExpanded(row, true);
      } else if (code == 5) {
        // The macro's own row is added whatever the filter says, and it is never the marked one;
        // the filter and the mark apply to its frames.
        const int macro = rows_.AddRow(Tag(i));
        AddRowCells(macro, i, -1, ev.Name + " (" + ev.Summary() + ")", false, false);
        for (size_t j = 0; j < ev.Frames.size(); ++j) {
          const Frame& fr = ev.Frames[j];
          const bool has = !fr.TestCriterions.empty();
          if (!has && flgShowCriterionOnly != 0) continue;
          const int64_t jj = static_cast<int64_t>(j);
          // Frame rows are made without the index text that command and macro rows get. Their
          // event index travels in the tag alone.
          const int row = has ? rows_.AddFolder() : rows_.AddRow();
          AddRowCells(row, i, jj, "- " + fr.Name + " (" + fr.Summary() + ")", has, i == iCellEvent && jj == iCellFrame);
          if (has) rows_.SetExpanded(row, true);
        }
      }
    }
  }
  {
    NoReentry hold;
    services_.SpotErrors();
  }
  // Brings the row worked on last back into view after the rebuild. The first marked row is
  // enough, so the search ends there.
  for (int r = 0; r < rows_.RowCount(); ++r) {
    if (CriteriaNumber(rows_.CellTag(r, kCritMarkColumn)) == 1) {
      services_.SetTopRow(r);
      break;
    }
  }
}

void CriteriaList::ShowCriterionsOnly(bool checked) {
  flgShowCriterionOnly = checked ? 1 : 0;
  RefreshCriterions();
}

// A negative frame index means the event's own criteria, otherwise those of that frame. The result
// points into the store, so callers add and erase through it; nullptr means the selection no
// longer leads to an event or frame.
std::vector<Criterion>* CriteriaList::TargetList() const {
  MsgEvent* ev = Event(iCellEvent);
  if (ev == nullptr) return nullptr;
  if (iCellFrame < 0) return &ev->TestCriterions;
  if (iCellFrame >= static_cast<int64_t>(ev->Frames.size())) return nullptr;
  return &ev->Frames[static_cast<size_t>(iCellFrame)].TestCriterions;
}

Criterion* CriteriaList::TargetCriterion() const {
  std::vector<Criterion>* list = TargetList();
  if (list == nullptr || iCellCriterion < 0 || iCellCriterion >= static_cast<int64_t>(list->size())) return nullptr;
  return &(*list)[static_cast<size_t>(iCellCriterion)];
}

namespace {

// The Mask is not set here and keeps the default of Criterion.
Criterion StartingCriterion() {
  Criterion c;
  c.Parameter = 12;
  c.Type = 0;
  c.Operation = 0;
  c.Data = 0;
  return c;
}

}  // namespace

// Appends to the event or frame selected last. If that selection leads nowhere, the script is not
// marked as edited and the list is not rebuilt.
void CriteriaList::AddTestCriterion() {
  if (iCellEvent <= -1) return;
  std::vector<Criterion>* list = TargetList();
  if (list == nullptr) return;
  list->push_back(StartingCriterion());
  services_.SetScriptEdited();
  RefreshCriterions();
}

// Finds the event and frame from the tags that AddRowCells wrote. A macro's own row has frame -1
// and no criteria to list, so it ends without adding rows.
void CriteriaList::ExpandRow(int row) {
  const int64_t e = CriteriaNumber(rows_.CellTag(row, kCritId));
  const int64_t f = CriteriaNumber(rows_.CellTag(row, kCritCommand));
  const MsgEvent* ev = Event(e);
  if (ev == nullptr) return;
  const std::vector<Criterion>* list = nullptr;
  std::string owner;
  int64_t frame_tag = -1;
  const int64_t code = CodeOf(*ev);
  if (code == 1) {
    list = &ev->TestCriterions;
    owner = ev->Name;
  } else if (code == 5 && f != -1) {
    if (f < 0 || f >= static_cast<int64_t>(ev->Frames.size())) return;
    const Frame& fr = ev->Frames[static_cast<size_t>(f)];
    list = &fr.TestCriterions;
    owner = fr.Name;
    frame_tag = f;
  } else {
    return;
  }
  for (size_t j = 0; j < list->size(); ++j) {
    const Criterion& c = (*list)[j];
    const int r = rows_.AddRow();
    rows_.SetCellTag(r, kCritId, Tag(e));
    // This text is also data: CriterionRowNumber reads the index back from it, so the word and the
    // number after it must stay in this form.
    rows_.SetCell(r, kCritCommand, "Criterion " + std::to_string(j));
    rows_.SetCellAlignment(r, kCritCommand, ui::CellAlign::Right);
    rows_.SetCellTag(r, kCritCommand, Tag(frame_tag));
    rows_.SetCell(r, kCritType, Module1::GetTypeName(c.Type));
    rows_.SetCell(r, kCritParameter, Module1::GetParameterName(c.Parameter));
    rows_.SetCell(r, kCritOp, Module1::GetOperationName(c.Operation));
    for (int col : {kCritType, kCritParameter, kCritOp}) rows_.SetCellAlignment(r, col, ui::CellAlign::Center);
    // Keeps the name of the owning command with the row, because the parameter menu offered later
    // depends on it.
    rows_.SetCellTag(r, kCritParameter, owner);
    rows_.SetCell(r, kCritData, HexText(c.Data));
    rows_.SetCell(r, kCritMask, HexText(c.Mask));
    rows_.SetCellAlignment(r, kCritData, ui::CellAlign::Left);
    rows_.SetCellAlignment(r, kCritMask, ui::CellAlign::Left);
  }
}

// Handles a press on the small marker at the left of a field by opening that field's menu and
// applying the choice at once. Each branch sets iCellCol together with its menu, since FieldStep
// takes the field to change from there.
bool CriteriaList::MouseDown(int x, int y) {
  try {
    const int row = services_.RowAt(x, y);
    const int column = services_.ColumnAt(x, y);
    iCellRow = row;
    const std::vector<int> edges = CriteriaColumnEdges(column_widths);
    if (row < 0 || column < 0 || row >= rows_.RowCount()) return false;
    iCellEvent = CriteriaNumber(rows_.CellTag(row, kCritId));
    iCellFrame = CriteriaNumber(rows_.CellTag(row, kCritCommand));
    // If column_widths describes fewer columns than were clicked, at() throws, and the handler
    // below shows the error message instead of an index running past the end.
    const int edge = edges.at(static_cast<size_t>(column));
    std::unique_ptr<ui::MenuItem> menu = BuildCriterionMenu(0);
    const int64_t number = CriterionRowNumber(rows_, row);
    if (number >= 0) {
      iCellCriterion = number;
      const bool marker = InValueMarker(x, edge);
      if (column == kCritType && marker) {
        menu = BuildCriterionMenu(3);
        iCellCol = kCritType;
      } else if (column == kCritParameter && marker) {
        iCellCol = kCritParameter;
        menu = BuildCriterionMenu(ParameterMenuKind(rows_.CellTag(row, kCritParameter)));
      } else if (column == kCritOp && marker) {
        menu = BuildCriterionMenu(7);
        iCellCol = kCritOp;
      }
    }
    // An empty menu yields no choice; it is not put on the screen.
    ui::MenuItem* hit = menu->children.empty() ? nullptr : services_.PopupMenu(*menu, edge, y - 5);
    // When the chosen criterion cannot be found the closing refresh is skipped. Without any choice
    // it still runs.
    if (hit != nullptr && !FieldStep(hit->caption)) return false;
    ClosingRefresh();
  } catch (const std::exception&) {
    services_.ShowMessage(kErrorMessage);
  }
  return false;
}

// Opens the data and mask cells of criterion rows for typing. The selection is stored now because
// CellAction, which takes the finished text, looks the criterion up through it.
bool CriteriaList::CellClick(int row, int column) {
  const int64_t number = CriterionRowNumber(rows_, row);
  if (number < 0) return false;
  if (column == kCritData || column == kCritMask) {
    rows_.SetCellType(row, column, ui::CellType::Editable);
    iCellEvent = CriteriaNumber(rows_.CellTag(row, kCritId));
    iCellFrame = CriteriaNumber(rows_.CellTag(row, kCritCommand));
    iCellCriterion = number;
  }
  return false;
}

bool CriteriaList::ConstructContextualMenu(ui::MenuItem& base, int x, int y) {
  const int row = services_.RowAt(x, y);
  const int column = services_.ColumnAt(x, y);
  iCellRow = row;
  // Below the last row there is nothing to offer.
  if (row < 0 || row >= rows_.RowCount()) return false;
  iCellEvent = CriteriaNumber(rows_.CellTag(row, kCritId));
  iCellFrame = CriteriaNumber(rows_.CellTag(row, kCritCommand));
  int64_t owner = iCellEvent;
  const std::string& id = rows_.CellRef(row, kCritId);
  if (!id.empty()) {
    const MsgEvent* ev = Event(CriteriaNumber(id));
    if (ev != nullptr && CodeOf(*ev) == 5) owner = -1;  // a macro row offers nothing
  }
  const int64_t number = CriterionRowNumber(rows_, row);
  // The entries are moved out of a temporary menu, so the base menu owns them once that menu is
  // gone.
  auto take = [&base](int64_t kind) {
    std::unique_ptr<ui::MenuItem> menu = BuildCriterionMenu(kind);
    for (auto& item : menu->children) base.children.push_back(std::move(item));
  };
  // Adding is offered on event and frame rows, not on criterion rows. The criterion index is set
  // to -1 so that no earlier selection remains.
  if (column == kCritCommand && owner >= 0 && number < 0) {
    iCellCol = kCritCommand;
    iCellCriterion = -1;
    take(1);
  }
  if (number < 0) return true;
  iCellCriterion = number;
  switch (column) {
    case kCritCommand:
      iCellCol = column;
      take(2);
      break;
    case kCritType:
      iCellCol = column;
      take(3);
      break;
    case kCritParameter:
      iCellCol = column;
      take(ParameterMenuKind(rows_.CellTag(row, kCritParameter)));
      break;
    case kCritOp:
      iCellCol = column;
      take(7);
      break;
    default:
      break;
  }
  return true;
}

// Acts on the caption of the chosen entry together with the column stored when the menu was built,
// so ConstructContextualMenu has to run first.
bool CriteriaList::ContextualMenuAction(const ui::MenuItem* hit) {
  if (hit == nullptr) return false;
  const std::string text = hit->caption;
  if (iCellCol == kCritCommand) {
    const std::string upper = CriteriaListUpper(text);
    if (upper.find("ADD") != std::string::npos) {
      std::vector<Criterion>* list = TargetList();
      if (list == nullptr) return false;
      list->push_back(StartingCriterion());
      services_.SetScriptEdited();
      RefreshCriterions();
    }
    if (upper.find("DELETE") != std::string::npos) {
      std::vector<Criterion>* list = TargetList();
      if (list == nullptr || iCellCriterion < 0 || iCellCriterion >= static_cast<int64_t>(list->size())) return false;
      // The criteria behind the erased one move down by one: after deleting 1 out of 0 to 2, the
      // old 2 is number 1. The rows show the old numbers until the refresh below.
      list->erase(list->begin() + iCellCriterion);
      services_.SetScriptEdited();
      RefreshCriterions();
    }
  }
  if (iCellCol > 1 && iCellCol < 5 && !FieldStep(text)) return false;
  ClosingRefresh();
  return false;
}

// Puts the chosen name into the cell and its ID into the stored criterion. A column that is not
// one of the three choice fields counts as success with nothing to do; false means that the
// criterion was not found.
bool CriteriaList::FieldStep(const std::string& text) {
  if (!(iCellCol > 1 && iCellCol < 5)) return true;
  const int col = static_cast<int>(iCellCol);
  // Without an event behind the row just the cell changes, and the script is not marked as edited.
  if (iCellEvent < 0) {
    rows_.SetCell(static_cast<int>(iCellRow), col, text);
    return true;
  }
  // Looked up before the cell is written, so a failed lookup leaves the old text on screen.
  Criterion* c = TargetCriterion();
  if (c == nullptr) return false;
  rows_.SetCell(static_cast<int>(iCellRow), col, text);
  if (col == kCritType)
    c->Type = Module1::GetTypeID(text);
  else if (col == kCritParameter)
    c->Parameter = Module1::GetParameterID(text);
  else
    c->Operation = Module1::GetOperationID(text);
  services_.SetScriptEdited();
  return true;
}

// Takes over a typed data or mask value. The row supplies the text, but the criterion comes from
// the selection that CellClick stored, so both must refer to the same row.
void CriteriaList::CellAction(int row, int column) {
  if (column != kCritData && column != kCritMask) return;
  const std::string text = Trim(rows_.CellRef(row, column));
  Criterion* c = iCellEvent == -1 ? nullptr : TargetCriterion();
  // As the script criteria field: a text that is no number is refused, and
  // the cell shows the value kept.
  if (c != nullptr && !CriterionNumber(text)) {
    rows_.SetCell(row, column, HexText(column == kCritData ? c->Data : c->Mask));
    services_.ShowMessage(CriterionNumberRefusal(text));
    return;
  }
  services_.SetScriptEdited();
  if (c == nullptr) return;
  const int64_t value = static_cast<int64_t>(Module1::StringValue(text));
  if (column == kCritData)
    c->Data = value;
  else
    c->Mask = value;
}

std::optional<uint32_t> CriteriaList::TextColour(int row, int column) const {
  if (column != kCritCommand) return std::nullopt;
  const std::string& text = rows_.CellRef(row, kCritCommand);
  std::optional<uint32_t> colour;
  // The tag is 1 on rows that own criteria. Criterion rows never get it, read as 0 and are
  // coloured in the else branch. A name holding both PING and READ ends up green because the PING
  // test comes last, and one holding none of the words gets no colour of its own.
  if (CriteriaNumber(rows_.CellTag(row, kCritType)) == 1) {
    if (Contains(text, "READ") || Contains(text, "WRITE")) colour = kCritNavy;
    if (Contains(text, "PING")) colour = kCritDarkGreen;
  } else {
    colour = Contains(text, "Criterion") ? kCritMaroon : kCritGrey;
  }
  return colour;
}

// Here the word must start the text, which keeps out frame rows, as those begin with "- ".
bool CriteriaList::ShowsValueMarker(int row, int column) const {
  if (column < kCritType || column > kCritOp) return false;
  return CriteriaListUpper(rows_.CellRef(row, kCritCommand).substr(0, 9)) == "CRITERION";
}

// A macro row is recognised through the index text in its first column, the selected row through
// its mark tag. A row number outside the list gets no fill.
std::vector<uint32_t> CriteriaList::Backgrounds(int row) const {
  std::vector<uint32_t> fills;
  if (row < 0 || row >= rows_.RowCount()) return fills;
  const std::string& id = rows_.CellRef(row, kCritId);
  if (!id.empty()) {
    const MsgEvent* ev = Event(CriteriaNumber(id));
    if (ev != nullptr && CodeOf(*ev) == 5) fills.push_back(kCritPink);
  }
  if (CriteriaNumber(rows_.CellTag(row, kCritMarkColumn)) == 1) fills.push_back(kCritLavender);
  return fills;
}

// Collapsing and expanding the first event row makes its children be built anew with the changed
// values. The redraw at the end happens even when there is no event list to rebuild.
void CriteriaList::ClosingRefresh() {
  // Only an expanded first row has children to build again; a collapsed
  // one, or an empty list, is left as it is.
  if (ListRows* events = services_.EventRows(); events != nullptr && events->RowCount() > 0 && events->IsExpanded(0)) {
    events->SetExpanded(0, false);
    events->SetExpanded(0, true);
  }
  services_.RedrawEventList();
}

}  // namespace plomar
