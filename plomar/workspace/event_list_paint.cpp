/*
 * Picks colours for the event list from a row's own texts and tags and from the script operation
 * it belongs to, and stores nothing. The background starts white and passes through a series of
 * tests in which the last match wins, while the text colour returns at the first rule that
 * applies. Both give none for a row outside the list.
 */
#include "plomar/workspace/event_list_paint.h"

#include <string>

#include "plomar/model/msg_event.h"
#include "plomar/script/script_store.h"
#include "plomar/workspace/event_list.h"

namespace plomar::workspace {

namespace {

// A row may yield -1 or a number past the end of the script; both give null here, so callers must
// test the result.
const MsgEvent* OperationAt(int64_t index) {
  if (index < 0 || index >= static_cast<int64_t>(Messages::EventList.size())) return nullptr;
  return &Messages::EventList[static_cast<size_t>(index)];
}

bool HasCriteria(const Frame& f) { return !f.TestCriterions.empty(); }

// The event-list search marks its hit with this column-0 tag.
bool SearchMarked(const ui::RowModel& rows, int row) { return rows.CellTag(row, 0) == "s"; }

}  // namespace

std::optional<uint32_t> EventRowBackground(const ui::RowModel& rows, int row) {
  if (row < 0 || row >= rows.RowCount()) return std::nullopt;
  const RowPlace place = FindOperation(rows, row);
  const MsgEvent* e = OperationAt(place.index);
  const std::string& name = rows.CellRef(row, 2);
  const bool event_row = place.offset < 0;

  // The order of the tests below is their priority: a "Loop Begin" row inside a block first
  // becomes 0xFFF4BB and then 0xA01478.
  uint32_t colour = 0xFFFFFF;
  if (name == "Block Begin" || name == "Block End") colour = 0xFFEA6F;
  // Child rows show the block of their own operation too.
  if (e != nullptr && e->InBlock >= 1) colour = 0xFFF4BB;
  if (name == "Comment") colour = 0xA07814;
  if (name.find("Loop") != std::string::npos) colour = 0xA01478;
  if (SearchMarked(rows, row)) colour = 0x000064;

  if (e != nullptr) {
    bool shaded = false;
    if (!event_row) {
      // Offsets count the parameters first and then the frames: with a ParameterCount of 3, offset
      // 3 is frame 0, while offsets 0 to 2 come out negative and stay unshaded.
      const int64_t frame = place.offset - e->ParameterCount;
      if (frame >= 0 && frame < static_cast<int64_t>(e->Frames.size()))
        shaded = HasCriteria(e->Frames[static_cast<size_t>(frame)]);
    } else if (e->Code == "5") {
      // While collapsed, the event row stands in for its hidden frames and is shaded if one of
      // them has criteria; once expanded, the frame rows show that themselves.
      if (!rows.Expanded(row))
        for (const Frame& f : e->Frames) shaded = shaded || HasCriteria(f);
    } else {
      shaded = !e->TestCriterions.empty();
    }
    if (shaded) colour = 0xF0F0F0;
  }
  return colour;
}

std::optional<uint32_t> EventCellTextColour(const ui::RowModel& rows, int row, int column) {
  if (row < 0 || row >= rows.RowCount()) return std::nullopt;
  const std::string& name = rows.CellRef(row, 2);
  if (column == 1) {
    const std::string& mark = rows.CellRef(row, 1);
    // Loop rows have the background 0xA01478, so the marks on "Loop Begin" use other colours than
    // elsewhere.
    const bool loop_begin = name == "Loop Begin";
    if (mark == "E") return loop_begin ? 0xFFFFFF : 0xFF0000;
    if (mark == "W") return loop_begin ? 0xFF9036 : 0x0000FF;
    return std::nullopt;
  }
  if (column != 2 && column != 3) return std::nullopt;
  if (SearchMarked(rows, row)) return 0xFFFFFF;
  // Names must match whole and in case, so "Read" keeps the list's own colour. Column 2 decides
  // for column 3 too.
  static const struct {
    const char* name;
    uint32_t colour;
  } kNames[] = {
      {"Comment", 0xFFFFFF},
      {"READ", 0x000080},
      {"WRITE", 0x000080},
      {"PING", 0x006400},
      {"USER DEFINED", 0x006400},
      {"SEND MESSAGE", 0x800080},
      {"SET FRAME SHAPE", 0x800080},
      {"SET PAGE ADDRESS", 0x800080},
      {"CONFIGURE DATA PORT", 0x800080},
      {"PREPARE CHANNELS", 0x800080},
      {"CONFIGURE CHANNELS", 0x800080},
      {"SET PCMO CLOCK", 0x800080},
      {"DEVICE ENUMERATION", 0x800080},
      {"PREPARE CLOCK STOP", 0x800080},
      {"ACTIVATE CLOCK STOP", 0x800080},
      {"CHANGE CLOCK GEAR", 0x800080},
      {"Data Line Error", 0xAB380F},
      {"Set Monitoring Outputs", 0xAB380F},
      {"Set Trig OUT", 0x0000FF},
      {"Set Clock Gear", 0x0000FF},
      {"PDM Enable", 0x0000FF},
      {"Clock Pause", 0x0000FF},
      {"Loop Begin", 0xFFFFFF},
      {"Loop End", 0xFFFFFF},
      {"Start Stream", 0x0000FF},
      {"Stop Stream", 0x0000FF},
      {"Log Begin", 0x0000FF},
      {"Log End", 0x0000FF},
      {"Set SSP", 0xCF00CF},
  };
  for (const auto& n : kNames)
    if (name == n.name) return n.colour;
  return std::nullopt;
}

bool EventCellShowsListIcon(const ui::RowModel& rows, int row, int column) {
  return column == 3 && rows.CellTag(row, 3) == "0";
}

}  // namespace plomar::workspace
