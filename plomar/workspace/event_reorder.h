#pragma once
// Moving one operation by dragging its event row, and the Edit menu's
// Collapse All and Expand All, over the event list's row model.
#include <functional>

#include "plomar/ui/core/row_model.h"

namespace plomar::workspace {

struct MainProperties;

// The drop of a dragged row at row `position`: the operation of row
// `dragged` moves to the place of the operation shown at `position`, list
// and script alike, and the script is marked edited. A drop below the last
// row changes nothing; any other refused move (a child row, the same row)
// still runs the check. Always true: the handler moves the row itself.
bool DragReorderEvent(ui::RowModel& rows, int position, int dragged, MainProperties& props,
                      const std::function<void()>& spot_errors);

// Every expanded row collapsed (the list's collapse handling runs for each),
// flgAllCollapsed 0 and dragging allowed.
void CollapseAllEvents(ui::RowModel& rows, MainProperties& props, const std::function<void(bool)>& set_drag);
// Every event row expanded; the expansion handling leaves the true count of
// expanded rows and keeps dragging off.
void ExpandAllEvents(ui::RowModel& rows);

// Every channel's BRA file counts as not written, so the next finalization
// writes it again.
void ResetAllBraFiles();

}  // namespace plomar::workspace
