#pragma once
// Colours of the event list's cells, decided from the rows and the script
// alone; the window's paint hooks apply them.
#include <cstdint>
#include <optional>

#include "plomar/ui/core/row_model.h"

namespace plomar::workspace {

// Background of every cell of the row (all columns alike); none for the
// empty area below the last row.
std::optional<uint32_t> EventRowBackground(const ui::RowModel& rows, int row);
// Text colour of a cell; none keeps the list's own text colour.
std::optional<uint32_t> EventCellTextColour(const ui::RowModel& rows, int row, int column);
// A value chosen from the value menu shows the list icon at the cell's left.
bool EventCellShowsListIcon(const ui::RowModel& rows, int row, int column);
// Pixels before the cell's text (room for the icon).
inline constexpr int kListIconIndent = 22;
inline constexpr double kEventListTextSize = 13;

}  // namespace plomar::workspace
